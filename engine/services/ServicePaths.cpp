/*
 * Chooses folders from an override held for the whole process and from environment variables,
 * where an empty value counts as unset. The choice is made anew on each call, and no folder is
 * created or checked.
 */
#include "engine/services/ServicePaths.h"

#include <cstdlib>
#include <utility>

namespace engine::services {

namespace {
std::string& assetsOverride() {
    // Built on first use, so it does not depend on static initialisation order across files.
    static std::string dir;
    return dir;
}
}  // namespace

void ServicePaths::setAssetsDirectory(std::string dir) { assetsOverride() = std::move(dir); }

std::string ServicePaths::assetsDirectory() {
    if (!assetsOverride().empty()) return assetsOverride();
    const char* root = std::getenv("THRONG_ROOT");
    if (root && *root) return std::string(root) + "/assets";
    return "assets";
}

std::string ServicePaths::dataDirectory() {
    if (const char* d = std::getenv("THRONG_DATA_DIR"); d && *d) return d;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/throng";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/throng";
    return ".throng-data";
}

}  // namespace engine::services
