#pragma once
// Desktop analytics: one JSON object per line appended to a file in the data folder
// (analytics.jsonl). The app key is recorded only as a fingerprint, never in the clear.

#include "engine/services/AnalyticsService.h"

#include <string>

namespace engine::services {

class JsonLinesAnalytics : public AnalyticsService {
public:
    explicit JsonLinesAnalytics(std::string path);

    void start(const std::string& appKey, const std::string& channel) override;
    void signIn(const std::string& userId) override;

    const std::string& path() const { return path_; }
    bool started() const { return started_; }
    // Stable, non-reversible short form of a key for logs and files.
    static std::string fingerprint(const std::string& key);

private:
    void append(const std::string& line);

    std::string path_;
    bool started_ = false;
    bool writeFailed_ = false;
    std::string channel_;
};

}  // namespace engine::services
