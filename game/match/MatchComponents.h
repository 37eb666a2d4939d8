#pragma once

namespace game {
// Registers the match subsystem's component types for scene files.

void registerMatchComponents();

}  // namespace game
