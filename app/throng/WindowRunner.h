#pragma once
// The windowed run: an SDL window with the OpenGL renderer, mouse/touch/keys into the input,
// the audio device, and frames paced to the target frame rate on the real clock. With
// --headless (and --screenshot) the same scenes run on the simulated clock and are drawn
// into an offscreen OpenGL context instead. --screenshot FILE writes the picture after the
// last frame (--frames N).

#include "app/throng/CommandLine.h"

namespace game {
class ReplayRecorder;
}

namespace throng {

// Runs the loaded scene; returns the process exit code (1 when no OpenGL can be had or the
// screenshot cannot be written). With a recorder, every frame, focus change and screen change
// goes through it (--record).
int runWindow(const Options& options, game::ReplayRecorder* recorder = nullptr);

}  // namespace throng
