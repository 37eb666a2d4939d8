/*
 * Records a run while it is played. open writes the header and installs a feed tap; the tap,
 * focusChanged and screenChanged add events to one pending frame, which frame completes with its
 * length and hash after the engine has run. Encoded bytes gather in buffer_ and reach the file at
 * each checkpoint. finish closes the file with a last checkpoint and the end record, and the
 * destructor calls it if the file is still open.
 */
#include "game/replay/ReplayRecorder.h"

#include <filesystem>
#include <sstream>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "game/replay/BuildId.h"

namespace game {
namespace {

// Copies the key, finger and position whatever the kind; putEvent later writes just those the kind
// uses.
ReplayEvent toReplay(const engine::input::FedEvent& e) {
    using K = engine::input::FedEvent::Kind;
    ReplayEvent r;
    switch (e.kind) {
        case K::KeyDown: r.kind = ReplayEvent::Kind::KeyDown; break;
        case K::KeyUp: r.kind = ReplayEvent::Kind::KeyUp; break;
        case K::TouchDown: r.kind = ReplayEvent::Kind::TouchDown; break;
        case K::TouchMove: r.kind = ReplayEvent::Kind::TouchMove; break;
        case K::TouchUp: r.kind = ReplayEvent::Kind::TouchUp; break;
        case K::CancelTouches: r.kind = ReplayEvent::Kind::CancelTouches; break;
    }
    r.key = static_cast<uint8_t>(e.key);
    r.finger = e.fingerId;
    r.x = e.position.x;
    r.y = e.position.y;
    return r;
}

// The saved settings file as it is now; false when it is too big to keep in a replay.
bool settingsText(std::string& out, std::string& error) {
    const std::string& path = engine::core::Settings::filePath();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return true;  // no settings saved yet
    auto size = std::filesystem::file_size(path, ec);
    // The same limit that decodeReplay applies, so the settings cannot make a recording
    // unreadable.
    if (ec || size > ReplayLimits::kMaxSettingsBytes) {
        error = path + ": the settings file is too large to record";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

}  // namespace

ReplayRecorder::~ReplayRecorder() {
    if (out_.is_open()) {
        std::string error;
        if (!finish(error)) engine::core::Debug::logError(error);
    }
    // finish clears tapInstalled_ when it removes the tap, so it is not removed twice.
    if (tapInstalled_) engine::input::Input::setFeedTap(nullptr);
}

bool ReplayRecorder::open(const std::string& path, uint64_t seed, const std::string& scene, std::string& error) {
    Replay header;
    header.buildId = replayBuildId();
    header.seed = seed;
    header.width = engine::render::Screen::width();
    header.height = engine::render::Screen::height();
    header.frameRate = engine::core::Time::effectiveFrameRate();
    header.checkpointEvery = header.frameRate;
    header.scene = scene;
    // Comes before the file is opened, so a refusal here leaves an older replay at this path
    // untouched.
    if (!settingsText(header.settings, error)) return false;

    out_.open(path, std::ios::binary | std::ios::trunc);
    if (!out_) {
        error = path + ": cannot write the replay";
        return false;
    }
    path_ = path;
    // Must be the same expression as in decodeReplay, which restores the usual frame length from
    // the header's frame rate.
    nominalDt_ = 1.0 / header.frameRate;
    buffer_ = encodeReplayHeader(header);
    // The screen as the first frame will see it (the window may have changed what start-up set).
    screenChanged();
    engine::input::Input::setFeedTap([this](const engine::input::FedEvent& e) {
        // Input fed while a frame runs is left out, because the player feeds a frame's events
        // before running it. Returning true lets the event through to the game.
        if (!inFrame_) pending_.events.push_back(toReplay(e));
        return true;
    });
    tapInstalled_ = true;
    flush();
    return true;
}

void ReplayRecorder::focusChanged(bool focused) {
    if (!out_.is_open()) return;
    ReplayEvent e;
    e.kind = ReplayEvent::Kind::Focus;
    e.focused = focused;
    // Goes into the same list as the tap's events, so focus, screen and input keep their order.
    pending_.events.push_back(e);
}

void ReplayRecorder::screenChanged() {
    if (!out_.is_open()) return;
    ReplayEvent e;
    e.kind = ReplayEvent::Kind::Resize;
    e.width = engine::render::Screen::width();
    e.height = engine::render::Screen::height();
    e.dpi = engine::render::Screen::dpi();
    pending_.events.push_back(e);
}

void ReplayRecorder::frame(double dt) {
    auto& engine = engine::core::Engine::instance();
    // Without an open recording the frame simply runs.
    if (!out_.is_open()) {
        engine.frame(dt);
        return;
    }
    inFrame_ = true;
    engine.frame(dt);
    inFrame_ = false;
    ++frames_;
    pending_.dt = dt;
    pending_.hash = frameHash(hasher_.hash());
    encodeReplayFrame(buffer_, pending_, nominalDt_);
    pending_ = ReplayFrame{};
    // A state check after the frame that completes each second of play (every frame-rate
    // frames headless; a window's frames vary). The slack absorbs the rounding of 30 x 1/30.
    played_ += dt;
    // A long frame can complete several seconds but gets one checkpoint: if nextCheck_ is 1.0 and
    // played_ reaches 3.4, one is written and nextCheck_ moves to 4.0.
    if (played_ + 1e-6 >= nextCheck_) {
        while (nextCheck_ <= played_ + 1e-6) nextCheck_ += 1.0;
        encodeReplayCheckpoint(buffer_, {static_cast<uint32_t>(frames_), hasher_.digest(false)});
        lastCheckpoint_ = frames_;
        flush();
    }
}

// A failed write leaves its mark on the stream, where finish finds it.
void ReplayRecorder::flush() {
    out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
}

bool ReplayRecorder::finish(std::string& error) {
    if (!out_.is_open()) return true;
    if (tapInstalled_) {
        engine::input::Input::setFeedTap(nullptr);
        tapInstalled_ = false;
    }
    // Input fed after the last frame never reached the engine: it is not part of the run.
    if (frames_ > lastCheckpoint_) {
        // decodeReplay wants a checkpoint after the last frame but refuses two for the same frame,
        // hence the test against lastCheckpoint_.
        encodeReplayCheckpoint(buffer_, {static_cast<uint32_t>(frames_), hasher_.digest(false)});
    }
    encodeReplayEnd(buffer_, static_cast<uint32_t>(frames_));
    flush();
    out_.flush();
    // Taken before close, and the stream is tested again afterwards, because closing can fail too.
    bool ok = static_cast<bool>(out_);
    out_.close();
    if (!ok || out_.fail()) {
        error = path_ + ": could not write the whole replay";
        return false;
    }
    return true;
}

}  // namespace game
