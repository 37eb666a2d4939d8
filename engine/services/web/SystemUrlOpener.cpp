// Opening an address in the browser: a new tab (window.open with noopener, so the opened page
// cannot reach back into the game). Store links ("market://details?id=...") have no handler on
// the web and open the store's web page for the same app instead.

#include "engine/services/SystemUrlOpener.h"

#include <emscripten.h>

namespace engine::services {
namespace {

constexpr std::string_view kMarketDetails = "market://details?id=";
constexpr std::string_view kStoreWebPage = "https://play.google.com/store/apps/details?id=";

// clang-format off
EM_JS(int, throng_open_tab, (const char* urlPtr), {
    if (typeof window === "undefined" || !window.open) return 0;
    window.open(UTF8ToString(urlPtr), "_blank", "noopener,noreferrer");
    return 1;
});
// clang-format on

}  // namespace

SystemUrlOpener::SystemUrlOpener(std::string program, bool allowMarket)
    : program_(std::move(program)), allowMarket_(allowMarket) {}

SystemUrlOpener::~SystemUrlOpener() = default;

void SystemUrlOpener::reap() {}

bool SystemUrlOpener::open(const std::string& url, std::string* error) {
    if (!acceptable(url, allowMarket_, error)) return false;
    std::string target = url;
    if (target.rfind(kMarketDetails, 0) == 0) target = std::string(kStoreWebPage) + target.substr(kMarketDetails.size());
    if (target.rfind("https://", 0) != 0) {
        if (error) *error = "Only https addresses open in the browser.";
        return false;
    }
    if (!throng_open_tab(target.c_str())) {
        if (error) *error = "This page cannot open new tabs.";
        return false;
    }
    return true;
}

}  // namespace engine::services
