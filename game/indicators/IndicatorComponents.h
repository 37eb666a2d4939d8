#pragma once

namespace game {
// Registers the leader-indicator component types for scene files.

void registerIndicatorComponents();

}  // namespace game
