/*
 * Moves the camera toward a point offset from the followed transform, a fraction of the gap per
 * frame. A missing target is looked up through the match's first group record, and that record's
 * presence also switches the offset from the scene's value to one computed from the on-screen
 * object count.
 */
#include "game/control/GX_CamFollower.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Time.h"
#include "game/indicators/GX_OnScreenObjsCount.h"
#include "game/state/ExtensionMethods.h"
#include "game/state/MatchState.h"

namespace game {

using engine::core::Vec3;

void GX_CamFollower::start() { thisTrans = &transform(); }

void GX_CamFollower::findPlayer() {
    MatchHost* match = MatchState::host();
    if (!match || match->groupRecords().empty()) return;
    // The record is kept even when its leader is gone; the lookup then repeats next frame.
    data = match->groupRecords()[0];
    if (!data) return;
    if (engine::core::GameObject* leader = data->groupLeader.get()) target = &leader->transform();
}

void GX_CamFollower::update() {
    // Runs before the canUpdate test, so the target can be found before following is enabled.
    if (!target) findPlayer();
    if (!canUpdate) return;
    engine::core::Transform* followed = target.get();
    if (!followed) {
        engine::core::Debug::log("Player Not Found");
        return;
    }
    // A target set by the scene skips the lookup, so data stays empty and the scene's
    // positionOffset holds.
    if (data) {
        distance = ExtensionMethods::RemapClamped(static_cast<float>(GX_OnScreenObjsCount::ObjectCount), 0.0f, 100.0f,
                                                  remapDistance.x, remapDistance.y);
        // With remapDistance (10, 30) and 100 objects, distance is 30 and the offset (0, 30, -45).
        positionOffset = Vec3(0.0f, distance, -1.5f * distance);
    }
    targetPos = followed->position() + positionOffset;

    engine::core::Transform* self = thisTrans.get();
    if (!self) return;
    const Vec3 here = self->position();
    // At 1/60 s this closes a third of the gap. The cap stops frames longer than 0.05 s from
    // overshooting.
    self->setPosition(here + (targetPos - here) * std::min(1.0f, engine::core::Time::deltaTime() * 20.0f));
}

void GX_CamFollower::deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) {
    loader.get(j, "target", target);
    loader.get(j, "remapDistance", remapDistance);
    loader.get(j, "positionOffset", positionOffset);
    loader.get(j, "canUpdate", canUpdate);
}

}  // namespace game
