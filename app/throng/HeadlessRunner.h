#pragma once
// The headless run: the simulated clock, the autoplay bot, and the JSON summary.

#include "app/throng/CommandLine.h"
#include "engine/core/Json.h"

namespace game {
class ReplayRecorder;
}

namespace throng {

// Runs the loaded scene as the options say and returns the summary. With a recorder, every
// frame goes through it (--record). With --verbose, where the wall time went is written to
// stderr at the end: loadMs is the start-up (scene load and navigation mesh) measured by the
// caller, then the frames before the match, the frame that starts it, the match's frames, the
// frame that ends it and the frames after.
engine::core::Json runHeadless(const Options& options, game::ReplayRecorder* recorder = nullptr, double loadMs = -1);

}  // namespace throng
