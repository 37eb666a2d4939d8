#pragma once
// The running world: owns every game object (in creation order), the assets loaded with the
// scene, the timed routines and repeating calls, and runs the lifecycle callbacks for the
// frame phases the Engine drives. Objects marked persistent survive scene loads.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Coroutine.h"
#include "engine/core/GameObject.h"

namespace engine::core {

class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }

    // Creates an empty active object (a root, or under parent).
    GameObject& createObject(std::string name = "GameObject", Transform* parent = nullptr);
    // A template object: kept out of the running scene until instantiated.
    GameObject& createTemplate(std::string name);
    // Deep clone of original with all its components and children. The clone is a root
    // (or under parent); awake/onEnable run on it before this returns.
    GameObject& instantiate(const GameObject& original, Transform* parent = nullptr);
    GameObject& instantiate(const GameObject& original, const Vec3& position, const Quat& rotation,
                            Transform* parent = nullptr);

    // Deferred to the end of the frame; the object stays readable until then.
    void destroy(GameObject& object);
    void destroy(Component& component);
    // Now: callbacks run and the object is gone when this returns.
    void destroyImmediate(GameObject& object);
    void dontDestroyOnLoad(GameObject& object);

    // Assets (materials, meshes, ...) owned by the scene and referenced by id from scene data.
    template <class T>
    T& addAsset(std::unique_ptr<T> asset) {
        T& ref = *asset;
        assets_.push_back(std::move(asset));
        return ref;
    }
    const std::vector<std::unique_ptr<Object>>& assets() const { return assets_; }

    // Lookups over objects active in the hierarchy, in creation order.
    template <class T>
    T* findObjectOfType() const {
        for (const auto& go : objects_) {
            if (!isLive(*go)) continue;
            if (T* t = go->getComponent<T>()) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> findObjectsOfType() const {
        std::vector<T*> out;
        std::vector<T*> tmp;
        for (const auto& go : objects_) {
            if (!isLive(*go)) continue;
            tmp.clear();
            go->getComponents(tmp);
            out.insert(out.end(), tmp.begin(), tmp.end());
        }
        return out;
    }
    GameObject* find(std::string_view name) const;  // first active object with that name
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    size_t objectCount() const { return objects_.size(); }

    // Passes run at the start of every fixed step, before the behaviours' fixedUpdate: a
    // component with thousands of instances steps them all in one call over its own list
    // instead of one virtual call each. Adding the same pass again changes nothing.
    using FixedStepPass = void (*)();
    void addFixedStepPass(FixedStepPass pass);

    // --- Frame phases (driven by Engine) ---
    void runPendingStarts();
    void fixedUpdate();
    void update();
    void lateUpdate();
    void runInvokes(double now);
    void resumeCoroutines(WaitKind phase, double now, long long frame);
    void flushDestroyed();

    // --- Loading ---
    // While suspended, new objects do not wake; resume wakes every active object in creation
    // order (all awake calls first, then all onEnable calls).
    void suspendLifecycle() { suspended_ = true; }
    void resumeLifecycle();
    // Destroys every object and asset not marked persistent (with their callbacks).
    void unloadNonPersistent();
    void setIdentity(std::string name, int buildIndex) {
        name_ = std::move(name);
        buildIndex_ = buildIndex;
    }

    // Internal: used by GameObject and Behaviour.
    void refreshActivity(GameObject& root);
    void behaviourEnabledChanged(Behaviour& b);
    void componentAttached(GameObject& go, Component& c);
    void startCoroutine(Behaviour& owner, Coroutine&& routine);
    void stopCoroutines(const Behaviour& owner);
    void invokeRepeating(Behaviour& owner, std::function<void()> fn, float firstDelay, float period);
    void cancelInvokes(const Behaviour& owner);
    bool running() const { return !suspended_; }
    size_t coroutineCount() const { return liveRoutines_; }

private:
    // A running routine, kept in a slot of routines_ until it ends or is stopped. seq is the
    // start order: routines due in the same pass resume in that order.
    struct CoroutineEntry {
        Ref<Behaviour> owner;
        Coroutine::Handle handle;
        uint64_t seq = 0;
        bool stopRequested = false;  // stopped while it runs: ended once it suspends
    };
    struct WaitingRoutine {
        uint64_t seq;
        uint32_t slot;
    };
    struct TimedRoutine {
        double at;
        uint64_t seq;
        uint32_t slot;
    };
    struct InvokeEntry {
        Ref<Behaviour> owner;
        std::function<void()> fn;
        double next;
        double period;
        bool cancelled = false;
    };

    static bool isLive(const GameObject& go) { return !go.isTemplate() && go.activeInHierarchy(); }

    GameObject& adopt(std::unique_ptr<GameObject> go, Transform* parent);
    GameObject& cloneHierarchy(const GameObject& original, Transform* parent);
    void wakeAndEnable(const std::vector<GameObject*>& activated);
    void deactivate(GameObject& go);
    void enableBehaviour(Behaviour& b);
    void disableBehaviour(Behaviour& b);
    void addToLists(Behaviour& b);
    void removeFromLists(Behaviour& b);
    void destroyNow(GameObject& go);
    void collectSubtree(GameObject& go, std::vector<GameObject*>& out);
    bool resumeOne(Coroutine::Handle h);
    void fileRoutine(uint32_t slot);
    void releaseRoutine(uint32_t slot);
    void compactLists();

    std::string name_;
    int buildIndex_ = -1;
    bool suspended_ = false;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<std::unique_ptr<Object>> assets_;
    std::vector<Behaviour*> lists_[3];  // update, lateUpdate, fixedUpdate
    std::vector<FixedStepPass> fixedPasses_;
    size_t holes_[3] = {0, 0, 0};
    std::vector<Ref<Behaviour>> pendingStarts_;
    std::vector<Ref<GameObject>> pendingDestroy_;
    std::vector<Ref<Component>> pendingComponentDestroy_;
    // Routines are filed by what they wait for, so a pass reaches only those that can run:
    // the ones waiting for seconds in a heap by due time, the ones waiting for a fixed step,
    // and the few polled every frame (a condition, the next frame).
    std::vector<CoroutineEntry> routines_;  // by slot; a free slot has no handle
    std::vector<uint32_t> freeRoutineSlots_;
    std::vector<TimedRoutine> timedRoutines_;  // min-heap on (at, seq); may hold stopped ones
    std::vector<WaitingRoutine> fixedRoutines_;
    std::vector<WaitingRoutine> polledRoutines_;
    std::vector<WaitingRoutine> dueRoutines_;  // scratch of a pass
    uint64_t nextRoutineSeq_ = 0;
    size_t liveRoutines_ = 0;
    int64_t runningRoutine_ = -1;  // slot of the routine being resumed, or -1
    std::vector<InvokeEntry> invokes_;
};

}  // namespace engine::core
