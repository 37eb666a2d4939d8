/*
 * Ties each navigation component class to the name scene files use for it, so these strings must
 * match those in saved scenes.
 */
#include "engine/nav/NavModule.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/nav/NavMeshSurface.h"

namespace engine::nav {

void registerNavComponents() {
    core::ComponentRegistry::add<NavMeshAgent>("NavMeshAgent");
    core::ComponentRegistry::add<NavMeshSurface>("NavMeshSurface");
    core::ComponentRegistry::add<NavMeshObstacle>("NavMeshObstacle");
}

}  // namespace engine::nav
