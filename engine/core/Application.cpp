/*
 * Keeps three folder paths in one static object that every getter and setter goes through. A
 * setter changes the string in place, so a reference obtained earlier shows the new value. Nothing
 * locks, so no path may be set while another thread reads it.
 */
#include "engine/core/Application.h"

namespace engine::core {
namespace {
struct Paths {
    std::string streaming = "assets/StreamingAssets";
    std::string data = "assets";
    std::string persistent = ".";
};
Paths& paths() {
    static Paths p;
    return p;
}
}  // namespace

const std::string& Application::streamingAssetsPath() { return paths().streaming; }
void Application::setStreamingAssetsPath(std::string p) { paths().streaming = std::move(p); }
const std::string& Application::dataPath() { return paths().data; }
void Application::setDataPath(std::string p) { paths().data = std::move(p); }
const std::string& Application::persistentDataPath() { return paths().persistent; }
void Application::setPersistentDataPath(std::string p) { paths().persistent = std::move(p); }

}  // namespace engine::core
