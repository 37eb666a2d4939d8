/*
 * Copies a group record's count, leader name and colour into UI widgets. setUpIndicator stores the
 * record and enables the pointer; after that UpdateText has to be called for each change, as
 * nothing here polls the record.
 */
#include "game/indicators/GX_Indicator.h"

#include <string>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/SceneLoader.h"
#include "engine/render/Material.h"
#include "game/indicators/GX_LocationIndicator.h"

namespace game {

namespace {
// Labels wait far outside the screen until their pointer places them.
const engine::core::Vec3 kParkedPosition{0, 0, 8000};
}  // namespace

void GX_Indicator::start() { transform().setPosition(kParkedPosition); }

void GX_Indicator::setUpIndicator(GroupRef record) {
    data = std::move(record);
    if (!data) return;
    if (GX_LocationIndicator* pointer = locationIndicator.get()) {
        // The target goes in before the pointer is enabled, because the pointer's start() resolves
        // it to a transform once.
        pointer->TargetToIndicate = data->groupLeader;
        pointer->setEnabled(true);
    }
    // Without a material the label keeps the colours the scene gave it.
    if (engine::render::Material* material = data->leaderMaterial.get()) ChangeColor(material->getColor("_Color"));
    UpdateText();
}

void GX_Indicator::UpdateText() {
    if (!data) return;
    if (engine::ui::Text* count = onScreenText.get()) count->text = std::to_string(data->GroupCount);
    if (engine::ui::Text* name = onScreenName.get()) name->text = data->LeaderName;
}

// The count text keeps its own colour; the images and the leader's name are tinted.
void GX_Indicator::ChangeColor(engine::core::Color c) {
    for (const auto& image : imageRenders) {
        if (engine::ui::Image* i = image.get()) i->color = c;
    }
    if (engine::ui::Text* name = onScreenName.get()) name->color = c;
}

// GX_LabelLayout::arrange skips inactive labels, so the space this one took becomes free for the
// others.
void GX_Indicator::OnDeath() { gameObject().setActive(false); }

void GX_Indicator::deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) {
    loader.get(j, "onScreenText", onScreenText);
    loader.get(j, "onScreenName", onScreenName);
    loader.get(j, "locationIndicator", locationIndicator);
    loader.get(j, "imageRenders", imageRenders);
}

}  // namespace game
