#pragma once
// A fresh engine per test with the process-wide control state cleared.

#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "game/control/GX_TouchRotateSingle.h"
#include "game/indicators/GX_OnScreenObjsCount.h"
#include "game/match/GX_GameManager.h"
#include "tests/support/EngineFixture.h"

using namespace game;

// The engine's reset (EngineTest) starts the game's process-wide state fresh too.
class ControlTest : public testsupport::EngineTest {};
