/*
 * Keeps one promotion manager alive across scene changes and moves the game on from its first
 * scene. awake settles which instance survives and initialises the video adverts, onEnable picks
 * the feed address for the channel, and start launches the timed scene change. The remaining
 * methods are entry points that show a video advert or start the menu page's coroutines; they do
 * nothing when the service or page they need is absent.
 */
#include "game/promotion_feed/AdManager.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneLoader.h"
#include "engine/services/ServicesSystem.h"
#include "engine/services/VideoAdsService.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/promotion_feed/FeedConfig.h"
#include "game/promotion_feed/MenuAdPage.h"

namespace game {

using engine::core::GameObject;
using engine::core::Vec2;

// The configured id is only a starting value, as deserialize runs later and can replace it from
// scene data.
AdManager::AdManager() : VideoAdsGameID(FeedConfig::current().videoAdsGameId) {}

void AdManager::deserialize(const engine::core::Json& j, engine::core::SceneLoader& l) {
    l.get(j, "NextSceneToload", NextSceneToload);
    l.get(j, "timetoload", timetoload);
    l.get(j, "AllCommonUrl", AllCommonUrl);
    l.get(j, "IsPortrait", IsPortrait);
    // The channel is stored as a number in scene data, so the enum passes through an int that
    // starts from its current value.
    int channel = static_cast<int>(channelName);
    l.get(j, "channelName", channel);
    channelName = static_cast<ChannelName>(channel);
    l.get(j, "VideoAdsGameID", VideoAdsGameID);
    l.get(j, "bannerAdId", bannerAdId);
    l.get(j, "interstitialAdId", interstitialAdId);
    l.get(j, "rewardVideoAdId", rewardVideoAdId);
    l.get(j, "isDebug", isDebug);
    l.get(j, "isOnTop", isOnTop);
}

void AdManager::awake() {
    // A second copy removes its whole object and leaves the first in charge, so it must not reach
    // the lines that claim the instance.
    if (instance && instance.get() != this) {
        // This component and its object are gone when the call returns.
        engine::core::activeScene().destroyImmediate(gameObject());
        return;
    }
    engine::core::dontDestroyOnLoad(gameObject());
    instance = this;
    auto* services = engine::services::ServicesSystem::find();
    engine::services::VideoAdsService* video = services ? services->videoAds() : nullptr;
    // Skips the call when the service was initialised earlier, so it is not set up twice.
    if (video && !video->isInitialized()) video->initialize(VideoAdsGameID, true);
}

void AdManager::onEnable() {
    // An address configured for this channel replaces the one from scene data; without one the
    // scene's value stays.
    if (auto address = FeedConfig::current().address(channelName)) AllCommonUrl = *address;
}

void AdManager::start() {
    gameObject().setName("AdManager");
    if (isDebug) buildDebugButtons();
    startCoroutine(LoadNextScene());
}

engine::core::Coroutine AdManager::LoadNextScene() {
    // The delay applies only when the internet is reachable; offline the wait is 0 and the next
    // scene is not held back.
    float wait = isWifi_OR_Data_Availble() ? timetoload : 0.0f;
    co_await engine::core::WaitForSeconds{wait};
    // An empty scene name means staying in the current scene.
    if (!NextSceneToload.empty()) engine::core::SceneManager::loadScene(NextSceneToload);
}

bool AdManager::isWifi_OR_Data_Availble() const {
    auto* services = engine::services::ServicesSystem::find();
    return services && services->internetReachable();
}

void AdManager::ShowAd(const std::string& zone) {
    auto* services = engine::services::ServicesSystem::find();
    engine::services::VideoAdsService* video = services ? services->videoAds() : nullptr;
    // A zone that is not ready is skipped rather than queued, so the caller has to ask again
    // later.
    if (video && video->isReady(zone)) video->show(zone);
}

void AdManager::showBiGPromot() {
    // The coroutine is started on this manager; the page only supplies its body.
    if (MenuAdPage* page = MenuAdPage::instance.get()) startCoroutine(page->LoadImg());
}

void AdManager::showadPromo() {
    if (MenuAdPage* page = MenuAdPage::instance.get()) startCoroutine(page->ShowAdInGamea());
}

void AdManager::buildDebugButtons() {
    engine::core::Scene& scene = engine::core::activeScene();
    GameObject& canvas = scene.createObject("Debug Buttons", &transform());
    // The high order puts these buttons above canvases with a lower one.
    canvas.addComponent<engine::ui::Canvas>().sortingOrder = 1000;
    canvas.addComponent<engine::ui::RectTransform>();
    for (int k = 0; k < 6; ++k) {
        GameObject& button = scene.createObject(kDebugLabels[k], &canvas.transform());
        auto& rt = button.addComponent<engine::ui::RectTransform>();
        rt.anchorMin = rt.anchorMax = Vec2(0, 1);
        rt.pivot = Vec2(0, 1);
        // Lays the six buttons out in two columns of three, measured from the top left corner. For
        // k = 4 the column is x = 200 and the row is 4 % 3 = 1, so y = -80.
        rt.anchoredPosition = Vec2(k < 3 ? 20.0f : 200.0f, -80.0f * static_cast<float>(k % 3));
        rt.sizeDelta = Vec2(100, 60);
        button.addComponent<engine::ui::Image>().sprite = "button";
        button.addComponent<engine::ui::Button>();
        GameObject& label = scene.createObject("Label", &button.transform());
        auto& lrt = label.addComponent<engine::ui::RectTransform>();
        lrt.anchorMin = Vec2(0, 0);
        lrt.anchorMax = Vec2(1, 1);
        // With anchors on opposite corners, a zero size delta makes the label exactly as large as
        // its button.
        lrt.sizeDelta = Vec2(0, 0);
        auto& text = label.addComponent<engine::ui::Text>();
        text.text = kDebugLabels[k];
        text.fontSize = 16;
        text.color = engine::core::Color{0, 0, 0, 1};
    }
}

}  // namespace game
