/*
 * Drives one scene and the plugged-in systems through each frame, and replaces the scene between
 * frames. frame() advances the shared clock, then runs the fixed steps and the other passes in a
 * set order, with eachSystem() and scenePhase() timing them when profiling is on. A load requested
 * during a frame is only noted; processPendingLoad() hands it to loadSceneNow() once the passes
 * are over.
 */
#include "engine/core/Engine.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include <fstream>
#include <sstream>

#include "engine/core/FrameProfile.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Reset.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Time.h"

namespace engine::core {
namespace {
std::unique_ptr<Engine>& holder() {
    static std::unique_ptr<Engine> e;
    return e;
}
// A function-local static, so the list exists even when a static initialiser in another source
// file registers a reset before this file's own statics are set up.
std::vector<void (*)()>& resets() {
    static std::vector<void (*)()> r;
    return r;
}
}  // namespace

Engine::Engine() : scene_(std::make_unique<Scene>()) {}

Engine& Engine::instance() {
    auto& h = holder();
    if (!h) h.reset(new Engine());
    return *h;
}

void Engine::reset() {
    auto& h = holder();
    // The old engine goes first, while the clock and random state it ran with are still in place;
    // the new one is built only after every registered reset has run.
    h.reset();
    Time::reset();
    Random::initState(0);
    Debug::clearMemory();
    for (void (*r)() : resets()) r();
    h.reset(new Engine());
}

bool registerReset(void (*reset)()) {
    if (reset) resets().push_back(reset);
    return true;
}

void Engine::registerSceneBuilder(const std::string& name, SceneBuilder builder) {
    // One entry per name: registering a name again replaces its builder.
    for (auto& b : builders_) {
        if (b.first == name) {
            b.second = std::move(builder);
            return;
        }
    }
    builders_.emplace_back(name, std::move(builder));
}

bool Engine::requestLoad(int buildIndex) {
    if (buildIndex < 0 || static_cast<size_t>(buildIndex) >= buildList_.size()) {
        Debug::logError("Scene with build index " + std::to_string(buildIndex) +
                        " couldn't be loaded because it is not in the scene list.");
        return false;
    }
    requestLoad(buildList_[static_cast<size_t>(buildIndex)]);
    return true;
}

bool Engine::loadSceneNow(const std::string& name, std::string& error) {
    // A copy, so the running builder stays alive even if it registers another one under its own
    // name.
    SceneBuilder builder;
    for (auto& b : builders_) {
        if (b.first == name) builder = b.second;
    }
    Json data;
    std::string file;
    // Reading and parsing come before anything is unloaded, so a missing file or invalid JSON
    // leaves the current scene untouched. Past this block the old scene is given up, whatever the
    // build returns.
    if (!builder) {
        file = sceneDirectory_ + "/" + name + ".json";
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            error = file + ": cannot open the scene file";
            return false;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        // With exceptions turned off, a parse error comes back as a discarded value.
        data = Json::parse(ss.str(), nullptr, false);
        if (data.is_discarded()) {
            error = file + ": not valid JSON";
            return false;
        }
    }
    for (auto& s : systems_) s->onSceneUnloading();
    scene_->unloadNonPersistent();
    // Stays -1 for a scene that is not in the build list; if a name is listed twice, the last
    // position wins.
    int index = -1;
    for (size_t i = 0; i < buildList_.size(); ++i) {
        if (buildList_[i] == name) index = static_cast<int>(i);
    }
    scene_->setIdentity(name, index);
    Time::state().levelLoadTime = Time::state().time;
    scene_->suspendLifecycle();
    std::vector<std::string> unused;
    bool ok = builder ? builder(*scene_, error) : SceneLoader::build(*scene_, data, error, &unused);
    // Only the JSON path fills this list, so strict scenes do not affect registered builders.
    if (ok && !unused.empty()) {
        if (strictScenes_) {
            ok = false;
            error = unused.front();
            // With three unused keys the error quotes the first and adds "(and 2 more unused
            // keys)".
            if (unused.size() > 1) error += " (and " + std::to_string(unused.size() - 1) + " more unused keys)";
        } else {
            for (const std::string& u : unused) {
                std::string line = file + ": " + u;
                // insert() reports true only for a new line, so reloading the same scene does not
                // repeat its warnings.
                if (warnedKeys_.insert(line).second) Debug::logWarning(line);
            }
        }
    }
    if (!ok && !file.empty()) error = file + ": " + error;
    // Also reached after a failed build: the systems were told of the unload and the lifecycle is
    // suspended, so both must be brought back either way.
    for (auto& s : systems_) s->onSceneLoaded();
    scene_->resumeLifecycle();
    ++scenesLoaded_;
    focusPending_ = true;
    return ok;
}

void Engine::processPendingLoad() {
    if (!hasPendingLoad_) return;
    // Cleared before loading, with the name copied, so that a load requested while this one is
    // being built is kept for the next frame.
    hasPendingLoad_ = false;
    std::string name = pendingLoad_;
    std::string error;
    if (!loadSceneNow(name, error)) {
        lastLoadError_ = error;
        Debug::logError(error);
        if (strictScenes_) requestQuit();  // strict: a malformed scene ends the run
    }
}

void Engine::preparePhaseIds() {
    // A changed number of systems rebuilds the whole id table. Names already known get their old
    // ids back from FrameProfile::id(), so their sums carry on.
    if (phaseIdsNamed_ && systems_.size() == systemPhaseIds_.size()) return;
    static const char* const hooks[kHooks] = {"fixed step", "input", "after update", "navigation",
                                               "visibility", "render", "end of frame"};
    static const char* const scenes[kScenePhases] = {"fixed update", "fixed-step routines", "starts", "update",
                                                     "repeating calls", "timed routines", "late update",
                                                     "destruction"};
    for (int p = 0; p < kScenePhases; ++p) scenePhaseIds_[p] = FrameProfile::id(scenes[p]);
    phaseIdsNamed_ = true;
    systemPhaseIds_.clear();
    for (const auto& s : systems_) {
        // typeid on a reference to a polymorphic class gives the concrete system's type, not
        // EngineSystem.
        const EngineSystem& sys = *s;
        int status = 0;
        char* raw = abi::__cxa_demangle(typeid(sys).name(), nullptr, nullptr, &status);
        std::string name = status == 0 && raw ? raw : typeid(sys).name();
        // The demangled text is allocated with malloc and belongs to the caller; freeing null
        // after a failure does nothing.
        std::free(raw);
        // Keeps what follows the last "::", so "engine::nav::NavSystem" becomes "NavSystem" and
        // its hook is listed as "navigation NavSystem".
        if (size_t colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
        std::array<int, kHooks> ids{};
        for (int h = 0; h < kHooks; ++h) ids[h] = FrameProfile::id(std::string(hooks[h]) + " " + name);
        systemPhaseIds_.push_back(ids);
    }
}

template <class F>
void Engine::eachSystem(Hook hook, F&& f) {
    if (!FrameProfile::enabled()) {
        for (auto& s : systems_) f(*s);
        return;
    }
    preparePhaseIds();
    size_t i = 0;
    for (auto& s : systems_) {
        FrameProfile::Scope timed(systemPhaseIds_[i++][hook]);
        f(*s);
    }
}

template <class F>
void Engine::scenePhase(ScenePhase phase, F&& f) {
    if (!FrameProfile::enabled()) {
        f();
        return;
    }
    preparePhaseIds();
    FrameProfile::Scope timed(scenePhaseIds_[phase]);
    f();
}

void Engine::fixedSteps() {
    TimeState& t = Time::state();
    int steps = 0;
    // The small tolerance keeps rounding from putting off a step that is due. With 0.02 s steps,
    // fixedTime at 1.00 and time at 1.05, two steps run, to 1.02 and 1.04, and the remaining 0.01
    // carries over to the next frame.
    while (t.fixedTime + t.fixedDeltaTime <= t.time + 1e-9 && steps < t.maxFixedStepsPerFrame) {
        t.fixedTime += t.fixedDeltaTime;
        t.inFixedStep = true;
        scenePhase(kFixedUpdate, [&] { scene_->fixedUpdate(); });
        eachSystem(kFixedStep, [&](EngineSystem& s) { s.onFixedStep(t.fixedDeltaTime); });
        scenePhase(kFixedRoutines, [&] { scene_->resumeCoroutines(WaitKind::FixedStep, t.fixedTime, t.frameCount); });
        t.inFixedStep = false;
        ++steps;
    }
    if (steps == t.maxFixedStepsPerFrame && t.fixedTime + t.fixedDeltaTime <= t.time) {
        t.fixedTime = t.time;  // drop the backlog after a stall rather than spiral
    }
}

void Engine::frame(double realDelta) {
    TimeState& t = Time::state();
    if (realDelta < 0) realDelta = 0;
    // Only game time is clamped and scaled; the unscaled clock takes the full delta. With a
    // maximum of 0.1 and a time scale of 2, a 0.5 s frame adds 0.5 to unscaledTime but 0.2 to
    // time.
    double clamped = realDelta > t.maximumDeltaTime ? t.maximumDeltaTime : realDelta;
    t.unscaledDeltaTime = static_cast<float>(realDelta);
    t.unscaledTime += realDelta;
    t.deltaTime = static_cast<float>(clamped * t.timeScale);
    t.time += clamped * t.timeScale;
    ++t.frameCount;

    scenePhase(kStarts, [&] { scene_->runPendingStarts(); });
    // Comes after the starts so that a newly loaded scene's behaviours have started before they
    // hear about focus. Without focus nothing is sent, but the flag is still used up.
    if (focusPending_) {
        focusPending_ = false;
        if (focused_) applicationFocus(true);
    }
    fixedSteps();
    eachSystem(kInput, [](EngineSystem& s) { s.onInput(); });
    // A second pass, for behaviours created during the fixed steps or input, so they start before
    // this frame's update.
    scenePhase(kStarts, [&] { scene_->runPendingStarts(); });
    scenePhase(kUpdate, [&] { scene_->update(); });
    eachSystem(kAfterUpdate, [](EngineSystem& s) { s.onAfterUpdate(); });
    scenePhase(kInvokes, [&] { scene_->runInvokes(t.time); });
    scenePhase(kRoutines, [&] { scene_->resumeCoroutines(WaitKind::Seconds, t.time, t.frameCount); });
    eachSystem(kNavigation, [&](EngineSystem& s) { s.onNavigation(t.deltaTime); });
    scenePhase(kLateUpdate, [&] { scene_->lateUpdate(); });
    eachSystem(kVisibility, [](EngineSystem& s) { s.onVisibility(); });
    eachSystem(kRender, [](EngineSystem& s) { s.onRender(); });
    scenePhase(kDestroy, [&] { scene_->flushDestroyed(); });
    eachSystem(kEndOfFrame, [](EngineSystem& s) { s.onEndOfFrame(); });
    // Last, so the scene is not replaced while a pass is still walking its objects.
    processPendingLoad();
}

void Engine::advance(double seconds) {
    double done = 0;
    // Ten steps of 0.1 add up to slightly less than 1.0; the tolerance prevents an eleventh frame.
    // A quit request is noticed between frames.
    while (done + 1e-9 < seconds && !quit_) {
        double dt = Time::simulatedFrameTime();
        frame(dt);
        done += dt;
    }
}

void Engine::applicationFocus(bool focused) {
    focused_ = focused;
    // Collected before any callback runs, because a callback may create or destroy objects and
    // upset the loops over them. Each reference is checked again just before its call.
    std::vector<Ref<Behaviour>> all;
    for (const auto& go : scene_->objects()) {
        if (go->isTemplate() || !go->activeInHierarchy()) continue;
        for (const auto& c : go->components()) {
            if (c->isBehaviour() && static_cast<Behaviour*>(c.get())->enabled()) all.emplace_back(static_cast<Behaviour*>(c.get()));
        }
    }
    for (auto& r : all) {
        if (Behaviour* b = r.get()) b->onApplicationFocus(focused);
    }
}

Scene& activeScene() { return Engine::instance().scene(); }
GameObject& instantiate(const GameObject& original) { return activeScene().instantiate(original); }
GameObject& instantiate(const GameObject& original, const Vec3& position, const Quat& rotation) {
    return activeScene().instantiate(original, position, rotation);
}
void destroy(GameObject& object) { activeScene().destroy(object); }
void dontDestroyOnLoad(GameObject& object) { activeScene().dontDestroyOnLoad(object); }

}  // namespace engine::core
