#pragma once
// Where services find their assets (configuration, house adverts) and keep their data
// (embedded backend store, analytics log).

#include <string>

namespace engine::services {

class ServicePaths {
public:
    // The folder set with setAssetsDirectory (the executable's --assets), else
    // $THRONG_ROOT/assets when THRONG_ROOT is set, else "assets" (relative to the working folder).
    static std::string assetsDirectory();
    // Empty goes back to the environment's choice.
    static void setAssetsDirectory(std::string dir);
    // $THRONG_DATA_DIR, else $XDG_DATA_HOME/throng, else $HOME/.local/share/throng.
    static std::string dataDirectory();
};

}  // namespace engine::services
