#pragma once
// Registers the physics component types for scene files.

namespace engine::physics {
void registerPhysicsComponents();
}
