#pragma once
// Frame timing of the windowed loop: the real time a frame took (clamped after a stall such
// as a dragged window or a breakpoint, so the game never takes one huge step) and how long
// to wait so frames follow the target frame rate.

namespace engine::platform {

class FramePacer {
public:
    static constexpr double kMaxFrameTime = 0.25;  // seconds handed to one frame at most

    // targetFps <= 0: no pacing (the display's swap interval paces, if any).
    explicit FramePacer(int targetFps = 60) { setTargetFrameRate(targetFps); }
    void setTargetFrameRate(int fps);
    double frameInterval() const { return interval_; }  // 0 when not pacing

    // Called at the start of a frame with the current time in seconds; returns the frame's
    // delta time (clamped; 0 on the first call).
    double beginFrame(double now);
    // Seconds to sleep after a frame that ended at `now` to keep the target rate.
    double sleepTime(double now) const;
    // After a pause (focus loss) the next frame measures from `now`, not from the last one.
    void resume(double now) { last_ = now; started_ = true; }

private:
    double interval_ = 0;
    double last_ = 0;
    double frameStart_ = 0;
    bool started_ = false;
};

}  // namespace engine::platform
