#pragma once
// --replay FILE: reads a recorded run, starts the engine as the recording says (seed, scene,
// screen, the saved settings of the time, kept in a scratch folder so the player's own are
// never touched) and plays it back. Headless it checks the run still plays the same and says
// "replay matches" or where it parts; in a window it shows the match, with keys to pause, step
// and change the speed.

#include "app/throng/CommandLine.h"

namespace throng {

// The process exit code: 0 the replay matches (or the window closed), 1 it parts from the
// recording (headless) or no window can be had, 2 the file is not a usable replay.
int runReplay(const Options& options);

}  // namespace throng
