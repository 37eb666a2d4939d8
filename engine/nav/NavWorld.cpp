#include "engine/nav/NavWorld.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine::nav {

using core::Debug;

namespace {

constexpr uint32_t kChunkBits = 8;
constexpr uint32_t kChunkSize = 1u << kChunkBits;
constexpr float kPi = 3.14159265358979f;
constexpr uint32_t kCornerRefreshFrames = 8;  // power of two

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float nonNegative(float v) { return std::isfinite(v) && v > 0.0f ? v : 0.0f; }

}  // namespace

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

dtPathCorridor& NavWorld::corridor(uint32_t dense) const {
    return corridorChunks_[dense >> kChunkBits][dense & (kChunkSize - 1)];
}

void NavWorld::ensureCorridors(uint32_t count) {
    while (corridorCapacity_ < count) {
        auto chunk = std::make_unique<dtPathCorridor[]>(kChunkSize);
        for (uint32_t k = 0; k < kChunkSize; ++k) chunk[k].init(settings_.maxPathPolys);
        corridorChunks_.push_back(std::move(chunk));
        corridorCapacity_ += kChunkSize;
    }
}

void NavWorld::copyCorridor(uint32_t from, uint32_t to) {
    const dtPathCorridor& src = corridor(from);
    dtPathCorridor& dst = corridor(to);
    dst.reset(src.getFirstPoly(), src.getPos());
    if (src.getPathCount() > 0) dst.setCorridor(src.getTarget(), src.getPath(), src.getPathCount());
}

void NavWorld::setMesh(const NavMesh* mesh) {
    dtFreeNavMeshQuery(query_);
    dtFreeNavMeshQuery(pathQuery_);
    query_ = pathQuery_ = nullptr;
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
        }
    }
    queueHead_ = queueCount_ = 0;
    inFlight_ = {};
    for (uint32_t i = 0; i < agentCount(); ++i) {
        flags_[i] &= uint8_t(~(kHasPath | kPending | kStale | kArrived | kQueued | kInFlight));
        snap(i, pos_[i]);
    }
}

void NavWorld::snap(uint32_t i, const Vec3& position) {
    vel_[i] = Vec3(0.0f);
    dtPolyRef ref = 0;
    float pt[3];
    if (query_ && finite(position) &&
        dtStatusSucceed(query_->findNearestPoly(&position.x, &settings_.snapHalfExtents.x, filter_.get(), &ref, pt)) &&
        ref) {
        pos_[i] = Vec3(pt[0], pt[1], pt[2]);
        flags_[i] |= kOnMesh;
    } else {
        ref = 0;
        pos_[i] = finite(position) ? position : Vec3(0.0f);
        flags_[i] &= uint8_t(~kOnMesh);
    }
    corridor(i).reset(ref, &pos_[i].x);
}

NavAgentHandle NavWorld::addAgent(const Vec3& position, const NavAgentParams& p) {
    uint32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = uint32_t(slotDense_.size());
        slotDense_.push_back(kNone);
        slotGeneration_.push_back(1);
    }
    const uint32_t i = agentCount();
    pos_.push_back(position);
    vel_.push_back(Vec3(0.0f));
    dest_.push_back(position);
    speed_.push_back(nonNegative(p.speed));
    accel_.push_back(nonNegative(p.acceleration));
    angular_.push_back(nonNegative(p.angularSpeed));
    radius_.push_back(std::max(nonNegative(p.radius), 0.01f));
    stop_.push_back(nonNegative(p.stoppingDistance));
    yaw_.push_back(0.0f);
    flags_.push_back(p.updateRotation ? kUpdateRotation : 0);
    corner_.push_back(position);
    cornerTail_.push_back(-1.0f);
    cornerPoly_.push_back(0);
    denseSlot_.push_back(slot);
    ensureCorridors(i + 1);
    slotDense_[slot] = i;
    snap(i, position);
    return {slot, slotGeneration_[slot]};
}

bool NavWorld::removeAgent(NavAgentHandle h) {
    const uint32_t i = denseIndex(h);
    if (i == kNone) return false;
    const uint32_t last = agentCount() - 1;
    if (i != last) {
        pos_[i] = pos_[last];
        vel_[i] = vel_[last];
        dest_[i] = dest_[last];
        speed_[i] = speed_[last];
        accel_[i] = accel_[last];
        angular_[i] = angular_[last];
        radius_[i] = radius_[last];
        stop_[i] = stop_[last];
        yaw_[i] = yaw_[last];
        flags_[i] = flags_[last];
        corner_[i] = corner_[last];
        cornerTail_[i] = cornerTail_[last];
        cornerPoly_[i] = cornerPoly_[last];
        denseSlot_[i] = denseSlot_[last];
        copyCorridor(last, i);
        slotDense_[denseSlot_[i]] = i;
    }
    pos_.pop_back();
    vel_.pop_back();
    dest_.pop_back();
    speed_.pop_back();
    accel_.pop_back();
    angular_.pop_back();
    radius_.pop_back();
    stop_.pop_back();
    yaw_.pop_back();
    flags_.pop_back();
    corner_.pop_back();
    cornerTail_.pop_back();
    cornerPoly_.pop_back();
    denseSlot_.pop_back();
    // Its queued entry or running search is dropped by the generation when it comes up.
    slotDense_[h.index] = kNone;
    if (++slotGeneration_[h.index] == 0) slotGeneration_[h.index] = 1;
    freeSlots_.push_back(h.index);
    return true;
}

bool NavWorld::setDestination(NavAgentHandle h, const Vec3& destination) {
    const uint32_t i = denseIndex(h);
    if (i == kNone || !(flags_[i] & kOnMesh)) return false;
    if (!finite(destination)) {
        Debug::logWarning("NavWorld: ignoring a destination that is not a finite position");
        return false;
    }
    dest_[i] = destination;
    flags_[i] |= kPending;
    if (flags_[i] & kInFlight)
        inFlight_.restart = true;
    else if (!(flags_[i] & kQueued))
        enqueue(h.index);
    return true;
}

bool NavWorld::resetPath(NavAgentHandle h) {
    const uint32_t i = denseIndex(h);
    if (i == kNone) return false;
    // A queued or running request is dropped when it comes up, as the agent no longer waits.
    flags_[i] &= uint8_t(~(kHasPath | kPending | kStale | kArrived));
    dtPathCorridor& c = corridor(i);
    c.reset(c.getFirstPoly(), &pos_[i].x);
    return true;
}

bool NavWorld::warp(NavAgentHandle h, const Vec3& position) {
    const uint32_t i = denseIndex(h);
    if (i == kNone) return false;
    flags_[i] &= uint8_t(~(kHasPath | kPending | kStale | kArrived));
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
    flags_[i] = on ? uint8_t(flags_[i] | kUpdateRotation) : uint8_t(flags_[i] & ~kUpdateRotation);
    return true;
}

bool NavWorld::setRadius(NavAgentHandle h, float v) {
    const uint32_t i = denseIndex(h);
    if (i == kNone) return false;
    radius_[i] = std::max(nonNegative(v), 0.01f);
    return true;
}

bool NavWorld::setStoppingDistance(NavAgentHandle h, float v) {
    const uint32_t i = denseIndex(h);
    if (i == kNone) return false;
    stop_[i] = nonNegative(v);
    return true;
}

bool NavWorld::setRotation(NavAgentHandle h, const Quat& q) {
    const uint32_t i = denseIndex(h);
    if (i == kNone) return false;
    const Vec3 f = q * Vec3(0.0f, 0.0f, 1.0f);
    if (f.x * f.x + f.z * f.z > 1e-12f) yaw_[i] = std::atan2(f.x, f.z);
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
    return glm::angleAxis(yaw_[i], Vec3(0.0f, 1.0f, 0.0f));
}

Vec3 NavWorld::destination(NavAgentHandle h) const {
    const uint32_t i = denseIndex(h);
    return i == kNone ? Vec3(0.0f) : dest_[i];
}

NavAgentParams NavWorld::params(NavAgentHandle h) const {
    const uint32_t i = denseIndex(h);
    if (i == kNone) return {};
    return {radius_[i], speed_[i], accel_[i], angular_[i], stop_[i], bool(flags_[i] & kUpdateRotation)};
}

float NavWorld::remainingDistance(NavAgentHandle h) const {
    const uint32_t i = denseIndex(h);
    if (i == kNone) return 0.0f;
    if (!(flags_[i] & kHasPath)) return (flags_[i] & kPending) ? std::numeric_limits<float>::infinity() : 0.0f;
    constexpr int kMaxCorners = 32;
    float corners[kMaxCorners * 3];
    unsigned char cflags[kMaxCorners];
    dtPolyRef refs[kMaxCorners];
    const int n = corridor(i).findCorners(corners, cflags, refs, kMaxCorners, query_, filter_.get());
    float sum = 0.0f;
    Vec3 prev = pos_[i];
    for (int k = 0; k < n; ++k) {
        const Vec3 c(corners[k * 3], corners[k * 3 + 1], corners[k * 3 + 2]);
        sum += glm::length(c - prev);
        prev = c;
    }
    // More corners than fit: the rest of the way is at least the straight line to the end.
    if (n == kMaxCorners && !(cflags[n - 1] & DT_STRAIGHTPATH_END)) {
        const float* t = corridor(i).getTarget();
        sum += glm::length(Vec3(t[0], t[1], t[2]) - prev);
    }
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
    if (queueCount_ == queue_.size()) {
        std::vector<Request> grown(std::max<size_t>(64, queue_.size() * 2));
        for (uint32_t k = 0; k < queueCount_; ++k) grown[k] = queue_[(queueHead_ + k) % queue_.size()];
        queue_ = std::move(grown);
        queueHead_ = 0;
    }
    queue_[(queueHead_ + queueCount_) % queue_.size()] = {slot, slotGeneration_[slot]};
    ++queueCount_;
    flags_[slotDense_[slot]] |= kQueued;
}

bool NavWorld::popRequest(Request& out) {
    while (queueCount_ > 0) {
        out = queue_[queueHead_];
        queueHead_ = uint32_t((queueHead_ + 1) % queue_.size());
        --queueCount_;
        if (slotGeneration_[out.slot] != out.generation) continue;  // agent removed
        const uint32_t i = slotDense_[out.slot];
        flags_[i] &= uint8_t(~kQueued);
        if (flags_[i] & kPending) return true;  // otherwise reset or warped since
    }
    return false;
}

bool NavWorld::startSearch(uint32_t slot) {
    const uint32_t i = slotDense_[slot];
    ++stats_.searchesStarted;
    inFlight_ = {};
    const dtPolyRef startRef = corridor(i).getFirstPoly();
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

void NavWorld::failPath(uint32_t i) {
    flags_[i] &= uint8_t(~(kHasPath | kPending | kArrived));
    flags_[i] |= kStale;
    dtPathCorridor& c = corridor(i);
    c.reset(c.getFirstPoly(), &pos_[i].x);
    ++stats_.searchesCompleted;
}

void NavWorld::finishSearch(unsigned int status) {
    const InFlight run = inFlight_;
    inFlight_.active = false;
    const uint32_t i = slotDense_[run.slot];
    flags_[i] &= uint8_t(~kInFlight);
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
    dtPathCorridor& c = corridor(i);
    const dtPolyRef current = c.getFirstPoly();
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
    c.setCorridor(&target.x, path, n);
    cornerPoly_[i] = 0;
    flags_[i] |= kHasPath;
    flags_[i] &= uint8_t(~(kStale | kPending | kArrived));
    ++stats_.searchesCompleted;
}

void NavWorld::servePathRequests() {
    int budget = iterationsPerFrame_;
    while (budget > 0) {
        if (inFlight_.active) {
            const bool alive = slotGeneration_[inFlight_.slot] == inFlight_.generation;
            const uint32_t i = alive ? slotDense_[inFlight_.slot] : kNone;
            if (!alive || !(flags_[i] & kPending)) {  // removed, reset or warped meanwhile
                if (alive) flags_[i] &= uint8_t(~kInFlight);
                inFlight_.active = false;
                continue;
            }
            if (inFlight_.restart) {  // its destination changed
                flags_[i] &= uint8_t(~kInFlight);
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

void NavWorld::update(float dt) {
    stats_ = {};
    if (!mesh_) return;
    servePathRequests();
    if (dt > 0.0f && std::isfinite(dt)) steer(dt);
}

void NavWorld::steer(float dt) {
    const uint32_t n = agentCount();
    if (n == 0) return;
    ++frame_;
    float maxRadius = 0.0f;
    for (uint32_t i = 0; i < n; ++i) maxRadius = std::max(maxRadius, radius_[i]);
    const float range = settings_.separationRange;
    grid_.build(pos_.data(), n, 2.0f * maxRadius * range);

    // Separation first, from this frame's positions, so the result does not depend on order:
    // agents are visited in cell order, over copies of what the pass reads laid out in that
    // order, so neighbours sit next to each other in memory.
    push_.resize(n);
    settled_.resize(n);
    const int maxNeighbours = settings_.maxNeighbours;
    const bool gridded = grid_.built();
    const uint32_t* order = grid_.items().data();
    if (gridded) {
        cellX_.resize(n);
        cellZ_.resize(n);
        cellRadius_.resize(n);
        cellDestX_.resize(n);
        cellDestZ_.resize(n);
        cellFlags_.resize(n);
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t j = order[k];
            cellX_[k] = pos_[j].x;
            cellZ_[k] = pos_[j].z;
            cellRadius_[k] = radius_[j];
            cellDestX_[k] = dest_[j].x;
            cellDestZ_[k] = dest_[j].z;
            cellFlags_[k] = flags_[j];
        }
    }
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t i = gridded ? order[k] : k;
        Vec3 push(0.0f);
        bool settled = false;
        if (gridded && (cellFlags_[k] & kOnMesh)) {
            const Vec3 p(cellX_[k], 0.0f, cellZ_[k]);
            const Vec3 goal(cellDestX_[k], 0.0f, cellDestZ_[k]);
            const float goalD2 = (p.x - goal.x) * (p.x - goal.x) + (p.z - goal.z) * (p.z - goal.z);
            const float r = cellRadius_[k];
            int count = 0;
            grid_.forEachRunNear(p, [&](uint32_t begin, uint32_t end) {
                for (uint32_t m = begin; m < end; ++m) {
                    if (m == k || !(cellFlags_[m] & kOnMesh)) continue;
                    float dx = p.x - cellX_[m], dz = p.z - cellZ_[m];
                    const float reach = (r + cellRadius_[m]) * range;
                    const float d2 = dx * dx + dz * dz;
                    if (d2 >= reach * reach) continue;
                    const float d = std::sqrt(d2);
                    if (d < 1e-4f) {
                        // Same spot: part along a direction fixed by the pair, opposite for each.
                        const uint32_t j = order[m];
                        const uint32_t lo = std::min(i, j), hi = std::max(i, j);
                        const float a = float((lo * 2654435761u) ^ (hi * 40503u)) * (2.0f * kPi / 4294967296.0f);
                        const float s = i < j ? 1.0f : -1.0f;
                        dx = s * std::cos(a);
                        dz = s * std::sin(a);
                    } else {
                        dx /= d;
                        dz /= d;
                    }
                    const float w = 1.0f - d / reach;
                    push.x += dx * w;
                    push.z += dz * w;
                    ++count;
                    // Bound for the same place: settle beside one who arrived, or when the goal
                    // is within reach and a neighbour stands nearer to it.
                    const float otherX = cellDestX_[m] - goal.x, otherZ = cellDestZ_[m] - goal.z;
                    if (otherX * otherX + otherZ * otherZ < reach * reach) {
                        const float ox = cellX_[m] - goal.x, oz = cellZ_[m] - goal.z;
                        if ((cellFlags_[m] & kArrived) || (goalD2 < reach * reach && ox * ox + oz * oz < goalD2))
                            settled = true;
                    }
                    if (count >= maxNeighbours) return false;
                }
                return true;
            });
        }
        push_[i] = push;
        settled_[i] = settled;
    }

    const float weight = settings_.separationWeight;
    const float tolerance = settings_.arrivalTolerance;
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t f = flags_[i];
        if (!(f & kOnMesh)) continue;
        dtPathCorridor& c = corridor(i);
        const Vec3 p = pos_[i];
        const float speed = speed_[i];
        const float accel = accel_[i];
        Vec3 desired(0.0f);
        if ((f & (kHasPath | kArrived)) == kHasPath) {
            Vec3 corner = corner_[i];
            float dx = corner.x - p.x, dz = corner.z - p.z;
            const float near = 2.0f * radius_[i] + 2.0f * speed * dt;
            if (cornerPoly_[i] != c.getFirstPoly() || ((frame_ + i) & (kCornerRefreshFrames - 1)) == 0 ||
                dx * dx + dz * dz < near * near) {
                float corners[2 * 3];
                unsigned char cornerFlags[2];
                dtPolyRef cornerRefs[2];
                const int nc = c.findCorners(corners, cornerFlags, cornerRefs, 2, query_, filter_.get());
                if (nc == 0) {
                    f |= kArrived;
                } else {
                    corner = Vec3(corners[0], corners[1], corners[2]);
                    float tail = -1.0f;
                    if (cornerFlags[0] & DT_STRAIGHTPATH_END)
                        tail = 0.0f;
                    else if (nc == 2 && (cornerFlags[1] & DT_STRAIGHTPATH_END))
                        tail = std::hypot(corners[3] - corners[0], corners[5] - corners[2]);
                    corner_[i] = corner;
                    cornerTail_[i] = tail;
                    cornerPoly_[i] = c.getFirstPoly();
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
                    // shoving inward: an agent blocked there by others counts as arrived.
                    if (toStop <= tolerance || settled_[i]) {
                        f |= kArrived;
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
        desired += push_[i] * (weight * speed);
        const float d2 = glm::dot(desired, desired);
        if (d2 > speed * speed) desired *= speed / std::sqrt(d2);

        Vec3 v = vel_[i];
        Vec3 dv = desired - v;
        const float maxDv = accel * dt;
        const float dvLen2 = glm::dot(dv, dv);
        if (dvLen2 > maxDv * maxDv) dv *= maxDv / std::sqrt(dvLen2);
        v += dv;
        if (const float v2 = glm::dot(v, v); v2 > speed * speed) v *= (speed > 0.0f ? speed / std::sqrt(v2) : 0.0f);

        if (glm::dot(v, v) * dt * dt > 1e-10f) {
            const Vec3 target = p + v * dt;
            if (c.movePosition(&target.x, query_, filter_.get())) {
                const float* np = c.getPos();
                const Vec3 moved(np[0] - p.x, 0.0f, np[2] - p.z);
                // Blocked by the mesh edge: keep only the part of the velocity that happened.
                if (glm::dot(moved, moved) < 0.9f * glm::dot(v, v) * dt * dt) v = moved / dt;
                pos_[i] = Vec3(np[0], np[1], np[2]);
            } else {
                v = Vec3(0.0f);
            }
        } else {
            v = Vec3(0.0f);
        }
        vel_[i] = v;

        if (f & kUpdateRotation) {
            const float vh2 = v.x * v.x + v.z * v.z;
            if (vh2 > 0.01f) {
                float diff = std::atan2(v.x, v.z) - yaw_[i];
                diff = std::remainder(diff, 2.0f * kPi);
                const float step = angular_[i] * core::kDeg2Rad * dt;
                yaw_[i] = std::remainder(yaw_[i] + std::clamp(diff, -step, step), 2.0f * kPi);
            }
        }
        flags_[i] = f;
    }
}

}  // namespace engine::nav
