#include "game/crowd/GX_TriggerSearch.h"

#include "engine/core/GameObject.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Time.h"
#include "game/crowd/GX_AllNodes.h"
#include "game/crowd/GX_Follower.h"

namespace game {

using engine::core::Vec3;

namespace {
// Growth of the volume per second, as a straight-line distance between scale vectors.
constexpr float kGrowthRate = 50.0f;
// A volume this close to full size has finished its scan.
constexpr float kFullSizeTolerance = 0.2f;
}  // namespace

// Read at wake-up too, so an entry before the first frame rests the volume at its own size.
void GX_TriggerSearch::awake() { startingScale = transform().localScale(); }

void GX_TriggerSearch::start() {
    startingScale = transform().localScale();
    SearchedTransform = nullptr;
    ScanForFollowers = true;
}

void GX_TriggerSearch::StartScan() {
    SearchedTransform = nullptr;
    ScanForFollowers = true;
}

void GX_TriggerSearch::EndScan() {
    if (!SearchedTransform) {
        // Without wander nodes the result stays empty and the leader simply scans again.
        GX_AllNodes* nodes = GX_AllNodes::Instance.get();
        SearchedTransform = nodes ? nodes->getOneRandomNode() : nullptr;
    }
    ScanForFollowers = false;
    transform().setLocalScale(startingScale);
}

void GX_TriggerSearch::update() {
    const float full = static_cast<float>(scanArea);
    const Vec3 fullSize(full, full, full);
    engine::core::Transform& t = transform();
    if (ScanForFollowers) {
        t.setLocalScale(engine::core::math::moveTowards(t.localScale(), fullSize, kGrowthRate * engine::core::Time::deltaTime()));
    }
    if (engine::core::math::distance(t.localScale(), fullSize) < kFullSizeTolerance) EndScan();
}

void GX_TriggerSearch::onTriggerEnter(engine::core::Component& otherCollider) {
    engine::core::GameObject& other = otherCollider.gameObject();
    if (!other.tagContains("Followers")) return;
    GX_Follower* f = other.getComponent<GX_Follower>();
    if (!f) return;
    bool suitable = !f->isFollowingLeader || !f->data;
    if (!suitable && data) {
        suitable = f->data->groupId != data->groupId && f->data->GroupCount < data->GroupCount;
    }
    if (!suitable) return;
    SearchedTransform = &f->transform();
    EndScan();
}

void GX_TriggerSearch::deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) {
    loader.get(j, "scanArea", scanArea);
}

}  // namespace game
