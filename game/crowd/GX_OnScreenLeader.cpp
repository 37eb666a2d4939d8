/*
 * Turns the visible and invisible callbacks into writes of one flag on the leader's record, looked
 * up through leaderScript at each call, so a record bound later is still reached.
 */
#include "game/crowd/GX_OnScreenLeader.h"

#include "engine/core/SceneLoader.h"
#include "game/crowd/GX_Leader.h"

namespace game {

void GX_OnScreenLeader::setOnScreen(bool onScreen) {
    GX_Leader* leader = leaderScript.get();
    if (!leader || !leader->data) return;
    leader->data->isLeaderOnScreen = onScreen;
}

void GX_OnScreenLeader::onBecameVisible() { setOnScreen(true); }

void GX_OnScreenLeader::onBecameInvisible() { setOnScreen(false); }

void GX_OnScreenLeader::deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) {
    loader.get(j, "leaderScript", leaderScript);
}

}  // namespace game
