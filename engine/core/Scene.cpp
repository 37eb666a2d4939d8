/*
 * Runs the life of game objects: creation and cloning, waking, per-frame callbacks, repeating
 * calls, coroutines and destruction. Changes of activity go through refreshActivity, which
 * compares each object with its recorded lastActiveInHierarchy_ and wakes or deactivates its
 * behaviours. An enabled behaviour enters the callback lists at once but gets its updates only
 * after runPendingStarts has called start. Callbacks may create, disable or destroy things in the
 * middle of a pass, so the passes walk by index, hold weak Refs, leave null holes in the lists and
 * put off erasing.
 */
#include "engine/core/Scene.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine::core {

Scene::Scene() = default;

Scene::~Scene() {
    // Tear down without callbacks into game code: the process or test is finishing.
    for (auto& e : routines_) {
        // A slot without a handle is free; the others still own a suspended coroutine frame that
        // must be destroyed by hand.
        if (e.handle) e.handle.destroy();
    }
    routines_.clear();
    invokes_.clear();
    for (auto& l : lists_) l.clear();
    // Children before parents is not needed: GameObject's destructor detaches.
    objects_.clear();
    assets_.clear();
}

GameObject& Scene::adopt(std::unique_ptr<GameObject> go, Transform* parent) {
    GameObject& ref = *go;
    ref.scene_ = this;
    objects_.push_back(std::move(go));
    if (parent) {
        ref.transform().setParent(parent, false);
        // A child of a template becomes a template too, so the refreshActivity that follows in
        // createObject does not wake it.
        if (parent->gameObject().isTemplate()) ref.template_ = true;
    }
    return ref;
}

GameObject& Scene::createObject(std::string name, Transform* parent) {
    GameObject& go = adopt(std::make_unique<GameObject>(std::move(name)), parent);
    refreshActivity(go);
    return go;
}

// No refreshActivity here: a template counts as inactive, so its behaviours get no awake until a
// clone of it is made.
GameObject& Scene::createTemplate(std::string name) {
    GameObject& go = adopt(std::make_unique<GameObject>(std::move(name)), nullptr);
    go.template_ = true;
    return go;
}

GameObject& Scene::instantiate(const GameObject& original, const Vec3& position, const Quat& rotation,
                               Transform* parent) {
    // Placed before it wakes, so awake and onEnable see the final pose.
    GameObject& go = cloneHierarchy(original, parent);
    go.transform().setPosition(position);
    go.transform().setRotation(rotation);
    refreshActivity(go);
    return go;
}

GameObject& Scene::instantiate(const GameObject& original, Transform* parent) {
    GameObject& go = cloneHierarchy(original, parent);
    refreshActivity(go);
    return go;
}

// Copies the hierarchy without running callbacks, filling map from each original's id to its
// clone, then uses the map to redirect references between the copied objects. The caller must call
// refreshActivity afterwards to wake the result. Both steps need the same open session, since it
// supplies the list of references to redirect.
GameObject& Scene::cloneHierarchy(const GameObject& original, Transform* parent) {
    std::unordered_map<uint64_t, const Object*> map;  // original instance id -> clone
    std::vector<GameObject*> created;
    GameObject* root = nullptr;
    {
        CloneSession session;
        // Depth-first copy of the hierarchy.
        struct Item {
            const GameObject* src;
            Transform* parent;
        };
        std::vector<Item> stack{{&original, parent}};
        while (!stack.empty()) {
            Item it = stack.back();
            stack.pop_back();
            auto copy = std::make_unique<GameObject>(it.src->name());
            copy->components_.reserve(it.src->components_.size());
            copy->tag_ = it.src->tag_;
            copy->layer_ = it.src->layer_;
            copy->activeSelf_ = it.src->activeSelf_;
            GameObject& dst = *copy;
            dst.scene_ = this;
            objects_.push_back(std::move(copy));
            created.push_back(&dst);
            if (!root) root = &dst;
            map[it.src->instanceId()] = &dst;
            // Transform values.
            const Transform& st = it.src->transform();
            Transform& dt = dst.transform();
            map[st.instanceId()] = &dt;
            dt.localPosition_ = st.localPosition_;
            dt.localRotation_ = st.localRotation_;
            dt.localScale_ = st.localScale_;
            if (it.parent) {
                dt.parent_ = it.parent;
                it.parent->children_.push_back(&dt);
            }
            // Starts at 1 because component 0 is the transform, which the new object already has
            // and whose values were copied above.
            for (size_t i = 1; i < it.src->components_.size(); ++i) {
                const Component& sc = *it.src->components_[i];
                std::unique_ptr<Component> cc = sc.clone();
                if (cc->isBehaviour()) {
                    auto* b = static_cast<Behaviour*>(cc.get());
                    // The clone has its own lifecycle, so flags copied from an awake original must
                    // not suppress its awake, onEnable or start. The list indices go back to -1
                    // for the same reason: with a copied index of 5, addToLists would take the
                    // clone as already listed.
                    b->awoken_ = b->started_ = b->enabledCalled_ = b->startQueued_ = false;
                    for (int& li : b->listIndex_) li = -1;
                }
                map[sc.instanceId()] = cc.get();
                cc->gameObject_ = &dst;
                dst.components_.push_back(std::move(cc));
                ++dst.componentsVersion_;
            }
            const auto& kids = st.children();
            // Pushed in reverse so that they pop in the original order: children A, B, C go in as
            // C, B, A, and A is cloned and appended to its new parent first.
            for (auto k = kids.rbegin(); k != kids.rend(); ++k) stack.push_back({&(*k)->gameObject(), &dt});
        }
        // Redirect references that pointed into the original to the matching clone.
        for (RefBase* r : session.refs()) {
            Object* target = r->object();
            if (!target) continue;
            // A target outside the copied hierarchy is not in the map, so the clone goes on
            // sharing it with the original.
            auto f = map.find(target->instanceId());
            if (f != map.end()) r->retarget(f->second);
        }
    }
    // Children were pushed depth first; objects_ already holds them in that order.
    if (parent && parent->gameObject().isTemplate()) {
        for (GameObject* g : created) g->template_ = true;
    }
    return *root;
}

// The flag makes a repeated request harmless and makes refreshActivity treat the object as
// inactive from now on. Its callbacks run later, in flushDestroyed.
void Scene::destroy(GameObject& object) {
    if (object.destroyPending_) return;
    object.destroyPending_ = true;
    pendingDestroy_.emplace_back(&object);
}

void Scene::destroy(Component& component) {
    if (dynamic_cast<Transform*>(&component)) {
        Debug::logError("Destroying the transform of an object is not allowed; destroy the object instead.");
        return;
    }
    // The same component may be queued twice: flushDestroyed erases it at the first entry and
    // finds the second handle empty.
    pendingComponentDestroy_.emplace_back(&component);
}

void Scene::destroyImmediate(GameObject& object) { destroyNow(object); }

// Marks the whole tree the object belongs to, from its root down. unloadNonPersistent looks at the
// flag of roots only, so the mark on a child counts once that child has been detached and become a
// root.
void Scene::dontDestroyOnLoad(GameObject& object) {
    GameObject* root = &object;
    while (root->transform().parent()) root = &root->transform().parent()->gameObject();
    std::vector<GameObject*> sub;
    collectSubtree(*root, sub);
    for (GameObject* g : sub) g->persistent_ = true;
}

GameObject* Scene::find(std::string_view name) const {
    for (const auto& go : objects_) {
        if (isLive(*go) && go->name() == name) return go.get();
    }
    return nullptr;
}

// Lists parents before their children. destroyNow depends on this order when it walks the list
// backwards to free children first.
void Scene::collectSubtree(GameObject& go, std::vector<GameObject*>& out) {
    out.push_back(&go);
    for (Transform* c : go.transform().children()) collectSubtree(c->gameObject(), out);
}

// ---- activity -------------------------------------------------------------------------

void Scene::refreshActivity(GameObject& root) {
    // The recorded activity is left untouched while suspended, so resumeLifecycle still sees these
    // objects as not yet active and wakes them.
    if (suspended_) return;
    std::vector<GameObject*> sub;
    collectSubtree(root, sub);
    // Wake everything that became active first, then enable, as a loaded scene does.
    std::vector<GameObject*> activated;
    for (GameObject* g : sub) {
        bool now = !g->template_ && !g->destroyPending_ && g->activeInHierarchy();
        if (now == g->lastActiveInHierarchy_) continue;
        // Recorded before any callback runs, because the enable paths test this flag to decide
        // whether a behaviour may still be enabled. Objects that turned inactive get their
        // onDisable inside this loop, ahead of every awake for the newly active ones.
        g->lastActiveInHierarchy_ = now;
        if (now) {
            activated.push_back(g);
        } else {
            deactivate(*g);
        }
    }
    wakeAndEnable(activated);
}

// Objects that just became active: every awake first, then every onEnable, as a loaded scene
// does. Weak handles throughout, so a callback that destroys objects is safe.
void Scene::wakeAndEnable(const std::vector<GameObject*>& activated) {
    std::vector<Ref<Behaviour>> bs;
    for (GameObject* g : activated) {
        for (auto& c : g->components_) {
            if (c->isBehaviour()) bs.emplace_back(static_cast<Behaviour*>(c.get()));
        }
    }
    for (auto& r : bs) {
        Behaviour* b = r.get();
        // An earlier awake may have destroyed this behaviour or deactivated its object, so both
        // are checked again. A disabled behaviour still gets its awake here; only onEnable depends
        // on enabled_.
        if (b && !b->awoken_ && b->gameObject_->lastActiveInHierarchy_) {
            b->awoken_ = true;
            b->awake();
        }
    }
    for (auto& r : bs) {
        Behaviour* b = r.get();
        if (b && b->enabled_ && b->gameObject_->lastActiveInHierarchy_) enableBehaviour(*b);
    }
}

// Deactivating an object also stops the coroutines of its behaviours, even of those that were
// disabled. Switching off a single behaviour goes through disableBehaviour alone and leaves its
// coroutines running.
void Scene::deactivate(GameObject& go) {
    std::vector<Ref<Behaviour>> bs;
    for (auto& c : go.components_) {
        if (c->isBehaviour()) bs.emplace_back(static_cast<Behaviour*>(c.get()));
    }
    for (auto& r : bs) {
        if (Behaviour* b = r.get()) {
            disableBehaviour(*b);
            stopCoroutines(*b);
        }
    }
}

// enabledCalled_ pairs the callbacks: onEnable cannot run twice without an onDisable between them,
// whichever path leads here.
void Scene::enableBehaviour(Behaviour& b) {
    if (b.enabledCalled_) return;
    b.enabledCalled_ = true;
    addToLists(b);
    b.onEnable();
    // Queued once, and only until start has run. If the behaviour is switched off before its turn,
    // runPendingStarts clears startQueued_ and the next enable queues it again.
    if (!b.started_ && !b.startQueued_) {
        b.startQueued_ = true;
        pendingStarts_.emplace_back(&b);
    }
}

void Scene::disableBehaviour(Behaviour& b) {
    if (!b.enabledCalled_) return;
    b.enabledCalled_ = false;
    removeFromLists(b);
    b.onDisable();
}

void Scene::behaviourEnabledChanged(Behaviour& b) {
    if (suspended_ || !b.gameObject_) return;
    GameObject& g = *b.gameObject_;
    // On an inactive object the change has no effect yet; wakeAndEnable reads enabled_ when the
    // object becomes active.
    if (!g.lastActiveInHierarchy_) return;
    if (b.enabled_) {
        if (!b.awoken_) {
            b.awoken_ = true;
            b.awake();
        }
        // Tested again because awake may have disabled the behaviour or deactivated its object.
        if (b.enabled_ && g.lastActiveInHierarchy_) enableBehaviour(b);
    } else {
        disableBehaviour(b);
    }
}

void Scene::componentAttached(GameObject& go, Component& c) {
    if (suspended_ || !go.lastActiveInHierarchy_ || !c.isBehaviour()) return;
    auto& b = static_cast<Behaviour&>(c);
    // awake may destroy the component, so a weak handle is taken first and tested before b is
    // touched again.
    Ref<Behaviour> r(&b);
    b.awoken_ = true;
    b.awake();
    if (r && b.enabled_ && go.lastActiveInHierarchy_) enableBehaviour(b);
}

// Bits 0, 1 and 2 of the mask select the update, lateUpdate and fixedUpdate lists: a mask of 5
// enters lists 0 and 2. The position is kept in listIndex_ so that removal needs no search, and an
// index of 0 or more prevents a second entry.
void Scene::addToLists(Behaviour& b) {
    uint32_t mask = b.callbackMask();
    for (int i = 0; i < 3; ++i) {
        if ((mask & (1u << i)) && b.listIndex_[i] < 0) {
            b.listIndex_[i] = static_cast<int32_t>(lists_[i].size());
            lists_[i].push_back(&b);
        }
    }
}

void Scene::removeFromLists(Behaviour& b) {
    for (int i = 0; i < 3; ++i) {
        int32_t idx = b.listIndex_[i];
        if (idx >= 0 && static_cast<size_t>(idx) < lists_[i].size() && lists_[i][idx] == &b) {
            // Leaves a hole instead of erasing, because a pass may be walking this list by index
            // and a shift would make it skip a behaviour. compactLists closes the hole before a
            // later pass.
            lists_[i][idx] = nullptr;
            ++holes_[i];
        }
        b.listIndex_[i] = -1;
    }
}

// Closes the holes while keeping the call order and updates the stored positions: [A, null, C]
// becomes [A, C] and C's index goes from 2 to 1. It must not run while runList is walking a list.
void Scene::compactLists() {
    for (int i = 0; i < 3; ++i) {
        if (!holes_[i]) continue;
        auto& l = lists_[i];
        size_t w = 0;
        for (size_t r = 0; r < l.size(); ++r) {
            if (l[r]) {
                l[r]->listIndex_[i] = static_cast<int32_t>(w);
                l[w++] = l[r];
            }
        }
        l.resize(w);
        holes_[i] = 0;
    }
}

void Scene::resumeLifecycle() {
    // Cleared before any callback, so that objects created inside an awake wake at once through
    // refreshActivity.
    suspended_ = false;
    // Wake every loaded object: all awake calls first, then all onEnable calls.
    std::vector<GameObject*> roots;
    // Roots are gathered before any callback because an awake may add to objects_. Objects then
    // wake tree by tree, roots in creation order and each tree depth first.
    for (auto& go : objects_) {
        if (!go->transform().parent()) roots.push_back(go.get());
    }
    std::vector<GameObject*> activated;
    for (GameObject* root : roots) {
        std::vector<GameObject*> sub;
        collectSubtree(*root, sub);
        for (GameObject* g : sub) {
            bool now = !g->template_ && !g->destroyPending_ && g->activeInHierarchy();
            if (now && !g->lastActiveInHierarchy_) {
                g->lastActiveInHierarchy_ = true;
                activated.push_back(g);
            }
        }
    }
    wakeAndEnable(activated);
}

// ---- frame phases -----------------------------------------------------------------------

void Scene::runPendingStarts() {
    // Starts queued while running these (objects created in a start) run in the same pass.
    for (size_t i = 0; i < pendingStarts_.size(); ++i) {
        Behaviour* b = pendingStarts_[i].get();
        if (!b) continue;
        // Cleared before the checks below, so a behaviour skipped as inactive can be queued again
        // by enableBehaviour.
        b->startQueued_ = false;
        if (b->started_) continue;
        if (!b->isActiveAndEnabled()) continue;  // runs when it is next enabled
        b->started_ = true;
        b->start();
    }
    // A crowd spawned at once queues thousands of starts; do not hold that room for good.
    if (pendingStarts_.capacity() > 1024) std::vector<Ref<Behaviour>>().swap(pendingStarts_);
    else pendingStarts_.clear();
}

namespace {
// Index walk over a snapshot length: behaviours enabled during the pass wait for the next
// one, and a behaviour disabled or destroyed by an earlier callback is null and skipped.
template <class Fn>
void runList(std::vector<Behaviour*>& list, Fn fn) {
    size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        if (Behaviour* b = list[i]) fn(*b);
    }
}
}  // namespace

void Scene::update() {
    compactLists();
    runList(lists_[0], [](Behaviour& b) {
        // A behaviour is listed from its onEnable on, but is skipped until its start has run.
        if (b.started()) b.update();
    });
}

void Scene::lateUpdate() {
    compactLists();
    runList(lists_[1], [](Behaviour& b) {
        if (b.started()) b.lateUpdate();
    });
}

void Scene::addFixedStepPass(FixedStepPass pass) {
    if (pass && std::find(fixedPasses_.begin(), fixedPasses_.end(), pass) == fixedPasses_.end())
        fixedPasses_.push_back(pass);
}

void Scene::fixedUpdate() {
    // The passes run before compactLists, so holes they leave by disabling behaviours are closed
    // before the walk.
    for (size_t i = 0; i < fixedPasses_.size(); ++i) fixedPasses_[i]();
    compactLists();
    runList(lists_[2], [](Behaviour& b) {
        if (b.started()) b.fixedUpdate();
    });
}

void Scene::invokeRepeating(Behaviour& owner, std::function<void()> fn, float firstDelay, float period) {
    invokes_.push_back(InvokeEntry{Ref<Behaviour>(&owner), std::move(fn), Time::time() + firstDelay,
                                   static_cast<double>(period)});
}

// Only marks the entries, since this may be called from inside a repeating call; runInvokes erases
// them once its loop is over.
void Scene::cancelInvokes(const Behaviour& owner) {
    for (auto& e : invokes_) {
        if (e.owner.get() == &owner) e.cancelled = true;
    }
}

void Scene::runInvokes(double now) {
    size_t n = invokes_.size();  // schedules registered during this pass start next frame
    for (size_t i = 0; i < n; ++i) {
        // Index access: a call may register more schedules and grow the vector.
        if (invokes_[i].cancelled) continue;
        Behaviour* owner = invokes_[i].owner.get();
        if (!owner) {
            invokes_[i].cancelled = true;
            continue;
        }
        // The schedule of an inactive object is kept with its due time unchanged. Calls missed
        // meanwhile are made up in the first pass after it becomes active again, within the limit
        // of the loop below.
        if (!owner->gameObject().activeInHierarchy()) continue;
        int guard = 0;
        // Catches up on periods that passed since the last pass, with at most 1000 calls per
        // entry. With next 1.0, period 0.5 and now 2.1 it calls for 1.0, 1.5 and 2.0 and leaves
        // next at 2.5.
        while (!invokes_[i].cancelled && invokes_[i].next <= now + 1e-9 && guard++ < 1000) {
            // Advanced before the call, so the schedule is already in order whatever fn does. A
            // period of zero or less moves next 1e9 seconds away, which in practice makes it a
            // single call.
            invokes_[i].next += invokes_[i].period > 0 ? invokes_[i].period : 1e9;
            // Called through a copy, because fn may register another schedule and the growing
            // vector would move the stored function while it runs.
            std::function<void()> fn = invokes_[i].fn;
            fn();
            if (!invokes_[i].owner) break;
        }
    }
    invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(), [](const InvokeEntry& e) { return e.cancelled; }),
                   invokes_.end());
}

// ---- coroutines ---------------------------------------------------------------------------

bool Scene::resumeOne(Coroutine::Handle h) {
    // Clears the wait that has just ended; the body sets its next one when it suspends. A routine
    // left at None is polled and resumes in the next per-frame pass.
    h.promise().wait = WaitKind::None;
    h.resume();
    return h.done();
}

void Scene::startCoroutine(Behaviour& owner, Coroutine&& routine) {
    // From here the raw handle is owned by this function, so each way out must either destroy it
    // or store it in a slot.
    Coroutine::Handle h = routine.release();
    if (!h) return;
    if (!owner.gameObject_ || !owner.gameObject().activeInHierarchy()) {
        Debug::logWarning("Coroutine couldn't be started because the object '" + owner.name() + "' is inactive.");
        h.destroy();
        return;
    }
    // The first stretch runs at once, inside the caller. A routine that ends without suspending
    // never takes a slot.
    if (resumeOne(h)) {
        h.destroy();
        return;
    }
    uint32_t slot;
    if (!freeRoutineSlots_.empty()) {
        slot = freeRoutineSlots_.back();
        freeRoutineSlots_.pop_back();
    } else {
        slot = static_cast<uint32_t>(routines_.size());
        routines_.emplace_back();
    }
    // The fresh seq also tells routines apart when a slot is reused: waiting entries carry the seq
    // they were filed with, so old ones no longer match.
    routines_[slot] = CoroutineEntry{Ref<Behaviour>(&owner), h, nextRoutineSeq_++, false};
    // The count stops at kManyRoutines, and releaseRoutine does not lower it from there. Such an
    // owner keeps a nonzero count, so stopCoroutines searches all slots for it.
    if (owner.routineCount_ < Behaviour::kManyRoutines) ++owner.routineCount_;
    ++liveRoutines_;
    fileRoutine(slot);
}

namespace {
// Min-heap order of the std heap functions: the earliest due time on top, then start order.
bool laterRoutine(const auto& a, const auto& b) { return a.at > b.at || (a.at == b.at && a.seq > b.seq); }
}  // namespace

void Scene::fileRoutine(uint32_t slot) {
    const CoroutineEntry& e = routines_[slot];
    const auto& p = e.handle.promise();
    switch (p.wait) {
        case WaitKind::Seconds:
            timedRoutines_.push_back(TimedRoutine{p.resumeAt, e.seq, slot});
            std::push_heap(timedRoutines_.begin(), timedRoutines_.end(), laterRoutine<TimedRoutine, TimedRoutine>);
            break;
        case WaitKind::FixedStep: fixedRoutines_.push_back(WaitingRoutine{e.seq, slot}); break;
        default: polledRoutines_.push_back(WaitingRoutine{e.seq, slot}); break;
    }
}

// Frees the slot and settles the counts before destroying the frame, because that runs the
// destructors of the routine's locals. Entries in the waiting lists stay behind and are recognised
// later by the missing handle or a different seq.
void Scene::releaseRoutine(uint32_t slot) {
    CoroutineEntry& e = routines_[slot];
    Coroutine::Handle h = e.handle;
    if (!h) return;
    if (Behaviour* owner = e.owner.get(); owner && owner->routineCount_ < Behaviour::kManyRoutines) --owner->routineCount_;
    e.handle = {};
    e.owner.reset();
    e.stopRequested = false;
    freeRoutineSlots_.push_back(slot);
    --liveRoutines_;
    h.destroy();
}

void Scene::stopCoroutines(const Behaviour& owner) {
    if (owner.routineCount_ == 0) return;  // most behaviours never start one
    for (uint32_t slot = 0; slot < routines_.size() && owner.routineCount_ > 0; ++slot) {
        CoroutineEntry& e = routines_[slot];
        if (!e.handle || e.owner.slot_ != owner.slot() || e.owner.generation_ != owner.generation()) continue;
        // A coroutine frame may be destroyed only while suspended, so the running one is marked
        // and resumeCoroutines releases it afterwards.
        if (int64_t(slot) == runningRoutine_) {
            e.stopRequested = true;  // it stopped its own owner: ends when it next suspends
            continue;
        }
        releaseRoutine(slot);
    }
}

// Gathers the routines this phase may run into due, then resumes, files again or releases each
// one. FixedStep takes those waiting for a fixed step; the Seconds phase takes the polled ones and
// the timed ones whose time has come.
void Scene::resumeCoroutines(WaitKind phase, double now, long long frame) {
    // Only routines that may run now are looked at; a routine whose owner is gone or inactive
    // is dropped when it comes up (destroying or deactivating an owner through the scene
    // stops its routines at once).
    std::vector<WaitingRoutine>& due = dueRoutines_;
    due.clear();
    if (phase == WaitKind::FixedStep) {
        // The swap leaves the waiting list empty, so a routine that files itself again during this
        // pass waits for the next one instead of running twice.
        due.swap(fixedRoutines_);
    } else {
        due.swap(polledRoutines_);
        // The small tolerance lets a routine through when rounding leaves now just short of its
        // due time.
        while (!timedRoutines_.empty() && now + 1e-9 >= timedRoutines_.front().at) {
            due.push_back(WaitingRoutine{timedRoutines_.front().seq, timedRoutines_.front().slot});
            std::pop_heap(timedRoutines_.begin(), timedRoutines_.end(), laterRoutine<TimedRoutine, TimedRoutine>);
            timedRoutines_.pop_back();
        }
    }
    // Routines that became due together run in the order they were started.
    std::sort(due.begin(), due.end(), [](const WaitingRoutine& a, const WaitingRoutine& b) { return a.seq < b.seq; });
    for (size_t i = 0; i < due.size(); ++i) {
        const uint32_t slot = due[i].slot;
        // A slot freed during this pass may already hold a newer routine; its different seq keeps
        // that one from being resumed early.
        if (routines_[slot].seq != due[i].seq || !routines_[slot].handle) continue;  // stopped meanwhile
        Coroutine::Handle h = routines_[slot].handle;
        Behaviour* owner = routines_[slot].owner.get();
        if (!owner || !owner->gameObject().activeInHierarchy()) {
            releaseRoutine(slot);
            continue;
        }
        // While its predicate or body runs, stopping this routine only marks it.
        runningRoutine_ = slot;
        auto& p = h.promise();
        bool ready = false;
        switch (p.wait) {
            case WaitKind::Seconds: ready = phase == WaitKind::Seconds && now + 1e-9 >= p.resumeAt; break;
            // The predicate is game code and may stop this very routine, so stopRequested is
            // tested after it and before the body is resumed.
            case WaitKind::Until: ready = phase == WaitKind::Seconds && p.predicate && p.predicate(); break;
            case WaitKind::FixedStep: ready = phase == WaitKind::FixedStep; break;
            case WaitKind::NextFrame: ready = phase == WaitKind::Seconds && frame >= p.resumeFrame; break;
            case WaitKind::None: ready = phase == WaitKind::Seconds; break;
        }
        const bool done = ready && !routines_[slot].stopRequested && resumeOne(h);  // routines_ may grow
        runningRoutine_ = -1;
        // Three outcomes: a routine not yet ready goes back to wait for the same thing, a finished
        // or stopped one is released, and one that suspended again is filed under its new wait.
        if (!ready && !routines_[slot].stopRequested) {
            fileRoutine(slot);
        } else if (done || routines_[slot].stopRequested) {
            releaseRoutine(slot);
        } else {
            fileRoutine(slot);
        }
    }
    due.clear();
    // Routines stopped before their time leave their heap entries behind; drop them once they
    // outnumber the live ones.
    if (timedRoutines_.size() > 64 && timedRoutines_.size() > 2 * liveRoutines_) {
        std::erase_if(timedRoutines_, [this](const TimedRoutine& t) {
            return routines_[t.slot].seq != t.seq || !routines_[t.slot].handle;
        });
        // Erasing from the middle breaks the heap order that push_heap and pop_heap rely on, so
        // the heap is rebuilt.
        std::make_heap(timedRoutines_.begin(), timedRoutines_.end(), laterRoutine<TimedRoutine, TimedRoutine>);
    }
}

// ---- destruction ----------------------------------------------------------------------------

void Scene::destroyNow(GameObject& go) {
    // Detach the whole subtree; children are destroyed with their parent.
    std::vector<GameObject*> sub;
    collectSubtree(go, sub);
    Ref<GameObject> self(&go);
    // Marked before any callback, so that a refreshActivity triggered by one cannot wake part of
    // the tree again. The order after this is fixed: disable, onDestroy, detach, free.
    for (GameObject* g : sub) g->destroyPending_ = true;
    for (GameObject* g : sub) {
        if (g->lastActiveInHierarchy_) {
            g->lastActiveInHierarchy_ = false;
            deactivate(*g);
        }
    }
    for (GameObject* g : sub) {
        for (auto& c : g->components_) {
            if (c->isBehaviour()) {
                auto* b = static_cast<Behaviour*>(c.get());
                stopCoroutines(*b);
                // onDestroy is the counterpart of awake, so a behaviour that never woke does not
                // get it.
                if (b->awoken_) b->onDestroy();
            }
        }
    }
    // One of the callbacks above may already have destroyed this object; then there is nothing
    // left to detach or free.
    if (!self) return;
    go.transform().setParent(nullptr, true);
    // Children first so no child outlives its parent's transform.
    for (auto it = sub.rbegin(); it != sub.rend(); ++it) {
        GameObject* g = *it;
        auto f = std::find_if(objects_.begin(), objects_.end(), [g](const auto& p) { return p.get() == g; });
        if (f != objects_.end()) {
            // Taken out of objects_ before it is destroyed, so code run by its destructors does
            // not meet a half-destroyed entry in the list.
            std::unique_ptr<GameObject> holder = std::move(*f);
            objects_.erase(f);
            holder.reset();
        }
    }
}

// Components go first, then objects. The index loops also handle requests added to the list being
// walked, and objects queued by a component's onDestroy go in the same flush. A component queued
// while objects are being destroyed waits for the next flush.
void Scene::flushDestroyed() {
    for (size_t i = 0; i < pendingComponentDestroy_.size(); ++i) {
        Component* c = pendingComponentDestroy_[i].get();
        if (!c) continue;
        GameObject& g = c->gameObject();
        if (c->isBehaviour()) {
            auto* b = static_cast<Behaviour*>(c);
            disableBehaviour(*b);
            stopCoroutines(*b);
            cancelInvokes(*b);
            if (b->awoken_) b->onDestroy();
        }
        auto f = std::find_if(g.components_.begin(), g.components_.end(),
                              [c](const auto& p) { return p.get() == c; });
        if (f != g.components_.end()) {
            // This frees the component, so c must not be used afterwards; weak handles to it turn
            // empty.
            g.components_.erase(f);
            ++g.componentsVersion_;
        }
    }
    pendingComponentDestroy_.clear();
    for (size_t i = 0; i < pendingDestroy_.size(); ++i) {
        if (GameObject* g = pendingDestroy_[i].get()) destroyNow(*g);
    }
    pendingDestroy_.clear();
}

void Scene::unloadNonPersistent() {
    flushDestroyed();
    std::vector<Ref<GameObject>> roots;
    for (auto& go : objects_) {
        if (!go->transform().parent() && !go->persistent_) roots.emplace_back(go.get());
    }
    // Weak handles, because the callbacks of one root may destroy another root before its turn.
    for (auto& r : roots) {
        if (GameObject* g = r.get()) destroyNow(*g);
    }
    // Entries of destroyed behaviours are dropped, while those of persistent objects stay queued
    // across the load.
    pendingStarts_.erase(std::remove_if(pendingStarts_.begin(), pendingStarts_.end(),
                                        [](const Ref<Behaviour>& r) { return !r; }),
                         pendingStarts_.end());
    invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(), [](const InvokeEntry& e) { return !e.owner; }),
                   invokes_.end());
    // Assets go last, since the callbacks run by destroyNow above may still use them.
    assets_.clear();
}

}  // namespace engine::core
