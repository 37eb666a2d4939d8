/*
 * Measures time between frame starts and works out the wait left: at 50 fps, 0.015 s of work
 * leaves 0.005 s.
 */
#include "engine/platform/FramePacer.h"

#include <algorithm>

namespace engine::platform {

void FramePacer::setTargetFrameRate(int fps) { interval_ = fps > 0 ? 1.0 / fps : 0.0; }

double FramePacer::beginFrame(double now) {
    double dt = started_ ? now - last_ : 0.0;
    started_ = true;
    last_ = now;
    frameStart_ = now;
    // A clock that steps back gives 0.
    return std::clamp(dt, 0.0, kMaxFrameTime);
}

double FramePacer::sleepTime(double now) const {
    if (interval_ <= 0) return 0;
    return std::max(0.0, frameStart_ + interval_ - now);
}

}  // namespace engine::platform
