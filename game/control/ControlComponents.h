#pragma once

namespace game {
// Registers the player-control and camera component types for scene files.

void registerControlComponents();

}  // namespace game
