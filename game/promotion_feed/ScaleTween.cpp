/*
 * Computes a looping scale from the accumulated time alone, so value() can be called repeatedly
 * without advancing anything.
 */
#include "game/promotion_feed/ScaleTween.h"

#include <cmath>

namespace game {

void ScaleTween::start(const engine::core::Vec3& from, const engine::core::Vec3& to, float duration) {
    from_ = from;
    to_ = to;
    duration_ = duration;
    elapsed_ = 0;
    running_ = true;
}

engine::core::Vec3 ScaleTween::step(float dt) {
    if (running_ && dt > 0) elapsed_ += dt;
    return value();
}

engine::core::Vec3 ScaleTween::value() const {
    // Stopped means back at from_, wherever the animation was.
    if (!running_) return from_;
    if (!(duration_ > 0)) return to_;
    // Phase over one there-and-back cycle of 2 * duration: 0..1 going, 1..2 coming back.
    double phase = std::fmod(elapsed_ / duration_, 2.0);
    // With a duration of 1 and 1.25 seconds elapsed, phase is 1.25 and t is 0.75: a quarter of the
    // way back.
    float t = static_cast<float>(phase <= 1.0 ? phase : 2.0 - phase);
    return from_ + (to_ - from_) * t;
}

}  // namespace game
