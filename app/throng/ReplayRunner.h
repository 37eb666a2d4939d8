#pragma once
// --replay FILE: reads a recorded run, starts the engine as the recording says (seed, scene,
// screen, the saved settings of the time, kept in a scratch folder so the player's own are
// never touched) and plays it back. Headless it checks the run still plays the same and says
// "replay matches" or where it parts; in a window it shows the match, with keys to pause, step
// and change the speed.

#include <memory>
#include <string>

#include "app/throng/CommandLine.h"
#include "game/replay/ReplayFormat.h"
#include "game/replay/ReplayPlayer.h"

namespace throng {

// The process exit code: 0 the replay matches (or the window closed), 1 it parts from the
// recording (headless) or no window can be had, 2 the file is not a usable replay.
int runReplay(const Options& options);

// A scratch settings folder holding the recording's settings file, removed on the way out.
class ScratchSettings {
public:
    ScratchSettings() = default;
    ~ScratchSettings();
    ScratchSettings(const ScratchSettings&) = delete;
    ScratchSettings& operator=(const ScratchSettings&) = delete;
    bool create(const std::string& text, std::string& error);
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
};

// What a replay being played needs for as long as it plays: the recording, its settings
// folder and the player. A browser page keeps it after main() has returned.
struct ReplaySession {
    game::Replay replay;
    ScratchSettings settings;
    std::unique_ptr<game::ReplayPlayer> player;
};

// Prints the verdict ("replay matches ..." or where it parts and what differs); returns the
// exit code, 0 or 1.
int reportReplay(const game::ReplayPlayer& player);

// What the viewer of a replay in a window controls, with their own keys and taps (the player
// keeps them out of the match): P or space (or a tap on the picture) pause and play, the right
// arrow plays one frame and pauses, up and down double and halve the speed (1/8 to 8 times),
// Escape closes the desktop window.
class ReplayViewer {
public:
    bool paused = false;
    bool stepOnce = false;
    bool quit = false;
    double speed = 1.0;

    // Applies one of the viewer's events to the controls (and logs the new state).
    void apply(const engine::input::FedEvent& e, const game::ReplayPlayer& player);
    // Call after each step: logs once where the match parted from the recording.
    void afterStep(const game::ReplayPlayer& player);

private:
    bool told_ = false;
};

// Shows the replay in a window (the desktop's blocking loop, or the page's frame callback in
// a browser, where it does not return and takes the session over). The window's keys: P or
// space pause and play, the right arrow plays one frame, up and down double and halve the
// speed, Escape closes.
int watchReplay(const Options& options, std::unique_ptr<ReplaySession>& session);

}  // namespace throng
