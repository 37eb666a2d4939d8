#pragma once
// A fresh engine per test with the process-wide control state cleared.

#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "game/control/GX_TouchRotateSingle.h"
#include "game/indicators/GX_OnScreenObjsCount.h"
#include "game/match/GX_GameManager.h"
#include "tests/support/EngineFixture.h"

using namespace game;

class ControlTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        resetStatics();
    }
    void TearDown() override {
        EngineTest::TearDown();
        resetStatics();
    }
    static void resetStatics() {
        GX_TouchRotateSingle::eulerRotation = engine::core::Vec3(0, 0, 0);
        GX_OnScreenObjsCount::ObjectCount = 0;
        GX_GameManager::Instance = nullptr;
        GX_GameManager::isGameStarted = false;
        GX_GameManager::isGameEnded = false;
        engine::input::Input::reset();
        engine::render::Screen::reset();
    }
};
