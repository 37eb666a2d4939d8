#pragma once
// Registers the main menu's and the skin chooser's component types for scene files.

void registerMenuComponents();
