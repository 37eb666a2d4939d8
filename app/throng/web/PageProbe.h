#pragma once
// What the page (and the browser tests driving it) can read of the running game: frame
// counts and times, pause, the canvas geometry, the player leader's heading, the saved skin
// and where a named button is. Read from JavaScript through `throng_probe(query)`, which
// answers with JSON:
//   "state"        {"frames", "simulated", "frame_ms", "paused", "state", "heading", "skin", ...}
//   "button NAME"  {"x", "y", "width", "height"} in CSS pixels from the canvas's top-left, or null

#include <cstdint>

namespace throng {

class PageProbe {
public:
    static void frameDone(double dt, double cpuSeconds);
    static void setPaused(bool paused);
    static void setGeometry(int cssWidth, int cssHeight, int drawableWidth, int drawableHeight);
    static int64_t frames();
    static double simulated();
};

}  // namespace throng
