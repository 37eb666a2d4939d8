#pragma once
// Registers the navigation component types for scene files.

namespace engine::nav {
void registerNavComponents();
}
