#pragma once
// The cross-promotion feed's manager: the first one to wake survives every scene load and
// keeps the feed's pictures and store links for the whole run; later ones remove themselves.
// It also initialises the engine's video-ads service and, after a start delay, loads the next
// scene of the game.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reset.h"
#include "engine/core/Coroutine.h"
#include "game/promotion_feed/ChannelName.h"
#include "game/promotion_feed/FeedSprite.h"

namespace game {

class AdManager : public engine::core::BehaviourOf<AdManager> {
public:
    std::string NextSceneToload;
    float timetoload = 0;
    std::string AllCommonUrl;
    bool IsMenuAdOpened = false;
    bool IsPortrait = false;
    bool IsMenuLoaded = false;
    std::vector<FeedSprite> MgImgList;
    std::vector<std::string> MgImgLinkList;
    std::vector<std::string> MgLinkToList;
    std::vector<FeedSprite> Iconlist;
    std::vector<std::string> IconLinkList;
    std::vector<std::string> IconToList;
    std::vector<FeedSprite> LandList;
    std::vector<std::string> LandLinkList;
    std::vector<std::string> LandToList;
    static inline engine::core::Ref<AdManager> instance;
    static inline const bool instanceReset_ = engine::core::registerReset([] { instance = nullptr; });
    bool IconLoaded = false;
    ChannelName channelName = ChannelName::Brindlewick;
    std::string VideoAdsGameID;
    std::string bannerAdId;
    std::string interstitialAdId;
    std::string rewardVideoAdId;
    bool isDebug = false;
    bool isOnTop = false;
    int32_t adscount = 0;

    // Takes the video-ads game id from the configuration.
    AdManager();

    void awake() override;
    void onEnable() override;
    void start() override;
    void deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) override;

    bool isWifi_OR_Data_Availble() const;
    void ShowAd(const std::string& zone);
    void showBiGPromot();
    void showadPromo();

    // Labels of the debug buttons, in creation order.
    static constexpr const char* kDebugLabels[6] = {"Load Full", "Load Video", "Show Banner",
                                                    "Show Full", "Show Video", "Hide Banner"};

private:
    engine::core::Coroutine LoadNextScene();
    void buildDebugButtons();
};

}  // namespace game
