#pragma once
// A scale animation between two sizes with linear easing that loops back and forth without
// end (there, back, there, ...), advanced by the caller's frame time.

#include "engine/core/Math.h"

namespace game {

class ScaleTween {
public:
    // Starts at `from`, reaching `to` after `duration` seconds ([Limits: > 0]; a duration
    // that is not positive holds at `to`).
    void start(const engine::core::Vec3& from, const engine::core::Vec3& to, float duration);
    void stop() { running_ = false; }
    bool running() const { return running_; }
    // Advances by dt seconds and returns the scale now.
    engine::core::Vec3 step(float dt);
    engine::core::Vec3 value() const;

private:
    engine::core::Vec3 from_{1, 1, 1};
    engine::core::Vec3 to_{1, 1, 1};
    float duration_ = 1;
    double elapsed_ = 0;
    bool running_ = false;
};

}  // namespace game
