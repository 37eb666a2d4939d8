#pragma once
// Opens an address with a desktop program (xdg-open by default), started directly with an
// argument vector: no shell ever sees the address. The program is found on PATH unless it
// is given with a folder. It gets a minimal environment (display, session, locale, PATH and
// HOME), never the game's own variables.

#include "engine/services/UrlOpener.h"

#include <string>
#include <vector>

namespace engine::services {

class SystemUrlOpener : public UrlOpener {
public:
    explicit SystemUrlOpener(std::string program = "xdg-open", bool allowMarket = false);
    ~SystemUrlOpener() override;

    bool open(const std::string& url, std::string* error = nullptr) override;
    const std::string& program() const { return program_; }
    // The NAME=value entries of this process's environment that the program is given.
    static std::vector<std::string> childEnvironment();

private:
    void reap();
    std::string program_;
    bool allowMarket_;
    std::vector<int> children_;
};

}  // namespace engine::services
