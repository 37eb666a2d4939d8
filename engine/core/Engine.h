#pragma once
// The frame. One Engine drives the one Scene through the frame order below; engine modules
// (physics, navigation, ECS, input, visibility, rendering) plug in as EngineSystems at
// their phase, so the core knows none of them.
//
//  1. pending start calls
//  2. fixed steps (0.02 s, as many as the accumulated time needs, capped): fixedUpdate,
//     EngineSystem::onFixedStep (physics step and contact callbacks), fixed-step routines
//  3. EngineSystem::onInput (touches, keys, pointer events to the UI)
//  4. update, then EngineSystem::onAfterUpdate (ECS systems)
//  5. repeating calls, then timed routines
//  6. EngineSystem::onNavigation (agents move)
//  7. lateUpdate
//  8. EngineSystem::onVisibility (camera culling, became visible / invisible)
//  9. EngineSystem::onRender, end-of-frame destruction, pending scene load

#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/SystemList.h"

namespace engine::core {

class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void onFixedStep(float dt) {}
    virtual void onInput() {}
    virtual void onAfterUpdate() {}
    virtual void onNavigation(float dt) {}
    virtual void onVisibility() {}
    virtual void onRender() {}
    virtual void onSceneUnloading() {}
    virtual void onSceneLoaded() {}
    virtual void onEndOfFrame() {}
};

class Engine {
public:
    static Engine& instance();
    // The one reset of process-wide state: drops the current engine (scene torn down without
    // callbacks), starts time, the random generator and the log's memory sink fresh, runs every
    // registered reset (engine/core/Reset.h, in registration order), and starts a fresh engine. Used at start-up,
    // at shutdown and by every test fixture; a scene load never calls it, so what outlives a
    // scene reload keeps doing so.
    static void reset();

    Scene& scene() { return *scene_; }

    template <class T, class... Args>
    T& addSystem(Args&&... args) {
        return systems_.add<T>(std::forward<Args>(args)...);
    }
    template <class T>
    T* system() const {
        return systems_.find<T>();
    }

    // One frame of `realDelta` seconds of wall (unscaled) time.
    void frame(double realDelta);
    // Headless: frames of the simulated frame time until `seconds` of unscaled time passed.
    void advance(double seconds);

    // Scene loading. The scene list maps build indices to names; a scene named N is built
    // by a builder registered under N, else from <sceneDirectory>/N.json.
    using SceneBuilder = std::function<bool(Scene&, std::string& error)>;
    void setSceneDirectory(std::string dir) { sceneDirectory_ = std::move(dir); }
    const std::string& sceneDirectory() const { return sceneDirectory_; }
    void setBuildList(std::vector<std::string> names) { buildList_ = std::move(names); }
    const std::vector<std::string>& buildList() const { return buildList_; }
    void registerSceneBuilder(const std::string& name, SceneBuilder builder);
    // Replaces the scene now. False with `error` (naming the file and the fault) on failure.
    bool loadSceneNow(const std::string& name, std::string& error);
    // Deferred to the end of the frame.
    void requestLoad(const std::string& name) { pendingLoad_ = name; hasPendingLoad_ = true; }
    bool requestLoad(int buildIndex);
    const std::string& lastLoadError() const { return lastLoadError_; }
    // Scene files: a key that no field takes is one warning per file, object, component and
    // key (once per run); with strict scenes it is the malformed-scene error instead, and a
    // deferred load that fails ends the run (quitRequested; lastLoadError says why).
    void setStrictScenes(bool strict) { strictScenes_ = strict; }
    bool strictScenes() const { return strictScenes_; }
    int scenesLoaded() const { return scenesLoaded_; }

    void requestQuit() { quit_ = true; }
    bool quitRequested() const { return quit_; }

    // Delivered to every behaviour when the window gains or loses focus. A loaded scene's
    // behaviours are told the current focus once, after their start, as at application start.
    void applicationFocus(bool focused);
    bool hasFocus() const { return focused_; }

private:
    Engine();
    void fixedSteps();
    void processPendingLoad();

    // Frame phases, timed into FrameProfile while it is enabled.
    enum Hook { kFixedStep, kInput, kAfterUpdate, kNavigation, kVisibility, kRender, kEndOfFrame, kHooks };
    enum ScenePhase { kFixedUpdate, kFixedRoutines, kStarts, kUpdate, kInvokes, kRoutines, kLateUpdate, kDestroy, kScenePhases };
    template <class F>
    void eachSystem(Hook hook, F&& f);
    template <class F>
    void scenePhase(ScenePhase phase, F&& f);
    void preparePhaseIds();
    std::vector<std::array<int, kHooks>> systemPhaseIds_;
    std::array<int, kScenePhases> scenePhaseIds_{};
    bool phaseIdsNamed_ = false;  // ids registered; systems added later get theirs on next use

    std::unique_ptr<Scene> scene_;
    SystemList<EngineSystem> systems_;
    std::string sceneDirectory_ = "assets/scenes";
    std::vector<std::string> buildList_;
    std::vector<std::pair<std::string, SceneBuilder>> builders_;
    std::string pendingLoad_;
    bool hasPendingLoad_ = false;
    std::string lastLoadError_;
    int scenesLoaded_ = 0;
    bool quit_ = false;
    bool focused_ = true;
    bool focusPending_ = false;
    bool strictScenes_ = false;
    std::set<std::string> warnedKeys_;
};

// Unity-style conveniences over the engine's scene.
Scene& activeScene();
GameObject& instantiate(const GameObject& original);
GameObject& instantiate(const GameObject& original, const Vec3& position, const Quat& rotation);
void destroy(GameObject& object);
void dontDestroyOnLoad(GameObject& object);
template <class T>
T* findObjectOfType() {
    return activeScene().findObjectOfType<T>();
}
template <class T>
std::vector<T*> findObjectsOfType() {
    return activeScene().findObjectsOfType<T>();
}

class SceneManager {
public:
    static void loadScene(const std::string& name) { Engine::instance().requestLoad(name); }
    static void loadScene(int buildIndex) { Engine::instance().requestLoad(buildIndex); }
    static const std::string& activeSceneName() { return Engine::instance().scene().name(); }
};

}  // namespace engine::core
