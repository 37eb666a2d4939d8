#pragma once
// A replay in memory and its file format (docs/replays.md): what makes a run (build id, seed,
// screen, frame rate, the saved settings at start) and, frame by frame, what the platform and
// the input fed before the frame, the frame's length and the state hash after it, with a
// digest of the match state once a second.
//
// A replay file is outside input: the reader checks every count, length and value against the
// limits below before it uses it, and a file it refuses gets one line saying why.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/registry/MatchStateHash.h"

namespace game {

struct ReplayLimits {
    static constexpr uint16_t kVersion = 1;
    static constexpr size_t kMaxFileBytes = 32u << 20;       // hours of play
    static constexpr size_t kMaxTextBytes = 256;             // build id, scene name
    static constexpr size_t kMaxSettingsBytes = 1u << 20;    // the saved settings file
    static constexpr size_t kMaxEventsPerFrame = 4096;
    static constexpr size_t kMaxFrames = 1'000'000;          // nine hours at 30 frames a second
    static constexpr size_t kMaxEvents = 1'000'000;          // inputs in the whole file
    static constexpr size_t kMaxGroups = 1024;
    static constexpr size_t kMaxFollowers = 1'000'000;
    static constexpr int kMaxFinger = 255;
    static constexpr float kMaxCoordinate = 1e6f;            // touch positions, pixels
    static constexpr double kMaxFrameSeconds = 10.0;
    static constexpr int kMinScreen = 1, kMaxScreen = 16384;
    static constexpr int kMinFrameRate = 1, kMaxFrameRate = 1000;
};

// What the platform or the input hands the engine between two frames, in order.
struct ReplayEvent {
    enum class Kind : uint8_t {
        KeyDown = 1,
        KeyUp = 2,
        TouchDown = 3,
        TouchMove = 4,
        TouchUp = 5,
        CancelTouches = 6,
        Focus = 7,   // the window gained (focused) or lost focus
        Resize = 8,  // the screen's size in pixels and its dpi
    };
    Kind kind = Kind::KeyDown;
    uint8_t key = 0;  // engine::input::Key, key events
    int32_t finger = 0;
    float x = 0, y = 0;  // touch position
    bool focused = false;
    int32_t width = 0, height = 0;
    float dpi = 0;
};

struct ReplayFrame {
    std::vector<ReplayEvent> events;  // fed before the frame
    double dt = 0;                    // the frame's length in seconds (unscaled)
    uint32_t hash = 0;                // low 32 bits of the state hash after the frame
};

struct ReplayCheckpoint {
    uint32_t frame = 0;  // frames run when it was taken (1 = after the first frame)
    MatchStateDigest digest;
};

struct Replay {
    uint16_t version = ReplayLimits::kVersion;
    std::string buildId;
    uint64_t seed = 0;
    int32_t width = 0, height = 0;  // the screen size the run started with
    int32_t frameRate = 30;         // frames a second the run aimed at; 1 / frameRate is the usual dt
    int32_t checkpointEvery = 30;   // frames between digests at the usual frame length (one a second)
    std::string scene;              // the first scene; empty: the first of the scene list
    std::string settings;           // the saved settings file at start; empty: none
    std::vector<ReplayFrame> frames;
    std::vector<ReplayCheckpoint> checkpoints;  // in frame order; the last is after the last frame
};

// The low 32 bits a frame keeps of a state hash.
inline uint32_t frameHash(uint64_t h) { return static_cast<uint32_t>(h ^ (h >> 32)); }

// Writing: the header, then frames and checkpoints as the run goes, then the end.
std::string encodeReplayHeader(const Replay& header);
void encodeReplayFrame(std::string& out, const ReplayFrame& frame, double nominalDt);
void encodeReplayCheckpoint(std::string& out, const ReplayCheckpoint& checkpoint);
void encodeReplayEnd(std::string& out, uint32_t frames);
std::string encodeReplay(const Replay& replay);  // the whole file at once

// Reading. False with a one-line `error` (without the file name) when the bytes are not a
// whole, well-formed replay of this format version.
bool decodeReplay(std::string_view bytes, Replay& out, std::string& error);
// The file at `path`: false with a one-line `error` that names the file.
bool readReplayFile(const std::string& path, Replay& out, std::string& error);

}  // namespace game
