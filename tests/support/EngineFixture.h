#pragma once
// A fresh engine for every test, and a behaviour that records its callbacks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace testsupport {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::core::Engine::reset();
        engine::core::Debug::setStderr(false);
    }
    void TearDown() override {
        engine::core::Engine::reset();
        engine::core::Debug::setStderr(true);
    }
    engine::core::Engine& engine() { return engine::core::Engine::instance(); }
    engine::core::Scene& scene() { return engine().scene(); }
    // Frames of 1/30 s (the game's frame rate).
    void frames(int n, double dt = 1.0 / 30.0) {
        for (int i = 0; i < n; ++i) engine().frame(dt);
    }
};

}  // namespace testsupport
