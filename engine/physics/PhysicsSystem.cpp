#include "engine/physics/PhysicsSystem.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>

#include "engine/core/FrameProfile.h"
#include "engine/core/Growth.h"
#include "engine/core/GameObject.h"
#include "engine/core/Parallel.h"
#include "engine/core/Log.h"
#include "engine/core/StableMath.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace engine::physics {

using engine::core::Behaviour;
using engine::core::GameObject;
using engine::core::Quat;
using engine::core::Ref;
using engine::core::Transform;

namespace {

std::vector<PhysicsSystem*>& liveSystems() {
    static std::vector<PhysicsSystem*> systems;
    return systems;
}

uint64_t& systemCounter() {
    static uint64_t id = 0;
    return id;
}

uint64_t nextSystemId() { return ++systemCounter(); }

// Yaw in degrees of a rotation's forward axis about world up (its right axis when it looks
// straight up or down).
float yawOf(const Quat& q) {
    const Vec3 f = q * Vec3(0, 0, 1);
    if (f.x * f.x + f.z * f.z > 1e-8f) return engine::core::stable::atan2(f.x, f.z) * engine::core::kRad2Deg;
    const Vec3 r = q * Vec3(1, 0, 0);
    return engine::core::stable::atan2(-r.z, r.x) * engine::core::kRad2Deg;
}

// Degenerate scales give tiny bodies rather than refused ones.
constexpr float kMinExtent = 1e-4f;

}  // namespace

PhysicsSystem::PhysicsSystem(PhysicsWorldSettings settings) : world_(settings), id_(nextSystemId()) {
    liveSystems().push_back(this);
}

PhysicsSystem::~PhysicsSystem() {
    for (Collider* c : colliders_) {
        c->body_ = {};
        c->systemId_ = 0;
    }
    auto& live = liveSystems();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

PhysicsSystem* PhysicsSystem::current() {
    auto& live = liveSystems();
    return live.empty() ? nullptr : live.back();
}

uint64_t PhysicsSystem::lastId() { return systemCounter(); }

PhysicsSystem* PhysicsSystem::byId(uint64_t id) {
    if (id == 0) return nullptr;
    for (PhysicsSystem* s : liveSystems())
        if (s->id_ == id) return s;
    return nullptr;
}

PhysicsSystem& PhysicsSystem::install(engine::core::Engine& engine) {
    PhysicsSystem* s = engine.system<PhysicsSystem>();
    if (!s) s = &engine.addSystem<PhysicsSystem>();
    for (Collider* c : engine.scene().findObjectsOfType<Collider>())
        if (c->isActiveAndEnabled() && c->awoken()) s->add(*c);
    return *s;
}

bool PhysicsSystem::owns(const Collider& c) const { return c.systemId_ == id_ && world_.isValid(c.body_); }

Collider* PhysicsSystem::colliderOf(BodyHandle h) const {
    if (!world_.isValid(h) || h.index >= byBody_.size()) return nullptr;
    Collider* c = byBody_[h.index];
    return c && c->body_ == h ? c : nullptr;
}

Rigidbody* PhysicsSystem::rigidbodyOf(const Collider& c, const Rigidbody* leaving) {
    for (const Transform* t = &c.transform(); t; t = t->parent()) {
        Rigidbody* rb = t->gameObject().getComponent<Rigidbody>();
        if (rb && rb != leaving && rb->enabled()) return rb;
    }
    return nullptr;
}

BodyMotion PhysicsSystem::motionOf(const Collider& c, const Rigidbody* leaving) {
    if (c.shape() == Collider::Shape::Controller || rigidbodyOf(c, leaving)) return BodyMotion::Dynamic;
    return BodyMotion::Static;
}

uint64_t PhysicsSystem::ownerOf(const Collider& c, const Rigidbody* leaving) {
    // Colliders moved by one Rigidbody are one body to everything else: they never meet each
    // other and a controller passes through its own.
    if (Rigidbody* rb = rigidbodyOf(c, leaving)) return rb->gameObject().instanceId();
    return c.gameObject().instanceId();
}

PhysicsSystem::Shape PhysicsSystem::shapeOf(const Collider& c) {
    Shape sh;
    sh.center = c.center_;
    sh.size = c.size_;
    sh.radius = c.radius_;
    sh.height = c.height_;
    sh.kind = static_cast<uint8_t>(c.shape());
    const bool box = c.shape() == Collider::Shape::Box;
    sh.needsRotation = box || sh.center != Vec3(0);
    sh.onUpAxis = !box && sh.center.x == 0 && sh.center.z == 0;
    return sh;
}

void PhysicsSystem::refreshShape(Shape& sh, const Vec3& scale, const Quat& rot, bool turnFree, bool needRotation) {
    const bool box = sh.kind == static_cast<uint8_t>(Collider::Shape::Box);
    const Vec3 absScale(std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z));
    sh.offset = needRotation ? rot * (sh.center * scale) : Vec3(0);
    if (box) {
        const Vec3 size = glm::abs(sh.size) * absScale;
        sh.yaw = yawOf(rot);
        sh.sizeX = std::max(size.x, kMinExtent);
        sh.sizeZ = std::max(size.z, kMinExtent);
        sh.extentHeight = size.y;
        sh.extentRadius = 0;
        sh.halfHeight = size.y * 0.5f;
    } else {
        const float r = std::max(std::fabs(sh.radius) * std::max(absScale.x, absScale.z), kMinExtent);
        const float h = sh.kind == static_cast<uint8_t>(Collider::Shape::Sphere)
                            ? 2 * r
                            : std::max(std::fabs(sh.height) * absScale.y, 2 * r);
        sh.yaw = sh.sizeX = sh.sizeZ = 0;
        sh.extentRadius = r;
        sh.extentHeight = h;
        sh.halfHeight = h * 0.5f;
    }
    sh.scale = scale;
    sh.rot = rot;
    sh.turnFree = turnFree;
    sh.cached = true;
}

PhysicsSystem::Geometry PhysicsSystem::geometryOf(Shape& sh, const Transform& t) {
    const Vec3 scale = t.lossyScale();
    const Quat rot = sh.needsRotation ? t.rotation() : Quat(1, 0, 0, 0);
    // An upright round shape centred on the up axis is the same under any turn about it.
    const bool turnFree = sh.onUpAxis && rot.x == 0 && rot.z == 0;
    if (!(sh.cached && sh.scale == scale && (turnFree ? sh.turnFree : sh.rot == rot))) [[unlikely]]
        refreshShape(sh, scale, rot, turnFree, sh.needsRotation);
    const Vec3 centre = t.position() + sh.offset;
    Geometry g{};
    g.x = centre.x;
    g.z = centre.z;
    g.yaw = sh.yaw;
    g.sizeX = sh.sizeX;
    g.sizeZ = sh.sizeZ;
    g.height = sh.extentHeight;
    g.radius = sh.extentRadius;
    g.baseY = centre.y - sh.halfHeight;
    return g;
}

void PhysicsSystem::add(Collider& c, const Rigidbody* leaving) {
    if (c.systemId_ != 0) {
        if (owns(c)) return;
        // Still listed by another (older) system, or its body is gone: start clean.
        if (PhysicsSystem* s = byId(c.systemId_)) s->remove(c);
        c.body_ = {};
        c.systemId_ = 0;
    }
    const GameObject& go = c.gameObject();
    const Transform& t = c.transform();
    Shape shape = shapeOf(c);
    const Geometry g = geometryOf(shape, t);
    BodyDesc d;
    d.shape = c.shape() == Collider::Shape::Box ? ShapeKind::Box : ShapeKind::Circle;
    d.motion = motionOf(c, leaving);
    d.x = g.x;
    d.z = g.z;
    d.yaw = g.yaw;
    d.baseY = g.baseY;
    d.height = g.height;
    d.radius = g.radius > 0 ? g.radius : 0.5f;
    d.sizeX = g.sizeX > 0 ? g.sizeX : 1;
    d.sizeZ = g.sizeZ > 0 ? g.sizeZ : 1;
    d.trigger = c.isTrigger() && c.shape() != Collider::Shape::Controller;
    d.layer = go.layer();
    d.userValue = ownerOf(c, leaving);
    const BodyHandle h = world_.createBody(d);
    if (h.isNull()) {
        engine::core::Debug::logError("PhysicsSystem: collider on \"" + go.name() + "\" could not join the world");
        return;
    }
    c.body_ = h;
    c.systemId_ = id_;
    c.listIndex_ = static_cast<uint32_t>(colliders_.size());
    engine::core::roomForOneMore(colliders_);
    engine::core::roomForOneMore(rows_);
    engine::core::roomForOneMore(shapes_);
    engine::core::roomForOneMore(pushed_);
    engine::core::roomForOneMore(receivers_);
    colliders_.push_back(&c);
    Row row;
    row.transform = &t;
    row.object = &go;
    row.body = h;
    row.layer = d.layer;
    // The first step poses it again from the transform, as it always did.
    row.fromRoot = false;
    row.dirty = false;
    rows_.push_back(row);
    shapes_.push_back(shape);
    pushed_.push_back(g);
    receivers_.emplace_back();
    refreshReceivers(c.listIndex_);  // now, so that its first contacts can be screened too
    if (byBody_.size() <= h.index) {
        engine::core::roomFor(byBody_, h.index + 1);
        byBody_.resize(h.index + 1, nullptr);
    }
    byBody_[h.index] = &c;
    c.pushed_ = {d.trigger, d.motion, d.userValue};
}

void PhysicsSystem::removeAt(uint32_t k) {
    const auto last = static_cast<uint32_t>(colliders_.size() - 1);
    if (k != last) {
        colliders_[k] = colliders_[last];
        rows_[k] = rows_[last];
        shapes_[k] = shapes_[last];
        pushed_[k] = pushed_[last];
        receivers_[k] = receivers_[last];
        colliders_[k]->listIndex_ = k;
    }
    colliders_.pop_back();
    rows_.pop_back();
    shapes_.pop_back();
    pushed_.pop_back();
    receivers_.pop_back();
}

void PhysicsSystem::remove(Collider& c) {
    if (c.systemId_ != id_) return;
    if (c.listIndex_ < colliders_.size() && colliders_[c.listIndex_] == &c) removeAt(c.listIndex_);
    if (c.body_.index < byBody_.size() && byBody_[c.body_.index] == &c) byBody_[c.body_.index] = nullptr;
    world_.destroyBody(c.body_);
    c.body_ = {};
    c.systemId_ = 0;
}

void PhysicsSystem::shapeChanged(const Collider& c) {
    if (c.systemId_ == id_ && c.listIndex_ < colliders_.size() && colliders_[c.listIndex_] == &c)
        rows_[c.listIndex_].dirty = true;
}

bool PhysicsSystem::triggerChanged(const Collider& c) {
    return (c.isTrigger() && c.shape() != Collider::Shape::Controller) != c.pushed_.trigger;
}

inline void PhysicsSystem::prepare(uint32_t k, BodyPose& out) {
    Row& r = rows_[k];
    out.what = 0;
    const Transform& t = *r.transform;
    const int layer = r.object->layer();
    const bool posed = r.fromRoot && !t.parent() && r.stamp == t.changeStamp();
    if (posed && layer == r.layer) return;  // nothing to push
    out.body = r.body;
    if (layer != r.layer) {
        out.what |= BodyPose::kLayer;
        out.layer = layer;
        r.layer = layer;
    }
    if (posed) return;
    const Geometry g = geometryOf(shapes_[k], t);
    r.stamp = t.changeStamp();
    // A pose with a NaN in it is pushed (and refused) again every step, as it always was. One
    // test on the sum: a NaN anywhere makes it NaN (so does inf - inf, which only costs such a
    // body the skip).
    r.fromRoot = !t.parent() &&
                 !std::isnan(g.x + g.z + g.yaw + g.baseY + g.height + g.radius + g.sizeX + g.sizeZ);
    Geometry& p = pushed_[k];
    if (g.x != p.x || g.z != p.z || g.yaw != p.yaw) {
        out.what |= BodyPose::kPlanar;
        out.x = p.x = g.x;
        out.z = p.z = g.z;
        out.yaw = p.yaw = g.yaw;
    }
    if (g.baseY != p.baseY || g.height != p.height) {
        out.what |= BodyPose::kVertical;
        out.baseY = p.baseY = g.baseY;
        out.height = p.height = g.height;
    }
    if (shapes_[k].kind == static_cast<uint8_t>(Collider::Shape::Box)) {
        if (g.sizeX != p.sizeX || g.sizeZ != p.sizeZ) {
            out.what |= BodyPose::kSize;
            out.sizeX = p.sizeX = g.sizeX;
            out.sizeZ = p.sizeZ = g.sizeZ;
        }
    } else if (g.radius != p.radius) {
        out.what |= BodyPose::kSize;
        out.radius = p.radius = g.radius;
    }
}

void PhysicsSystem::syncRow(uint32_t k) {
    Row& r = rows_[k];
    if (r.dirty) {
        const Collider& c = *colliders_[k];
        shapes_[k] = shapeOf(c);
        r.fromRoot = false;
        r.dirty = triggerChanged(c);  // the step makes the body again
    }
    one_.resize(1);
    prepare(k, one_[0]);
    if (one_[0].what != 0) world_.setPoses(one_);
}

void PhysicsSystem::sync(Collider& c) {
    if (!owns(c) || c.listIndex_ >= colliders_.size() || colliders_[c.listIndex_] != &c) return;
    syncRow(c.listIndex_);
}

void PhysicsSystem::rigidbodyChanged(GameObject& object, const Rigidbody* leaving) {
    std::vector<Collider*> affected;
    object.getComponentsInChildren(affected);
    for (Collider* c : affected) {
        if (!owns(*c)) continue;
        if (motionOf(*c, leaving) == c->pushed_.motion && ownerOf(*c, leaving) == c->pushed_.owner) continue;
        remove(*c);
        add(*c, leaving);
    }
}

void PhysicsSystem::onFixedStep(float dt) {
    // What changed is worked out for every collider from its row across the workers; a child
    // (its world pose fills its parents' cached matrices) and a collider whose shape changed
    // are left to the main thread, in list order. A changed trigger flag means a new body; the
    // rest is posed in place, grid circles across the workers and Box2D bodies in list order.
    // A grid circle's pose is written into its body on the way; the bounds it grows are kept
    // per worker and joined after (the same whatever the split).
    using engine::core::FrameProfile;
    static const int kPosePhase = FrameProfile::id("fixed step PhysicsSystem: poses");
    static const int kStepPhase = FrameProfile::id("fixed step PhysicsSystem: world step");
    static const int kContactPhase = FrameProfile::id("fixed step PhysicsSystem: contacts");
    std::optional<FrameProfile::Scope> part;
    if (FrameProfile::enabled()) part.emplace(kPosePhase);
    remake_.clear();
    const auto n = static_cast<uint32_t>(colliders_.size());
    poses_.resize(n);
    serial_.assign(n, 0);
    poseBounds_.assign(static_cast<size_t>(engine::core::Parallel::maxWorkers()), PhysicsWorld::PoseBounds::empty());
    posesLeft_.store(false, std::memory_order_relaxed);
    blockLeft_.assign((n + kPoseBlock - 1) / kPoseBlock, 0);
    blockSerial_.assign(blockLeft_.size(), 0);
    engine::core::Parallel::forRange(n, kPoseBlock, [this](uint32_t b, uint32_t e) {
        PhysicsWorld::PoseBounds bounds = PhysicsWorld::PoseBounds::empty();  // kept local: no shared line
        for (uint32_t k = b; k < e; ++k) {
            if (rows_[k].dirty || rows_[k].transform->parent()) {
                poses_[k].what = 0;
                serial_[k] = 1;
                __atomic_store_n(&blockSerial_[k / kPoseBlock], uint8_t(1), __ATOMIC_RELAXED);
                continue;
            }
            prepare(k, poses_[k]);
        }
        if (world_.poseInPlace(poses_.data() + b, e - b, bounds) > 0) {
            posesLeft_.store(true, std::memory_order_relaxed);
            // Two chunks can share a block (the pool may widen the grain): relaxed atomic marks
            // (the builtin, as the browser build's library has no std::atomic_ref).
            for (uint32_t j = b / kPoseBlock; j <= (e - 1) / kPoseBlock; ++j)
                __atomic_store_n(&blockLeft_[j], uint8_t(1), __ATOMIC_RELAXED);
        }
        PhysicsWorld::PoseBounds& mine = poseBounds_[static_cast<size_t>(engine::core::Parallel::workerIndex())];
        mine.minX = std::min(mine.minX, bounds.minX);
        mine.maxX = std::max(mine.maxX, bounds.maxX);
        mine.minZ = std::min(mine.minZ, bounds.minZ);
        mine.maxZ = std::max(mine.maxZ, bounds.maxZ);
        mine.minY = std::min(mine.minY, bounds.minY);
        mine.maxY = std::max(mine.maxY, bounds.maxY);
    });
    for (const PhysicsWorld::PoseBounds& bounds : poseBounds_) world_.addPoseBounds(bounds);
    for (uint32_t k = 0; k < n; ++k) {
        if (!blockSerial_[k / kPoseBlock]) {
            k = (k / kPoseBlock + 1) * kPoseBlock - 1;  // the next block
            continue;
        }
        if (!serial_[k]) continue;
        Row& r = rows_[k];
        if (r.dirty) {
            const Collider& c = *colliders_[k];
            if (triggerChanged(c)) {
                remake_.push_back(colliders_[k]);
                continue;
            }
            shapes_[k] = shapeOf(c);
            r.fromRoot = false;
            r.dirty = false;
        }
        prepare(k, poses_[k]);
        if (poses_[k].what != 0) {
            blockLeft_[k / kPoseBlock] = 1;
            posesLeft_.store(true, std::memory_order_relaxed);
        }
    }
    // Most steps leave nothing: every entry was posed in place. Otherwise only the entries
    // left go, in list order (the blocks of the list that have one).
    if (posesLeft_.load(std::memory_order_relaxed)) {
        left_.clear();
        for (uint32_t j = 0; j < blockLeft_.size(); ++j) {
            if (!blockLeft_[j]) continue;
            for (uint32_t k = j * kPoseBlock, e = std::min(n, k + kPoseBlock); k < e; ++k)
                if (poses_[k].what != 0) left_.push_back(poses_[k]);
        }
        if (!left_.empty()) world_.setPoses(left_);
    }
    for (Collider* c : remake_) {
        remove(*c);
        add(*c);
    }

    if (part) part.emplace(kStepPhase);
    world_.step(dt);
    if (part) part.emplace(kContactPhase);
    // Contacts that no handler of either object would act on are found across the workers
    // first; the rest are delivered in order. A component attached by a handler may act on
    // anything, so from then on every contact is delivered.
    // What a delivery reads first is noted on the way, so the main thread can ask for the
    // next contacts' memory while it delivers one.
    const std::vector<ContactEvent>& events = world_.events();
    const auto count = static_cast<uint32_t>(events.size());
    ignored_.assign(count, 0);
    ahead_.resize(size_t(count) * kLinesPerEvent);
    engine::core::Parallel::forRange(count, 32, [&](uint32_t b, uint32_t e) {
        for (uint32_t i = b; i < e; ++i) {
            const uint32_t wanted =
                events[i].kind == ContactKind::TriggerEnter ? engine::core::kTriggerEnter : engine::core::kCollisionEnter;
            const void** lines = &ahead_[size_t(i) * kLinesPerEvent];
            const bool a = ignoredBy(events[i].a, wanted, lines);
            ignored_[i] = ignoredBy(events[i].b, wanted, lines + kLinesPerSide) && a;
        }
    });
    constexpr uint32_t kAhead = 4;  // contacts asked for ahead of the one being delivered
    uint32_t cursor = 0, lead = 0;
    const uint64_t attaches = GameObject::attachCount();
    bool screening = true;
    world_.dispatchEvents(
        [&](const ContactEvent& e, size_t at) {
            const auto i = static_cast<uint32_t>(at);
            if (cursor <= i) {
                cursor = i + 1;
                lead = 0;
            } else if (lead > 0) {
                --lead;
            }
            for (; lead < kAhead && cursor < count; ++cursor) {
                if (ignored_[cursor]) continue;
                for (uint32_t l = 0; l < kLinesPerEvent; ++l)
                    if (const void* p = ahead_[size_t(cursor) * kLinesPerEvent + l]) __builtin_prefetch(p);
                world_.prefetch(events[cursor].a);
                world_.prefetch(events[cursor].b);
                ++lead;
            }
            Collider* a = colliderOf(e.a);
            Collider* b = colliderOf(e.b);
            if (a && b) {
                const Ref<Collider> ra(a), rb(b);
                deliver(e.kind, a, b);
                if (ra && rb) deliver(e.kind, rb.get(), ra.get());
            }
            // A component attached by a handler may act on anything: the rest are all delivered.
            if (screening && GameObject::attachCount() != attaches) {
                std::fill(ignored_.begin() + std::min(i + 1, count), ignored_.end(), 0);
                screening = false;
            }
        },
        &ignored_);
}

bool PhysicsSystem::alive(const Collider* c) const {
    return c && owns(*c) && !c->gameObject().isDestroyed() && c->gameObject().activeInHierarchy();
}

bool PhysicsSystem::ignoredBy(BodyHandle h, uint32_t wanted, const void** lines) const {
    std::fill(lines, lines + kLinesPerSide, nullptr);
    const Collider* c = colliderOf(h);
    if (!c) return false;
    const uint32_t k = c->listIndex_;
    if (k >= colliders_.size() || colliders_[k] != c) return false;
    const GameObject& go = c->gameObject();
    lines[0] = c;
    lines[1] = &go;
    lines[2] = &go.transform();
    const Receivers& r = receivers_[k];
    lines[3] = &r;
    if (r.count == Receivers::kUnknown || r.version != go.componentsVersion()) return false;
    bool ignored = true;
    for (uint8_t i = 0; i < r.count; ++i) {
        if (!(r.bits[i] & wanted)) continue;
        const auto* b = static_cast<const Behaviour*>(engine::core::Object::lookup(r.list[i].slot, r.list[i].generation));
        if (!b) continue;
        if (!lines[4]) lines[4] = b;
        if (!b->ignoresContacts()) ignored = false;
    }
    return ignored;
}

void PhysicsSystem::refreshReceivers(uint32_t k) {
    using engine::core::kCollisionEnter;
    using engine::core::kTriggerEnter;
    const GameObject& go = colliders_[k]->gameObject();
    // Too many to keep are walked at each contact.
    Receivers r;
    r.version = go.componentsVersion();
    uint8_t n = 0;
    for (const auto& comp : go.components()) {
        if (!comp->isBehaviour()) continue;
        auto* b = static_cast<Behaviour*>(comp.get());
        const uint32_t bits = b->callbackMask() & (kTriggerEnter | kCollisionEnter);
        if (!bits) continue;
        if (n == Receivers::kInline) {
            n = Receivers::kUnknown;
            break;
        }
        r.bits[n] = static_cast<uint8_t>(bits);
        r.list[n++] = {b->slot(), b->generation()};
    }
    r.count = n;
    receivers_[k] = r;
}

void PhysicsSystem::collectReceivers(ContactKind kind, const Collider& self) {
    using engine::core::kCollisionEnter;
    using engine::core::kTriggerEnter;
    const uint32_t wanted = kind == ContactKind::TriggerEnter ? kTriggerEnter : kCollisionEnter;
    const GameObject& go = self.gameObject();
    const uint32_t k = self.listIndex_;
    Receivers* kept = k < colliders_.size() && colliders_[k] == &self ? &receivers_[k] : nullptr;
    if (kept && (kept->count == Receivers::kUnknown || kept->version != go.componentsVersion())) refreshReceivers(k);
    if (kept && kept->count != Receivers::kUnknown) {
        for (uint8_t i = 0; i < kept->count; ++i) {
            if (!(kept->bits[i] & wanted)) continue;
            if (auto* b = static_cast<Behaviour*>(engine::core::Object::lookup(kept->list[i].slot, kept->list[i].generation)))
                calls_.emplace_back(b);
        }
        return;
    }
    for (const auto& comp : go.components()) {
        if (!comp->isBehaviour()) continue;
        auto* b = static_cast<Behaviour*>(comp.get());
        if (b->callbackMask() & wanted) calls_.emplace_back(b);
    }
}

void PhysicsSystem::deliver(ContactKind kind, Collider* self, Collider* other) {
    const Ref<Collider> selfRef(self), otherRef(other);
    if (!alive(self) || !alive(other)) return;
    // Behaviours are collected first: a callback may add or remove components. Only those
    // with a handler for the kind are told; the others' handlers do nothing.
    calls_.clear();
    collectReceivers(kind, *self);
    for (size_t i = 0; i < calls_.size(); ++i) {
        if (!selfRef || !otherRef || !alive(selfRef.get()) || !alive(otherRef.get())) return;
        Behaviour* b = calls_[i].get();
        if (!b || !b->isActiveAndEnabled()) continue;
        if (kind == ContactKind::TriggerEnter)
            b->onTriggerEnter(*otherRef.get());
        else
            b->onCollisionEnter(*otherRef.get());
    }
}

void PhysicsSystem::onSceneUnloading() {
    for (size_t i = colliders_.size(); i-- > 0;) {
        Collider* c = colliders_[i];
        if (!c->gameObject().isPersistent()) remove(*c);
    }
}

bool PhysicsSystem::raycast(const Vec3& origin, const Vec3& dir, float maxDistance, uint32_t layerMask,
                            RaycastHit& hit) const {
    const auto found = world_.raycast(origin, dir, maxDistance, layerMask, queriesHitTriggers_);
    Collider* c = found ? colliderOf(found->body) : nullptr;
    if (!c) return false;
    hit.collider = c;
    hit.point = found->point;
    hit.normal = found->normal;
    hit.distance = found->distance;
    return true;
}

}  // namespace engine::physics
