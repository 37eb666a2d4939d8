/*
 * Keeps a set of upright prisms addressed by handle, and answers three questions about them: which
 * pairs began to overlap on the ground plane, what a ray hits first, and how far a circle can move
 * before something stops it. A body's full state lives in a slot; Box2D holds a copy of its planar
 * part, except for moving trigger circles, which with circleTriggerGrid on exist in slots alone.
 * Setters write the slot and its Box2D copy between steps. A step empties the event queue, runs
 * Box2D, then matches the grid circles against those bodies and each other, both halves appending
 * to the same queue. dispatchEvents hands that queue out afterwards, and a new step is refused
 * until it returns.
 */
#include "engine/physics/PhysicsWorld.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <type_traits>

#include "engine/core/Growth.h"
#include "engine/core/Log.h"
#include "engine/core/Parallel.h"
#include "engine/core/StableMath.h"
#include "engine/physics/Prism.h"
#include "engine/physics/TriggerGrid.h"

namespace engine::physics {

using engine::core::Debug;

namespace {

// Also the "nothing yet" value: world bounds start with it reversed, and a raycast reads a best
// distance of kInf as no hit.
constexpr float kInf = std::numeric_limits<float>::infinity();
// Gap a moved character keeps from what stops it.
constexpr float kSkin = 0.002f;
// Height overlaps thinner than this do not block (standing exactly on a box's top).
constexpr float kHeightEps = 1e-3f;
// Used twice by moveCharacter: as the most rounds of pushing out of overlaps, and as the most wall
// hits handled within one chunk of a move.
constexpr int kSlideIterations = 4;
// A move of more chunks than this gets longer chunks, not a shorter path.
constexpr int kMaxMoveChunks = 64;
// A layer of grid circles that can meet at most this many Box2D bodies tests them one by one
// instead of querying Box2D's tree per circle.
constexpr uint32_t kDirectBodies = 16;

bool finite(float v) { return std::isfinite(v); }
bool finite(const Vec3& v) { return finite(v.x) && finite(v.y) && finite(v.z); }

// Index and generation together, so a log line tells a stale handle from the body that now uses
// its slot: "5:2" and "5:3" are different bodies.
std::string handleText(BodyHandle h) {
    return std::to_string(h.index) + ":" + std::to_string(h.generation);
}

// Only logs. The caller still has to return its own failure value, and does so before changing
// state.
void fail(const char* where, const std::string& what) {
    Debug::logError(std::string("PhysicsWorld.") + where + ": " + what);
}

std::string num(float v) {
    std::ostringstream os;
    os << v;
    return os.str();
}

}  // namespace

struct PhysicsWorld::Impl final : b2ContactFilter, b2ContactListener {
    struct Slot {
        b2Body* body = nullptr;
        b2Fixture* fixture = nullptr;
        // Starts at 1 because generation 0 marks the null handle. destroyBody and clear raise it,
        // which is what makes older handles to this slot stop resolving in get.
        uint32_t generation = 1;
        bool alive = false;
        // Set in createBody and kept until the body goes. While true, body and fixture are null
        // and the slot is listed in gridSlots, so code that touches Box2D has to test for null
        // first.
        bool grid = false;
        bool trigger = false;
        ShapeKind shape = ShapeKind::Circle;
        BodyMotion motion = BodyMotion::Static;
        uint8_t layer = 0;
        // Where this slot sits in gridSlots. It has meaning only while grid is true, and
        // destroyBody updates it when it moves the last entry into a gap.
        uint32_t gridIndex = 0;
        // Two bodies with the same nonzero value do not meet, in events or in moveCharacter; 0
        // means no owner and excludes nothing.
        uint64_t user = 0;
        float x = 0, z = 0, yaw = 0, baseY = 0, height = 0;
        // hx and hz are half extents. A circle has both at 0 and a box has radius 0, as createBody
        // leaves them.
        float radius = 0, hx = 0, hz = 0;

        // Built from the slot, not from Box2D, so it also works for grid circles and carries the
        // height range. The angle is negated because yaw turns +z towards +x, while a positive
        // angle on the plane turns x towards y: yaw 90 gives -pi/2, which takes the plane's +y to
        // (1, 0), the forward direction for that yaw.
        Prism prism() const {
            Prism p;
            p.shape = shape;
            p.cx = x;
            p.cz = z;
            const float a = -yaw * engine::core::kDeg2Rad;
            engine::core::stable::sincos(a, p.s, p.c);
            p.hx = hx;
            p.hz = hz;
            p.r = radius;
            p.y0 = baseY;
            p.y1 = baseY + height;
            return p;
        }
        // The reach from the centre under whatever yaw, so a turn alone cannot leave the bounds. A
        // box with hx 3 and hz 4 gives 5.
        float planarExtent() const { return shape == ShapeKind::Circle ? radius : std::sqrt(hx * hx + hz * hz); }
    };

    // Runs while the PhysicsWorld is still being constructed, so it may keep the reference but
    // must not read the owner's members here.
    explicit Impl(PhysicsWorld& w) : owner(w) { resetWorld(); }

    // Also the way clear drops the Box2D bodies together. Gravity is zero because owners place the
    // bodies. Sleeping is off because SetTransform does not wake a body and Box2D skips contacts
    // in which neither body is awake, so an overlap could start unreported. Continuous collision
    // is off since bodies jump to their poses and have no motion to sweep.
    void resetWorld() {
        world = std::make_unique<b2World>(b2Vec2(0, 0));
        world->SetContactFilter(this);
        world->SetContactListener(this);
        world->SetAllowSleeping(false);
        world->SetContinuousPhysics(false);
        world->SetAutoClearForces(false);
    }

    // The one gate from handle to slot: null, out of range, destroyed and reused all give nullptr.
    // The pointer goes into the slots vector, so it must not be kept across createBody, which may
    // move that storage.
    Slot* get(BodyHandle h) {
        if (h.isNull() || h.index >= slots.size()) return nullptr;
        Slot& s = slots[h.index];
        return s.alive && s.generation == h.generation ? &s : nullptr;
    }
    const Slot* get(BodyHandle h) const { return const_cast<Impl*>(this)->get(h); }
    BodyHandle handleOf(uint32_t index) const { return {index, slots[index].generation}; }
    // createBody stores the slot index itself in the user data, so a value of 0 is slot 0 and not
    // a missing pointer.
    static uint32_t slotOf(b2Fixture* f) { return static_cast<uint32_t>(f->GetUserData().pointer); }

    // Asked by Box2D when it forms a pair, or after refilter flags one. The same two rules are
    // repeated in consider for grid circles; change them together or the two paths will report
    // different pairs.
    bool ShouldCollide(b2Fixture* fa, b2Fixture* fb) override {
        const Slot& a = slots[slotOf(fa)];
        const Slot& b = slots[slotOf(fb)];
        if (a.user != 0 && a.user == b.user) return false;
        return owner.layers_.get(a.layer, b.layer);
    }

    // Runs inside the Box2D step, where bodies must not be created or destroyed, so it only
    // queues. The handles take the slots' present generations, which lets dispatchEvents notice a
    // body destroyed between the step and the reading.
    void BeginContact(b2Contact* contact) override {
        b2Fixture* fa = contact->GetFixtureA();
        b2Fixture* fb = contact->GetFixtureB();
        const uint32_t ia = slotOf(fa), ib = slotOf(fb);
        ContactEvent e;
        e.kind = fa->IsSensor() || fb->IsSensor() ? ContactKind::TriggerEnter : ContactKind::CollisionEnter;
        e.a = handleOf(ia);
        e.b = handleOf(ib);
        e.userA = slots[ia].user;
        e.userB = slots[ib].user;
        owner.events_.push_back(e);
    }

    // Bodies are posed by their owners; contacts only report.
    void PreSolve(b2Contact* contact, const b2Manifold*) override { contact->SetEnabled(false); }

    // Bounds only widen: a body that leaves or shrinks does not pull them in, and clear alone
    // resets them. raycast cuts its ray to them, so a change of place or size that skipped this
    // could make rays miss the body.
    void grow(const Slot& s) {
        const float e = s.planarExtent();
        minX = std::min(minX, s.x - e);
        maxX = std::max(maxX, s.x + e);
        minZ = std::min(minZ, s.z - e);
        maxZ = std::max(maxZ, s.z + e);
        minY = std::min(minY, s.baseY);
        maxY = std::max(maxY, s.baseY + s.height);
    }

    // Box2D re-examines the body's pairs in the next step (Refilter alone waits for some other
    // body to move before looking for new pairs).
    static void refilter(Slot& s) {
        // Grid circles have nothing to re-examine: step reads their layer and the matrix afresh.
        if (!s.body) return;
        s.fixture->Refilter();
        s.body->SetTransform(s.body->GetPosition(), s.body->GetAngle());
    }

    // SetTransform also recomputes the fixture's bounds in Box2D's tree from its current shape.
    // That is why the size setters call this even though the position is unchanged, and why
    // queries between steps see the new pose at once.
    void resync(Slot& s) {
        if (s.body) s.body->SetTransform(b2Vec2(s.x, s.z), -s.yaw * engine::core::kDeg2Rad);
        grow(s);
    }

    // Candidates whose fat bounds overlap the box.
    template <typename F>
    void query(float x0, float z0, float x1, float z1, F&& fn) const {
        using Fn = std::remove_reference_t<F>;
        struct Cb {
            const b2BroadPhase* bp;
            Fn* fn;
            bool QueryCallback(int32 proxyId) {
                const auto* proxy = static_cast<const b2FixtureProxy*>(bp->GetUserData(proxyId));
                (*fn)(slotOf(proxy->fixture));
                // True tells Box2D to go on to the next candidate; false would end the query
                // early.
                return true;
            }
        };
        const b2BroadPhase& bp = world->GetContactManager().m_broadPhase;
        Cb cb{&bp, &fn};
        b2AABB box;
        // The corners may come in either order. A box with lower above upper would not be valid
        // for Box2D.
        box.lowerBound.Set(std::min(x0, x1), std::min(z0, z1));
        box.upperBound.Set(std::max(x0, x1), std::max(z0, z1));
        bp.Query(&cb, box);
    }

    // Grid circle s (slot index) against Box2D body `other` whose bounds its own meet, with
    // Box2D's rule for "touching" (polygons carry a thin skin), so both paths agree pair for
    // pair.
    void consider(const Slot& s, uint32_t index, uint32_t other, const LayerMatrix& matrix,
                  std::vector<TriggerGrid::Pair>& out) const {
        // Cheap tests first, the exact distance last. The pair is dropped if the layers do not
        // meet, if neither body is dynamic (two kinematic bodies do not meet), or if both have the
        // same nonzero owner. Height plays no part: like Box2D's, this overlap is purely planar.
        // It runs on the workers, so it only reads shared state and writes to the caller's list.
        const Slot& o = slots[other];
        if (((matrix.row(s.layer) >> o.layer) & 1u) == 0) return;
        if (!(s.motion == BodyMotion::Dynamic || o.motion == BodyMotion::Dynamic)) return;
        if (s.user != 0 && o.user == s.user) return;
        Vec2 outward;
        const float skin = o.shape == ShapeKind::Box ? b2_polygonRadius : 0.0f;
        if (o.prism().signedDistance(Vec2(s.x, s.z), outward) < s.radius + skin) out.push_back({index, other});
    }
    // The route for a layer that meets too many bodies to list. Fat bounds let through bodies the
    // circle does not touch, which consider then rejects by true distance.
    [[gnu::noinline]] void queryTree(const Slot& s, uint32_t index, const LayerMatrix& matrix,
                                     std::vector<TriggerGrid::Pair>& out) const {
        query(s.x - s.radius, s.z - s.radius, s.x + s.radius, s.z + s.radius,
              [&](uint32_t other) { consider(s, index, other, matrix, out); });
    }

    // Every body in Box2D's broad phase with its fat bounds there, for the grid circles' pass.
    void readTree() {
        struct Cb {
            const b2BroadPhase* bp;
            std::vector<TreeBody>* out;
            bool QueryCallback(int32 proxyId) {
                const auto* proxy = static_cast<const b2FixtureProxy*>(bp->GetUserData(proxyId));
                out->push_back({slotOf(proxy->fixture), bp->GetFatAABB(proxyId)});
                return true;
            }
        };
        treeBodies.clear();
        const b2BroadPhase& bp = world->GetContactManager().m_broadPhase;
        Cb cb{&bp, &treeBodies};
        b2AABB all;
        // A box over the whole float range, so the query returns the entire tree.
        all.lowerBound.Set(-FLT_MAX, -FLT_MAX);
        all.upperBound.Set(FLT_MAX, FLT_MAX);
        bp.Query(&cb, all);
    }

    // A copy of what the direct test needs, taken once per step after Box2D has run; the box is
    // the fat one from the tree, so the test accepts the same candidates as a tree query.
    struct TreeBody {
        uint32_t slot;
        b2AABB box;
    };
    // How the grid circles of one layer find the Box2D bodies they meet, decided once per step.
    // Direct means the run begin to end of `direct` is tested one by one; Tree means a query per
    // circle. The plans are made before the workers start and are only read by them.
    struct Plan {
        enum State : uint8_t { Unplanned, Direct, Tree } state = Unplanned;
        uint32_t begin = 0, end = 0;
        // A direct plan's tiles (tileMasks from `tiles`), for circles of radius up to `reach`
        // (negative: no tiles) centred within them.
        float reach = -1, minX = 0, minZ = 0, invX = 0, invZ = 0;
        uint32_t tiles = 0;
    };

    // The Box2D bodies on layers that `row` meets, listed in `direct`; false when there are too
    // many to test one by one.
    bool planLayer(uint32_t layer, uint32_t row) {
        // A run has at most kDirectBodies entries, and that limit must stay at 32 or below because
        // a tile mask has one bit per entry of the run. With 16 matching bodies the layer is
        // Direct; with 17 it becomes Tree and its entries are taken off `direct` again.
        Plan& p = plans[layer];
        if (p.state == Plan::Unplanned) {
            p.begin = static_cast<uint32_t>(direct.size());
            for (uint32_t t = 0; t < treeBodies.size(); ++t)
                if ((row >> slots[treeBodies[t].slot].layer) & 1u) direct.push_back(t);
            p.end = static_cast<uint32_t>(direct.size());
            p.state = p.end - p.begin <= kDirectBodies ? Plan::Direct : Plan::Tree;
            if (p.state == Plan::Tree) direct.resize(p.begin);
            if (p.state == Plan::Direct && p.end > p.begin) tilePlan(p);
        }
        return p.state == Plan::Direct;
    }

    // Which of a direct plan's bodies a circle of radius up to gridReach centred in each of
    // kTiles x kTiles tiles over their reach can touch: a bit per body, set generously (the
    // bounds test after is exact).
    void tilePlan(Plan& p) {
        // The widest circle of the previous step serves as a guess for this one, as the radii of
        // this step are gathered later. A wrong guess costs time, not pairs: a wider circle skips
        // the tiles and tests the whole run. On the first step the reach is 0, so that is what
        // happens to every circle.
        const float reach = gridReach;
        float minX = kInf, maxX = -kInf, minZ = kInf, maxZ = -kInf;
        // Extra margin that grows with the coordinates, as float rounding does. Bounds from 10 to
        // 20 get 0.001 * 21 = 0.021.
        auto slack = [](float lo, float hi) { return 1e-3f * (1.0f + std::max(std::fabs(lo), std::fabs(hi))); };
        for (uint32_t k = p.begin; k < p.end; ++k) {
            const b2AABB& box = treeBodies[direct[k]].box;
            minX = std::min(minX, box.lowerBound.x - reach - slack(box.lowerBound.x, box.upperBound.x));
            maxX = std::max(maxX, box.upperBound.x + reach + slack(box.lowerBound.x, box.upperBound.x));
            minZ = std::min(minZ, box.lowerBound.y - reach - slack(box.lowerBound.y, box.upperBound.y));
            maxZ = std::max(maxZ, box.upperBound.y + reach + slack(box.lowerBound.y, box.upperBound.y));
        }
        // Leaves reach at -1, so no circle uses the tiles and the whole run is tested.
        if (!(std::isfinite(minX) && std::isfinite(maxX) && std::isfinite(minZ) && std::isfinite(maxZ))) return;
        p.minX = minX;
        p.minZ = minZ;
        // Tiles per world unit. An area 64 wide gives 32 / 64 = 0.5, so a tile is 2 units; with
        // minX at -32, x = 5 falls at 37 * 0.5 = 18.5, in tile 18. The floor on the width keeps
        // the division finite.
        p.invX = static_cast<float>(kTiles) / std::max(maxX - minX, 1e-3f);
        p.invZ = static_cast<float>(kTiles) / std::max(maxZ - minZ, 1e-3f);
        // The masks of the planned layers share one vector, so the plan keeps an offset; a pointer
        // would go stale when a later layer makes the vector grow.
        p.tiles = static_cast<uint32_t>(tileMasks.size());
        tileMasks.resize(tileMasks.size() + kTiles * kTiles, 0);
        uint32_t* masks = tileMasks.data() + p.tiles;
        for (uint32_t k = p.begin; k < p.end; ++k) {
            const b2AABB& box = treeBodies[direct[k]].box;
            const float sx = slack(box.lowerBound.x, box.upperBound.x), sz = slack(box.lowerBound.y, box.upperBound.y);
            const uint32_t x0 = tileOf(box.lowerBound.x - reach - sx, p.minX, p.invX);
            const uint32_t x1 = tileOf(box.upperBound.x + reach + sx, p.minX, p.invX);
            const uint32_t z0 = tileOf(box.lowerBound.y - reach - sz, p.minZ, p.invZ);
            const uint32_t z1 = tileOf(box.upperBound.y + reach + sz, p.minZ, p.invZ);
            for (uint32_t z = z0; z <= z1; ++z)
                for (uint32_t x = x0; x <= x1; ++x) masks[z * kTiles + x] |= 1u << (k - p.begin);
        }
        // Set last, since a reach of zero or more is what tells step that the masks are ready.
        p.reach = reach;
    }
    static constexpr uint32_t kTiles = 32;
    static uint32_t tileOf(float v, float min, float inv) {
        // Clamped at both ends, so rounding at the rim of the area still gives a tile that exists:
        // a value of exactly 32 becomes tile 31.
        const float t = (v - min) * inv;
        return t <= 0 ? 0u : t >= static_cast<float>(kTiles - 1) ? kTiles - 1 : static_cast<uint32_t>(t);
    }


    PhysicsWorld& owner;
    // Bodies and fixtures belong to it; the pointers in the slots only borrow them and have to be
    // nulled when it is replaced.
    std::unique_ptr<b2World> world;
    std::vector<Slot> slots;
    std::vector<uint32_t> freeSlots;
    // Slot indices of the live grid circles, packed without gaps so that step can cut the list
    // into chunks. Its order changes when a circle is destroyed.
    std::vector<uint32_t> gridSlots;
    TriggerGrid grid;
    std::vector<TriggerGrid::Member> members;
    std::vector<TriggerGrid::Pair> others;
    std::vector<std::vector<TriggerGrid::Pair>> chunkOthers;  // per chunk of the members' pass
    std::vector<TriggerGrid::Bounds> chunkBounds;             // the same chunks' bounds, for the grid
    // Lets step plan only the layers that have grid circles. It is plain shared data, so a layer
    // change must not happen on a worker.
    std::array<uint32_t, 32> gridLayerCount{};                // grid circles on each layer
    // Per chunk of a setPoses batch: the entries left to the ordered pass, and the bounds of
    // the grid circles it posed.
    struct PoseChunk {
        std::vector<uint32_t> ordered;
        PhysicsWorld::PoseBounds bounds;
    };
    // Done: applied, or nothing to apply. Ordered: the slot is untouched and the entry must go
    // through the single setters on one thread.
    enum class Posed { Done, Ordered };
    // What setPoses does across the workers for one entry.
    [[gnu::always_inline]] inline Posed poseInPlace(const BodyPose& p, PhysicsWorld::PoseBounds& b);
    std::vector<PoseChunk> poseChunks;
    std::vector<TriggerGrid::Pair> entered;
    std::vector<TreeBody> treeBodies;
    std::vector<uint32_t> direct;  // indices into treeBodies, one run per planned layer
    std::array<Plan, 32> plans;
    std::vector<uint32_t> tileMasks;  // per direct plan's tile: its bodies a circle there can touch
    float gridReach = 0;              // the widest grid circle of the last step
    std::vector<float> chunkReach;    // the widest of each chunk of the members' pass
    std::vector<Prism> prisms;  // scratch of moveCharacter
    float minX = kInf, maxX = -kInf, minZ = kInf, maxZ = -kInf, minY = kInf, maxY = -kInf;
};

PhysicsWorld::PhysicsWorld(PhysicsWorldSettings settings)
    : impl_(std::make_unique<Impl>(*this)), settings_(settings) {
    // Written as !(x >= 0) so that NaN is caught too; infinity is caught by the second test. The
    // world still works after a bad setting, with the size set to 0.
    if (!(settings_.gridCellSize >= 0) || !finite(settings_.gridCellSize)) {
        fail("PhysicsWorld", "grid cell size must be a non-negative number (got " + num(settings_.gridCellSize) +
                                 "); using automatic");
        settings_.gridCellSize = 0;
    }
    impl_->grid.setCellSize(settings_.gridCellSize);
}

PhysicsWorld::~PhysicsWorld() = default;

// Checks everything before taking a slot, so a refused description returns the null handle and
// leaves the world as it was. The body is placed at once, but its overlaps are found by the next
// step.
BodyHandle PhysicsWorld::createBody(const BodyDesc& d) {
    if (stepping_) {
        fail("createBody", "called during a step");
        return {};
    }
    if (!finite(d.x) || !finite(d.z) || !finite(d.yaw) || !finite(d.baseY) || !finite(d.height)) {
        fail("createBody", "position, yaw, base and height must be finite numbers");
        return {};
    }
    if (d.height < 0) {
        fail("createBody", "height must not be negative (got " + num(d.height) + ")");
        return {};
    }
    if (!LayerMatrix::valid(d.layer)) {
        fail("createBody", "layer must be 0 to 31 (got " + std::to_string(d.layer) + ")");
        return {};
    }
    // The negated form makes a NaN radius fail as well, which radius <= 0 would let through.
    if (d.shape == ShapeKind::Circle && !(d.radius > 0 && finite(d.radius))) {
        fail("createBody", "circle radius must be positive (got " + num(d.radius) + ")");
        return {};
    }
    if (d.shape == ShapeKind::Box && !(d.sizeX > 0 && d.sizeZ > 0 && finite(d.sizeX) && finite(d.sizeZ))) {
        fail("createBody", "box size must be positive (got " + num(d.sizeX) + " x " + num(d.sizeZ) + ")");
        return {};
    }

    Impl& im = *impl_;
    uint32_t index;
    if (!im.freeSlots.empty()) {
        index = im.freeSlots.back();
        im.freeSlots.pop_back();
    } else {
        index = static_cast<uint32_t>(im.slots.size());
        engine::core::roomForOneMore(im.slots);
        im.slots.emplace_back();
    }
    // Taken only after the vector has grown, as growth may move the slots. A reused slot keeps its
    // raised generation, and that value goes into the returned handle.
    Impl::Slot& s = im.slots[index];
    s.alive = true;
    s.shape = d.shape;
    s.motion = d.motion;
    s.trigger = d.trigger;
    s.layer = static_cast<uint8_t>(d.layer);
    s.user = d.userValue;
    s.x = d.x;
    s.z = d.z;
    s.yaw = d.yaw;
    s.baseY = d.baseY;
    s.height = d.height;
    s.radius = d.shape == ShapeKind::Circle ? d.radius : 0;
    s.hx = d.shape == ShapeKind::Box ? d.sizeX * 0.5f : 0;
    s.hz = d.shape == ShapeKind::Box ? d.sizeZ * 0.5f : 0;
    // Moving trigger circles of the grid path have no Box2D body at all.
    s.grid = settings_.circleTriggerGrid && d.shape == ShapeKind::Circle && d.motion != BodyMotion::Static &&
             d.trigger;
    if (s.grid) {
        s.body = nullptr;
        s.fixture = nullptr;
        s.gridIndex = static_cast<uint32_t>(im.gridSlots.size());
        im.gridSlots.push_back(index);
        ++im.gridLayerCount[s.layer];
        // Needed here as well, since this path returns before the grow below and rays look for
        // grid circles within the same bounds.
        im.grow(s);
        ++liveCount_;
        return {index, s.generation};
    }

    b2BodyDef bd;
    bd.type = d.motion == BodyMotion::Static      ? b2_staticBody
              : d.motion == BodyMotion::Kinematic ? b2_kinematicBody
                                                  : b2_dynamicBody;
    bd.position.Set(d.x, d.z);
    bd.angle = -d.yaw * engine::core::kDeg2Rad;
    bd.allowSleep = false;
    bd.awake = true;
    // Yaw comes from the owner alone, so Box2D must not turn the body.
    bd.fixedRotation = true;
    bd.userData.pointer = index;
    s.body = im.world->CreateBody(&bd);

    b2CircleShape circle;
    b2PolygonShape box;
    b2FixtureDef fd;
    if (d.shape == ShapeKind::Circle) {
        circle.m_radius = d.radius;
        fd.shape = &circle;
    } else {
        box.SetAsBox(s.hx, s.hz);
        fd.shape = &box;
    }
    fd.isSensor = d.trigger;
    fd.density = 1;
    fd.friction = 0;
    fd.userData.pointer = index;
    s.fixture = s.body->CreateFixture(&fd);
    im.grow(s);
    ++liveCount_;
    return {index, s.generation};
}

// An unknown or stale handle returns false without a log entry, unlike in the setters, so
// destroying twice is harmless.
bool PhysicsWorld::destroyBody(BodyHandle h) {
    if (stepping_) {
        fail("destroyBody", "called during a step");
        return false;
    }
    Impl& im = *impl_;
    Impl::Slot* s = im.get(h);
    if (!s) return false;
    if (s->body) im.world->DestroyBody(s->body);
    if (s->grid) {
        // Fills the gap with the last entry to keep the list packed. With [4, 7, 9], destroying
        // slot 4 gives [9, 7] and slot 9 gets gridIndex 0. If the slot is itself the last, it is
        // written over itself and then popped.
        const uint32_t last = im.gridSlots.back();
        im.gridSlots[s->gridIndex] = last;
        im.slots[last].gridIndex = s->gridIndex;
        im.gridSlots.pop_back();
        --im.gridLayerCount[s->layer];
    }
    // Done for Box2D bodies too, because they reach the grid through `others`. Pairs are known
    // there by slot index, and this index is about to be given to a new body.
    im.grid.forget(h.index);
    s->body = nullptr;
    s->fixture = nullptr;
    s->alive = false;
    s->grid = false;
    // Skips 0 when the counter wraps, because 0 would make handles to this slot read as null.
    if (++s->generation == 0) s->generation = 1;
    im.freeSlots.push_back(h.index);
    --liveCount_;
    return true;
}

bool PhysicsWorld::isValid(BodyHandle h) const { return impl_->get(h) != nullptr; }

// Empties the world but keeps the slots, so that handles from before stay invalid instead of
// matching new bodies. The layer matrix and the settings are left as they are.
void PhysicsWorld::clear() {
    if (stepping_) {
        fail("clear", "called during a step");
        return;
    }
    Impl& im = *impl_;
    im.freeSlots.clear();
    // Goes downwards so that index 0 ends on top of the free list and new bodies fill the slots
    // from the start. Slots already dead keep their generation, which destroyBody has raised.
    for (uint32_t i = static_cast<uint32_t>(im.slots.size()); i-- > 0;) {
        Impl::Slot& s = im.slots[i];
        if (s.alive && ++s.generation == 0) s.generation = 1;
        s.alive = false;
        s.grid = false;
        s.body = nullptr;
        s.fixture = nullptr;
        im.freeSlots.push_back(i);
    }
    im.gridSlots.clear();
    im.gridLayerCount.fill(0);
    im.grid.clear();
    im.resetWorld();
    im.minX = im.minZ = im.minY = kInf;
    im.maxX = im.maxZ = im.maxY = -kInf;
    events_.clear();
    liveCount_ = 0;
}

bool PhysicsWorld::setLayer(BodyHandle h, int layer) {
    Impl::Slot* s = impl_->get(h);
    if (!s) {
        fail("setLayer", "no body for handle " + handleText(h));
        return false;
    }
    if (!LayerMatrix::valid(layer)) {
        fail("setLayer", "layer must be 0 to 31 (got " + std::to_string(layer) + ")");
        return false;
    }
    // Saves the refilter, which would make Box2D re-examine the body's pairs for nothing.
    if (s->layer == layer) return true;
    if (s->grid) {
        // planLayer is called only for layers with a count above 0, so a missed update here would
        // leave the circle's layer unplanned.
        --impl_->gridLayerCount[s->layer];
        ++impl_->gridLayerCount[static_cast<uint32_t>(layer)];
    }
    s->layer = static_cast<uint8_t>(layer);
    Impl::refilter(*s);
    return true;
}

bool PhysicsWorld::setPose(BodyHandle h, float x, float z, float yawDeg) {
    Impl::Slot* s = impl_->get(h);
    if (!s) {
        fail("setPose", "no body for handle " + handleText(h));
        return false;
    }
    if (!finite(x) || !finite(z) || !finite(yawDeg)) {
        fail("setPose", "position and yaw must be finite numbers");
        return false;
    }
    if (stepping_) {
        fail("setPose", "called during a step");
        return false;
    }
    // An unchanged pose leaves Box2D's tree alone, which makes it cheap to pose resting bodies
    // again.
    if (s->x == x && s->z == z && s->yaw == yawDeg) return true;
    s->x = x;
    s->z = z;
    s->yaw = yawDeg;
    impl_->resync(*s);
    return true;
}

bool PhysicsWorld::setVertical(BodyHandle h, float baseY, float height) {
    Impl::Slot* s = impl_->get(h);
    if (!s) {
        fail("setVertical", "no body for handle " + handleText(h));
        return false;
    }
    if (!finite(baseY) || !finite(height) || height < 0) {
        fail("setVertical", "base must be finite and height a non-negative number (got " + num(baseY) + ", " +
                                num(height) + ")");
        return false;
    }
    // Box2D is not told, as it knows nothing of height. Overlap events do not depend on it either;
    // rays and moveCharacter read it from the slot.
    s->baseY = baseY;
    s->height = height;
    impl_->grow(*s);
    return true;
}

bool PhysicsWorld::setRadius(BodyHandle h, float radius) {
    Impl::Slot* s = impl_->get(h);
    if (!s) {
        fail("setRadius", "no body for handle " + handleText(h));
        return false;
    }
    if (s->shape != ShapeKind::Circle) {
        fail("setRadius", "body " + handleText(h) + " is not a circle");
        return false;
    }
    if (!(radius > 0) || !finite(radius)) {
        fail("setRadius", "radius must be positive (got " + num(radius) + ")");
        return false;
    }
    if (stepping_) {
        fail("setRadius", "called during a step");
        return false;
    }
    if (s->radius == radius) return true;
    s->radius = radius;
    // Resized in place, so overlaps in progress carry on without a new enter.
    if (s->fixture) s->fixture->GetShape()->m_radius = radius;
    impl_->resync(*s);
    return true;
}

bool PhysicsWorld::setBoxSize(BodyHandle h, float sizeX, float sizeZ) {
    Impl::Slot* s = impl_->get(h);
    if (!s) {
        fail("setBoxSize", "no body for handle " + handleText(h));
        return false;
    }
    if (s->shape != ShapeKind::Box) {
        fail("setBoxSize", "body " + handleText(h) + " is not a box");
        return false;
    }
    if (!(sizeX > 0 && sizeZ > 0) || !finite(sizeX) || !finite(sizeZ)) {
        fail("setBoxSize", "box size must be positive (got " + num(sizeX) + " x " + num(sizeZ) + ")");
        return false;
    }
    if (stepping_) {
        fail("setBoxSize", "called during a step");
        return false;
    }
    if (s->hx == sizeX * 0.5f && s->hz == sizeZ * 0.5f) return true;
    s->hx = sizeX * 0.5f;
    s->hz = sizeZ * 0.5f;
    // Boxes always have a fixture, since only circles go to the grid, so no null test is needed.
    // The shape is changed in place, and resync then refreshes its bounds in the tree.
    static_cast<b2PolygonShape*>(s->fixture->GetShape())->SetAsBox(s->hx, s->hz);
    impl_->resync(*s);
    return true;
}

// Reversed infinities: the first min and max take the value as it is, and merging a record that
// nothing touched changes nothing.
PhysicsWorld::PoseBounds PhysicsWorld::PoseBounds::empty() { return {kInf, -kInf, kInf, -kInf, kInf, -kInf}; }

// Safe to run on several workers as long as no two entries name the same body, because it writes
// just that body's slot and the caller's bounds. A stale handle counts as Done, so there is
// nothing left to retry.
inline PhysicsWorld::Impl::Posed PhysicsWorld::Impl::poseInPlace(const BodyPose& p, PhysicsWorld::PoseBounds& b) {
    Slot* s = get(p.body);
    if (!s) return Posed::Done;
    if (p.what == BodyPose::kPlanar && s->grid) [[likely]] {
        // A walking character: only its place changes. Its height range is in the bounds since
        // it was last set.
        if (std::isnan(p.x * 0.0f + p.z * 0.0f + p.yaw * 0.0f)) return Posed::Ordered;
        // A repeated pose adds nothing to the bounds, since they have held this place from when it
        // was set.
        if (s->x == p.x && s->z == p.z && s->yaw == p.yaw) return Posed::Done;
        s->x = p.x;
        s->z = p.z;
        s->yaw = p.yaw;
        const float r = s->radius;
        b.minX = std::min(b.minX, p.x - r);
        b.maxX = std::max(b.maxX, p.x + r);
        b.minZ = std::min(b.minZ, p.z - r);
        b.maxZ = std::max(b.maxZ, p.z + r);
        return Posed::Done;
    }
    // v * 0 is NaN exactly when v is infinite or NaN, so one NaN test per group stands for the
    // setters' finite checks.
    const bool planarOk = !(p.what & BodyPose::kPlanar) || !std::isnan(p.x * 0.0f + p.z * 0.0f + p.yaw * 0.0f);
    const bool verticalOk =
        !(p.what & BodyPose::kVertical) || (!std::isnan(p.baseY * 0.0f + p.height * 0.0f) && p.height >= 0);
    const bool sizeOk = !(p.what & BodyPose::kSize) || (p.radius > 0 && finite(p.radius));
    // Decided before the first write, so an Ordered entry is never half applied. A layer change is
    // left out because it alters gridLayerCount, which the workers share. Bad values go to the
    // setters, which log and refuse them part by part.
    if (!s->grid || ((p.what & BodyPose::kLayer) && s->layer != p.layer) || !planarOk || !verticalOk || !sizeOk)
        return Posed::Ordered;
    bool moved = false;
    if ((p.what & BodyPose::kPlanar) && (s->x != p.x || s->z != p.z || s->yaw != p.yaw)) {
        s->x = p.x;
        s->z = p.z;
        s->yaw = p.yaw;
        moved = true;
    }
    if (p.what & BodyPose::kVertical) {
        s->baseY = p.baseY;
        s->height = p.height;
        moved = true;
    }
    if ((p.what & BodyPose::kSize) && s->radius != p.radius) {
        s->radius = p.radius;
        moved = true;
    }
    if (!moved) return Posed::Done;
    const float r = s->radius;
    b.minX = std::min(b.minX, s->x - r);
    b.maxX = std::max(b.maxX, s->x + r);
    b.minZ = std::min(b.minZ, s->z - r);
    b.maxZ = std::max(b.maxZ, s->z + r);
    b.minY = std::min(b.minY, s->baseY);
    b.maxY = std::max(b.maxY, s->baseY + s->height);
    return Posed::Done;
}

// For callers that pose their bodies on their own workers. Applied entries get `what` = 0, so the
// same array can go to setPoses later and just the rest is done there. The bounds should start as
// PoseBounds::empty() and be passed to addPoseBounds afterwards, or rays may miss the moved
// circles. During a step nothing is applied and the result counts the entries still waiting.
size_t PhysicsWorld::poseInPlace(BodyPose* poses, size_t count, PoseBounds& bounds) {
    size_t left = 0;
    if (stepping_) {
        for (size_t i = 0; i < count; ++i) left += poses[i].what != 0 ? 1 : 0;
        return left;
    }
    Impl& im = *impl_;
    for (size_t i = 0; i < count; ++i) {
        BodyPose& p = poses[i];
        if (p.what == 0) continue;
        if (im.poseInPlace(p, bounds) == Impl::Posed::Done)
            p.what = 0;
        else
            ++left;
    }
    return left;
}

// Writes the shared bounds without a lock, so it belongs on one thread, after the workers have
// finished.
void PhysicsWorld::addPoseBounds(const PoseBounds& b) {
    Impl& im = *impl_;
    im.minX = std::min(im.minX, b.minX);
    im.maxX = std::max(im.maxX, b.maxX);
    im.minZ = std::min(im.minZ, b.minZ);
    im.maxZ = std::max(im.maxZ, b.maxZ);
    im.minY = std::min(im.minY, b.minY);
    im.maxY = std::max(im.maxY, b.maxY);
}

void PhysicsWorld::setPoses(const std::vector<BodyPose>& poses) {
    if (stepping_) {
        fail("setPoses", "called during a step");
        return;
    }
    Impl& im = *impl_;
    const auto n = static_cast<uint32_t>(poses.size());
    // One chunk per 1024 entries, from 1 to 64: 1000 entries stay in one chunk and 5000 make 4.
    const uint32_t chunks = std::clamp<uint32_t>(n / 1024, 1, 64);
    if (im.poseChunks.size() < chunks) im.poseChunks.resize(chunks);
    // A grid circle with valid values has no Box2D body to move: only its own slot and the
    // chunk's bounds change, so those go across the workers. The rest (Box2D bodies, values
    // the setters refuse and log) are left to the ordered pass.
    engine::core::Parallel::forRange(chunks, 1, [&](uint32_t cb, uint32_t ce) {
        for (uint32_t c = cb; c < ce; ++c) {
            Impl::PoseChunk& pc = im.poseChunks[c];
            pc.ordered.clear();
            pc.bounds = PoseBounds::empty();
            // Splits the list without gaps or overlaps: 5000 entries in 4 chunks give 0 to 1250,
            // 1250 to 2500 and so on. The product is taken in 64 bits because n * c could overflow
            // 32.
            const auto b = static_cast<uint32_t>(uint64_t(n) * c / chunks);
            const auto e = static_cast<uint32_t>(uint64_t(n) * (c + 1) / chunks);
            for (uint32_t i = b; i < e; ++i) {
                const BodyPose& p = poses[i];
                if (p.what != 0 && im.poseInPlace(p, pc.bounds) == Impl::Posed::Ordered) pc.ordered.push_back(i);
            }
        }
    });
    for (uint32_t c = 0; c < chunks; ++c) addPoseBounds(im.poseChunks[c].bounds);
    // Walking the chunks in order restores the order of the batch, so the result and the log do
    // not depend on how the workers ran.
    for (uint32_t c = 0; c < chunks; ++c)
        for (const uint32_t i : im.poseChunks[c].ordered) {
            const BodyPose& p = poses[i];
            // Looked up for its shape and to pass over stale handles quietly. The pointer stays
            // good through the setters below, as none of them adds a slot.
            const Impl::Slot* s = im.get(p.body);
            if (!s) continue;
            if (p.what & BodyPose::kLayer) setLayer(p.body, p.layer);
            if (p.what & BodyPose::kPlanar) setPose(p.body, p.x, p.z, p.yaw);
            if (p.what & BodyPose::kVertical) setVertical(p.body, p.baseY, p.height);
            if (p.what & BodyPose::kSize) {
                if (s->shape == ShapeKind::Box)
                    setBoxSize(p.body, p.sizeX, p.sizeZ);
                else
                    setRadius(p.body, p.radius);
            }
        }
}

std::optional<BodyState> PhysicsWorld::state(BodyHandle h) const {
    const Impl::Slot* s = impl_->get(h);
    if (!s) return std::nullopt;
    BodyState st;
    st.shape = s->shape;
    st.motion = s->motion;
    st.x = s->x;
    st.z = s->z;
    st.yaw = s->yaw;
    st.baseY = s->baseY;
    st.height = s->height;
    st.radius = s->radius;
    // Back to the full extents that BodyDesc uses.
    st.sizeX = s->hx * 2;
    st.sizeZ = s->hz * 2;
    st.trigger = s->trigger;
    st.layer = s->layer;
    st.userValue = s->user;
    return st;
}

void PhysicsWorld::layerCollision(int a, int b, bool collide) {
    if (!LayerMatrix::valid(a) || !LayerMatrix::valid(b)) {
        fail("layerCollision", "layers must be 0 to 31 (got " + std::to_string(a) + ", " + std::to_string(b) + ")");
        return;
    }
    // Without this, setting a pair to what it already is would refilter the bodies on both layers.
    if (layers_.get(a, b) == collide) return;
    layers_.set(a, b, collide);
    // Box2D keeps its verdict on existing pairs until told to look again.
    for (Impl::Slot& s : impl_->slots)
        if (s.alive && (s.layer == a || s.layer == b)) Impl::refilter(s);
}

// Bodies do not move here: they have no velocity and there is no gravity, so the step serves to
// find new overlaps between the poses set before it. Events of the last step that were not read
// are dropped. Box2D's events come first in the queue, then the grid's.
void PhysicsWorld::step(float dt) {
    if (!(dt >= 0) || !finite(dt)) {
        fail("step", "time step must be a non-negative number (got " + num(dt) + ")");
        return;
    }
    // Emptying the queue while dispatchEvents walks it would lose the events not yet delivered.
    if (stepping_ || dispatching_) {
        fail("step", "called while events are being dispatched");
        return;
    }
    Impl& im = *impl_;
    stepping_ = true;
    events_.clear();
    // One iteration of each kind is enough, since PreSolve disables the contacts and the solver
    // has nothing to resolve.
    im.world->Step(dt, 1, 1);

    if (settings_.circleTriggerGrid) {
        const auto n = static_cast<uint32_t>(im.gridSlots.size());
        // Sized before the workers start, so that they fill their own entries by index and the
        // storage does not move under them.
        im.members.resize(n);
        im.others.clear();
        im.direct.clear();
        im.plans.fill({});
        im.tileMasks.clear();
        if (n > 0) {
            // Has to follow the Box2D step and come before planLayer, which selects from
            // treeBodies.
            im.readTree();
            for (uint32_t layer = 0; layer < 32; ++layer)
                if (im.gridLayerCount[layer] > 0) im.planLayer(layer, layers_.row(static_cast<int>(layer)));
        }
        // The grid circles as members, and their overlaps with the bodies Box2D holds, by chunks
        // of the list across the workers (the grid's own chunks, whose bounds are kept on the
        // way); the chunks' finds are joined in chunk order.
        const uint32_t chunks = TriggerGrid::chunksFor(n);
        // Only grows, to keep the lists' storage between steps. Lists past `chunks` may hold old
        // pairs, so the joining loop stops at `chunks`.
        if (im.chunkOthers.size() < chunks) im.chunkOthers.resize(chunks);
        im.chunkBounds.resize(chunks);
        im.chunkReach.assign(chunks, 0.0f);
        engine::core::Parallel::forRange(chunks, 1, [&](uint32_t cb, uint32_t ce) {
            for (uint32_t c = cb; c < ce; ++c) {
                std::vector<TriggerGrid::Pair>& out = im.chunkOthers[c];
                out.clear();
                const auto b = static_cast<uint32_t>(uint64_t(n) * c / chunks);
                const auto e = static_cast<uint32_t>(uint64_t(n) * (c + 1) / chunks);
                // Kept in locals (the member writes could alias a bounds record), taken the
                // grid's way: from the chunk's first member on.
                float minX = 0, maxX = 0, minZ = 0, maxZ = 0, reach = 0;
                uint32_t layers = 0;
                // Starting from 0 would stretch the bounds to the origin for a crowd far away from
                // it.
                if (b < e) {
                    const Impl::Slot& first = im.slots[im.gridSlots[b]];
                    minX = maxX = first.x;
                    minZ = maxZ = first.z;
                }
                for (uint32_t i = b; i < e; ++i) {
                    const uint32_t index = im.gridSlots[i];
                    const Impl::Slot& s = im.slots[index];
                    const bool dynamic = s.motion == BodyMotion::Dynamic;
                    // The member is known by its slot index, which is what lets the pairs that
                    // come back be turned into handles below.
                    im.members[i] = {index, s.x, s.z, s.radius, s.layer, dynamic, s.user};
                    minX = std::min(minX, s.x);
                    maxX = std::max(maxX, s.x);
                    minZ = std::min(minZ, s.z);
                    maxZ = std::max(maxZ, s.z);
                    layers |= 1u << s.layer;
                    reach = std::max(reach, s.radius);
                    // Against the bodies Box2D holds.
                    const Impl::Plan& plan = im.plans[s.layer];
                    if (plan.state != Impl::Plan::Direct) {
                        im.queryTree(s, index, layers_, out);
                        continue;
                    }
                    // The few bodies it can meet, each behind the same bounds test as the tree
                    // query's; a circle no wider than the plan's tiles tests only those its tile
                    // can touch.
                    if (plan.begin == plan.end) continue;
                    // One bit per body of the run: 3 bodies give ~0u >> 29 = 7. The empty run has
                    // to be ruled out first, because a shift by 32 is undefined.
                    uint32_t mask = ~0u >> (32 - (plan.end - plan.begin));
                    if (s.radius <= plan.reach) {
                        const float tx = (s.x - plan.minX) * plan.invX, tz = (s.z - plan.minZ) * plan.invZ;
                        constexpr auto kTiles = static_cast<float>(Impl::kTiles);
                        // The tiles cover everywhere a circle of this radius could touch a body of
                        // the run, so outside them there is nothing to test. The check also keeps
                        // the mask index in range.
                        if (!(tx >= 0 && tx < kTiles && tz >= 0 && tz < kTiles)) continue;
                        mask = im.tileMasks[plan.tiles + static_cast<uint32_t>(tz) * Impl::kTiles + static_cast<uint32_t>(tx)];
                    }
                    if (mask == 0) continue;
                    b2AABB box;
                    box.lowerBound.Set(s.x - s.radius, s.z - s.radius);
                    box.upperBound.Set(s.x + s.radius, s.z + s.radius);
                    // Visits the set bits from the lowest up, as mask & (mask - 1) clears the
                    // lowest one: 0b101 gives body 0, then body 2.
                    for (; mask; mask &= mask - 1) {
                        const Impl::TreeBody& t = im.treeBodies[im.direct[plan.begin + static_cast<uint32_t>(__builtin_ctz(mask))]];
                        if (b2TestOverlap(t.box, box)) im.consider(s, index, t.slot, layers_, out);
                    }
                }
                im.chunkBounds[c] = {minX, maxX, minZ, maxZ, layers};
                im.chunkReach[c] = reach;
            }
        });
        // Measured now for the next step's tilePlan; the workers have already used the old value.
        im.gridReach = 0;
        for (uint32_t c = 0; c < chunks; ++c) {
            im.others.insert(im.others.end(), im.chunkOthers[c].begin(), im.chunkOthers[c].end());
            im.gridReach = std::max(im.gridReach, im.chunkReach[c]);
        }
        im.entered.clear();
        // Runs even without grid circles, so that the grid also sees a step in which the last of
        // them is gone. The bounds are then passed as null, having no member behind them.
        im.grid.update(im.members, im.others, static_cast<uint32_t>(im.slots.size()), layers_, im.entered,
                       n > 0 ? im.chunkBounds.data() : nullptr);
        for (const TriggerGrid::Pair& p : im.entered) {
            ContactEvent e;
            e.kind = ContactKind::TriggerEnter;
            e.a = im.handleOf(p.lo);
            e.b = im.handleOf(p.hi);
            e.userA = im.slots[p.lo].user;
            e.userB = im.slots[p.hi].user;
            events_.push_back(e);
        }
    }
    stepping_ = false;
}

void PhysicsWorld::dispatchEvents(const std::function<void(const ContactEvent&)>& fn) {
    dispatchEvents([&fn](const ContactEvent& e, size_t) { fn(e); });
}

void PhysicsWorld::prefetch(BodyHandle h) const {
    // A hint for the cache, so the generation is not checked; the range test keeps the address
    // within the vector.
    if (h.index < impl_->slots.size()) __builtin_prefetch(&impl_->slots[h.index]);
}

void PhysicsWorld::dispatchEvents(const std::function<void(const ContactEvent&, size_t)>& fn,
                                  const std::vector<uint8_t>* skip) {
    // A nested call would let the inner guard clear the flag while the outer loop still runs, and
    // step would no longer be refused.
    if (dispatching_) {
        fail("dispatchEvents", "already dispatching");
        return;
    }
    // Clears the flag on the way out even if a handler throws; otherwise later steps would be
    // refused for good.
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{dispatching_};
    dispatching_ = true;
    for (size_t i = 0; i < events_.size(); ++i) {
        // A copy, and an index instead of an iterator, because a handler may call clear, which
        // empties the queue; the loop then ends at its size test.
        const ContactEvent e = events_[i];
        if (skip && i < skip->size() && (*skip)[i]) continue;
        // Checked right before the call, as an earlier handler may have destroyed either body. The
        // index is passed on so that the caller can match the event with data it prepared per
        // event.
        if (isValid(e.a) && isValid(e.b)) fn(e, i);
    }
}

std::optional<BodyRayHit> PhysicsWorld::raycast(const Vec3& origin, const Vec3& dirIn, float maxDistance,
                                                uint32_t layerMask, bool includeTriggers) const {
    if (!finite(origin) || !finite(dirIn)) {
        fail("raycast", "origin and direction must be finite");
        return std::nullopt;
    }
    const float len = glm::length(dirIn);
    if (!(len > 1e-12f)) {
        fail("raycast", "direction must not be zero");
        return std::nullopt;
    }
    // Infinity is accepted as an unlimited ray; NaN is not.
    if (!(maxDistance >= 0)) {
        fail("raycast", "maximum distance must not be negative (got " + num(maxDistance) + ")");
        return std::nullopt;
    }
    const Impl& im = *impl_;
    if (liveCount_ == 0) return std::nullopt;
    // With a unit direction, the t values below are distances in world units.
    const Vec3 d = dirIn / len;

    // Clip the ray to the bounds of everything that was ever placed; an unlimited ray ends there.
    float t0 = 0, t1 = maxDistance;
    const float lo[3] = {im.minX, im.minY, im.minZ}, hi[3] = {im.maxX, im.maxY, im.maxZ};
    const float o[3] = {origin.x, origin.y, origin.z}, dv[3] = {d.x, d.y, d.z};
    for (int i = 0; i < 3; ++i) {
        // Gives flat bounds some thickness and covers rounding far from the origin. For bounds 0
        // to 10 the pad is 0.0101, so a ray from -5 along +x is cut to about 4.99 to 15.01.
        const float pad = 0.01f + 1e-5f * std::max(std::fabs(lo[i]), std::fabs(hi[i]));
        const float a = lo[i] - pad, b = hi[i] + pad;
        // Parallel to this pair of planes, so dividing is no use: the ray is either between them
        // for its whole length or misses everything.
        if (std::fabs(dv[i]) < 1e-12f) {
            if (o[i] < a || o[i] > b) return std::nullopt;
            continue;
        }
        float ta = (a - o[i]) / dv[i], tb = (b - o[i]) / dv[i];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
    }
    // Empty when the ray misses the bounds, points away from them or ends before them.
    if (!(t0 <= t1)) return std::nullopt;

    BodyRayHit best;
    float bestT = kInf;
    // Tests one slot exactly and keeps the nearest hit, shared by the three searches below. It
    // measures t from the true origin, not from t0, so their results compare directly. On a tie
    // the first one found stays.
    auto consider = [&](uint32_t index) {
        const Impl::Slot& s = im.slots[index];
        if (!s.alive || ((layerMask >> s.layer) & 1u) == 0 || (s.trigger && !includeTriggers)) return;
        float t;
        Vec3 n;
        if (!s.prism().raycast(origin, d, std::min(t1, bestT), t, n) || t >= bestT) return;
        bestT = t;
        best.body = im.handleOf(index);
        best.userValue = s.user;
        best.point = origin + d * t;
        best.normal = n;
        best.distance = t;
    };

    // Grid circles are triggers outside Box2D's tree.
    if (includeTriggers)
        for (uint32_t index : im.gridSlots) consider(index);

    const b2BroadPhase& bp = im.world->GetContactManager().m_broadPhase;
    const b2Vec2 p1(origin.x + d.x * t0, origin.z + d.z * t0);
    const b2Vec2 p2(origin.x + d.x * t1, origin.z + d.z * t1);
    // Box2D's ray cast needs a segment with some length on the plane. A ray straight down projects
    // to a point, so a small box query finds the candidates and consider does the ray test in 3D.
    if ((p2 - p1).LengthSquared() < 1e-10f) {
        // Nearly vertical: everything under the footprint of the segment.
        im.query(p1.x - 1e-3f, p1.y - 1e-3f, p2.x + 1e-3f, p2.y + 1e-3f, consider);
    } else {
        struct Cb {
            const b2BroadPhase* bp;
            decltype(consider)* fn;
            float* bestT;
            float t0, span;
            float RayCastCallback(const b2RayCastInput& in, int32 proxyId) {
                const auto* proxy = static_cast<const b2FixtureProxy*>(bp->GetUserData(proxyId));
                (*fn)(Impl::slotOf(proxy->fixture));
                if (*bestT == kInf) return in.maxFraction;
                // Shorten the ray to the nearest hit so far; farther proxies are skipped.
                const float f = (*bestT - t0) / span;
                return f > 0 ? std::min(f, in.maxFraction) : 0.0f;
            }
        };
        Cb cb{&bp, &consider, &bestT, t0, t1 - t0};
        b2RayCastInput in;
        in.p1 = p1;
        in.p2 = p2;
        in.maxFraction = 1;
        bp.RayCast(&cb, in);
    }
    if (bestT == kInf) return std::nullopt;
    return best;
}

// Works in three stages: out of present overlaps, along the plane with sliding, then up or down.
// It moves the body at once and returns where it ended; on failure the body stays put and the
// flags are empty. Grid circles and other triggers do not block it.
MoveResult PhysicsWorld::moveCharacter(BodyHandle h, const Vec3& disp) {
    MoveResult result;
    Impl& im = *impl_;
    Impl::Slot* self = im.get(h);
    if (!self) {
        fail("moveCharacter", "no body for handle " + handleText(h));
        return result;
    }
    result.position = Vec3(self->x, self->baseY, self->z);
    if (self->shape != ShapeKind::Circle) {
        fail("moveCharacter", "body " + handleText(h) + " is not a circle");
        return result;
    }
    if (!finite(disp)) {
        fail("moveCharacter", "displacement must be finite");
        return result;
    }
    if (stepping_) {
        fail("moveCharacter", "called during a step");
        return result;
    }

    const float r = self->radius, R = r + kSkin;
    const uint32_t selfIndex = h.index;
    const int selfLayer = self->layer;
    const uint64_t selfUser = self->user;
    float base = self->baseY;
    // The height range at the start is used for the whole planar part, because the vertical move
    // comes after it.
    const float top = base + self->height;
    Vec2 pos(self->x, self->z);
    auto& prisms = im.prisms;

    // Solid colliders that can stop this character: other bodies (not of the same owner), on
    // layers that meet its own, sharing its height range when heightFilter is set.
    auto gather = [&](Vec2 a, Vec2 b, float pad, bool heightFilter) {
        prisms.clear();
        im.query(std::min(a.x, b.x) - pad, std::min(a.y, b.y) - pad, std::max(a.x, b.x) + pad,
                 std::max(a.y, b.y) + pad, [&](uint32_t index) {
                     const Impl::Slot& s = im.slots[index];
                     if (index == selfIndex || !s.alive || s.trigger) return;
                     if (selfUser != 0 && s.user == selfUser) return;
                     if (!layers_.get(selfLayer, s.layer)) return;
                     Prism p = s.prism();
                     if (heightFilter && !p.overlapsY(base, top, kHeightEps)) return;
                     prisms.push_back(p);
                 });
    };

    // Out of anything it already overlaps (spawned inside, or a collider moved onto it).
    gather(pos, pos, R, true);
    for (int iter = 0; iter < kSlideIterations; ++iter) {
        bool pushed = false;
        for (const Prism& p : prisms) {
            Vec2 out;
            const float sd = p.signedDistance(pos, out);
            // The push goes to a full skin away but starts only below half a skin, so a character
            // resting at its normal gap is not nudged again. With r = 0.5 and sd = 0.3 it moves
            // 0.202, to a distance of 0.502.
            if (sd < r + kSkin * 0.5f) {
                pos += out * (R - sd);
                pushed = true;
            }
        }
        if (!pushed) break;
        result.flags |= kCollidedSides;
    }

    const Vec2 planar(disp.x, disp.z);
    const float planarLen = glm::length(planar);
    if (planarLen > 1e-7f) {
        // Chunks keep each broad-phase query local; the sweep itself is exact at any length.
        const int chunks = std::clamp(static_cast<int>(std::ceil(planarLen / std::max(2.0f * r, 0.5f))), 1,
                                      kMaxMoveChunks);
        const Vec2 chunk = planar / static_cast<float>(chunks);
        bool blocked = false;
        for (int k = 0; k < chunks && !blocked; ++k) {
            Vec2 rem = chunk;
            Vec2 prevN(0);
            bool hadHit = false;
            for (int iter = 0; iter < kSlideIterations; ++iter) {
                const float remLen = glm::length(rem);
                if (remLen < 1e-7f) break;
                // Gathered again for the remaining path after a slide, since the new direction can
                // lead to walls the last query did not cover.
                gather(pos, pos + rem, R + 0.01f, true);
                // Above 1, the end of the path, so it stands for no hit.
                float bestT = 2;
                Vec2 bestN(0);
                for (const Prism& p : prisms) {
                    float t;
                    Vec2 n;
                    if (p.sweepCircle(pos, R, rem, t, n) && t < bestT) {
                        bestT = t;
                        bestN = n;
                    }
                }
                if (bestT > 1) {
                    pos += rem;
                    break;
                }
                pos += rem * bestT;
                result.flags |= kCollidedSides;
                // Removes the part of the remaining move that goes into the wall. With rem (2, 1),
                // normal (-1, 0) and a hit at 0.25, (1.5, 0.75) is left, and after the projection
                // (0, 0.75), which runs along the wall.
                rem *= 1 - bestT;
                rem -= bestN * glm::dot(rem, bestN);
                // Pressed into a second wall while sliding along the first: on a plane two
                // walls pin the character.
                if (hadHit && glm::dot(rem, prevN) < -1e-4f * glm::length(rem)) {
                    blocked = true;
                    break;
                }
                prevN = bestN;
                hadHit = true;
            }
        }
    }

    float dy = disp.y;
    if (dy != 0) {
        // No height filter here, as what matters now lies above or below the character, outside
        // its height range.
        gather(pos, pos, r, false);
        for (const Prism& p : prisms) {
            Vec2 out;
            // Only what lies under or over the disc counts. The small margin keeps a wall it
            // merely touches from acting as floor or ceiling.
            if (p.signedDistance(pos, out) >= r - 1e-4f) continue;
            // With top at 2, a ceiling at 2.5 and dy = 1, dy becomes 0.5. Later prisms are
            // compared with the shortened dy, so the nearest wins. The clamp to 0 keeps an overlap
            // within kHeightEps from turning a rise into a drop.
            if (dy > 0 && p.y0 >= top - kHeightEps && p.y0 - top < dy) {
                dy = std::max(p.y0 - top, 0.0f);
                result.flags |= kCollidedAbove;
            } else if (dy < 0 && p.y1 <= base + kHeightEps && p.y1 - base > dy) {
                dy = std::min(p.y1 - base, 0.0f);
                result.flags |= kCollidedBelow;
            }
        }
        base += dy;
    }

    Impl::Slot& s = *self;
    s.baseY = base;
    // A purely vertical move spares Box2D the update, but the bounds still have to take in the new
    // height.
    if (s.x != pos.x || s.z != pos.y) {
        s.x = pos.x;
        s.z = pos.y;
        im.resync(s);
    } else {
        im.grow(s);
    }
    result.position = Vec3(pos.x, base, pos.y);
    return result;
}

}  // namespace engine::physics
