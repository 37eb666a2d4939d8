#pragma once
// Registry of the city's wander nodes: pedestrians walk between them and spawn on them.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reset.h"
#include "engine/core/Transform.h"

namespace game {

class GX_AllNodes : public engine::core::BehaviourOf<GX_AllNodes> {
public:
    std::vector<engine::core::Ref<engine::core::Transform>> Nodes;
    static inline engine::core::Ref<GX_AllNodes> Instance;
    static inline const bool InstanceReset_ = engine::core::registerReset([] { Instance = nullptr; });
    // Scene binding: collect the children as nodes when the registry wakes.
    bool collectOnAwake = false;

    // A node picked uniformly at random; nullptr when the list is empty (callers skip).
    engine::core::Transform* getOneRandomNode() const;
    void startCollectingNodes();

    void awake() override;
    void onEnable() override;
    void deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) override;
};

}  // namespace game
