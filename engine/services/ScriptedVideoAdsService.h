/*
 * Replaces real video playback with a set of ready placements and a few recorded values. The test
 * fills the set, show() takes a placement out of it and logs it, and the getters expose what was
 * asked for.
 */
#pragma once
// Video ads for tests: the test says which placements are ready; calls are recorded.

#include "engine/services/VideoAdsService.h"

#include <set>
#include <string>
#include <vector>

namespace engine::services {

class ScriptedVideoAdsService : public VideoAdsService {
public:
    void initialize(const std::string& gameId, bool testMode) override;
    bool isInitialized() const override { return initializeCount_ > 0; }
    // Readiness does not depend on initialize(): a placement set ready counts as ready before it.
    bool isReady(const std::string& placement = "") const override { return ready_.count(placement) > 0; }
    bool show(const std::string& placement = "") override;

    void setReady(const std::string& placement, bool ready);
    int initializeCount() const { return initializeCount_; }
    const std::string& gameId() const { return gameId_; }
    bool testMode() const { return testMode_; }
    // Holds successful shows only, in order, with repeats.
    const std::vector<std::string>& shown() const { return shown_; }

private:
    int initializeCount_ = 0;
    std::string gameId_;
    bool testMode_ = false;
    std::set<std::string> ready_;
    std::vector<std::string> shown_;
};

}  // namespace engine::services
