/*
 * Holds readiness as a set of placement names that setReady() edits and show() uses up.
 */
#include "engine/services/ScriptedVideoAdsService.h"

namespace engine::services {

void ScriptedVideoAdsService::initialize(const std::string& gameId, bool testMode) {
    ++initializeCount_;
    gameId_ = gameId;
    testMode_ = testMode;
}

bool ScriptedVideoAdsService::show(const std::string& placement) {
    if (!isReady(placement)) return false;
    shown_.push_back(placement);
    // One setReady(p, true) allows one show(p); a second show returns false and is not recorded.
    ready_.erase(placement);
    return true;
}

void ScriptedVideoAdsService::setReady(const std::string& placement, bool ready) {
    if (ready) ready_.insert(placement);
    else ready_.erase(placement);
}

}  // namespace engine::services
