#include "game/indicators/GX_OnScreenObjsCount.h"

void GX_OnScreenObjsCount::onBecameVisible() { ++ObjectCount; }

void GX_OnScreenObjsCount::onBecameInvisible() { --ObjectCount; }
