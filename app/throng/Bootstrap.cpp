/*
 * Builds a running engine from the parsed options in a fixed order: the old engine is dropped, log
 * sinks and global services are set, systems and component types are registered, then the scene
 * list is read and the first scene loads. A failure returns false with the reason in `error` and
 * undoes nothing; shutdown() does the clearing up.
 */
#include "app/throng/Bootstrap.h"

#include <fstream>
#include <sstream>

#include "engine/core/Engine.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Parallel.h"
#include "engine/core/Random.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "engine/ecs/EcsWorld.h"
#include "engine/input/Input.h"
#include "engine/services/ServicePaths.h"
#include "game/registry/GameRegistry.h"

using namespace game;

namespace throng {

using namespace engine::core;

namespace {

// Appends names to `out` as it checks them, so a failure can leave some behind: ["A", ""] returns
// false with "A" already added.
bool readBuildList(const std::string& assets, std::vector<std::string>& out, std::string& error) {
    std::string file = assets + "/config/build.json";
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file + ": cannot open the scene list";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    Json j = Json::parse(ss.str(), nullptr, false);
    // The order of these tests matters: parsing runs with exceptions off, so bad text arrives as a
    // discarded value, and "scenes" may be indexed only once the value is known to be an object
    // that contains it.
    if (j.is_discarded() || !j.is_object() || !j.contains("scenes") || !j["scenes"].is_array() || j["scenes"].empty()) {
        error = file + ": expected {\"scenes\": [\"Name\", ...]} with at least one scene";
        return false;
    }
    for (const auto& s : j["scenes"]) {
        if (!s.is_string() || s.get<std::string>().empty()) {
            error = file + ": every scene name must be a non-empty text";
            return false;
        }
        out.push_back(s.get<std::string>());
    }
    return true;
}

}  // namespace

bool bootstrap(const Options& o, std::string& error) { return bootstrap(o, error, nullptr); }

bool bootstrap(const Options& o, std::string& error, const std::function<void(Engine&)>& prepare) {
    Engine::reset();
    // The terminal shows warnings and errors; the log file and the in-memory log get every line.
    Debug::setStderrLevel(o.verbose ? engine::core::LogLevel::Info : engine::core::LogLevel::Warning);
    if (!o.logFile.empty() && !Debug::openFile(o.logFile)) {
        error = o.logFile + ": cannot open the log file";
        return false;
    }
    Settings::open(o.prefsDir);
    Random::initState(o.seed);
    engine::services::ServicePaths::setAssetsDirectory(o.assetsDir);  // the services read --assets too
    engine::core::Parallel::setThreads(o.threads);
    Engine& engine = Engine::instance();
    engine.addSystem<engine::input::InputSystem>();
    game::installEngineSystems(engine, o.width, o.height);
    game::registerComponents();

    std::vector<std::string> scenes;
    if (!readBuildList(o.assetsDir, scenes, error)) return false;
    engine.setSceneDirectory(o.assetsDir + "/scenes");
    engine.setStrictScenes(o.strictScenes);
    engine.setBuildList(scenes);
    // An empty function is skipped, which is what the two-argument overload relies on when it
    // passes nullptr.
    if (prepare) prepare(engine);
    // front() has an element to return because readBuildList refuses an empty list. A scene named
    // by --scene is not checked against that list here.
    std::string first = o.scene.empty() ? scenes.front() : o.scene;
    return engine.loadSceneNow(first, error);
}

void shutdown() {
    // The engine goes first, while the log file is still open, so that lines logged during its
    // teardown can still reach the file.
    Engine::reset();
    engine::services::ServicePaths::setAssetsDirectory("");
    Debug::closeFile();
}

}  // namespace throng
