/*
 * Steps through the match's group records and puts the chosen material on the chooser's meshes and
 * on record 0. The buttons and keys only move currentIndex; update() wraps it, compares it with
 * lastIndex, then applies and saves the choice. The record list belongs to the match manager and
 * is fetched again each frame, because the manager may be gone.
 */
#include "game/menu/GX_PlayerMaterialChanger.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Settings.h"
#include "engine/input/Input.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "game/match/GX_GameManager.h"

namespace game {

using engine::core::Debug;
using engine::core::Ref;
using engine::render::Material;

std::vector<GroupRef>* GX_PlayerMaterialChanger::records() const {
    GX_GameManager* gm = gxGameMangerInstance.get();
    return gm ? &gm->data : nullptr;
}

void GX_PlayerMaterialChanger::start() {
    if (!gxGameMangerInstance) Debug::logWarning("The skin chooser has no match manager; the skin cannot change.");
    // The value may be out of range until update() wraps it; with nothing saved, the 0 wraps to
    // the last record. lastIndex starts at 0, which no wrapped index equals, so the restored
    // choice is applied on the first update() that has enough records.
    currentIndex = engine::core::Settings::getInt(kSavedIndexKey, 0);
}

void GX_PlayerMaterialChanger::leftButton() { currentIndex -= 1; }

void GX_PlayerMaterialChanger::rightButton() { currentIndex += 1; }

void GX_PlayerMaterialChanger::update() {
    using engine::input::Input;
    using engine::input::Key;
    if (Input::getKeyDown(Key::Q)) currentIndex -= 1;
    if (Input::getKeyDown(Key::E)) currentIndex += 1;

    std::vector<GroupRef>* data = records();
    if (!data) return;
    const int n = static_cast<int>(data->size());
    if (n < 2) {
        // Record 0 is the player's own; with no other record there is nothing to choose.
        if (!reportedFewRecords) {
            Debug::logWarning("The skin chooser needs at least two group records but the match has " + std::to_string(n) +
                              "; the skin stays as it is.");
            reportedFewRecords = true;
        }
        return;
    }
    // Deliberate: the wrap skips record 0, so the skin of record 0 is never chosen (pinned by
    // SkinChooserTest.ButtonsAndKeysStepAndWrapPastTheEnds).
    if (currentIndex > n - 1) {
        // With 4 records the choices are 1 to 3: a step right from 3 gives 4 and lands on 1.
        currentIndex = 1;
    } else if (currentIndex <= 0) {
        // A step left from 1 gives 0, which becomes 3 with 4 records.
        currentIndex = n - 1;
    }
    if (currentIndex == lastIndex) return;

    const GroupRef& chosen = (*data)[static_cast<size_t>(currentIndex)];
    GX_GroupData* player = (*data)[0].get();
    Material* mat = chosen ? chosen->leaderMaterial.get() : nullptr;
    // Noted before the check below, so a record that cannot be applied is reported once and not
    // every frame.
    lastIndex = currentIndex;
    if (!mat || !player) {
        Debug::logWarning("The skin chooser cannot apply group record " + std::to_string(currentIndex) +
                          ": the record or its material is missing.");
        return;
    }
    ChangeMaterial(mat);
    player->leaderMaterial = mat;
    player->groupColor = mat->getColor("_Color");
    // Reached only after the material was applied, so a choice that failed is not saved.
    engine::core::Settings::setInt(kSavedIndexKey, currentIndex);
}

void GX_PlayerMaterialChanger::ChangeMaterial(Ref<Material> mat) {
    std::vector<engine::render::SkinnedMeshRenderer*> renderers;
    gameObject().getComponentsInChildren(renderers);
    for (engine::render::SkinnedMeshRenderer* r : renderers) r->setMaterial(mat);
}

void GX_PlayerMaterialChanger::deserialize(const engine::core::Json& j, engine::core::SceneLoader& l) {
    l.get(j, "gxGameMangerInstance", gxGameMangerInstance);
    l.get(j, "currentIndex", currentIndex);
}

}  // namespace game
