#pragma once
// DetourCrowd as the reference crowd, in three settings:
//   Defaults        its full update: adaptive velocity-obstacle avoidance at dtCrowd's default
//                   quality (7 divisions, 2 rings, depth 5), separation, corner anticipation
//                   and both path optimisations;
//   LowQuality      the same with the cheapest adaptive avoidance (5 divisions, 2 rings, depth 1);
//   SeparationOnly  separation and path following only: the features our crowd has.
// Its packaged path queue serves 100 search iterations per update, so at thousands of agents
// most would wait for paths; every agent is therefore handed a whole path before the first
// update and again when it arrives, outside the measured time, and everyone walks.

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Math.h"

namespace bench {

enum class CrowdSetting { Defaults, LowQuality, SeparationOnly };

inline const char* crowdSettingName(CrowdSetting s) {
    switch (s) {
        case CrowdSetting::Defaults: return "defaults";
        case CrowdSetting::LowQuality: return "low_quality";
        case CrowdSetting::SeparationOnly: return "separation_only";
    }
    return "";
}

class DetourCrowdReference {
public:
    using Vec3 = engine::core::Vec3;
    // `pick` gives a start or goal point (snapped to the mesh here).
    DetourCrowdReference(const dtNavMesh& mesh, int agents, CrowdSetting setting, float radius, float speed,
                         float acceleration, std::function<Vec3()> pick)
        : pick_(std::move(pick)) {
        // dtCrowd and the query want a mutable mesh pointer; they only read through it.
        dtNavMesh* nav = const_cast<dtNavMesh*>(&mesh);
        crowd_ = dtAllocCrowd();
        crowd_->init(agents, radius, nav);
        query_ = dtAllocNavMeshQuery();
        query_->init(nav, 8192);
        dtObstacleAvoidanceParams low = *crowd_->getObstacleAvoidanceParams(0);
        low.velBias = 0.5f;
        low.adaptiveDivs = 5;
        low.adaptiveRings = 2;
        low.adaptiveDepth = 1;
        crowd_->setObstacleAvoidanceParams(1, &low);
        dtCrowdAgentParams p{};
        p.radius = radius;
        p.height = 1.8f;
        p.maxAcceleration = acceleration;
        p.maxSpeed = speed;
        p.collisionQueryRange = radius * 12.0f;
        p.pathOptimizationRange = radius * 30.0f;
        p.separationWeight = 2.0f;
        p.obstacleAvoidanceType = setting == CrowdSetting::LowQuality ? 1 : 0;
        p.updateFlags = setting == CrowdSetting::SeparationOnly
                            ? DT_CROWD_SEPARATION
                            : DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                                  DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
        path_.resize(1024);
        for (int i = 0; i < agents; ++i) {
            dtPolyRef ref = 0;
            Vec3 at(0.0f);
            if (!snap(pick_(), ref, at)) continue;
            const int idx = crowd_->addAgent(&at.x, &p);
            if (idx >= 0) givePath(idx);
        }
    }
    ~DetourCrowdReference() {
        dtFreeCrowd(crowd_);
        dtFreeNavMeshQuery(query_);
    }
    DetourCrowdReference(const DetourCrowdReference&) = delete;
    DetourCrowdReference& operator=(const DetourCrowdReference&) = delete;

    void update(float dt) { crowd_->update(dt, nullptr); }

    // Arrivals get their next path; outside the measured time.
    void retargetArrived() {
        for (int i = 0; i < crowd_->getAgentCount(); ++i) {
            const dtCrowdAgent* a = crowd_->getAgent(i);
            if (!a->active) continue;
            if (a->targetState != DT_CROWDAGENT_TARGET_VALID || dtVdist2D(a->npos, a->targetPos) < 1.0f) givePath(i);
        }
    }

    int moving(float minSpeed = 0.1f) const {
        int n = 0;
        for (int i = 0; i < crowd_->getAgentCount(); ++i) {
            const dtCrowdAgent* a = crowd_->getAgent(i);
            if (a->active && dtVlen(a->vel) > minSpeed) ++n;
        }
        return n;
    }
    int agents() const { return crowd_->getAgentCount(); }

private:
    bool snap(const Vec3& p, dtPolyRef& ref, Vec3& out) {
        const float* ext = crowd_->getQueryHalfExtents();
        float pt[3];
        if (dtStatusFailed(query_->findNearestPoly(&p.x, ext, crowd_->getFilter(0), &ref, pt)) || !ref) return false;
        out = Vec3(pt[0], pt[1], pt[2]);
        return true;
    }
    void givePath(int idx) {
        dtCrowdAgent* a = crowd_->getEditableAgent(idx);
        dtPolyRef goalRef = 0;
        Vec3 goal(0.0f);
        const dtPolyRef start = a->corridor.getFirstPoly();
        if (!start || !snap(pick_(), goalRef, goal)) return;
        int n = 0;
        // dtCrowd keeps at most 256 polygons in an agent's corridor.
        query_->findPath(start, goalRef, a->npos, &goal.x, crowd_->getFilter(0), path_.data(), &n, 256);
        if (n == 0) return;
        float end[3] = {goal.x, goal.y, goal.z};
        if (path_[size_t(n - 1)] != goalRef) query_->closestPointOnPoly(path_[size_t(n - 1)], &goal.x, end, nullptr);
        a->corridor.setCorridor(end, path_.data(), n);
        a->targetRef = path_[size_t(n - 1)];
        dtVcopy(a->targetPos, end);
        a->targetState = DT_CROWDAGENT_TARGET_VALID;
        a->targetReplan = false;
        a->targetReplanTime = 0;
        a->state = DT_CROWDAGENT_STATE_WALKING;
    }

    dtCrowd* crowd_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;
    std::function<Vec3()> pick_;
    std::vector<dtPolyRef> path_;
};

}  // namespace bench
