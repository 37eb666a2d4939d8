#include "engine/core/Engine.h"

#include <fstream>
#include <sstream>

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
    SceneBuilder builder;
    for (auto& b : builders_) {
        if (b.first == name) builder = b.second;
    }
    Json data;
    std::string file;
    if (!builder) {
        file = sceneDirectory_ + "/" + name + ".json";
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            error = file + ": cannot open the scene file";
            return false;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        data = Json::parse(ss.str(), nullptr, false);
        if (data.is_discarded()) {
            error = file + ": not valid JSON";
            return false;
        }
    }
    for (auto& s : systems_) s->onSceneUnloading();
    scene_->unloadNonPersistent();
    int index = -1;
    for (size_t i = 0; i < buildList_.size(); ++i) {
        if (buildList_[i] == name) index = static_cast<int>(i);
    }
    scene_->setIdentity(name, index);
    Time::state().levelLoadTime = Time::state().time;
    scene_->suspendLifecycle();
    std::vector<std::string> unused;
    bool ok = builder ? builder(*scene_, error) : SceneLoader::build(*scene_, data, error, &unused);
    if (ok && !unused.empty()) {
        if (strictScenes_) {
            ok = false;
            error = unused.front();
            if (unused.size() > 1) error += " (and " + std::to_string(unused.size() - 1) + " more unused keys)";
        } else {
            for (const std::string& u : unused) {
                std::string line = file + ": " + u;
                if (warnedKeys_.insert(line).second) Debug::logWarning(line);
            }
        }
    }
    if (!ok && !file.empty()) error = file + ": " + error;
    for (auto& s : systems_) s->onSceneLoaded();
    scene_->resumeLifecycle();
    ++scenesLoaded_;
    focusPending_ = true;
    return ok;
}

void Engine::processPendingLoad() {
    if (!hasPendingLoad_) return;
    hasPendingLoad_ = false;
    std::string name = pendingLoad_;
    std::string error;
    if (!loadSceneNow(name, error)) {
        lastLoadError_ = error;
        Debug::logError(error);
        if (strictScenes_) requestQuit();  // strict: a malformed scene ends the run
    }
}

void Engine::fixedSteps() {
    TimeState& t = Time::state();
    int steps = 0;
    while (t.fixedTime + t.fixedDeltaTime <= t.time + 1e-9 && steps < t.maxFixedStepsPerFrame) {
        t.fixedTime += t.fixedDeltaTime;
        t.inFixedStep = true;
        scene_->fixedUpdate();
        for (auto& s : systems_) s->onFixedStep(t.fixedDeltaTime);
        scene_->resumeCoroutines(WaitKind::FixedStep, t.fixedTime, t.frameCount);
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
    double clamped = realDelta > t.maximumDeltaTime ? t.maximumDeltaTime : realDelta;
    t.unscaledDeltaTime = static_cast<float>(realDelta);
    t.unscaledTime += realDelta;
    t.deltaTime = static_cast<float>(clamped * t.timeScale);
    t.time += clamped * t.timeScale;
    ++t.frameCount;

    scene_->runPendingStarts();
    if (focusPending_) {
        focusPending_ = false;
        if (focused_) applicationFocus(true);
    }
    fixedSteps();
    for (auto& s : systems_) s->onInput();
    scene_->runPendingStarts();
    scene_->update();
    for (auto& s : systems_) s->onAfterUpdate();
    scene_->runInvokes(t.time);
    scene_->resumeCoroutines(WaitKind::Seconds, t.time, t.frameCount);
    for (auto& s : systems_) s->onNavigation(t.deltaTime);
    scene_->lateUpdate();
    for (auto& s : systems_) s->onVisibility();
    for (auto& s : systems_) s->onRender();
    scene_->flushDestroyed();
    for (auto& s : systems_) s->onEndOfFrame();
    processPendingLoad();
}

void Engine::advance(double seconds) {
    double done = 0;
    while (done + 1e-9 < seconds && !quit_) {
        double dt = Time::simulatedFrameTime();
        frame(dt);
        done += dt;
    }
}

void Engine::applicationFocus(bool focused) {
    focused_ = focused;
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
