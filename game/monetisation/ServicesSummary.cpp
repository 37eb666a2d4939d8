/*
 * Collects the state of the two manager singletons into three sections of the run summary. A
 * section is written as null when its manager does not exist, so a reader can tell "not running"
 * from a count of zero. It only reads the managers and can be called at any point in their life.
 */
#include "game/monetisation/ServicesSummary.h"

#include "engine/core/GameObject.h"
#include "engine/services/BannerView.h"
#include "engine/services/InterstitialAd.h"
#include "engine/services/RewardedVideoAd.h"
#include "game/monetisation/GX_ADManager.h"
#include "game/monetisation/_TipsAD.h"
#include "game/promotion_feed/AdManager.h"

namespace game {

void fillServicesSummary(engine::core::Json& summary) {
    using engine::core::Json;
    Json ads = nullptr;
    Json promotion = nullptr;
    if (GX_ADManager* m = GX_ADManager::_instance.get()) {
        // The advert objects are held by pointers that may be empty, so each flag tests its
        // pointer first and reports false without one.
        ads = Json{{"interstitial_requests", m->interstitialRequests},
                   {"rewarded_requests", m->rewardedRequests},
                   {"interstitials_shown", m->interstitialsShown},
                   {"rewarded_shown", m->rewardedVideosShown},
                   {"switch_on", m->mg.isShowAd},
                   {"interstitial_loaded", m->interstitial && m->interstitial->isLoaded()},
                   {"rewarded_loaded", m->rewardBasedVideo && m->rewardBasedVideo->isLoaded()},
                   {"banner_showing", m->bannerView && m->bannerView->isVisible()}};
        _TipsAD* tips = m->tipsad.get();
        // A dialog that is gone or inactive counts as not shown, even if it was visible earlier in
        // the run.
        promotion = Json{{"requested", m->isf}, {"shown", tips && tips->gameObject().activeInHierarchy()}};
    }
    summary["ads"] = ads;
    summary["promotion"] = promotion;
    // The feed has its own manager, so this section can be filled while the adverts' one is null.
    Json feed = nullptr;
    if (AdManager* f = AdManager::instance.get()) {
        feed = Json{{"portrait", f->MgImgList.size()},
                    {"landscape", f->LandList.size()},
                    {"icons", f->Iconlist.size()},
                    {"icons_ready", f->IconLoaded}};
    }
    summary["feed"] = feed;
}

}  // namespace game
