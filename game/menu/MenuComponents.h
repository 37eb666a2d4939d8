#pragma once

namespace game {
// Registers the main menu's and the skin chooser's component types for scene files.

void registerMenuComponents();

}  // namespace game
