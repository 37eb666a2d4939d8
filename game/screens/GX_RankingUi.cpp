/*
 * Keeps the three-line leader board current: the lines are blanked at start and, once the match
 * has started, refilled on every update from the manager's sorted standings.
 */
#include "game/screens/GX_RankingUi.h"

#include "engine/core/SceneLoader.h"
#include "game/match/GX_GameManager.h"
#include "game/screens/StandingRow.h"

namespace game {

void GX_RankingUi::start() {
    for (const auto* line : {&firstText, &secondText, &thirdText}) {
        if (engine::ui::Text* t = line->get()) t->text.clear();
    }
}

void GX_RankingUi::update() {
    if (!GX_GameManager::isGameStarted) return;
    // Comes before the manager check, so the placeholder is hidden in a started match even when no
    // manager exists.
    if (engine::core::GameObject* placeholder = dummyPlaybutton.get()) placeholder->setActive(false);
    GX_GameManager* manager = GX_GameManager::Instance.get();
    if (!manager) return;
    data = manager->sortedDataForUI;
    if (data.size() >= 2) {
        screens::fillStandingRow(firstText, data[0]);
        screens::fillStandingRow(secondText, data[1]);
    }
    // With exactly two records the third line is not touched.
    if (data.size() >= 3) screens::fillStandingRow(thirdText, data[2]);
}

void GX_RankingUi::deserialize(const engine::core::Json& j, engine::core::SceneLoader& l) {
    l.get(j, "dummyPlaybutton", dummyPlaybutton);
    l.get(j, "firstText", firstText);
    l.get(j, "secondText", secondText);
    l.get(j, "thirdText", thirdText);
}

}  // namespace game
