#pragma once

namespace game {
// Registers the match screens' component types for scene files.

void registerScreensComponents();

}  // namespace game
