#pragma once
// Registers the user-interface component types for scene files.

namespace engine::ui {
void registerUiComponents();
}
