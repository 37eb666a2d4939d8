#pragma once
// Analytics for tests: records each call.

#include "engine/services/AnalyticsService.h"

#include <string>
#include <vector>

namespace engine::services {

class ScriptedAnalytics : public AnalyticsService {
public:
    struct Call {
        std::string what;  // "start" or "signIn"
        std::string first;   // app key or user id
        std::string second;  // channel
    };
    void start(const std::string& appKey, const std::string& channel) override {
        calls_.push_back({"start", appKey, channel});
    }
    void signIn(const std::string& userId) override { calls_.push_back({"signIn", userId, ""}); }
    const std::vector<Call>& calls() const { return calls_; }

private:
    std::vector<Call> calls_;
};

}  // namespace engine::services
