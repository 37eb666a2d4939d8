/*
 * Assembles a match scene from bare components and hands tests direct pointers into it.
 * ScreensTest::arena() suspends the scene's lifecycle, lets buildArena() create the objects and
 * fill in the component fields, and then resumes it, so the components wake fully wired. The
 * returned Arena names the same objects the components refer to, so a test can drive a component
 * and read the label it writes. The scene owns the objects and materials, so an Arena is good only
 * as long as that scene. shown() condenses the state of the panels into a string that is easy to
 * compare.
 */
#pragma once
// A fresh engine per test with the match statics cleared, and a small match scene built in
// code the way the game scene holds it: a match manager with group records, the timer, and
// the four panels with the HUD, the top-three board and the two end screens.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/render/Material.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/crowd/GX_Follower.h"
#include "game/crowd/GX_PlayerController.h"
#include "game/indicators/GX_OnScreenObjsCount.h"
#include "game/match/GX_GameManager.h"
#include "game/match/GX_GameTimer.h"
#include "game/screens/GX_InGame.h"
#include "game/screens/GX_KilledBy.h"
#include "game/screens/GX_RankingUi.h"
#include "game/screens/GX_TimeOut.h"
#include "game/screens/GX_UIManager.h"
#include "tests/support/EngineFixture.h"

using namespace game;

namespace screenstest {

// Distinct colours so a row's colour tells which record it shows.
inline engine::core::Color colourOf(int k) {
    // Red rises and blue falls by 0.1 per step: k = 0 gives (0, 0.5, 1) and k = 3 gives (0.3, 0.5,
    // 0.7). Channels stay within 0 to 1 for k from 0 to 10.
    return engine::core::Color{0.1f * static_cast<float>(k), 0.5f, 1.0f - 0.1f * static_cast<float>(k), 1.0f};
}

// Plain pointers that own nothing, so the struct can be returned and copied freely. They dangle
// once the scene's objects are destroyed.
struct Arena {
    GX_GameManager* manager = nullptr;
    GX_GameTimer* timer = nullptr;
    engine::ui::Text* timerText = nullptr;

    GX_UIManager* ui = nullptr;
    // The index order is shared by the accessors below, the panel names in buildArena() and the
    // digits of shown(), so all of them have to change together.
    engine::core::GameObject* panels[4] = {};  // menu, in-game, time-out, killed-by

    GX_InGame* hud = nullptr;
    engine::ui::Text* hudTime = nullptr;
    engine::ui::Text* hudKills = nullptr;
    engine::ui::Text* hudRows[3] = {};

    GX_RankingUi* board = nullptr;
    engine::core::GameObject* placeholder = nullptr;
    engine::ui::Text* boardLines[3] = {};

    GX_TimeOut* timeOut = nullptr;
    engine::ui::Text* names[3] = {};
    engine::ui::Text* ranks[3] = {};
    engine::ui::Text* kills[3] = {};
    engine::ui::Button* timeOutRestart = nullptr;

    GX_KilledBy* killedBy = nullptr;
    engine::ui::Text* killedName = nullptr;
    engine::ui::Button* killedByRestart = nullptr;

    engine::core::GameObject* menuPanel() const { return panels[0]; }
    engine::core::GameObject* ingamePanel() const { return panels[1]; }
    engine::core::GameObject* timeOutPanel() const { return panels[2]; }
    engine::core::GameObject* killedByPanel() const { return panels[3]; }
};

// Records "Group 0".."Group n-1" with count 1, colourOf(k) and a material of that colour.
inline std::vector<GroupRef> makeRecords(engine::core::Scene& scene, int n) {
    // The count and kills are not set here and keep the defaults of GX_GroupData. With n = 0 the
    // result is an empty list.
    std::vector<GroupRef> out;
    for (int k = 0; k < n; ++k) {
        auto r = std::make_shared<GX_GroupData>();
        r->LeaderName = "Group " + std::to_string(k);
        r->groupId = k;
        r->groupColor = colourOf(k);
        // The scene takes ownership of the material and the record merely points at it, so the
        // material must come from the same scene the records are used in.
        auto& m = scene.addAsset(std::make_unique<engine::render::Material>("Group " + std::to_string(k)));
        m.setColor("_Color", colourOf(k));
        r->leaderMaterial = &m;
        out.push_back(std::move(r));
    }
    return out;
}

// Creates a child object of `parent` with a Text on it. The scene keeps the object; the returned
// pointer is for wiring and for reading the text later.
inline engine::ui::Text* label(engine::core::Scene& scene, const std::string& name, engine::core::Transform& parent,
                               const std::string& value = "") {
    auto& t = scene.createObject(name, &parent).addComponent<engine::ui::Text>();
    t.text = value;
    return &t;
}

// Builds the arena into `scene`, whose lifecycle the caller has suspended (as a scene load
// does): the panels are shown as the editor leaves them, only the menu.
inline Arena buildArena(engine::core::Scene& scene, int records) {
    using engine::core::GameObject;
    Arena a;
    GameObject& managerObject = scene.createObject("GameManager");
    a.manager = &managerObject.addComponent<GX_GameManager>();
    a.manager->data = makeRecords(scene, records);
    // Follows the length of `data`, so the two agree for whatever number of records a test asks
    // for.
    a.manager->leaderCount = records;
    a.manager->startingPeopleCount = 0;

    GameObject& timerObject = scene.createObject("Timer");
    a.timer = &timerObject.addComponent<GX_GameTimer>();
    a.timerText = &timerObject.addComponent<engine::ui::Text>();
    a.timerText->text = "01:00";
    // The Text sits on the timer's own object, and the field still has to be set by hand, as
    // nothing here looks it up.
    a.timer->timeText = a.timerText;

    GameObject& canvas = scene.createObject("Canvas");
    const char* panelNames[] = {"Menu Panel", "InGame Panel", "TimeOut Panel", "KilledBy Panel"};
    for (int i = 0; i < 4; ++i) {
        a.panels[i] = &scene.createObject(panelNames[i], &canvas.transform());
        // Just index 0 is active, which shown() would report as "1000" before any component has
        // run.
        a.panels[i]->setActive(i == 0);
    }
    a.ui = &canvas.addComponent<GX_UIManager>();
    a.ui->menuPanel = a.panels[0];
    a.ui->ingamePanel = a.panels[1];
    a.ui->timeOutPanel = a.panels[2];
    a.ui->killedByPanel = a.panels[3];

    engine::core::Transform& ingame = a.ingamePanel()->transform();
    a.hud = &a.ingamePanel()->addComponent<GX_InGame>();
    // The "editor ..." strings mark labels that no component has written yet: a test that still
    // reads "editor time" knows that the HUD left the label alone.
    a.hudTime = label(scene, "Time", ingame, "editor time");
    a.hudKills = label(scene, "Kills", ingame, "editor kills");
    a.hud->timeTxt = a.hudTime;
    a.hud->killNumTxt = a.hudKills;
    for (int i = 0; i < 3; ++i) a.hudRows[i] = label(scene, "Row " + std::to_string(i + 1), ingame, "editor row");
    a.hud->player1 = a.hudRows[0];
    a.hud->player2 = a.hudRows[1];
    a.hud->player3 = a.hudRows[2];

    // The board hangs under the in-game panel, so it is active in the hierarchy only while that
    // panel is.
    GameObject& boardObject = scene.createObject("Top Three", &ingame);
    a.board = &boardObject.addComponent<GX_RankingUi>();
    a.placeholder = &scene.createObject("Board Placeholder", &boardObject.transform());
    for (int i = 0; i < 3; ++i) a.boardLines[i] = label(scene, "Line " + std::to_string(i + 1), boardObject.transform(), "editor line");
    a.board->dummyPlaybutton = a.placeholder;
    a.board->firstText = a.boardLines[0];
    a.board->secondText = a.boardLines[1];
    a.board->thirdText = a.boardLines[2];

    engine::core::Transform& timeOut = a.timeOutPanel()->transform();
    a.timeOut = &a.timeOutPanel()->addComponent<GX_TimeOut>();
    // Pointers to the numbered fields let one loop fill them. For i = 0 the labels "Name 1", "Size
    // 1" and "Kills 1" go to name1, rank1 and kill1; note that the "Size" labels belong to the
    // rank fields.
    engine::core::Ref<engine::ui::Text>* nameFields[] = {&a.timeOut->name1, &a.timeOut->name2, &a.timeOut->name3};
    engine::core::Ref<engine::ui::Text>* rankFields[] = {&a.timeOut->rank1, &a.timeOut->rank2, &a.timeOut->rank3};
    engine::core::Ref<engine::ui::Text>* killFields[] = {&a.timeOut->kill1, &a.timeOut->kill2, &a.timeOut->kill3};
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i + 1);
        a.names[i] = label(scene, "Name " + n, timeOut, "editor name");
        a.ranks[i] = label(scene, "Size " + n, timeOut, "editor size");
        a.kills[i] = label(scene, "Kills " + n, timeOut, "editor kills");
        *nameFields[i] = a.names[i];
        *rankFields[i] = a.ranks[i];
        *killFields[i] = a.kills[i];
    }
    // Both end screens have a button object called "Restart", so a lookup by name would be
    // ambiguous. Use timeOutRestart and killedByRestart instead.
    a.timeOutRestart = &scene.createObject("Restart", &timeOut).addComponent<engine::ui::Button>();
    a.timeOut->restartButton = a.timeOutRestart;

    engine::core::Transform& killed = a.killedByPanel()->transform();
    a.killedBy = &a.killedByPanel()->addComponent<GX_KilledBy>();
    a.killedName = label(scene, "Killed Name", killed, "editor name");
    a.killedBy->Killedname = a.killedName;
    a.killedByRestart = &scene.createObject("Restart", &killed).addComponent<engine::ui::Button>();
    a.killedBy->restartButton = a.killedByRestart;
    return a;
}

class ScreensTest : public testsupport::EngineTest {
protected:

    // The arena in the running scene, woken as a scene load wakes it.
    Arena arena(int records = 10) {
        // Suspended until all the fields are set; otherwise a component could wake while its
        // references are still null.
        scene().suspendLifecycle();
        Arena a = buildArena(scene(), records);
        scene().resumeLifecycle();
        return a;
    }

    // Which of the four panels are shown, as "1000" (menu, in-game, time-out, killed-by).
    static std::string shown(const Arena& a) {
        // Reads each panel's own flag and not the state of its parents, so the canvas does not
        // affect the result.
        std::string s;
        for (auto* p : a.panels) s += p->activeSelf() ? '1' : '0';
        return s;
    }
};

}  // namespace screenstest
