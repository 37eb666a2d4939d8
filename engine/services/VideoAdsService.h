#pragma once
// The engine's video-ads service the cross-promotion manager uses: initialise once with a
// game id, ask whether a placement is ready, show it. An empty placement is the default one.

#include <string>

namespace engine::services {

class VideoAdsService {
public:
    virtual ~VideoAdsService() = default;
    virtual void initialize(const std::string& gameId, bool testMode) = 0;
    virtual bool isInitialized() const = 0;
    virtual bool isReady(const std::string& placement = "") const = 0;
    // False when the placement is not ready.
    virtual bool show(const std::string& placement = "") = 0;
};

}  // namespace engine::services
