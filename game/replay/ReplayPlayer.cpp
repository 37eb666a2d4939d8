/*
 * Drives the engine from a Replay and compares as it goes. step feeds one frame's events through
 * apply, runs the frame, then checks the frame hash and, where one is due, the checkpoint. The
 * feed tap and step share feeding_, which tells the player's own events from live ones.
 */
#include "game/replay/ReplayPlayer.h"

#include "engine/core/Engine.h"
#include "engine/render/Screen.h"

namespace game {

using engine::input::FedEvent;
using engine::input::Input;

// Holds a reference, so the Replay must outlive the player.
ReplayPlayer::ReplayPlayer(const Replay& replay) : replay_(replay) {}

ReplayPlayer::~ReplayPlayer() {
    // The tap captures this, so it must not outlast the player.
    if (tapInstalled_) Input::setFeedTap(nullptr);
}

void ReplayPlayer::keepLiveInputOut(std::function<void(const FedEvent&)> viewer) {
    viewer_ = std::move(viewer);
    Input::setFeedTap([this](const FedEvent& e) {
        // step sets feeding_ around its own events, so those go through; the false below holds
        // live ones back.
        if (feeding_) return true;
        if (viewer_) viewer_(e);
        return false;
    });
    tapInstalled_ = true;
}

void ReplayPlayer::apply(const ReplayEvent& e) {
    auto touch = [&](FedEvent::Kind k) {
        FedEvent f;
        f.kind = k;
        f.fingerId = e.finger;
        f.position = engine::core::Vec2(e.x, e.y);
        Input::feed(f);
    };
    auto key = [&](FedEvent::Kind k) {
        FedEvent f;
        f.kind = k;
        f.key = static_cast<engine::input::Key>(e.key);
        Input::feed(f);
    };
    switch (e.kind) {
        case ReplayEvent::Kind::KeyDown: key(FedEvent::Kind::KeyDown); break;
        case ReplayEvent::Kind::KeyUp: key(FedEvent::Kind::KeyUp); break;
        case ReplayEvent::Kind::TouchDown: touch(FedEvent::Kind::TouchDown); break;
        case ReplayEvent::Kind::TouchMove: touch(FedEvent::Kind::TouchMove); break;
        case ReplayEvent::Kind::TouchUp: touch(FedEvent::Kind::TouchUp); break;
        case ReplayEvent::Kind::CancelTouches: Input::feed({FedEvent::Kind::CancelTouches}); break;
        case ReplayEvent::Kind::Focus: engine::core::Engine::instance().applicationFocus(e.focused); break;
        case ReplayEvent::Kind::Resize:
            engine::render::Screen::setResolution(e.width, e.height);
            engine::render::Screen::setDpi(e.dpi);
            break;
    }
}

void ReplayPlayer::step() {
    if (finished()) return;
    const ReplayFrame& f = replay_.frames[next_];
    feeding_ = true;
    for (const ReplayEvent& e : f.events) apply(e);
    feeding_ = false;
    engine::core::Engine::instance().frame(f.dt);
    // From here on next_ is the number of the frame just run, counted from 1 as checkpoints count.
    ++next_;
    seconds_ += f.dt;
    lastHash_ = hasher_.hash();

    // Only the first mismatch is kept; its checkFrame stays 0 until a checkpoint is reached.
    if (!divergence_ && frameHash(lastHash_) != f.hash) {
        divergence_ = ReplayDivergence{next_, seconds_, 0, {}};
    }
    while (nextCheck_ < replay_.checkpoints.size() && replay_.checkpoints[nextCheck_].frame < next_) ++nextCheck_;
    if (nextCheck_ >= replay_.checkpoints.size() || replay_.checkpoints[nextCheck_].frame != next_) return;
    const ReplayCheckpoint& check = replay_.checkpoints[nextCheck_++];
    // Once the run has diverged, even a matching checkpoint goes on to the report.
    if (check.digest.hash == lastHash_ && !divergence_) return;
    if (divergence_ && divergence_->checkFrame) return;  // already told
    MatchStateDigest live = hasher_.digest();
    // A difference the frame hashes missed (they keep 32 bits) shows here first.
    if (!divergence_) divergence_ = ReplayDivergence{next_, seconds_, 0, {}};
    divergence_->checkFrame = next_;
    divergence_->differences = describeDifferences(check.digest, live);
    // Guarantees at least one line: the hashes either agree again or differ where the digest shows
    // nothing.
    if (divergence_->differences.empty()) {
        divergence_->differences.push_back(check.digest.hash == lastHash_
                                               ? "the state agrees again by this check"
                                               : "the state hash differs; no part of the digest shows where");
    }
}

}  // namespace game
