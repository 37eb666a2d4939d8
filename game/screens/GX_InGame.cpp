/*
 * Copies the match's standings and clock text into the HUD labels. start() looks up the manager
 * and the timer once, and fixedUpdate() then takes fresh standings from the manager's shared
 * instance on each physics step of a started match. The rows are filled through the same helper as
 * the top-three board.
 */
#include "game/screens/GX_InGame.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "game/match/GX_GameManager.h"
#include "game/match/GX_GameTimer.h"
#include "game/screens/StandingRow.h"

namespace game {

using engine::core::Debug;

void GX_InGame::start() {
    gm = engine::core::findObjectOfType<GX_GameManager>();
    if (GX_GameManager* m = gm.get()) {
        data = m->sortedDataForUI;
    } else {
        Debug::logWarning("The in-game HUD found no GX_GameManager in the scene; its rows stay as they are.");
    }
    gt = engine::core::findObjectOfType<GX_GameTimer>();
    if (!gt) Debug::logWarning("The in-game HUD found no GX_GameTimer in the scene; its time label stays as it is.");
}

void GX_InGame::fixedUpdate() {
    if (!GX_GameManager::isGameStarted) return;
    GX_GameManager* manager = GX_GameManager::Instance.get();
    if (!manager) return;
    data = manager->sortedDataForUI;
    if (data.empty()) return;
    // Rows one and two are filled only as a pair: with a single record both keep their last text,
    // while the kill count below is still written.
    if (data.size() >= 2) {
        screens::fillStandingRow(player1, data[0]);
        screens::fillStandingRow(player2, data[1]);
    }
    if (data.size() >= 3) screens::fillStandingRow(player3, data[2]);
    if (engine::ui::Text* kills = killNumTxt.get(); kills && data[0]) kills->text = std::to_string(data[0]->KillCount);
    if (engine::ui::Text* time = timeTxt.get()) {
        GX_GameTimer* timer = gt.get();
        // The time is copied as ready-made text from the timer's own label, so both labels read
        // the same.
        if (timer && timer->timeText) time->text = timer->timeText->text;
    }
}

void GX_InGame::deserialize(const engine::core::Json& j, engine::core::SceneLoader& l) {
    l.get(j, "timeTxt", timeTxt);
    l.get(j, "killNumTxt", killNumTxt);
    l.get(j, "player1", player1);
    l.get(j, "player2", player2);
    l.get(j, "player3", player3);
}

}  // namespace game
