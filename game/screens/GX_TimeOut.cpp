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
        const GX_GroupData* r = i < ranking.size() ? ranking[i].get() : nullptr;
        setText(*names[i], r ? r->LeaderName : std::string());
        setText(*ranks[i], r ? std::to_string(r->GroupCount) : std::string());
        setText(*kills[i], r ? std::to_string(r->KillCount) : std::string());
    }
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
}

}  // namespace game
