// The replay file format: what is written reads back the same, and a damaged or hostile file
// is refused with a reason, never a crash or an endless read.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "game/replay/ReplayFormat.h"

using namespace game;

namespace {

// A small replay with every field set by hand, valid as it stands: the damage cases each start
// from it and spoil one thing.
Replay sample() {
    Replay r;
    r.buildId = "abc123 GNU 12.2.0 Release";
    r.seed = 0x1234567890abcdefULL;
    r.width = 1280;
    r.height = 720;
    r.frameRate = 30;
    r.checkpointEvery = 2;
    r.scene = "Game";
    r.settings = "{\"int\": {\"PlayerIndexMat\": 3}}";
    for (int i = 0; i < 5; ++i) {
        ReplayFrame f;
        // The writer is given 1 / frameRate as the usual length, so the third frame is the one
        // that departs from it and must keep its own value.
        f.dt = i == 2 ? 0.0412345 : 1.0 / 30;  // one frame of a real clock
        // Four different bytes, so one lost or moved in reading changes the value.
        f.hash = 0x01020304u * static_cast<uint32_t>(i + 1);
        r.frames.push_back(f);
    }
    using K = ReplayEvent::Kind;
    // The values run kind, key, finger, x, y, focused, width, height, dpi; those left out keep
    // their defaults.
    auto& ev = r.frames[0].events;
    ev.push_back({K::Resize, 0, 0, 0, 0, false, 1280, 720, 96.0f});
    ev.push_back({K::KeyDown, 0});
    ev.push_back({K::KeyUp, 0});
    ev.push_back({K::TouchDown, 0, 0, 640.5f, 360.25f});
    // A touch slightly above the top edge (y = -3.5) is legal and must survive; only positions
    // that are far off or not a number are refused.
    r.frames[1].events.push_back({K::TouchMove, 0, 0, 650.0f, -3.5f});
    r.frames[1].events.push_back({K::TouchUp, 0, 3, 650.0f, 300.0f});
    r.frames[3].events.push_back({K::Focus, 0, 0, 0, 0, false});
    r.frames[3].events.push_back({K::CancelTouches});
    r.frames[4].events.push_back({K::Focus, 0, 0, 0, 0, true});
    // Checks fall on every second frame, 2 and 4, and on the last one, 5, which needs its own: a
    // file without a check after its last frame is refused. The numbers count frames from 1.
    for (uint32_t frame : {2u, 4u, 5u}) {
        ReplayCheckpoint c;
        c.frame = frame;
        c.digest.hash = 0xfeedface00000000ULL + frame;
        c.digest.started = frame > 2;
        c.digest.hasTimer = true;
        c.digest.timer = 59.5f - static_cast<float>(frame);
        c.digest.followersTotal = 100 + static_cast<int32_t>(frame);
        c.digest.groups.push_back({0, 3, 1, false, true, 1.5f, 0.0f, -2.25f});
        c.digest.groups.push_back({1, 0, 0, true, false, 0, 0, 0});
        // 65535 is the largest value the 16-bit field can hold.
        c.digest.followers = {1, 65535, static_cast<uint16_t>(frame)};
        r.checkpoints.push_back(c);
    }
    return r;
}

// The size checks are ASSERTs because the loops index both replays by the first one's size. A
// failed ASSERT leaves only this function, not the test that called it.
void expectSame(const Replay& a, const Replay& b) {
    EXPECT_EQ(a.buildId, b.buildId);
    EXPECT_EQ(a.seed, b.seed);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.frameRate, b.frameRate);
    EXPECT_EQ(a.checkpointEvery, b.checkpointEvery);
    EXPECT_EQ(a.scene, b.scene);
    EXPECT_EQ(a.settings, b.settings);
    ASSERT_EQ(a.frames.size(), b.frames.size());
    for (size_t i = 0; i < a.frames.size(); ++i) {
        // Compared byte for byte: a frame length that came back merely close would feed the replay
        // a different time step.
        EXPECT_EQ(std::memcmp(&a.frames[i].dt, &b.frames[i].dt, sizeof(double)), 0) << "frame " << i;
        EXPECT_EQ(a.frames[i].hash, b.frames[i].hash);
        ASSERT_EQ(a.frames[i].events.size(), b.frames[i].events.size()) << "frame " << i;
        for (size_t k = 0; k < a.frames[i].events.size(); ++k) {
            const auto& x = a.frames[i].events[k];
            const auto& y = b.frames[i].events[k];
            EXPECT_EQ(x.kind, y.kind);
            EXPECT_EQ(x.key, y.key);
            EXPECT_EQ(x.finger, y.finger);
            EXPECT_EQ(x.x, y.x);
            EXPECT_EQ(x.y, y.y);
            EXPECT_EQ(x.focused, y.focused);
            EXPECT_EQ(x.width, y.width);
            EXPECT_EQ(x.height, y.height);
            EXPECT_EQ(x.dpi, y.dpi);
        }
    }
    ASSERT_EQ(a.checkpoints.size(), b.checkpoints.size());
    for (size_t i = 0; i < a.checkpoints.size(); ++i) {
        const auto& x = a.checkpoints[i];
        const auto& y = b.checkpoints[i];
        EXPECT_EQ(x.frame, y.frame);
        EXPECT_EQ(x.digest.hash, y.digest.hash);
        EXPECT_EQ(x.digest.started, y.digest.started);
        EXPECT_EQ(x.digest.timer, y.digest.timer);
        EXPECT_EQ(x.digest.followersTotal, y.digest.followersTotal);
        EXPECT_EQ(x.digest.followers, y.digest.followers);
        // Goes over the digests as a whole, after the single fields above.
        EXPECT_TRUE(describeDifferences(x.digest, y.digest).empty());
    }
}

// Encodes and decodes the sample, then builds the same file piece by piece and expects identical
// bytes, so a recording written while the game runs equals one encoded at the end.
TEST(ReplayFormatTest, WhatIsWrittenReadsBackTheSame) {
    Replay r = sample();
    std::string bytes = encodeReplay(r);
    Replay back;
    std::string error;
    ASSERT_TRUE(decodeReplay(bytes, back, error)) << error;
    expectSame(r, back);

    // The streaming writer (header, frames and checks as they come, end) gives the same bytes.
    std::string streamed = encodeReplayHeader(r);
    size_t next = 0;
    for (size_t i = 0; i < r.frames.size(); ++i) {
        encodeReplayFrame(streamed, r.frames[i], 1.0 / r.frameRate);
        // A check follows the frame it belongs to. `next` moves on only when a check is written,
        // so the checks must be in frame order: here they go out after i = 1, 3 and 4.
        if (next < r.checkpoints.size() && r.checkpoints[next].frame == i + 1) {
            encodeReplayCheckpoint(streamed, r.checkpoints[next++]);
        }
    }
    // The end record carries the frame count, 5 here, which the reader compares with the frames it
    // found.
    encodeReplayEnd(streamed, static_cast<uint32_t>(r.frames.size()));
    EXPECT_EQ(streamed, bytes);

    // A run with no frame at all is a valid, empty replay.
    Replay empty = sample();
    // `back` still holds the five frames decoded above, so finding it empty afterwards also shows
    // that decoding replaces the old contents.
    empty.frames.clear();
    empty.checkpoints.clear();
    ASSERT_TRUE(decodeReplay(encodeReplay(empty), back, error)) << error;
    EXPECT_TRUE(back.frames.empty());
}

TEST(ReplayFormatTest, EveryCutOfAFileIsRefusedAsTruncated) {
    std::string bytes = encodeReplay(sample());
    // Stops one byte short of the full length, which is the valid file.
    for (size_t n = 0; n < bytes.size(); ++n) {
        Replay out;
        std::string error;
        ASSERT_FALSE(decodeReplay(std::string_view(bytes).substr(0, n), out, error)) << "cut at " << n;
        EXPECT_FALSE(error.empty());
        // Shorter cuts must be refused with some reason, but it may be a different one.
        if (n >= 10) {
            EXPECT_NE(error.find("truncated"), std::string::npos) << "cut at " << n << ": " << error;
        }
    }
}

TEST(ReplayFormatTest, DamagedFilesAreRefusedWithTheirReason) {
    const Replay good = sample();
    const std::string goodBytes = encodeReplay(good);
    using K = ReplayEvent::Kind;
    // `make` builds the bytes only when its case runs, so the oversized file exists just for that
    // one call.
    struct Case {
        const char* what;
        std::function<std::string()> make;
        const char* reason;
    };
    // Turns a change to the replay into a maker of its encoded bytes. The inner lambda captures by
    // value because `change` is a parameter and gone once this returns; each call then works on a
    // new copy of the good replay.
    auto with = [&](std::function<void(Replay&)> change) {
        return [=] {
            Replay r = good;
            change(r);
            return encodeReplay(r);
        };
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Some cases alter the replay before encoding, others the finished bytes. Byte 8 is the format
    // version, and the end record takes the last two bytes, so inserting at size - 2 puts a record
    // just ahead of it: 0x7f there is reported as type 127. Messages count frames from 1, so
    // frames[2] is "frame 3".
    const Case cases[] = {
        {"empty", [] { return std::string(); }, "not a Throng replay"},
        {"another kind of file", [] { return std::string("{\"scenes\": [\"Game\"]}"); }, "not a Throng replay"},
        {"a newer version", [&] { std::string b = goodBytes; b[8] = 2; return b; }, "replay format version 2; this build reads version 1"},
        {"too large", [] { return std::string(ReplayLimits::kMaxFileBytes + 1, 'T'); }, "too large for a replay"},
        {"bytes after the end", [&] { return goodBytes + "x"; }, "unexpected bytes after the end record"},
        {"an unknown record", [&] { std::string b = goodBytes; b.insert(b.size() - 2, 1, '\x7f'); return b; },
         "unknown record type 127"},
        {"a zero-sized screen", with([](Replay& r) { r.width = 0; }), "screen width 0 is out of range"},
        {"a huge screen", with([](Replay& r) { r.height = 20000; }), "screen height 20000 is out of range"},
        {"no frame rate", with([](Replay& r) { r.frameRate = 0; }), "frame rate 0 is out of range"},
        {"a long build id", with([](Replay& r) { r.buildId.assign(300, 'b'); }), "build id length 300 is out of range"},
        {"a build id that drives the terminal", with([](Replay& r) { r.buildId = "abc\x1b[2J"; }),
         "the build id holds characters that are not printable"},
        {"a scene outside the scenes folder", with([](Replay& r) { r.scene = "../../etc/passwd"; }),
         "the scene name may hold only letters, digits, '_' and '-'"},
        {"a key the engine does not have", with([](Replay& r) { r.frames[0].events[1].key = 200; }), "unknown key 200"},
        {"a finger id out of range", with([](Replay& r) { r.frames[1].events[0].finger = 1000; }),
         "finger id 1000 is out of range"},
        {"a touch at NaN", with([=](Replay& r) { r.frames[1].events[0].x = nan; }), "touch position is not a usable number"},
        {"a touch far off", with([](Replay& r) { r.frames[1].events[0].y = 1e9f; }), "touch position is not a usable number"},
        {"a frame of NaN seconds", with([](Replay& r) { r.frames[2].dt = std::nan(""); }), "frame 3 has an unusable length"},
        {"a frame of an hour", with([](Replay& r) { r.frames[2].dt = 3600; }), "frame 3 has an unusable length"},
        {"a check out of place", with([](Replay& r) { r.checkpoints[1].frame = 2; }),
         "checkpoint for frame 2 is out of place"},
        {"no check after the last frame", with([](Replay& r) { r.checkpoints.pop_back(); }),
         "no state check after the last frame"},
        {"an end that miscounts",
         [&] {
             Replay r = good;
             std::string b = encodeReplay(r);
             b.back() = 9;  // the end record's frame count
             return b;
         },
         "the end record says 9 frames; the file holds 5"},
        {"input after the last frame",
         [&] {
             std::string b = goodBytes;
             // The kind's value serves as the record's type byte. Inputs are stored ahead of the
             // frame they belong to, and no frame follows this one.
             b.insert(b.size() - 2, 1, static_cast<char>(K::CancelTouches));
             return b;
         },
         "input after the last"},
        {"too many inputs before one frame",
         with([](Replay& r) { r.frames[0].events.assign(ReplayLimits::kMaxEventsPerFrame + 1, {K::CancelTouches}); }),
         "more than 4096 inputs before frame 1"},
    };
    for (const Case& c : cases) {
        Replay out;
        std::string error;
        EXPECT_FALSE(decodeReplay(c.make(), out, error)) << c.what;
        // The reason need only be contained in the message, so the reader may add detail around
        // it.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        // The program reports a refused file as a single line, which a line break in the reason
        // would split.
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what << ": one line";
    }
}

}  // namespace
