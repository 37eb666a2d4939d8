/*
 * Steps a shared count up and down on visibility callbacks.
 */
#include "game/indicators/GX_OnScreenObjsCount.h"

namespace game {

void GX_OnScreenObjsCount::onBecameVisible() { ++ObjectCount; }

void GX_OnScreenObjsCount::onBecameInvisible() { --ObjectCount; }

}  // namespace game
