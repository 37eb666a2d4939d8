#pragma once
// The skin chooser: the player picks the look of their group from the other groups'
// materials. A changed index recolours the chooser's own skinned meshes, gives record 0 the
// chosen material and colour, and is saved under "PlayerIndexMat" for the next run.

#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "game/state/GX_GroupData.h"

namespace game {

class GX_GameManager;

class GX_PlayerMaterialChanger : public engine::core::BehaviourOf<GX_PlayerMaterialChanger> {
public:
    static constexpr const char* kSavedIndexKey = "PlayerIndexMat";

    engine::core::Ref<GX_GameManager> gxGameMangerInstance;
    // The chosen record, 1 to count - 1 once a frame has run.
    int currentIndex = 0;

    void leftButton();
    void rightButton();
    // Gives every active skinned mesh under this object the material as its own.
    void ChangeMaterial(engine::core::Ref<engine::render::Material> mat);

    int appliedIndex() const { return lastIndex; }

    void start() override;
    void update() override;
    void deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) override;

private:
    // The match manager's own record list (not a copy), or nullptr when the manager is gone.
    std::vector<GroupRef>* records() const;

    int lastIndex = 0;
    bool reportedFewRecords = false;
};

}  // namespace game
