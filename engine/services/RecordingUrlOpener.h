#pragma once
// An opener for tests: records every address it is asked to open and launches nothing.
// It refuses what a real opener refuses, and can be told to fail like a missing program.

#include "engine/services/UrlOpener.h"

#include <string>
#include <vector>

namespace engine::services {

class RecordingUrlOpener : public UrlOpener {
public:
    explicit RecordingUrlOpener(bool allowMarket = false) : allowMarket_(allowMarket) {}

    bool open(const std::string& url, std::string* error = nullptr) override;

    void setFailing(bool failing) { failing_ = failing; }
    const std::vector<std::string>& opened() const { return opened_; }
    const std::vector<std::string>& refused() const { return refused_; }

private:
    bool allowMarket_;
    bool failing_ = false;
    std::vector<std::string> opened_;
    std::vector<std::string> refused_;
};

}  // namespace engine::services
