#pragma once
// Where services find their assets (configuration, house adverts) and keep their data
// (embedded backend store, analytics log).

#include <string>

namespace engine::services {

class ServicePaths {
public:
    // $THRONG_ROOT/assets when THRONG_ROOT is set, "assets" (relative to the working folder) otherwise.
    static std::string assetsDirectory();
    // $THRONG_DATA_DIR, else $XDG_DATA_HOME/throng, else $HOME/.local/share/throng.
    static std::string dataDirectory();
};

}  // namespace engine::services
