#pragma once
// When a window or page run stops, as the options say: a frame or time budget, else (autoplay)
// two seconds after the bot's last match is over.

#include <cstdint>

#include "app/throng/CommandLine.h"
#include "game/registry/GameRegistry.h"

namespace throng {

struct RunLimit {
    const Options& o;
    double afterEnd = -1;
    bool reached(int64_t frames, double simulated, const game::AutoplayBot* bot) {
        if (o.frames) return frames >= *o.frames;
        if (o.duration) return simulated + 1e-9 >= *o.duration;
        if (bot && bot->finished()) {
            if (afterEnd < 0) afterEnd = simulated;
            return simulated - afterEnd >= 2.0;
        }
        return false;
    }
};

}  // namespace throng
