#include "game/registry/GameRegistry.h"

#include "game/indicators/GX_LabelLayout.h"
#include "game/menu/GX_PauseMenu.h"
#include "game/menu/SoundSetting.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/ecs/EcsWorld.h"
#include "engine/nav/NavModule.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/AnimatorSystem.h"
#include "engine/render/ParticleSimulation.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/Screen.h"
#include "engine/render/VisibilitySystem.h"
#include "engine/services/ServicesSystem.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiModule.h"
#include "game/control/ControlComponents.h"
#include "game/control/GX_ClearViewer.h"
#include "game/crowd/CrowdComponents.h"
#include "game/crowd/GX_AllNodes.h"
#include "game/crowd/GX_Follower.h"
#include "game/indicators/IndicatorComponents.h"
#include "game/match/GX_GameManager.h"
#include "game/match/MatchComponents.h"
#include "game/menu/MenuComponents.h"
#include "game/screens/ScreensComponents.h"
#include "game/menu/GX_PlayerMaterialChanger.h"
#include "game/monetisation/MonetisationComponents.h"
#include "game/monetisation/ServicesSummary.h"
#include "game/promotion_feed/PromotionFeedComponents.h"
#include "game/registry/MatchBot.h"
#include "game/screens/GX_UIManager.h"
#include "engine/ui/Text.h"

namespace game {

void registerComponents() {
    engine::physics::registerPhysicsComponents();
    engine::nav::registerNavComponents();
    engine::render::registerRenderComponents();
    engine::ui::registerUiComponents();
    registerMatchComponents();
    registerCrowdComponents();
    registerControlComponents();
    registerIndicatorComponents();
    engine::audio::registerAudioComponents();
    registerScreensComponents();
    registerMenuComponents();
    registerControlExtrasComponents();
    registerMonetisationComponents();
    registerPromotionFeedComponents();
    engine::core::ComponentRegistry::add<GX_AllNodes>("GX_AllNodes");
}

void installEngineSystems(engine::core::Engine& engine, int screenWidth, int screenHeight) {
    engine::render::Screen::setResolution(screenWidth, screenHeight);
    // Order within a phase matters: UI events after input; culling before drawing.
    engine.addSystem<engine::services::ServicesSystem>();
    engine.addSystem<engine::ui::EventSystem>();
    engine::physics::PhysicsSystem::install(engine);
    auto& ecs = engine.addSystem<engine::ecs::EcsWorld>();
    registerCrowdSystems(ecs);
    engine.addSystem<engine::nav::NavSystem>();
    engine.addSystem<engine::render::VisibilitySystem>();
    engine.addSystem<engine::render::AnimatorSystem>();
    engine.addSystem<engine::render::ParticleSimulation>();
    engine.addSystem<engine::audio::AudioSystem>();
    engine.addSystem<LabelLayoutSystem>();  // after the late frame, before drawing
}

std::unique_ptr<AutoplayBot> makeAutoplayBot(int matches, const std::string& profile) {
    return std::make_unique<MatchBot>(matches, profile == "casual" ? BotProfile::Casual : BotProfile::Decent);
}

void fillSummary(engine::core::Json& summary) {
    using engine::core::Debug;
    using engine::core::Json;
    if (GX_GameManager::isGameStarted) {
        summary["state"] = "Running";
    } else if (GX_GameManager::isGameEnded) {
        summary["state"] = "Ended";
    } else {
        summary["state"] = "Idle";
    }
    // How the last match ended and how many matches started, from the manager's state.
    if (const char* end = matchEndName(GX_GameManager::endReason)) {
        summary["end"] = end;
    } else {
        summary["end"] = nullptr;
    }
    Json groups = Json::array();
    GX_GameManager* gm = GX_GameManager::Instance.get();
    if (gm) {
        for (const auto& r : gm->data) {
            if (!r) continue;
            groups.push_back({{"name", r->LeaderName},
                              {"id", r->groupId},
                              {"count", r->GroupCount},
                              {"kills", r->KillCount},
                              {"dead", r->isDead},
                              {"on_screen", r->isLeaderOnScreen}});
        }
    }
    summary["groups"] = groups;
    summary["followers_total"] = GX_Follower::TotalFollowersCount;
    summary["followers_spawned"] = gm ? gm->objList.size() : 0;
    if (GX_AllNodes* nodes = GX_AllNodes::Instance.get()) summary["wander_nodes"] = nodes->Nodes.size();

    // The screens: which panel shows, the texts of a shown end panel, matches and skin.
    summary["matches"] = GX_GameManager::matchesStarted;
    summary["panels"] = nullptr;
    summary["end_screen"] = Json::array();
    if (GX_UIManager* ui = engine::core::findObjectOfType<GX_UIManager>()) {
        const std::pair<const char*, engine::core::GameObject*> panels[] = {
            {"menu", ui->menuPanel.get()},
            {"in_game", ui->ingamePanel.get()},
            {"time_out", ui->timeOutPanel.get()},
            {"killed_by", ui->killedByPanel.get()}};
        Json shown = Json::array();
        for (const auto& [name, panel] : panels) {
            if (!panel || !panel->activeInHierarchy()) continue;
            shown.push_back(name);
            if (panel == ui->timeOutPanel.get() || panel == ui->killedByPanel.get()) {
                std::vector<engine::ui::Text*> texts;
                panel->getComponentsInChildren(texts);
                for (engine::ui::Text* t : texts) {
                    if (t->enabled() && !t->text.empty()) summary["end_screen"].push_back(t->text);
                }
            }
        }
        summary["panels"] = shown;
    }
    if (auto* skin = engine::core::findObjectOfType<GX_PlayerMaterialChanger>()) summary["skin"] = skin->currentIndex;
    // The pause panel and the sound switch.
    auto* pause = engine::core::findObjectOfType<GX_PauseMenu>();
    summary["paused"] = pause && pause->paused();
    // The music as it plays (the saved choice when the scene has no music source).
    engine::audio::AudioSource* music = pause ? pause->audioSource.get() : nullptr;
    summary["sound_on"] = music ? music->volume != 0.0f : SoundSetting::savedOn();
    fillServicesSummary(summary);
}

}  // namespace game
