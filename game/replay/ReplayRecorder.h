#pragma once
// Records a run as it plays: every input fed to the engine between frames (from the platform
// or the autoplay bot, in feeding order), the platform's focus and screen changes, each frame's
// length, the state hash after every frame and a digest of the match state once a second.
// Any front end drives it the same way: open after start-up, then for every frame tell it the
// platform changes and let it run the frame, then finish.
//
//   ReplayRecorder rec;
//   if (!rec.open(path, seed, scene, error)) ...
//   loop: rec.focusChanged(f) / rec.screenChanged() as they happen; rec.frame(dt);
//   rec.finish(error);

#include <cstdint>
#include <fstream>
#include <string>

#include "game/registry/MatchStateHash.h"
#include "game/replay/ReplayFormat.h"

namespace game {

class ReplayRecorder {
public:
    ReplayRecorder() = default;
    ~ReplayRecorder();
    ReplayRecorder(const ReplayRecorder&) = delete;
    ReplayRecorder& operator=(const ReplayRecorder&) = delete;

    // Creates `path` and writes what makes the run: this build's id, `seed`, the first `scene`
    // (empty: the first of the scene list), the screen and frame rate now, and the saved
    // settings file as it is now. From here on it sees every input fed to the engine. False
    // with a one-line error naming the file.
    bool open(const std::string& path, uint64_t seed, const std::string& scene, std::string& error);
    bool isOpen() const { return out_.is_open(); }

    // Call right after telling the engine (Engine::applicationFocus).
    void focusChanged(bool focused);
    // Call after the screen's size or dpi changed (Screen::setResolution / setDpi).
    void screenChanged();

    // Runs one engine frame of `dt` seconds and records it. Input fed while the frame runs is
    // the game's own doing and is left out: a replay makes it again.
    void frame(double dt);
    int64_t frames() const { return frames_; }

    // Writes the last state check and the end, and closes the file. False with a one-line error
    // naming the file when anything could not be written.
    bool finish(std::string& error);

private:
    void flush();

    std::string path_;
    std::ofstream out_;
    std::string buffer_;
    ReplayFrame pending_;
    MatchStateHasher hasher_;
    double nominalDt_ = 1.0 / 30;
    double played_ = 0;     // seconds of play recorded
    double nextCheck_ = 1;  // the next state check is due after this much play
    int64_t frames_ = 0;
    int64_t lastCheckpoint_ = 0;
    bool inFrame_ = false;
    bool tapInstalled_ = false;
};

}  // namespace game
