#pragma once
// Frame time. During a fixed step, time() and deltaTime() report the fixed clock, so code
// that runs in fixedUpdate sees 0.02 s steps.

#include <cstdint>

namespace engine::core {

struct TimeState {
    double time = 0;              // scaled game time since start
    double unscaledTime = 0;
    double fixedTime = 0;         // time of the last fixed step
    double levelLoadTime = 0;     // game time at which the current scene was loaded
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    float timeScale = 1.0f;
    float maximumDeltaTime = 1.0f / 3.0f;
    int maxFixedStepsPerFrame = 8;
    int64_t frameCount = 0;
    int targetFrameRate = -1;     // -1: the platform default, 30 as on phones
    bool inFixedStep = false;
};

class Time {
public:
    static TimeState& state();
    static void reset() { state() = TimeState{}; }

    static double time() { return state().inFixedStep ? state().fixedTime : state().time; }
    static float deltaTime() { return state().inFixedStep ? state().fixedDeltaTime : state().deltaTime; }
    static float unscaledDeltaTime() { return state().unscaledDeltaTime; }
    static float fixedDeltaTime() { return state().fixedDeltaTime; }
    static double unscaledTime() { return state().unscaledTime; }
    static float timeSinceLevelLoad() { return static_cast<float>(time() - state().levelLoadTime); }
    static int64_t frameCount() { return state().frameCount; }
    static float timeScale() { return state().timeScale; }
    static void setTimeScale(float s) { state().timeScale = s < 0 ? 0 : s; }
    static int targetFrameRate() { return state().targetFrameRate; }
    static void setTargetFrameRate(int fps) { state().targetFrameRate = fps; }
    static constexpr int kDefaultFrameRate = 30;
    // The frame rate the loop paces to: the target, or the platform default when unset.
    static int effectiveFrameRate() {
        int f = state().targetFrameRate;
        return f > 0 ? f : kDefaultFrameRate;
    }
    // Frame length the headless clock uses: 1 / the effective frame rate.
    static double simulatedFrameTime() { return 1.0 / effectiveFrameRate(); }
};

}  // namespace engine::core
