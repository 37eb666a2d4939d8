#pragma once
// Paths and platform facts of the running application.

#include <string>

namespace engine::core {

class Application {
public:
    // Folder of the read-only data shipped with the game (baked assets).
    static const std::string& streamingAssetsPath();
    static void setStreamingAssetsPath(std::string path);
    // Folder of the game's data (scenes, configuration): "assets" by default.
    static const std::string& dataPath();
    static void setDataPath(std::string path);
    // Writable per-user folder (analytics, local records).
    static const std::string& persistentDataPath();
    static void setPersistentDataPath(std::string path);
};

}  // namespace engine::core
