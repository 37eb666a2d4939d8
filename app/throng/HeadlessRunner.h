#pragma once
// The headless run: the simulated clock, the autoplay bot, and the JSON summary.

#include "app/throng/CommandLine.h"
#include "engine/core/Json.h"

namespace throng {

// Runs the loaded scene as the options say and returns the summary.
engine::core::Json runHeadless(const Options& options);

}  // namespace throng
