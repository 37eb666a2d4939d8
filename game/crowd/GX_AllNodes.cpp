/*
 * Keeps the list of wander nodes, hands out random ones and announces them to the navigation
 * system as path targets. Nodes come from scene data, from the active descendants, or from both,
 * and the latest registry to collect or be enabled becomes the shared instance.
 */
#include "game/crowd/GX_AllNodes.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/nav/NavSystem.h"
#include "engine/render/Renderer.h"
#include "game/state/GX_AceHelper.h"

namespace game {

using engine::core::Transform;

Transform* GX_AllNodes::getOneRandomNode() const {
    if (Nodes.empty()) return nullptr;
    int i = GX_AceHelper::GetRandomNumberFromArray(Nodes);
    // Can also be null when the chosen node has since been destroyed.
    return Nodes[static_cast<size_t>(i)].get();
}

void GX_AllNodes::startCollectingNodes() {
    Instance = this;
    std::vector<Transform*> all;
    transform().collectActive(all);
    for (Transform* t : all) {
        // The collected list includes the registry's own transform, which is no node.
        if (t == &transform()) continue;
        Nodes.emplace_back(t);
        // While the registry is not yet enabled this is left to onEnable, which announces the
        // whole list.
        if (auto* nav = engine::nav::NavSystem::current(); nav && isActiveAndEnabled()) nav->addPathTarget(*t, false);
        if (auto* r = t->gameObject().getComponent<engine::render::Renderer>()) r->setEnabled(false);
    }
    engine::core::Debug::log("Node child count is " + std::to_string(Nodes.size()));
}

void GX_AllNodes::awake() {
    if (collectOnAwake) startCollectingNodes();
}

void GX_AllNodes::onEnable() {
    Instance = this;
    // Everyone wandering heads for one of these: their ways come from one tree per node.
    if (auto* nav = engine::nav::NavSystem::current()) {
        for (const auto& node : Nodes)
            if (Transform* t = node.get()) nav->addPathTarget(*t, false);
    }
}

void GX_AllNodes::deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) {
    loader.get(data, "Nodes", Nodes);
    loader.get(data, "collectOnAwake", collectOnAwake);
}

}  // namespace game
