#include "engine/nav/NavWorld.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "engine/core/Log.h"
#include "engine/core/Parallel.h"
#include "engine/core/StableMath.h"
#include "engine/nav/NavNeighbours.h"
#include "engine/nav/NavScratch.h"

namespace engine::nav {

using core::Debug;
using core::Parallel;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;
// An agent pushed off the line to its corner works it out again this often, in frames, and
// any agent at least every kCornerRefreshFrames (powers of two).
constexpr uint32_t kCornerCheckFrames = 32;
constexpr uint32_t kCornerRefreshFrames = 256;
// How far, in radii, an agent may drift off the line to its corner, and must move before it
// looks again near the corner.
constexpr float kRepullStep = 0.5f;
// Polygons of a tree's way handed to the string pulling for the next corner: enough to see
// down a street, few enough to stay cheap.
constexpr int kLookAhead = 16;
// A target off the mesh looks this many times further than the snapping box.
constexpr float kWideSnap[] = {1.0f, 4.0f, 16.0f};
// Agents per chunk of the parallel passes.
constexpr uint32_t kGrain = 256;
// Every this many steps the agents are stored in the grid's cell order again. In between,
// the order drifts only as agents cross cells, so the passes still walk memory nearly in order.
constexpr uint32_t kReorderFrames = 16;

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float nonNegative(float v) { return std::isfinite(v) && v > 0.0f ? v : 0.0f; }

uint8_t priorityOf(int p) { return uint8_t(std::clamp(p, 0, 99)); }

// atan2(y, x) within 0.0015 rad (a facing, not a measurement), a few times cheaper than libm's.
float fastAtan2(float y, float x) {
    const float ax = std::fabs(x), ay = std::fabs(y);
    const float hi = std::max(ax, ay);
    if (hi == 0.0f) return 0.0f;
    const float a = std::min(ax, ay) / hi;
    const float s = a * a;
    float r = ((-0.0464964749f * s + 0.15931422f) * s - 0.327622764f) * s * a + a;
    if (ay > ax) r = 1.57079637f - r;
    if (x < 0.0f) r = kPi - r;
    return y < 0.0f ? -r : r;
}

// Angle wrapped into [-pi, pi] for angles already within a few turns of it.
float wrapAngle(float a) {
    while (a > kPi) a -= kTwoPi;
    while (a < -kPi) a += kTwoPi;
    return a;
}

}  // namespace

static_assert(std::is_same_v<dtPolyRef, uint32_t>, "polygon references are 32-bit: the trees store them as such");

struct NavWorld::Worker {
    dtNavMeshQuery* query = nullptr;
    // Per agent of the chunk being steered: the separation's push, and whether it waits.
    std::vector<Vec3> push;
    std::vector<uint8_t> settled;
    int corners = 0;  // corners worked out in this update
    ~Worker() { dtFreeNavMeshQuery(query); }
};

NavWorld::NavWorld(const NavWorldSettings& settings) : settings_(settings), filter_(std::make_unique<dtQueryFilter>()) {
    settings_.maxPathPolys = std::max(settings_.maxPathPolys, 8);
    settings_.maxSearchNodes = std::clamp(settings_.maxSearchNodes, 64, 65535);
    settings_.maxNeighbours = std::max(settings_.maxNeighbours, 1);
    filter_->setIncludeFlags(kNavPolyWalkable);
    filter_->setExcludeFlags(0);
    pathBuffer_.resize(size_t(settings_.maxPathPolys));
}

NavWorld::~NavWorld() {
    dtFreeNavMeshQuery(query_);
    dtFreeNavMeshQuery(pathQuery_);
}

uint32_t NavWorld::acquireCorridor() {
    if (!freeCorridors_.empty()) {
        const uint32_t s = freeCorridors_.back();
        freeCorridors_.pop_back();
        return s;
    }
    auto c = std::make_unique<dtPathCorridor>();
    c->init(settings_.maxPathPolys);
    corridors_.push_back(std::move(c));
    return uint32_t(corridors_.size() - 1);
}

void NavWorld::releasePath(uint32_t i) {
    if (corridorSlot_[i] != kNone) {
        freeCorridors_.push_back(corridorSlot_[i]);
        corridorSlot_[i] = kNone;
    }
    if (tree_[i] != kNone) {
        releaseTree(tree_[i]);
        tree_[i] = kNone;
    }
    flags_[i] &= uint16_t(~kLost);
}

uint32_t NavWorld::newTree(uint32_t rootPoly, const Vec3& rootPos) {
    const uint32_t s = newTreeSlot();
    trees_[s]->tree.reset(polys_, rootPoly, rootPos);
    return s;
}

uint32_t NavWorld::newTreeSlot() {
    uint32_t s;
    if (!freeTrees_.empty()) {
        s = freeTrees_.back();
        freeTrees_.pop_back();
    } else {
        s = uint32_t(trees_.size());
        trees_.push_back(std::make_unique<TreeSlot>());
    }
    trees_[s]->users = 0;
    return s;
}

void NavWorld::releaseTree(uint32_t s) {
    if (s >= trees_.size() || trees_[s]->users == 0) return;
    if (--trees_[s]->users == 0) freeTrees_.push_back(s);
}

size_t NavWorld::treeBytes() {
    buildPendingTrees();
    size_t bytes = 0;
    for (const auto& t : trees_) bytes += t->tree.bytes();
    return bytes;
}

size_t NavWorld::agentBytes() const {
    auto bytes = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
    size_t b = bytes(pos_) + bytes(vel_) + bytes(dest_) + bytes(goal_) + bytes(speed_) + bytes(accel_) +
               bytes(angular_) + bytes(radius_) + bytes(stop_) + bytes(yaw_) + bytes(flags_) + bytes(priority_) +
               bytes(poly_) + bytes(tree_) + bytes(treeTarget_) + bytes(corridorSlot_) + bytes(corner_) +
               bytes(cornerTail_) + bytes(cornerPoly_) + bytes(cornerFromX_) + bytes(cornerFromZ_) + bytes(clear_) + bytes(askedAt_) + bytes(denseSlot_) +
               bytes(cellX_) + bytes(cellZ_) + bytes(cellRadius_) + bytes(cellDestX_) +
               bytes(cellDestZ_) + bytes(cellFlags_) + bytes(cellRank_) + bytes(reorderVec3_) + bytes(reorderFloat_) +
               bytes(reorderU32_) + bytes(reorderU16_) + bytes(reorderU8_) + bytes(slotDense_) + bytes(slotGeneration_) +
               bytes(freeSlots_) + bytes(queue_) + bytes(treeRequests_) + bytes(treeRequestsNext_) + bytes(answeredOnWay_) + bytes(freedOnWay_) +
               bytes(pathBuffer_) +
               bytes(walkBuffer_) + bytes(corridors_) + bytes(freeCorridors_) + grid_.bytes();
    // A corridor keeps room for its whole path.
    b += corridors_.size() * (sizeof(dtPathCorridor) + size_t(settings_.maxPathPolys) * sizeof(dtPolyRef));
    return b;
}

uint32_t NavWorld::nearestPoly(const Vec3& p, bool wide, Vec3& snapped) const {
    if (!query_ || !finite(p)) return kNone;
    for (const float scale : kWideSnap) {
        const Vec3 ext(settings_.snapHalfExtents.x * scale, settings_.snapHalfExtents.y, settings_.snapHalfExtents.z * scale);
        dtPolyRef ref = 0;
        float pt[3];
        if (dtStatusSucceed(query_->findNearestPoly(&p.x, &ext.x, filter_.get(), &ref, pt)) && ref) {
            snapped = Vec3(pt[0], pt[1], pt[2]);
            return polys_.dense(uint32_t(ref));
        }
        if (!wide) break;
    }
    return kNone;
}

void NavWorld::buildFixedTree(NavTargetId id) {
    Target& t = targets_[id];
    if (t.tree != kNone) {
        releaseTree(t.tree);
        t.tree = kNone;
    }
    if (!mesh_ || t.pending) return;
    t.pending = true;
    pendingFixed_.push_back(id);
}

void NavWorld::buildPendingTrees() {
    if (pendingFixed_.empty()) return;
    // Where each tree roots, one after the other (the shared query); the trees themselves are
    // independent of each other and grow across the workers.
    fixedSlots_.clear();
    fixedRoots_.clear();
    for (const NavTargetId id : pendingFixed_) {
        Target& t = targets_[id];
        if (!t.pending) continue;  // removed meanwhile
        t.pending = false;
        if (!t.alive || t.moving || t.tree != kNone) continue;
        Vec3 snapped;
        const uint32_t root = nearestPoly(t.position, true, snapped);
        if (root == kNone) continue;
        t.tree = newTreeSlot();
        trees_[t.tree]->users = 1;
        t.askedPoly = root;
        t.askedPoint = snapped;
        fixedSlots_.push_back(t.tree);
        fixedRoots_.push_back({root, snapped});
    }
    pendingFixed_.clear();
    Parallel::forRange(uint32_t(fixedSlots_.size()), 1, [&](uint32_t b, uint32_t e) {
        for (uint32_t k = b; k < e; ++k) {
            NavPathTree& tree = trees_[fixedSlots_[k]]->tree;
            tree.reset(polys_, fixedRoots_[k].poly, fixedRoots_[k].at);
            int unlimited = std::numeric_limits<int>::max();
            tree.expand(polys_, *filter_, NavPathTree::kNone, unlimited);
            tree.compact();
        }
    });
}

NavTargetId NavWorld::addTarget(const Vec3& position, bool moving) {
    NavTargetId id;
    if (!freeTargets_.empty()) {
        id = freeTargets_.back();
        freeTargets_.pop_back();
    } else {
        id = NavTargetId(targets_.size());
        targets_.emplace_back();
    }
    Target& t = targets_[id];
    t = {};
    t.position = position;
    t.moving = moving;
    t.alive = true;
    ++liveTargets_;
    if (moving) {
        movingTargets_.push_back(id);
    } else {
        fixedTargets_.emplace(positionKey(position), id);
        buildFixedTree(id);
    }
    return id;
}

void NavWorld::moveTarget(NavTargetId id, const Vec3& position) {
    if (id < targets_.size() && targets_[id].alive) targets_[id].position = position;
}

void NavWorld::removeTarget(NavTargetId id) {
    if (id >= targets_.size() || !targets_[id].alive) return;
    Target& t = targets_[id];
    if (t.tree != kNone) releaseTree(t.tree);
    if (t.moving) {
        movingTargets_.erase(std::find(movingTargets_.begin(), movingTargets_.end(), id));
    } else {
        const auto range = fixedTargets_.equal_range(positionKey(t.position));
        for (auto it = range.first; it != range.second; ++it)
            if (it->second == id) {
                fixedTargets_.erase(it);
                break;
            }
    }
    t = {};
    --liveTargets_;
    freeTargets_.push_back(id);
}

uint64_t NavWorld::positionKey(const Vec3& p) {
    // Both zeros are one position; the bits of x, y and z mixed (FNV-1a).
    const float v[3] = {p.x == 0.0f ? 0.0f : p.x, p.y == 0.0f ? 0.0f : p.y, p.z == 0.0f ? 0.0f : p.z};
    uint32_t bits[3];
    std::memcpy(bits, v, sizeof bits);
    uint64_t h = 1469598103934665603ull;
    for (uint32_t b : bits) h = (h ^ b) * 1099511628211ull;
    return h;
}

NavTargetId NavWorld::targetAt(const Vec3& p) const {
    for (const NavTargetId id : movingTargets_)
        if (targets_[id].position == p) return id;
    const auto range = fixedTargets_.equal_range(positionKey(p));
    for (auto it = range.first; it != range.second; ++it)
        if (targets_[it->second].alive && targets_[it->second].position == p) return it->second;
    return kNoNavTarget;
}

void NavWorld::setMesh(const NavMesh* mesh) {
    dtFreeNavMeshQuery(query_);
    dtFreeNavMeshQuery(pathQuery_);
    query_ = pathQuery_ = nullptr;
    workers_.clear();
    polys_.clear();
    mesh_ = mesh;
    if (mesh_) {
        query_ = dtAllocNavMeshQuery();
        pathQuery_ = dtAllocNavMeshQuery();
        if (dtStatusFailed(query_->init(&mesh_->detour(), 256)) ||
            dtStatusFailed(pathQuery_->init(&mesh_->detour(), settings_.maxSearchNodes))) {
            Debug::logError("NavWorld: cannot set up queries on the navigation mesh");
            dtFreeNavMeshQuery(query_);
            dtFreeNavMeshQuery(pathQuery_);
            query_ = pathQuery_ = nullptr;
            mesh_ = nullptr;
        } else {
            polys_.build(mesh_->detour());
        }
    }
    queueHead_ = queueCount_ = 0;
    inFlight_ = {};
    treeRequests_.clear();
    for (uint32_t i = 0; i < agentCount(); ++i) {
        releasePath(i);
        flags_[i] &= uint16_t(~(kHasPath | kPending | kStale | kArrived | kWaiting | kQueued | kInFlight | kTreeRequest | kTreeListed));
        snap(i, pos_[i]);
    }
    // Trees index the old mesh's polygons: every target starts over on the new one.
    for (auto& t : targets_) {
        t.tree = kNone;
        t.pending = false;
    }
    pendingFixed_.clear();
    trees_.clear();
    freeTrees_.clear();
    for (NavTargetId id = 0; id < targets_.size(); ++id) {
        Target& t = targets_[id];
        t.askedValid = false;
        t.askedPoly = kNone;
        if (t.alive && !t.moving) buildFixedTree(id);
    }
}

void NavWorld::snap(uint32_t i, const Vec3& position) {
    vel_[i] = Vec3(0.0f);
    Vec3 pt(0.0f);
    const uint32_t p = nearestPoly(position, false, pt);
    if (p != kNone) {
        pos_[i] = pt;
        flags_[i] |= kOnMesh;
    } else {
        pos_[i] = finite(position) ? position : Vec3(0.0f);
        flags_[i] &= uint16_t(~kOnMesh);
    }
    poly_[i] = p;
    clear_[i] = 0.0f;
}

template <class F>
void NavWorld::forEachColumn(F&& f) {
    f(pos_);
    f(vel_);
    f(dest_);
    f(goal_);
    f(speed_);
    f(accel_);
    f(angular_);
    f(radius_);
    f(stop_);
    f(yaw_);
    f(flags_);
    f(priority_);
    f(poly_);
    f(tree_);
    f(treeTarget_);
    f(corridorSlot_);
    f(corner_);
    f(cornerTail_);
    f(cornerPoly_);
    f(cornerFromX_);
    f(cornerFromZ_);
    f(clear_);
    f(askedAt_);
    f(denseSlot_);
}

NavAgentHandle NavWorld::addAgent(const Vec3& position, const NavAgentParams& p) {
    uint32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = uint32_t(slotDense_.size());
        engine::core::roomForOneMore(slotDense_);
        engine::core::roomForOneMore(slotGeneration_);
        slotDense_.push_back(kNone);
        slotGeneration_.push_back(1);
    }
    const uint32_t i = agentCount();
    forEachColumn([](auto& column) { engine::core::roomForOneMore(column); });
    pos_.push_back(position);
    vel_.push_back(Vec3(0.0f));
    dest_.push_back(position);
    goal_.push_back(position);
    speed_.push_back(nonNegative(p.speed));
    accel_.push_back(nonNegative(p.acceleration));
    angular_.push_back(nonNegative(p.angularSpeed));
    radius_.push_back(std::max(nonNegative(p.radius), 0.01f));
    maxRadius_ = std::max(maxRadius_, radius_.back());
    stop_.push_back(nonNegative(p.stoppingDistance));
    yaw_.push_back(0.0f);
    flags_.push_back(p.updateRotation ? kUpdateRotation : 0);
    priority_.push_back(priorityOf(p.avoidancePriority));
    poly_.push_back(kNone);
    tree_.push_back(kNone);
    treeTarget_.push_back(kNoNavTarget);
    corridorSlot_.push_back(kNone);
    corner_.push_back(position);
    cornerTail_.push_back(-1.0f);
    cornerPoly_.push_back(kNone);
    cornerFromX_.push_back(position.x);
    cornerFromZ_.push_back(position.z);
    clear_.push_back(0.0f);
    askedAt_.push_back(0);
    denseSlot_.push_back(slot);
    slotDense_[slot] = i;
    snap(i, position);
    return {slot, slotGeneration_[slot]};
}

bool NavWorld::removeAgent(NavAgentHandle h) {
    const uint32_t i = denseIndex(h);
    if (i == kNone) return false;
    releasePath(i);
    if (radius_[i] == maxRadius_) maxRadiusKnown_ = false;
    const uint32_t last = agentCount() - 1;
    auto moveLast = [&](auto& v) {
        if (i != last) v[i] = v[last];
        v.pop_back();
    };
    forEachColumn(moveLast);
    if (i != last) slotDense_[denseSlot_[i]] = i;
    // Its queued entry or running search is dropped by the generation when it comes up.
    slotDense_[h.index] = kNone;
    if (++slotGeneration_[h.index] == 0) slotGeneration_[h.index] = 1;
    freeSlots_.push_back(h.index);
    return true;
}

bool NavWorld::setDestination(NavAgentHandle h, const Vec3& destination) {
    return fileRequest(markDestination(h, destination));
}

NavWorld::DestinationMark NavWorld::markDestination(NavAgentHandle h, const Vec3& destination) {
    const uint32_t i = denseIndex(h);
    if (i == kNone || !(flags_[i] & kOnMesh)) return {h, kMarkFailed};
    if (!finite(destination)) return {h, kMarkNotFinite};  // warned about in order, when filed
    dest_[i] = destination;
    flags_[i] |= kPending;
    askedAt_[i] = updates_;
    const NavTargetId target = targetAt(destination);
    if (target != kNoNavTarget) {
        treeTarget_[i] = target;
        flags_[i] |= kTreeRequest;
        if (flags_[i] & kTreeListed) return {h, kMarkDone};
        flags_[i] |= kTreeListed;
        return {h, kMarkTree};
    }
    flags_[i] &= uint16_t(~kTreeRequest);
    if (flags_[i] & kInFlight) return {h, kMarkRestart};
    if (flags_[i] & kQueued) return {h, kMarkDone};
    flags_[i] |= kQueued;
    return {h, kMarkQueue};
}

bool NavWorld::fileRequest(const DestinationMark& mark) {
    switch (mark.file) {
        case kMarkFailed:
            return false;
        case kMarkNotFinite:
            Debug::logWarning("NavWorld: ignoring a destination that is not a finite position");
            return false;
        case kMarkTree:
            treeRequests_.push_back({mark.agent.index, mark.agent.generation});
            break;
        case kMarkQueue:
            pushQueue(mark.agent.index);
            break;
        case kMarkRestart:
            inFlight_.restart = true;
            break;
        default:
            break;
    }
    return true;
}

bool NavWorld::resetPath(NavAgentHandle h) {
    const uint32_t i = denseIndex(h);
    if (i == kNone) return false;
    // A queued or running request is dropped when it comes up, as the agent no longer waits.
    flags_[i] &= uint16_t(~(kHasPath | kPending | kStale | kArrived | kWaiting | kTreeRequest));
    releasePath(i);
    return true;
}

bool NavWorld::warp(NavAgentHandle h, const Vec3& position) {
    const uint32_t i = denseIndex(h);
    if (i == kNone) return false;
    flags_[i] &= uint16_t(~(kHasPath | kPending | kStale | kArrived | kWaiting | kTreeRequest));
    releasePath(i);
    snap(i, position);
    return flags_[i] & kOnMesh;
}

bool NavWorld::setSpeed(NavAgentHandle h, float v) {
    const uint32_t i = denseIndex(h);
    if (i == kNone) return false;
    speed_[i] = nonNegative(v);
    return true;
}

bool NavWorld::setAcceleration(NavAgentHandle h, float v) {
    const uint32_t i = denseIndex(h);
    if (i == kNone) return false;
    accel_[i] = nonNegative(v);
    return true;
}

bool NavWorld::setAngularSpeed(NavAgentHandle h, float v) {
    const uint32_t i = denseIndex(h);
    if (i == kNone) return false;
    angular_[i] = nonNegative(v);
    return true;
}

bool NavWorld::setUpdateRotation(NavAgentHandle h, bool on) {
    const uint32_t i = denseIndex(h);
    if (i == kNone) return false;
    flags_[i] = on ? uint16_t(flags_[i] | kUpdateRotation) : uint16_t(flags_[i] & ~kUpdateRotation);
    return true;
}

bool NavWorld::setRadius(NavAgentHandle h, float v) {
    const uint32_t i = denseIndex(h);
    if (i == kNone) return false;
    const float r = std::max(nonNegative(v), 0.01f);
    if (r >= maxRadius_) maxRadius_ = r;
    else if (radius_[i] == maxRadius_) maxRadiusKnown_ = false;
    radius_[i] = r;
    return true;
}

bool NavWorld::setStoppingDistance(NavAgentHandle h, float v) {
    const uint32_t i = denseIndex(h);
    if (i == kNone) return false;
    stop_[i] = nonNegative(v);
    return true;
}

bool NavWorld::setAvoidancePriority(NavAgentHandle h, int v) {
    const uint32_t i = denseIndex(h);
    if (i == kNone) return false;
    priority_[i] = priorityOf(v);
    return true;
}

bool NavWorld::setRotation(NavAgentHandle h, const Quat& q) {
    const uint32_t i = denseIndex(h);
    if (i == kNone) return false;
    const Vec3 f = q * Vec3(0.0f, 0.0f, 1.0f);
    if (f.x * f.x + f.z * f.z > 1e-12f) yaw_[i] = core::stable::atan2(f.x, f.z);
    return true;
}

Vec3 NavWorld::position(NavAgentHandle h) const {
    const uint32_t i = denseIndex(h);
    return i == kNone ? Vec3(0.0f) : pos_[i];
}

Vec3 NavWorld::velocity(NavAgentHandle h) const {
    const uint32_t i = denseIndex(h);
    return i == kNone ? Vec3(0.0f) : vel_[i];
}

Quat NavWorld::rotation(NavAgentHandle h) const {
    const uint32_t i = denseIndex(h);
    if (i == kNone) return core::math::identity();
    return rotationOf(yaw_[i]);
}

Quat NavWorld::rotationOf(float yaw) {
    const float h = yaw * 0.5f;
    float s, c;
    if (!(std::fabs(h) <= 1.5708f)) {  // not a wrapped yaw (or not a number)
        core::stable::sincos(h, s, c);
    } else {
        // Yaws are kept within [-pi, pi], so the half angle is within a quarter turn, where
        // these series (to x^11 and x^12) are within a float's rounding; plain + and *, so
        // every build gives the same bits.
        const float x2 = h * h;
        s = h * (1.0f + x2 * (-1.0f / 6 + x2 * (1.0f / 120 + x2 * (-1.0f / 5040 + x2 * (1.0f / 362880 + x2 * (-1.0f / 39916800))))));
        c = 1.0f + x2 * (-0.5f + x2 * (1.0f / 24 + x2 * (-1.0f / 720 + x2 * (1.0f / 40320 + x2 * (-1.0f / 3628800 + x2 * (1.0f / 479001600))))));
    }
    return Quat(c, 0.0f, s, 0.0f);  // the turn by yaw about +y
}

Vec3 NavWorld::destination(NavAgentHandle h) const {
    const uint32_t i = denseIndex(h);
    return i == kNone ? Vec3(0.0f) : dest_[i];
}

NavAgentParams NavWorld::params(NavAgentHandle h) const {
    const uint32_t i = denseIndex(h);
    if (i == kNone) return {};
    return {radius_[i], speed_[i], accel_[i], angular_[i], stop_[i], bool(flags_[i] & kUpdateRotation), int(priority_[i])};
}

bool NavWorld::walkTree(const NavPathTree& tree, uint32_t from, uint32_t* out, int max, int& count) const {
    count = 0;
    uint32_t p = from;
    if (tree.compacted()) {
        // Complete: the links alone say it all, and they lead only to polygons of this mesh.
        const uint32_t* parent = tree.parents();
        if (p >= polys_.size()) return false;
        while (count < max) {
            const uint32_t next = parent[p];
            if (next == NavPathTree::kNone) return false;
            out[count++] = p;
            if (next == NavPathTree::kRoot) return true;
            p = next;
        }
        return false;
    }
    while (count < max && p < polys_.size() && tree.settled(p)) {
        out[count++] = p;
        const uint32_t next = tree.parent(p);
        if (next == NavPathTree::kRoot) return true;
        p = next;
    }
    return false;
}

float NavWorld::remainingDistance(NavAgentHandle h) const {
    const uint32_t i = denseIndex(h);
    if (i == kNone) return 0.0f;
    if (!(flags_[i] & kHasPath)) return (flags_[i] & kPending) ? std::numeric_limits<float>::infinity() : 0.0f;
    constexpr int kMaxCorners = 32;
    float corners[kMaxCorners * 3];
    unsigned char cflags[kMaxCorners];
    dtPolyRef refs[kMaxCorners];
    int n = 0;
    Vec3 end(0.0f);
    if (tree_[i] != kNone) {
        walkBuffer_.resize(std::max<size_t>(polys_.size(), 1));
        int count = 0;
        const NavPathTree& tree = trees_[tree_[i]]->tree;
        walkTree(tree, poly_[i], walkBuffer_.data(), int(walkBuffer_.size()), count);  // the whole way
        end = goal_[i];
        if (count == 0) return glm::length(goal_[i] - pos_[i]);
        for (int k = 0; k < count; ++k) walkBuffer_[size_t(k)] = polys_.ref(walkBuffer_[size_t(k)]);
        query_->findStraightPath(&pos_[i].x, &end.x, walkBuffer_.data(), count, corners, cflags, refs, &n, kMaxCorners);
    } else if (corridorSlot_[i] != kNone) {
        n = corridor(i).findCorners(corners, cflags, refs, kMaxCorners, query_, filter_.get());
        const float* t = corridor(i).getTarget();
        end = Vec3(t[0], t[1], t[2]);
    } else {
        return 0.0f;
    }
    float sum = 0.0f;
    Vec3 prev = pos_[i];
    for (int k = 0; k < n; ++k) {
        const Vec3 c(corners[k * 3], corners[k * 3 + 1], corners[k * 3 + 2]);
        sum += glm::length(c - prev);
        prev = c;
    }
    // More corners than fit: the rest of the way is at least the straight line to the end.
    if (n == kMaxCorners && !(cflags[n - 1] & DT_STRAIGHTPATH_END)) sum += glm::length(end - prev);
    return sum;
}

void NavWorld::setPathfindingIterationsPerFrame(int iterations) {
    if (iterations < 1) {
        Debug::logWarning("NavWorld: the path-finding budget must be at least 1 iteration per frame; got " +
                          std::to_string(iterations) + ", using 1");
        iterations = 1;
    }
    iterationsPerFrame_ = iterations;
}

void NavWorld::enqueue(uint32_t slot) {
    pushQueue(slot);
    flags_[slotDense_[slot]] |= kQueued;
}

void NavWorld::pushQueue(uint32_t slot) {
    if (queueCount_ == queue_.size()) {
        std::vector<Request> grown(std::max<size_t>(64, queue_.size() * 2));
        for (uint32_t k = 0; k < queueCount_; ++k) grown[k] = queue_[(queueHead_ + k) % queue_.size()];
        queue_ = std::move(grown);
        queueHead_ = 0;
    }
    queue_[(queueHead_ + queueCount_) % queue_.size()] = {slot, slotGeneration_[slot]};
    ++queueCount_;
}

bool NavWorld::popRequest(Request& out) {
    while (queueCount_ > 0) {
        out = queue_[queueHead_];
        queueHead_ = uint32_t((queueHead_ + 1) % queue_.size());
        --queueCount_;
        if (slotGeneration_[out.slot] != out.generation) continue;  // agent removed
        const uint32_t i = slotDense_[out.slot];
        flags_[i] &= uint16_t(~kQueued);
        // Otherwise reset, warped or sent to a path target since.
        if ((flags_[i] & (kPending | kTreeRequest)) == kPending) return true;
    }
    return false;
}

bool NavWorld::startSearch(uint32_t slot) {
    const uint32_t i = slotDense_[slot];
    ++stats_.searchesStarted;
    inFlight_ = {};
    const dtPolyRef startRef = poly_[i] == kNone ? 0 : polys_.ref(poly_[i]);
    dtPolyRef endRef = 0;
    float endPos[3];
    if (!startRef ||
        dtStatusFailed(query_->findNearestPoly(&dest_[i].x, &settings_.snapHalfExtents.x, filter_.get(), &endRef,
                                               endPos)) ||
        !endRef ||
        dtStatusFailed(pathQuery_->initSlicedFindPath(startRef, endRef, &pos_[i].x, endPos, filter_.get()))) {
        failPath(i);
        return false;
    }
    flags_[i] |= kInFlight;
    inFlight_.active = true;
    inFlight_.slot = slot;
    inFlight_.generation = slotGeneration_[slot];
    inFlight_.startRef = startRef;
    inFlight_.endRef = endRef;
    inFlight_.startPos = pos_[i];
    inFlight_.endPos = Vec3(endPos[0], endPos[1], endPos[2]);
    return true;
}

void NavWorld::answered(uint32_t i) {
    ++stats_.requestsServed;
    // Answered in the update of the frame it was asked in (1) or the next (2), or later.
    if (updates_ - askedAt_[i] > 2) ++stats_.requestsLate;
}

void NavWorld::failPath(uint32_t i) {
    if (flags_[i] & kPending) answered(i);
    flags_[i] &= uint16_t(~(kHasPath | kPending | kArrived | kWaiting | kTreeRequest));
    flags_[i] |= kStale;
    releasePath(i);
    ++stats_.searchesCompleted;
}

void NavWorld::finishSearch(unsigned int status) {
    const InFlight run = inFlight_;
    inFlight_.active = false;
    const uint32_t i = slotDense_[run.slot];
    flags_[i] &= uint16_t(~kInFlight);
    dtPolyRef* path = pathBuffer_.data();
    int n = 0;
    if (dtStatusFailed(status) ||
        dtStatusFailed(pathQuery_->finalizeSlicedFindPath(path, &n, settings_.maxPathPolys)) || n == 0) {
        failPath(i);
        return;
    }
    // A partial path ends as close to the destination as its last polygon gets.
    Vec3 target = run.endPos;
    if (path[n - 1] != run.endRef) query_->closestPointOnPoly(path[n - 1], &run.endPos.x, &target.x, nullptr);

    // The agent kept moving while the search ran: start the path at the polygon it is on now.
    const dtPolyRef current = poly_[i] == kNone ? 0 : polys_.ref(poly_[i]);
    if (path[0] != current) {
        const int k = int(std::find(path, path + n, current) - path);
        if (k < n) {
            std::copy(path + k, path + n, path);
            n -= k;
        } else {
            constexpr int kMaxVisited = 16;
            dtPolyRef visited[kMaxVisited];
            int nvisited = 0;
            float reached[3];
            if (dtStatusSucceed(query_->moveAlongSurface(run.startRef, &run.startPos.x, &pos_[i].x, filter_.get(),
                                                         reached, visited, &nvisited, kMaxVisited)))
                n = dtMergeCorridorStartMoved(path, n, settings_.maxPathPolys, visited, nvisited);
            if (n == 0 || path[0] != current) {
                enqueue(run.slot);  // drifted off the searched area: search again from here
                return;
            }
        }
    }
    releasePath(i);
    corridorSlot_[i] = acquireCorridor();
    dtPathCorridor& c = corridor(i);
    c.reset(current, &pos_[i].x);
    c.setCorridor(&target.x, path, n);
    goal_[i] = target;
    cornerPoly_[i] = kNone;
    answered(i);
    flags_[i] |= kHasPath;
    flags_[i] &= uint16_t(~(kStale | kPending | kArrived));
    ++stats_.searchesCompleted;
}

void NavWorld::servePathRequests() {
    int budget = iterationsPerFrame_;
    while (budget > 0) {
        if (inFlight_.active) {
            const bool alive = slotGeneration_[inFlight_.slot] == inFlight_.generation;
            const uint32_t i = alive ? slotDense_[inFlight_.slot] : kNone;
            // Removed, reset, warped or sent to a path target meanwhile.
            if (!alive || (flags_[i] & (kPending | kTreeRequest)) != kPending) {
                if (alive) flags_[i] &= uint16_t(~kInFlight);
                inFlight_.active = false;
                continue;
            }
            if (inFlight_.restart) {  // its destination changed
                flags_[i] &= uint16_t(~kInFlight);
                --budget;  // a start costs one iteration, so trivial searches cannot run unbounded
                ++stats_.iterations;
                if (!startSearch(inFlight_.slot)) continue;
            }
        } else {
            Request r;
            if (!popRequest(r)) break;
            --budget;
            ++stats_.iterations;
            if (!startSearch(r.slot)) continue;
        }
        int done = 0;
        const dtStatus status = budget > 0 ? pathQuery_->updateSlicedFindPath(budget, &done) : DT_IN_PROGRESS;
        budget -= done;
        stats_.iterations += done;
        if (dtStatusInProgress(status)) break;
        finishSearch(status);
    }
}

bool NavWorld::serveTreeRequest(uint32_t i, int& budget) {
    const NavTargetId id = treeTarget_[i];
    if (id >= targets_.size() || !targets_[id].alive) {
        // The target went before the request was served: search for the point instead.
        flags_[i] &= uint16_t(~kTreeRequest);
        if (!(flags_[i] & (kQueued | kInFlight))) enqueue(denseSlot_[i]);
        return true;
    }
    Target& t = targets_[id];
    if (t.moving && (!t.askedValid || t.asked != dest_[i])) {
        // A moving target gets a new tree once it is asked for on another polygon.
        Vec3 snapped(0.0f);
        const uint32_t poly = nearestPoly(dest_[i], true, snapped);
        t.asked = dest_[i];
        t.askedValid = true;
        t.askedPoly = poly;
        t.askedPoint = snapped;
        if (poly != kNone && (t.tree == kNone || trees_[t.tree]->tree.root() != poly)) {
            if (t.tree != kNone) releaseTree(t.tree);
            t.tree = newTree(poly, snapped);
            trees_[t.tree]->users = 1;
        } else if (poly == kNone && t.tree != kNone) {
            releaseTree(t.tree);
            t.tree = kNone;
        }
    }
    if (t.tree == kNone || t.askedPoly == kNone || poly_[i] == kNone) {
        failPath(i);  // nowhere on the mesh near the target
        return true;
    }
    NavPathTree& tree = trees_[t.tree]->tree;
    const int before = budget;
    const bool reached = tree.expand(polys_, *filter_, poly_[i], budget);
    stats_.treePolygons += before - budget;
    if (!reached) {
        if (tree.complete()) {
            failPath(i);  // the target cannot be reached from where the agent stands
            return true;
        }
        return false;
    }
    // A fixed target's way ends where its tree does; a moving one's where it was asked for.
    const Vec3 goal = t.moving ? t.askedPoint : tree.rootPos();
    if (tree_[i] == t.tree && !(flags_[i] & (kLost | kArrived))) {
        // Asked again for the way it is on: the polygons ahead are the same, so is its
        // corner unless the end moved.
        if (goal_[i] != goal) cornerPoly_[i] = kNone;
    } else {
        releasePath(i);
        tree_[i] = t.tree;
        ++trees_[t.tree]->users;
        cornerPoly_[i] = kNone;
    }
    goal_[i] = goal;
    answered(i);
    flags_[i] |= kHasPath;
    flags_[i] &= uint16_t(~(kStale | kPending | kArrived | kTreeRequest));
    ++stats_.treePaths;
    return true;
}

uint8_t NavWorld::answerFromFixedTree(const Request& r, uint32_t& freed) {
    freed = kNone;
    if (slotGeneration_[r.slot] != r.generation) return kNotAnswered;
    const uint32_t i = slotDense_[r.slot];
    const uint16_t f = flags_[i];
    if ((f & (kPending | kTreeRequest)) != (kPending | kTreeRequest)) return kNotAnswered;
    const NavTargetId id = treeTarget_[i];
    if (id >= targets_.size()) return kNotAnswered;
    const Target& t = targets_[id];
    // Only a fixed target's finished tree, from a polygon it reaches, for an agent without a
    // corridor to give back: nothing else shared changes, so these go in any order.
    if (!t.alive || t.moving || t.tree == kNone || t.askedPoly == kNone || poly_[i] == kNone ||
        corridorSlot_[i] != kNone)
        return kNotAnswered;
    const NavPathTree& tree = trees_[t.tree]->tree;
    if (!tree.complete() || !tree.settled(poly_[i])) return kNotAnswered;
    const Vec3 goal = tree.rootPos();
    // As serveTreeRequest answers it: on the way it already walks, the corner stays unless
    // the end moved (or the agent was lost or had arrived); onto another tree, it starts over.
    if (tree_[i] != t.tree) {
        const uint32_t old = tree_[i];
        if (old < trees_.size() && trees_[old]->users.load(std::memory_order_relaxed) > 0 &&
            trees_[old]->users.fetch_sub(1, std::memory_order_relaxed) == 1)
            freed = old;
        tree_[i] = t.tree;
        trees_[t.tree]->users.fetch_add(1, std::memory_order_relaxed);
        cornerPoly_[i] = kNone;
    } else if ((f & (kLost | kArrived)) || goal_[i] != goal) {
        cornerPoly_[i] = kNone;
    }
    goal_[i] = goal;
    flags_[i] = uint16_t((f | kHasPath) & ~(kStale | kPending | kArrived | kTreeRequest | kLost | kTreeListed));
    return updates_ - askedAt_[i] > 2 ? kAnsweredLate : kAnswered;
}

void NavWorld::serveTreeRequests(int& budget) {
    // Requests for fixed targets' finished trees (most of them: wanderers ask again every few
    // seconds and pick a new node on arrival) are answered across the workers; trees they
    // leave unused are freed in request order, and the rest are served in order, below.
    const uint32_t n = uint32_t(treeRequests_.size());
    answeredOnWay_.resize(n);
    freedOnWay_.resize(n);
    // Each answer is a handful of scattered reads and writes: small chunks.
    Parallel::forRange(n, 64, [&](uint32_t b, uint32_t e) {
        for (uint32_t k = b; k < e; ++k) answeredOnWay_[k] = answerFromFixedTree(treeRequests_[k], freedOnWay_[k]);
    });
    treeRequestsNext_.clear();
    for (uint32_t k = 0; k < n; ++k) {
        const Request& r = treeRequests_[k];
        if (answeredOnWay_[k] != kNotAnswered) {
            if (freedOnWay_[k] != kNone) freeTrees_.push_back(freedOnWay_[k]);
            ++stats_.requestsServed;
            if (answeredOnWay_[k] == kAnsweredLate) ++stats_.requestsLate;
            ++stats_.treePaths;
            continue;
        }
        if (slotGeneration_[r.slot] != r.generation) continue;
        const uint32_t i = slotDense_[r.slot];
        flags_[i] &= uint16_t(~kTreeListed);
        if ((flags_[i] & (kPending | kTreeRequest)) != (kPending | kTreeRequest)) continue;
        if (!serveTreeRequest(i, budget)) {
            flags_[i] |= kTreeListed;
            treeRequestsNext_.push_back(r);
        }
    }
    treeRequests_.swap(treeRequestsNext_);
}

void NavWorld::growTrees(int& budget) {
    // Agents that walked onto a polygon their tree has not reached yet come first ...
    const uint32_t n = agentCount();
    for (uint32_t i = 0; i < n && budget > 0; ++i) {
        if (!(flags_[i] & kLost)) continue;
        if (tree_[i] == kNone || poly_[i] == kNone) {
            flags_[i] &= uint16_t(~kLost);
            continue;
        }
        NavPathTree& tree = trees_[tree_[i]]->tree;
        const int before = budget;
        const bool reached = tree.expand(polys_, *filter_, poly_[i], budget);
        stats_.treePolygons += before - budget;
        if (reached) {
            flags_[i] &= uint16_t(~kLost);
            cornerPoly_[i] = kNone;
        } else if (tree.complete()) {
            failPath(i);
        }
    }
    // ... then the moving targets' latest trees grow toward completion.
    for (Target& t : targets_) {
        if (budget <= 0) break;
        if (!t.alive || !t.moving || t.tree == kNone) continue;
        NavPathTree& tree = trees_[t.tree]->tree;
        if (tree.complete()) continue;
        const int before = budget;
        tree.expand(polys_, *filter_, NavPathTree::kNone, budget);
        stats_.treePolygons += before - budget;
    }
}

void NavWorld::update(float dt) {
    stats_ = {};
    ++updates_;
    if (!mesh_) return;
    buildPendingTrees();
    int treeBudget = treeBudget_;
    serveTreeRequests(treeBudget);
    servePathRequests();
    for (auto& w : workers_) w->corners = 0;
    if (dt > 0.0f && std::isfinite(dt)) steer(dt);
    for (const auto& w : workers_) stats_.corners += w->corners;
    growTrees(treeBudget);
}

void NavWorld::steer(float dt) {
    const uint32_t n = agentCount();
    if (n == 0) return;
    ++frame_;
    if (!maxRadiusKnown_) {
        maxRadius_ = 0.0f;
        for (uint32_t i = 0; i < n; ++i) maxRadius_ = std::max(maxRadius_, radius_[i]);
        maxRadiusKnown_ = true;
    }
    const float range = settings_.separationRange;
    grid_.build(pos_.data(), n, 2.0f * maxRadius_ * range);
    if (grid_.built() && (orderVersion_ == 0 || frame_ - reorderedAt_ >= kReorderFrames)) {
        storeInCellOrder();
        reorderedAt_ = frame_;
    }

    const int wanted = Parallel::maxWorkers();
    while (int(workers_.size()) < wanted) {
        auto w = std::make_unique<Worker>();
        w->query = dtAllocNavMeshQuery();
        if (dtStatusFailed(w->query->init(&mesh_->detour(), 64))) {
            Debug::logError("NavWorld: cannot set up a worker's query on the navigation mesh");
            return;
        }
        workers_.push_back(std::move(w));
    }

    // Separation first, from this frame's positions, so the result does not depend on order:
    // agents are visited in cell order, over copies of what the pass reads laid out in that
    // order, so neighbours sit next to each other in memory.
    const bool gridded = grid_.built();
    const uint32_t* order = grid_.items().data();
    if (gridded) {
        // Padded by three, so the four-wide tests may read past the last run (those lanes are dropped).
        fitTo(cellX_, n + 3);
        fitTo(cellZ_, n + 3);
        fitTo(cellRadius_, n + 3);
        fitTo(cellRank_, n + 3);
        fitTo(cellDestX_, n + 3);
        fitTo(cellDestZ_, n + 3);
        fitTo(cellFlags_, n + 3);
        Parallel::forRange(n, 4 * kGrain, [&](uint32_t b, uint32_t e) {
            for (uint32_t k = b; k < e; ++k) {
                const uint32_t j = order[k];
                cellX_[k] = pos_[j].x;
                cellZ_[k] = pos_[j].z;
                cellRadius_[k] = radius_[j];
                cellDestX_[k] = dest_[j].x;
                cellDestZ_[k] = dest_[j].z;
                cellFlags_[k] = flags_[j];
                // Off the mesh: ranked below everyone, so no one's neighbour.
                cellRank_[k] = (flags_[j] & kOnMesh) ? float(priority_[j]) : 255.0f;
            }
        });
    }
    // Each chunk works out its agents' pushes, then steers them at once: the pushes read only
    // the copies above of what others had at the start of the step, so steering moves no
    // one's input.
    Parallel::forRange(n, kGrain, [&](uint32_t b, uint32_t e) {
        Worker& w = *workers_[size_t(Parallel::workerIndex()) % workers_.size()];
        if (w.push.size() < e - b) {
            w.push.resize(e - b);
            w.settled.resize(e - b);
        }
        if (gridded) {
            separate(b, e, w);
            const Vec3* push = w.push.data();
            const uint8_t* settled = w.settled.data();
            for (uint32_t k = b; k < e; ++k) steerAgent(order[k], dt, w, push[k - b], settled[k - b] != 0);
        } else {
            for (uint32_t i = b; i < e; ++i) steerAgent(i, dt, w, Vec3(0.0f), false);
        }
    });
}

void NavWorld::storeInCellOrder() {
    const uint32_t n = agentCount();
    const uint32_t* from = grid_.items().data();
    auto gather = [&](auto& column) {
        using T = typename std::decay_t<decltype(column)>::value_type;
        std::vector<T>* scratch = nullptr;
        if constexpr (std::is_same_v<T, Vec3>) scratch = &reorderVec3_;
        else if constexpr (std::is_same_v<T, float>) scratch = &reorderFloat_;
        else if constexpr (std::is_same_v<T, uint32_t>) scratch = &reorderU32_;
        else if constexpr (std::is_same_v<T, uint16_t>) scratch = &reorderU16_;
        else scratch = &reorderU8_;
        static_assert(std::is_same_v<T, Vec3> || std::is_same_v<T, float> || std::is_same_v<T, uint32_t> ||
                      std::is_same_v<T, uint16_t> || std::is_same_v<T, uint8_t>, "a per-agent array of a new type needs its scratch");
        // The column takes the scratch's buffer and leaves its own as the next column's scratch;
        // one far larger than the crowd (agents gone) is swapped for a fresh one with a little
        // room, so a crowd that shrinks gives its memory back at its next reorder.
        if (scratch->capacity() < n || scratch->capacity() > 2 * engine::core::grownCapacity(n)) {
            release(*scratch);
            scratch->reserve(engine::core::grownCapacity(n));
        }
        scratch->resize(n);
        T* out = scratch->data();
        const T* in = column.data();
        Parallel::forRange(n, 4 * kGrain, [&](uint32_t b, uint32_t e) {
            for (uint32_t k = b; k < e; ++k) out[k] = in[from[k]];
        });
        column.swap(*scratch);
    };
    forEachColumn(gather);
    // The scratch now holds old buffers; they go, so the crowd keeps no spare copy between
    // reorders (a reorder allocates one buffer per element type).
    release(reorderVec3_);
    release(reorderFloat_);
    release(reorderU32_);
    release(reorderU16_);
    release(reorderU8_);
    // Handles keep their slots; each slot learns its agent's new place.
    Parallel::forRange(n, 4 * kGrain, [&](uint32_t b, uint32_t e) {
        for (uint32_t k = b; k < e; ++k) slotDense_[denseSlot_[k]] = k;
    });
    grid_.renumber();
    ++orderVersion_;
}

void NavWorld::separate(uint32_t b, uint32_t e, Worker& w) const {
    const NeighbourColumns cols{cellX_.data(), cellZ_.data(), cellRadius_.data(), cellRank_.data(),
                                cellDestX_.data(), cellDestZ_.data(), cellFlags_.data()};
    const float range = settings_.separationRange;
    const uint32_t maxNeighbours = uint32_t(settings_.maxNeighbours);
    for (uint32_t k = b; k < e; ++k) {
        // Summed in locals (the scratch could alias the columns read below), stored at the end.
        float pushX = 0.0f, pushZ = 0.0f;
        bool settled = false;
        if (cellFlags_[k] & kOnMesh) {
            // Those within reach and at least as important, in cell order, up to the cap; the
            // agent itself (at distance 0, of its own rank) is left out by its place.
            const NeighbourTest test(cols, {cols.x[k], cols.z[k], cols.radius[k], range, cols.rank[k], cellDestX_[k], cellDestZ_[k]},
                                     uint16_t(kArrived | kWaiting));
            uint32_t begin[3], end[3];
            grid_.runsNearItem(k, begin, end);
            uint32_t left = maxNeighbours;
            if (!pushFromRun(test, k, begin[0], end[0], false, left, pushX, pushZ, settled) &&
                !pushFromRun(test, k, begin[1], end[1], true, left, pushX, pushZ, settled))
                pushFromRun(test, k, begin[2], end[2], false, left, pushX, pushZ, settled);
        }
        w.push[k - b] = Vec3(pushX, 0.0f, pushZ);
        w.settled[k - b] = settled;
    }
}

[[gnu::always_inline]] inline bool NavWorld::pushFromRun(const NeighbourTest& test, uint32_t k, uint32_t m0,
                                                         uint32_t last, bool own, uint32_t& left, float& pushX,
                                                         float& pushZ, bool& settled) const {
    // Drops the lanes past the run's end.
    static constexpr unsigned kTail[5] = {0x0u, 0x1u, 0x3u, 0x7u, 0xfu};
    static constexpr uint8_t kCount[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};  // bits set
    for (; m0 < last; m0 += 4) {
        unsigned bits = test.mask(m0) & kTail[std::min(last - m0, 4u)];
        if (own && k - m0 < 4u) bits &= ~(1u << (k - m0));
        if (bits == 0) continue;
        uint32_t count = kCount[bits];
        // Past the cap: only the first ones in cell order count.
        for (; count > left; --count) bits &= ~(1u << (31 - std::countl_zero(bits)));
        NeighbourPush lanes;
        // Whether someone holds it back is asked only until someone does.
        if (count == 1) {
            // One neighbour in the block (the common case in a thin crowd): that lane alone.
            const unsigned j = unsigned(std::countr_zero(bits));
            test.lane(m0 + j, j, lanes, !settled);
        } else {
            test.push(m0, lanes, !settled);
        }
        settled = settled || (bits & lanes.holds) != 0;
        if (bits & lanes.sameSpot) {
            addInOrder(k, m0, bits, lanes, pushX, pushZ);
        } else {
            for (unsigned rest = bits; rest != 0; rest &= rest - 1u) {
                const unsigned j = unsigned(std::countr_zero(rest));
                pushX += lanes.x[j];
                pushZ += lanes.z[j];
            }
        }
        left -= count;
        if (left == 0) return true;
    }
    return false;
}

void NavWorld::addInOrder(uint32_t k, uint32_t m0, unsigned bits, const NeighbourPush& lanes, float& pushX,
                          float& pushZ) const {
    const uint32_t* order = grid_.items().data();
    for (unsigned rest = bits; rest != 0; rest &= rest - 1u) {
        const unsigned j = unsigned(std::countr_zero(rest));
        if (lanes.sameSpot & (1u << j)) {
            // Same spot: part along a direction fixed by the pair (by their slots, which do not
            // change as the crowd is reordered), opposite for each.
            const uint32_t si = denseSlot_[order[k]], sj = denseSlot_[order[m0 + j]];
            const uint32_t lo = std::min(si, sj), hi = std::max(si, sj);
            const float a = float((lo * 2654435761u) ^ (hi * 40503u)) * (kTwoPi / 4294967296.0f);
            const float s = si < sj ? 1.0f : -1.0f;
            float sn, cs;
            core::stable::sincos(a, sn, cs);
            pushX += (s * cs) * lanes.weight[j];
            pushZ += (s * sn) * lanes.weight[j];
        } else {
            pushX += lanes.x[j];
            pushZ += lanes.z[j];
        }
    }
}

bool NavWorld::staysInPolygon(uint32_t i, const Vec3& from, const Vec3& to) {
    const float sx = to.x - from.x, sz = to.z - from.z;
    const float step = std::sqrt(sx * sx + sz * sz);
    if (step < clear_[i]) {
        clear_[i] -= step;
        return true;
    }
    // Clearly inside or outside; within a hair of an edge the exact test decides.
    constexpr float kMargin = 1e-3f;
    const float c = polys_.clearance(poly_[i], to.x, to.z);
    if (c > kMargin) {
        clear_[i] = c - kMargin;
        return true;
    }
    clear_[i] = 0.0f;
    return c >= -kMargin && polys_.contains(poly_[i], to.x, to.z);
}

void NavWorld::moveAgent(uint32_t i, const Vec3& target, Vec3& v, float dt, Worker& w) {
    const Vec3 p = pos_[i];
    Vec3 np = target;
    bool moved = true;
    if (corridorSlot_[i] != kNone) {
        clear_[i] = 0.0f;
        dtPathCorridor& c = corridor(i);
        if (c.movePosition(&target.x, w.query, filter_.get())) {
            const float* cp = c.getPos();
            np = Vec3(cp[0], cp[1], cp[2]);
            poly_[i] = polys_.dense(uint32_t(c.getFirstPoly()));
        } else {
            moved = false;
        }
    } else if (staysInPolygon(i, p, target)) {
        // Still inside its polygon: no walk along the surface, only the ground's height.
        float y = p.y;
        if (!polys_.planeHeight(poly_[i], target.x, target.z, y)) w.query->getPolyHeight(polys_.ref(poly_[i]), &target.x, &y);
        np.y = y;
    } else if (const uint32_t next = polys_.neighbourHolding(poly_[i], p, target, *filter_); next != kNone) {
        // Over the edge into a neighbour that holds the target: where the surface walk would end.
        float y = target.y;
        if (!polys_.planeHeight(next, target.x, target.z, y)) w.query->getPolyHeight(polys_.ref(next), &target.x, &y);
        np.y = y;
        poly_[i] = next;
    } else if (Vec3 slid(0.0f); polys_.wallSlide(poly_[i], p, target, *filter_, slid) == NavPolyIndex::Slide::kSlid) {
        // Against a wall with no way on within reach: slid along it, where the surface walk
        // would end, without the walk.
        float y = slid.y;
        if (!polys_.planeHeight(poly_[i], slid.x, slid.z, y)) w.query->getPolyHeight(polys_.ref(poly_[i]), &slid.x, &y);
        np = Vec3(slid.x, y, slid.z);
    } else {
        constexpr int kMaxVisited = 16;
        dtPolyRef visited[kMaxVisited];
        int nvisited = 0;
        float reached[3];
        if (dtStatusSucceed(w.query->moveAlongSurface(polys_.ref(poly_[i]), &p.x, &target.x, filter_.get(), reached,
                                                      visited, &nvisited, kMaxVisited)) &&
            nvisited > 0) {
            const uint32_t now = polys_.dense(uint32_t(visited[nvisited - 1]));
            float y = reached[1];
            if (!polys_.planeHeight(now, reached[0], reached[2], y)) w.query->getPolyHeight(visited[nvisited - 1], reached, &y);
            np = Vec3(reached[0], y, reached[2]);
            if (now != kNone) poly_[i] = now;
        } else {
            moved = false;
        }
    }
    if (!moved) {
        v = Vec3(0.0f);
        return;
    }
    const Vec3 step(np.x - p.x, 0.0f, np.z - p.z);
    // Blocked by the mesh edge: keep only the part of the velocity that happened.
    if (glm::dot(step, step) < 0.9f * glm::dot(v, v) * dt * dt) v = step / dt;
    pos_[i] = np;
}

// Called from the steering pass alone, once per agent: inlined there.
[[gnu::always_inline]] inline void NavWorld::steerAgent(uint32_t i, float dt, Worker& w, const Vec3& push, bool settled) {
    uint16_t f = uint16_t(flags_[i] & ~kWaiting);
    if (!(f & kOnMesh) || poly_[i] == kNone) return;
    const Vec3 p = pos_[i];
    const float speed = speed_[i];
    const float accel = accel_[i];
    Vec3 desired(0.0f);
    if ((f & (kHasPath | kArrived)) == (kHasPath | kArrived)) {
        // Pushed off the end of its path by someone passing: it walks back.
        const float back = stop_[i] + settings_.arrivalTolerance + 2.0f * radius_[i];
        const float gx = goal_[i].x - p.x, gz = goal_[i].z - p.z;
        if (gx * gx + gz * gz > back * back) {
            f &= uint16_t(~kArrived);
            cornerPoly_[i] = kNone;
        }
    }
    if ((f & (kHasPath | kArrived)) == kHasPath) {
        Vec3 corner = corner_[i];
        float dx = corner.x - p.x, dz = corner.z - p.z;
        const float near = 2.0f * radius_[i] + 2.0f * speed * dt;
        const uint32_t here = poly_[i];
        // From a point on the straight line to its corner the string pulls to that same
        // corner, along the same way. So the corner is worked out again on a new way, right at
        // the corner, near it to turn it early once the agent moved a little since the last
        // time, every so many frames when others pushed it off the line, and after a long
        // while as a safeguard. Stepping onto the next polygon of a tree's way keeps the way
        // ahead as it was, unless the corner was only where the look-ahead ended.
        const float toCornerSq = dx * dx + dz * dz;
        const uint32_t stagger = frame_ + denseSlot_[i];
        const float again = kRepullStep * radius_[i];
        const float againSq = again * again;
        bool refresh = toCornerSq < againSq || (stagger & (kCornerRefreshFrames - 1)) == 0;
        const bool newPoly = cornerPoly_[i] != here;
        const bool check = (stagger & (kCornerCheckFrames - 1)) == 0;
        const bool nearCorner = toCornerSq < near * near;
        if (!refresh && (newPoly || check || nearCorner)) {
            // Where it stood when the corner was last worked out, and how far off the line.
            const float fx = p.x - cornerFromX_[i], fz = p.z - cornerFromZ_[i];
            bool offLine = false;
            if (newPoly || check) {
                const float lx = corner.x - cornerFromX_[i], lz = corner.z - cornerFromZ_[i];
                const float side = lx * fz - lz * fx;  // distance off the line, times the line's length
                offLine = side * side > againSq * (lx * lx + lz * lz);
            }
            if (newPoly) {
                bool onWay = false;
                if (cornerPoly_[i] != kNone && tree_[i] != kNone && !offLine && !(f & kCornerCut)) {
                    const NavPathTree& tree = trees_[tree_[i]]->tree;
                    onWay = tree.settled(cornerPoly_[i]) && tree.parent(cornerPoly_[i]) == here;
                }
                if (onWay)
                    cornerPoly_[i] = here;
                else
                    refresh = true;
            }
            refresh = refresh || (check && offLine) || (nearCorner && fx * fx + fz * fz >= againSq);
        }
        if (refresh) {
            ++w.corners;
            Vec3 found[2];
            int nc = 0;
            bool reachesEnd = false;
            bool cut = false;  // the corner is where the look-ahead ended, not a turn of the way
            bool known = true;
            if (tree_[i] != kNone) {
                const NavPathTree& tree = trees_[tree_[i]]->tree;
                uint32_t way[kLookAhead];
                int count = 0;
                const bool whole = walkTree(tree, here, way, kLookAhead, count);
                if (count == 0) {
                    known = false;  // its tree has not reached this polygon yet
                    f |= kLost;
                } else {
                    Vec3 end = goal_[i];
                    if (!whole) polys_.portalMid(way[count - 1], tree.parent(way[count - 1]), end);
                    // The second corner only tells how far the end lies past the first: a way
                    // cut short of its end needs just the first.
                    nc = polys_.stringPull(way, count, p, end, found, whole ? 2 : 1, reachesEnd);
                    cut = !whole && nc == 1 && reachesEnd;
                    reachesEnd = reachesEnd && whole;
                }
            } else {
                float corners[2 * 3];
                unsigned char cornerFlags[2];
                dtPolyRef cornerRefs[2];
                nc = corridor(i).findCorners(corners, cornerFlags, cornerRefs, 2, w.query, filter_.get());
                for (int k = 0; k < nc; ++k) found[k] = Vec3(corners[k * 3], corners[k * 3 + 1], corners[k * 3 + 2]);
                reachesEnd = nc > 0 && (cornerFlags[nc - 1] & DT_STRAIGHTPATH_END);
            }
            if (!known) {
                // Keep heading for the last corner until the tree catches up.
            } else if (nc == 0) {
                f |= kArrived;
            } else {
                corner = found[0];
                float tail = -1.0f;
                if (reachesEnd) tail = nc == 1 ? 0.0f : core::stable::hypot(found[1].x - found[0].x, found[1].z - found[0].z);
                corner_[i] = corner;
                cornerTail_[i] = tail;
                cornerPoly_[i] = here;
                cornerFromX_[i] = p.x;
                cornerFromZ_[i] = p.z;
                f = cut ? uint16_t(f | kCornerCut) : uint16_t(f & ~kCornerCut);
                dx = corner.x - p.x;
                dz = corner.z - p.z;
            }
        }
        if (!(f & kArrived)) {
            const float dist = std::sqrt(dx * dx + dz * dz);
            float want = speed;
            if (cornerTail_[i] >= 0.0f) {
                const float toStop = dist + cornerTail_[i] - stop_[i];
                // Near the end, a crowd bound for one point gathers round it instead of
                // shoving inward: an agent blocked there by others waits, and walks on as
                // soon as they make room; it keeps its destination all the while.
                if (toStop <= settings_.arrivalTolerance) {
                    f |= kArrived;
                    want = 0.0f;
                } else if (settled) {
                    f |= kWaiting;
                    want = 0.0f;
                } else {
                    // Brake within what the acceleration allows, and ease in over the last
                    // two radii.
                    want = std::min(want, speed * toStop / (2.0f * radius_[i]));
                    if (accel > 0.0f) want = std::min(want, std::sqrt(2.0f * accel * toStop));
                }
            }
            if (dist > 1e-6f) desired = Vec3(dx, 0.0f, dz) * (want / dist);
        }
    }
    // In the ground plane: every velocity here has y = 0, so the sums below are the ones the
    // three-component forms would give, to the bit.
    const float sw = settings_.separationWeight * speed;
    float desX = desired.x + push.x * sw, desZ = desired.z + push.z * sw;
    if (const float d2 = desX * desX + desZ * desZ; d2 > speed * speed) {
        const float s = speed / std::sqrt(d2);
        desX *= s;
        desZ *= s;
    }
    float vx = vel_[i].x, vz = vel_[i].z;
    float dvx = desX - vx, dvz = desZ - vz;
    const float maxDv = accel * dt;
    if (const float dvLen2 = dvx * dvx + dvz * dvz; dvLen2 > maxDv * maxDv) {
        const float s = maxDv / std::sqrt(dvLen2);
        dvx *= s;
        dvz *= s;
    }
    vx += dvx;
    vz += dvz;
    if (const float v2 = vx * vx + vz * vz; v2 > speed * speed) {
        const float s = speed > 0.0f ? speed / std::sqrt(v2) : 0.0f;
        vx *= s;
        vz *= s;
    }
    Vec3 v(vx, 0.0f, vz);
    if ((vx * vx + vz * vz) * dt * dt > 1e-10f)
        moveAgent(i, Vec3(p.x + vx * dt, p.y, p.z + vz * dt), v, dt, w);
    else
        v = Vec3(0.0f);
    vel_[i] = v;

    if (f & kUpdateRotation) {
        const float vh2 = v.x * v.x + v.z * v.z;
        if (vh2 > 0.01f) {
            const float diff = wrapAngle(fastAtan2(v.x, v.z) - yaw_[i]);
            const float step = angular_[i] * core::kDeg2Rad * dt;
            yaw_[i] = wrapAngle(yaw_[i] + std::clamp(diff, -step, step));
        }
    }
    flags_[i] = f;
}

}  // namespace engine::nav
