/*
 * Applies look changes to a whole character by first gathering the matching parts of its hierarchy
 * into a list and then changing each one.
 */
#include "game/crowd/CharacterLook.h"

#include <vector>

#include "engine/render/SkinnedMeshRenderer.h"

namespace game {

namespace crowd {

void setSkinnedMaterial(engine::core::GameObject& character, const engine::core::Ref<engine::render::Material>& material) {
    std::vector<engine::render::SkinnedMeshRenderer*> renderers;
    character.getComponentsInChildren(renderers);
    for (engine::render::SkinnedMeshRenderer* r : renderers) r->setSharedMaterial(material);
}

void stashCrowns(engine::core::GameObject& character, GX_GroupData& record) {
    std::vector<engine::core::Transform*> all;
    character.transform().collectActive(all);
    // The list is complete before anything is switched off, so a crown nested under another is
    // still handled. Crowns already inactive are not collected, and without a match crownObj keeps
    // its value.
    for (engine::core::Transform* t : all) {
        engine::core::GameObject& go = t->gameObject();
        if (go.name().find("Crown") == std::string::npos) continue;
        record.crownObj = &go;
        go.setActive(false);
    }
}

}  // namespace crowd

}  // namespace game
