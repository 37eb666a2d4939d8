/*
 * Fills the results screen in one pass when the panel switcher calls TimeOutPanelActivate(). One
 * final ranking taken from the match manager feeds both the top-three rows and the search for the
 * player's place, so the two agree. The restart button leads to a scene reload.
 */
#include "game/screens/GX_TimeOut.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "game/match/GX_GameManager.h"
#include "game/screens/SceneRestart.h"

namespace game {

using engine::core::Ref;
using engine::ui::Text;

namespace {
void setText(const Ref<Text>& label, std::string value) {
    if (Text* t = label.get()) t->text = std::move(value);
}
}  // namespace

void GX_TimeOut::TimeOutPanelActivate() {
    GX_GameManager* manager = GX_GameManager::Instance.get();
    if (!manager) {
        engine::core::Debug::logWarning("The time-out screen found no match manager; its rows stay as they are.");
        return;
    }
    const std::vector<GroupRef> ranking = manager->getFinalRakings();
    const Ref<Text>* names[] = {&name1, &name2, &name3};
    const Ref<Text>* ranks[] = {&rank1, &rank2, &rank3};
    const Ref<Text>* kills[] = {&kill1, &kill2, &kill3};
    for (size_t i = 0; i < 3; ++i) {
        // A null record stands for a missing place and empties all three labels of its row. With
        // two groups, i = 2 gives null and the third row goes blank.
        const GX_GroupData* r = i < ranking.size() ? ranking[i].get() : nullptr;
        setText(*names[i], r ? r->LeaderName : std::string());
        // The rank labels show the group's size, not its place; the place is given by the row
        // itself.
        setText(*ranks[i], r ? std::to_string(r->GroupCount) : std::string());
        setText(*kills[i], r ? std::to_string(r->KillCount) : std::string());
    }
    // The player's place: ranked as the board is, eliminated groups included.
    const GX_GroupData* player = manager->playerRecord();
    // Zero means the player was not found, either because there is no player record or because the
    // ranking lacks it. The result text is then emptied and the own row hidden.
    int place = 0;
    for (size_t i = 0; player && i < ranking.size(); ++i) {
        // Compares record addresses, not names, so two groups with the same name cannot be
        // confused. Index 4 gives place 5.
        if (ranking[i].get() == player) place = static_cast<int>(i) + 1;
    }
    if (place == 1) {
        setText(resultText, "1st place!");
    } else if (place > 1) {
        setText(resultText, "You placed " + ordinal(place) + " of " + std::to_string(ranking.size()));
    } else {
        setText(resultText, "");
    }
    const bool outside = place > 3;
    if (engine::core::GameObject* row = ownRow.get()) row->setActive(outside);
    // A place above 3 is only set by a match with a non-null player, so player can be used here
    // without another check.
    if (outside) {
        setText(ownPlace, ordinal(place));
        setText(ownName, player->LeaderName);
        setText(ownRank, std::to_string(player->GroupCount));
        setText(ownKill, std::to_string(player->KillCount));
    }
}

std::string GX_TimeOut::ordinal(int n) {
    const int tens = n % 100;
    const char* suffix = "th";
    // 11, 12 and 13 keep "th" although they end in 1, 2 and 3. The last two digits decide: 111
    // gives 11 and so "111th", while 21 passes on to its last digit 1 and becomes "21st".
    if (tens < 11 || tens > 13) {
        switch (n % 10) {
            case 1: suffix = "st"; break;
            case 2: suffix = "nd"; break;
            case 3: suffix = "rd"; break;
            default: break;
        }
    }
    return std::to_string(n) + suffix;
}

void GX_TimeOut::Restart() { screens::reloadActiveScene(); }

void GX_TimeOut::awake() {
    if (engine::ui::Button* b = restartButton.get()) {
        b->addListener([self = Ref<GX_TimeOut>(this)] {
            if (GX_TimeOut* screen = self.get()) screen->Restart();
        });
    }
}

void GX_TimeOut::deserialize(const engine::core::Json& j, engine::core::SceneLoader& l) {
    l.get(j, "name1", name1);
    l.get(j, "name2", name2);
    l.get(j, "name3", name3);
    l.get(j, "rank1", rank1);
    l.get(j, "rank2", rank2);
    l.get(j, "rank3", rank3);
    l.get(j, "kill1", kill1);
    l.get(j, "kill2", kill2);
    l.get(j, "kill3", kill3);
    l.get(j, "restartButton", restartButton);
    l.get(j, "resultText", resultText);
    l.get(j, "ownRow", ownRow);
    l.get(j, "ownPlace", ownPlace);
    l.get(j, "ownName", ownName);
    l.get(j, "ownRank", ownRank);
    l.get(j, "ownKill", ownKill);
}

}  // namespace game
