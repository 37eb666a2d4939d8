#pragma once
// The analytics service: started with the game's app key and a channel, then a profile
// signs in. Nothing comes back to the game; failures stay inside the service.

#include <string>

namespace engine::services {

class AnalyticsService {
public:
    virtual ~AnalyticsService() = default;
    virtual void start(const std::string& appKey, const std::string& channel) = 0;
    virtual void signIn(const std::string& userId) = 0;
};

}  // namespace engine::services
