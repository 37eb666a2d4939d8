#pragma once
// Plays a recorded run back into the engine: before each frame it hands the engine what the
// recording handed it (focus and screen changes, then the input in feeding order), runs the
// frame with the recorded length, and checks the state hash after it. The first frame whose
// hash differs is where the replay parts from the recording; the next state check after it
// says what differs.
//
// Start the engine as the recording says first (prepareReplayRun), then step until finished.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "game/registry/MatchStateHash.h"
#include "game/replay/ReplayFormat.h"

namespace game {

struct ReplayDivergence {
    size_t frame = 0;       // the first frame whose state differs (1 = the first frame)
    double seconds = 0;     // play time at the end of that frame
    size_t checkFrame = 0;  // the state check the differences come from (0: none reached yet)
    std::vector<std::string> differences;
};

class ReplayPlayer {
public:
    explicit ReplayPlayer(const Replay& replay);
    ~ReplayPlayer();
    ReplayPlayer(const ReplayPlayer&) = delete;
    ReplayPlayer& operator=(const ReplayPlayer&) = delete;

    // Keeps live input (a viewer's keys, mouse and touches fed by the platform) out of the
    // match; each such event goes to `viewer` instead.
    void keepLiveInputOut(std::function<void(const engine::input::FedEvent&)> viewer);

    bool finished() const { return next_ >= replay_.frames.size(); }
    size_t framesPlayed() const { return next_; }
    size_t frameCount() const { return replay_.frames.size(); }
    double secondsPlayed() const { return seconds_; }
    // The recorded length of the next frame (0 when finished).
    double nextFrameSeconds() const { return finished() ? 0 : replay_.frames[next_].dt; }

    // Plays the next recorded frame.
    void step();

    // Set once the replay parted from the recording.
    const std::optional<ReplayDivergence>& divergence() const { return divergence_; }
    // The divergence is found and its differences are known (or the replay ended).
    bool divergenceReported() const {
        return divergence_ && (divergence_->checkFrame != 0 || finished());
    }
    uint64_t lastHash() const { return lastHash_; }

private:
    void apply(const ReplayEvent& e);

    const Replay& replay_;
    MatchStateHasher hasher_;
    size_t next_ = 0;
    size_t nextCheck_ = 0;
    double seconds_ = 0;
    uint64_t lastHash_ = 0;
    bool feeding_ = false;
    bool tapInstalled_ = false;
    std::function<void(const engine::input::FedEvent&)> viewer_;
    std::optional<ReplayDivergence> divergence_;
};

}  // namespace game
