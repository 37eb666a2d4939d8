#pragma once
// The headless run: the simulated clock, the autoplay bot, and the JSON summary.

#include "app/throng/CommandLine.h"
#include "engine/core/Json.h"

namespace game {
class ReplayRecorder;
}

namespace throng {

// Runs the loaded scene as the options say and returns the summary. With a recorder, every
// frame goes through it (--record).
engine::core::Json runHeadless(const Options& options, game::ReplayRecorder* recorder = nullptr);

}  // namespace throng
