/*
 * Turns a Replay into bytes and back. The writing functions append to a string, so a run can be
 * written piece by piece, and encodeReplay strings the same pieces together for a whole Replay.
 * Reading runs a bounds-checked Reader over the bytes: decodeReplay takes one tag byte at a time,
 * collects input events in a pending frame and closes that frame when its frame record arrives.
 * Writer and reader must agree on field order, field widths and the usual frame length, which is
 * computed as 1.0 / frameRate on both sides. readReplayFile adds the file checks and puts the path
 * before the error.
 */
#include "game/replay/ReplayFormat.h"

#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/input/Input.h"

namespace game {
namespace {

// Eight characters with no terminating zero, so sizeof kMagic is exactly what is written and
// compared.
constexpr char kMagic[8] = {'T', 'H', 'R', 'O', 'N', 'G', 'R', 'P'};

// These tags share one byte with ReplayEvent::Kind, which takes 1 to 8. New values must stay clear
// of both sets, because decodeReplay tells records apart by this byte alone.
enum Tag : uint8_t {
    kFrame = 0x10,        // a frame of the usual length: hash
    kFrameWithDt = 0x11,  // dt (8 bytes), hash
    kCheckpoint = 0x20,
    kEnd = 0x30,
};

// ---- writing ----

void putByte(std::string& o, uint8_t b) { o.push_back(static_cast<char>(b)); }

// Writes seven bits a byte, lowest first, with the high bit set while more bytes follow. 300
// becomes 0xAC 0x02: its low seven bits are 0x2C, plus 0x80, and 300 >> 7 is 2. Zero still takes
// one byte, a full 64-bit value ten.
void putVar(std::string& o, uint64_t v) {
    while (v >= 0x80) {
        putByte(o, static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    putByte(o, static_cast<uint8_t>(v));
}

// Folds the sign into the lowest bit so that small negative numbers stay short: 0, -1, 1, -2
// become 0, 1, 2, 3. Without it -1 would take ten bytes. The shift left is done unsigned; v >> 63
// is all ones for a negative v and zero otherwise.
void putSigned(std::string& o, int64_t v) {
    putVar(o, (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
}

// Writes the low byte first by shifting, so the file does not depend on the machine's byte order:
// 0x1234 in two bytes is 0x34 0x12. Bits above the given width are dropped.
void putFixed(std::string& o, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) putByte(o, static_cast<uint8_t>(v >> (8 * i)));
}

// The bit pattern is stored, so a value comes back exactly as it was, with no rounding.
void putFloat(std::string& o, float f) { putFixed(o, std::bit_cast<uint32_t>(f), 4); }
void putDouble(std::string& o, double d) { putFixed(o, std::bit_cast<uint64_t>(d), 8); }

// The length in bytes goes first, so the text needs no terminator and may hold zeros or line
// breaks.
void putText(std::string& o, const std::string& s) {
    putVar(o, s.size());
    o += s;
}

// The kind byte doubles as the record's tag, and only the fields that kind uses follow it; the
// rest come back as ReplayEvent's defaults. The order of fields must match readEvent.
void putEvent(std::string& o, const ReplayEvent& e) {
    putByte(o, static_cast<uint8_t>(e.kind));
    switch (e.kind) {
        case ReplayEvent::Kind::KeyDown:
        case ReplayEvent::Kind::KeyUp:
            putByte(o, e.key);
            break;
        case ReplayEvent::Kind::TouchDown:
        case ReplayEvent::Kind::TouchMove:
        case ReplayEvent::Kind::TouchUp:
            putVar(o, static_cast<uint32_t>(e.finger));
            putFloat(o, e.x);
            putFloat(o, e.y);
            break;
        case ReplayEvent::Kind::CancelTouches:
            break;
        case ReplayEvent::Kind::Focus:
            putByte(o, e.focused ? 1 : 0);
            break;
        case ReplayEvent::Kind::Resize:
            putVar(o, static_cast<uint32_t>(e.width));
            putVar(o, static_cast<uint32_t>(e.height));
            putFloat(o, e.dpi);
            break;
    }
}

// ---- reading ----

class Reader {
public:
    // Keeps a view, not a copy: the bytes must outlive the Reader.
    explicit Reader(std::string_view b) : b_(b) {}
    bool atEnd() const { return pos_ >= b_.size(); }
    // Relies on pos_ not passing the end; the read methods check the space left before they move
    // it.
    size_t remaining() const { return b_.size() - pos_; }
    size_t offset() const { return pos_; }
    const std::string& error() const { return error_; }
    bool failed() const { return !error_.empty(); }

    // Keeps the first message, so a later failure cannot hide the cause. It returns false so that
    // a caller can fail and return in one statement.
    bool fail(const std::string& what) {
        if (error_.empty()) error_ = what;
        return false;
    }
    bool byte(uint8_t& v) {
        if (pos_ >= b_.size()) return truncated();
        v = static_cast<uint8_t>(b_[pos_++]);
        return true;
    }
    // Reverses putVar. Ten rounds, with shifts 0 to 63, cover 64 bits; a number that has not ended
    // by then is malformed.
    bool var(uint64_t& v, const char* what) {
        v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            uint8_t c = 0;
            if (!byte(c)) return false;
            // The tenth byte has room for bit 63 alone. A value above 1 would either overflow or
            // ask for an eleventh byte, so it leaves the loop for the error below.
            if (shift == 63 && c > 1) break;
            v |= static_cast<uint64_t>(c & 0x7f) << shift;
            if (!(c & 0x80)) return true;
        }
        return fail(std::string("malformed number (") + what + ")");
    }
    // A whole number in [lo, hi].
    bool count(uint64_t& v, uint64_t lo, uint64_t hi, const char* what) {
        if (!var(v, what)) return false;
        if (v < lo || v > hi) {
            return fail(std::string(what) + " " + std::to_string(v) + " is out of range (" + std::to_string(lo) + " to " +
                        std::to_string(hi) + ")");
        }
        return true;
    }
    // Reverses putSigned: for z = 3, z >> 1 is 1 and -(z & 1) is -1, and 1 ^ -1 gives -2.
    bool i32(int32_t& v, const char* what) {
        uint64_t z = 0;
        if (!var(z, what)) return false;
        int64_t s = static_cast<int64_t>(z >> 1) ^ -static_cast<int64_t>(z & 1);
        // The range is tested in 64 bits, before the cast: narrowing first would turn an oversized
        // number into a plausible small one.
        if (s < INT32_MIN || s > INT32_MAX) return fail(std::string(what) + " is out of range");
        v = static_cast<int32_t>(s);
        return true;
    }
    bool fixed(uint64_t& v, int bytes) {
        // Compares with the space left instead of adding to pos_, which could overflow. The second
        // test covers the unsigned difference wrapping round if pos_ were past the end.
        if (b_.size() - pos_ < static_cast<size_t>(bytes) || pos_ > b_.size()) return truncated();
        v = 0;
        // The inner cast to uint8_t matters where char is signed: a byte of 0xFF would otherwise
        // widen to all ones and overwrite the bytes above it.
        for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(static_cast<uint8_t>(b_[pos_++])) << (8 * i);
        return true;
    }
    bool f32(float& f, const char* what, float limit) {
        uint64_t v = 0;
        if (!fixed(v, 4)) return false;
        f = std::bit_cast<float>(static_cast<uint32_t>(v));
        // NaN needs the isfinite test, since a comparison with NaN is false and would slip past
        // the limit.
        if (!std::isfinite(f) || std::fabs(f) > limit) return fail(std::string(what) + " is not a usable number");
        return true;
    }
    // Accepts any bit pattern, NaN and infinity included; decodeReplay checks the range of the
    // frame length itself.
    bool f64(double& d) {
        uint64_t v = 0;
        if (!fixed(v, 8)) return false;
        d = std::bit_cast<double>(v);
        return true;
    }
    // The length is held to max first and then to the bytes left, so a false length causes neither
    // a large allocation nor a read past the end.
    bool text(std::string& s, size_t max, const char* what) {
        uint64_t n = 0;
        if (!count(n, 0, max, what)) return false;
        if (b_.size() - pos_ < n) return truncated();
        s.assign(b_.data() + pos_, static_cast<size_t>(n));
        pos_ += static_cast<size_t>(n);
        return true;
    }
    bool truncated() { return fail("truncated (the file ends in the middle of a record)"); }

private:
    std::string_view b_;
    size_t pos_ = 0;
    std::string error_;
};

// Reads what follows a tag that decodeReplay has already taken, in the order putEvent wrote it.
// Kind has a fixed underlying type, so casting an unlisted number is allowed; it matches no case
// and ends at the last line.
bool readEvent(Reader& r, uint8_t tag, ReplayEvent& e) {
    e.kind = static_cast<ReplayEvent::Kind>(tag);
    uint64_t v = 0;
    switch (e.kind) {
        case ReplayEvent::Kind::KeyDown:
        case ReplayEvent::Kind::KeyUp:
            if (!r.byte(e.key)) return false;
            // ReplayPlayer casts this byte straight back to a Key, so the range has to be settled
            // here.
            if (e.key >= static_cast<uint8_t>(engine::input::Key::Count)) return r.fail("unknown key " + std::to_string(e.key));
            return true;
        case ReplayEvent::Kind::TouchDown:
        case ReplayEvent::Kind::TouchMove:
        case ReplayEvent::Kind::TouchUp:
            if (!r.count(v, 0, ReplayLimits::kMaxFinger, "finger id")) return false;
            e.finger = static_cast<int32_t>(v);
            return r.f32(e.x, "touch position", ReplayLimits::kMaxCoordinate) &&
                   r.f32(e.y, "touch position", ReplayLimits::kMaxCoordinate);
        case ReplayEvent::Kind::CancelTouches:
            return true;
        case ReplayEvent::Kind::Focus: {
            uint8_t b = 0;
            if (!r.byte(b)) return false;
            // Other values are refused instead of being read as true, so a damaged byte shows up.
            if (b > 1) return r.fail("focus change is neither on nor off");
            e.focused = b == 1;
            return true;
        }
        case ReplayEvent::Kind::Resize:
            if (!r.count(v, ReplayLimits::kMinScreen, ReplayLimits::kMaxScreen, "screen width")) return false;
            e.width = static_cast<int32_t>(v);
            if (!r.count(v, ReplayLimits::kMinScreen, ReplayLimits::kMaxScreen, "screen height")) return false;
            e.height = static_cast<int32_t>(v);
            return r.f32(e.dpi, "screen dpi", 100000.0f);
    }
    return r.fail("unknown record type " + std::to_string(tag));
}

// Reads a checkpoint's fields in the order encodeReplayCheckpoint writes them, the tag being
// already consumed. The frame number is only checked for range here; whether it fits its place in
// the file is for decodeReplay to judge.
bool readCheckpoint(Reader& r, ReplayCheckpoint& c) {
    uint64_t v = 0;
    if (!r.count(v, 1, ReplayLimits::kMaxFrames, "checkpoint frame")) return false;
    c.frame = static_cast<uint32_t>(v);
    MatchStateDigest& d = c.digest;
    if (!r.fixed(d.hash, 8)) return false;
    uint8_t flags = 0;
    if (!r.byte(flags)) return false;
    // Three flags fill bits 0 to 2, so 7 is the largest valid byte; 5 means started and with a
    // timer, but not ended.
    if (flags > 7) return r.fail("checkpoint flags out of range");
    d.started = flags & 1;
    d.ended = flags & 2;
    d.hasTimer = flags & 4;
    if (!r.f32(d.timer, "timer", 1e9f) || !r.i32(d.followersTotal, "followers set up")) return false;
    uint64_t n = 0;
    if (!r.count(n, 0, ReplayLimits::kMaxGroups, "group count")) return false;
    // The count is at most kMaxGroups, so making room before the entries are read stays cheap.
    d.groups.resize(static_cast<size_t>(n));
    for (auto& g : d.groups) {
        if (!r.i32(g.id, "group id") || !r.i32(g.count, "group size") || !r.i32(g.kills, "kills")) return false;
        if (!r.byte(flags)) return false;
        // The same variable now holds a group's two flags, so the largest valid byte is 3.
        if (flags > 3) return r.fail("group flags out of range");
        g.dead = flags & 1;
        g.leaderActive = flags & 2;
        if (!r.f32(g.x, "leader position", 1e30f) || !r.f32(g.y, "leader position", 1e30f) ||
            !r.f32(g.z, "leader position", 1e30f)) {
            return false;
        }
    }
    // With n at most a million, 2 * n in the next check cannot overflow.
    if (!r.count(n, 0, ReplayLimits::kMaxFollowers, "follower count")) return false;
    // Two bytes a follower must still be in the file before anything is allocated.
    if (r.remaining() < 2 * n) return r.truncated();
    d.followers.clear();
    d.followers.reserve(static_cast<size_t>(n));
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t h = 0;
        if (!r.fixed(h, 2)) return false;
        d.followers.push_back(static_cast<uint16_t>(h));
    }
    return true;
}

}  // namespace

// Writes the fields that stand before the first record; h.frames and h.checkpoints are ignored.
// The version sits right after the magic at a fixed width, so a reader can find it before it knows
// the rest of the layout.
std::string encodeReplayHeader(const Replay& h) {
    std::string o(kMagic, sizeof kMagic);
    putFixed(o, h.version, 2);
    putText(o, h.buildId);
    putFixed(o, h.seed, 8);
    putVar(o, static_cast<uint32_t>(h.width));
    putVar(o, static_cast<uint32_t>(h.height));
    putVar(o, static_cast<uint32_t>(h.frameRate));
    putVar(o, static_cast<uint32_t>(h.checkpointEvery));
    putText(o, h.scene);
    putText(o, h.settings);
    return o;
}

// The events go before the frame's own tag, because the reader gives a frame the events it has met
// since the previous one. nominalDt must be 1.0 / frameRate for the rate in the header, or a frame
// written without its length comes back with another one.
void encodeReplayFrame(std::string& o, const ReplayFrame& f, double nominalDt) {
    for (const ReplayEvent& e : f.events) putEvent(o, e);
    // Compares bits, not values, so a length that differs in its last bit is kept and the replay
    // runs with exactly the recorded one. The usual frame takes five bytes after its events,
    // another length thirteen.
    if (std::bit_cast<uint64_t>(f.dt) == std::bit_cast<uint64_t>(nominalDt)) {
        putByte(o, kFrame);
    } else {
        putByte(o, kFrameWithDt);
        putDouble(o, f.dt);
    }
    putFixed(o, f.hash, 4);
}

// Must follow directly after the frame it describes; decodeReplay refuses it elsewhere. A new
// field has to be added to readCheckpoint at the same place.
void encodeReplayCheckpoint(std::string& o, const ReplayCheckpoint& c) {
    const MatchStateDigest& d = c.digest;
    putByte(o, kCheckpoint);
    putVar(o, c.frame);
    putFixed(o, d.hash, 8);
    // Shifts bind tighter than |, so the flags land in bits 0, 1 and 2: started with a timer gives
    // 1 | 4 = 5.
    putByte(o, static_cast<uint8_t>(d.started | d.ended << 1 | d.hasTimer << 2));
    putFloat(o, d.timer);
    putSigned(o, d.followersTotal);
    putVar(o, d.groups.size());
    for (const auto& g : d.groups) {
        putSigned(o, g.id);
        putSigned(o, g.count);
        putSigned(o, g.kills);
        putByte(o, static_cast<uint8_t>(g.dead | g.leaderActive << 1));
        putFloat(o, g.x);
        putFloat(o, g.y);
        putFloat(o, g.z);
    }
    putVar(o, d.followers.size());
    // Two bytes a follower is also the figure readCheckpoint uses to test the count against the
    // bytes left.
    for (uint16_t h : d.followers) putFixed(o, h, 2);
}

// The frame count lets the reader notice lost or extra frame records.
void encodeReplayEnd(std::string& o, uint32_t frames) {
    putByte(o, kEnd);
    putVar(o, frames);
}

std::string encodeReplay(const Replay& r) {
    std::string o = encodeReplayHeader(r);
    const double nominal = 1.0 / r.frameRate;
    size_t next = 0;
    for (size_t i = 0; i < r.frames.size(); ++i) {
        encodeReplayFrame(o, r.frames[i], nominal);
        // Checkpoint frames count from 1 and i from 0, so the checkpoint for frame 1 follows
        // frames[0]. The list must be in rising order: an entry whose frame has already gone by
        // holds up the ones behind it, and none of them are written.
        while (next < r.checkpoints.size() && r.checkpoints[next].frame == i + 1) {
            encodeReplayCheckpoint(o, r.checkpoints[next++]);
        }
    }
    encodeReplayEnd(o, static_cast<uint32_t>(r.frames.size()));
    return o;
}

// Checks the header, then reads records until the end record, then insists that nothing follows.
// out is reset first and filled along the way, so after a failure it holds a partial replay; use
// it only when the result is true. error is left as it was on success.
bool decodeReplay(std::string_view bytes, Replay& out, std::string& error) {
    out = Replay{};
    if (bytes.size() > ReplayLimits::kMaxFileBytes) {
        error = "too large for a replay (" + std::to_string(bytes.size()) + " bytes; at most " +
                std::to_string(ReplayLimits::kMaxFileBytes) + ")";
        return false;
    }
    // The size is tested first so that memcmp stays within the bytes.
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        error = "not a Throng replay";
        return false;
    }
    // The Reader starts after the magic, so its offsets are eight less than positions in the file.
    Reader r(bytes.substr(sizeof kMagic));
    auto failed = [&] {
        error = r.error();
        return false;
    };
    uint64_t v = 0;
    if (!r.fixed(v, 2)) return failed();
    // The version decides the layout of what follows, so it is settled before another field is
    // read.
    if (v != ReplayLimits::kVersion) {
        error = "replay format version " + std::to_string(v) + "; this build reads version " +
                std::to_string(ReplayLimits::kVersion);
        return false;
    }
    out.version = static_cast<uint16_t>(v);
    if (!r.text(out.buildId, ReplayLimits::kMaxTextBytes, "build id length") || !r.fixed(out.seed, 8)) return failed();
    if (!r.count(v, ReplayLimits::kMinScreen, ReplayLimits::kMaxScreen, "screen width")) return failed();
    out.width = static_cast<int32_t>(v);
    if (!r.count(v, ReplayLimits::kMinScreen, ReplayLimits::kMaxScreen, "screen height")) return failed();
    out.height = static_cast<int32_t>(v);
    if (!r.count(v, ReplayLimits::kMinFrameRate, ReplayLimits::kMaxFrameRate, "frame rate")) return failed();
    out.frameRate = static_cast<int32_t>(v);
    // Held to a range only; the checkpoints' actual spacing is not compared with it, since a run
    // with uneven frames spaces them by time.
    if (!r.count(v, 1, ReplayLimits::kMaxFrames, "checkpoint interval")) return failed();
    out.checkpointEvery = static_cast<int32_t>(v);
    if (!r.text(out.scene, ReplayLimits::kMaxTextBytes, "scene name length") ||
        !r.text(out.settings, ReplayLimits::kMaxSettingsBytes, "settings length")) {
        return failed();
    }
    // The build id is shown to the player; the scene name becomes part of a file name.
    for (unsigned char c : out.buildId) {
        if (c < 0x20 || c > 0x7e) {
            error = "the build id holds characters that are not printable";
            return false;
        }
    }
    for (unsigned char c : out.scene) {
        // isalnum is undefined for negative values, hence the unsigned char. Dots and slashes are
        // refused, which keeps the name from reaching into another folder; an empty name passes.
        if (!std::isalnum(c) && c != '_' && c != '-') {
            error = "the scene name may hold only letters, digits, '_' and '-'";
            return false;
        }
    }

    const double nominal = 1.0 / out.frameRate;
    // Gathers the events for the next frame record. Events still in here at a checkpoint or at the
    // end belong to no frame, and both cases refuse them.
    ReplayFrame pending;
    size_t events = 0;
    bool ended = false;
    while (!ended) {
        uint8_t tag = 0;
        if (!r.byte(tag)) {
            error = "truncated (no end record after frame " + std::to_string(out.frames.size()) + ")";
            return false;
        }
        switch (tag) {
            case kFrame:
            case kFrameWithDt: {
                // Tested before the frame is added, so exactly kMaxFrames frames are still
                // accepted.
                if (out.frames.size() >= ReplayLimits::kMaxFrames) {
                    error = "more than " + std::to_string(ReplayLimits::kMaxFrames) + " frames";
                    return false;
                }
                pending.dt = nominal;
                if (tag == kFrameWithDt && !r.f64(pending.dt)) return failed();
                // Zero and exactly kMaxFrameSeconds are allowed. The usual length is at most one
                // second, as the frame rate is at least 1, so only a stored length can fail here.
                if (!std::isfinite(pending.dt) || pending.dt < 0 || pending.dt > ReplayLimits::kMaxFrameSeconds) {
                    error = "frame " + std::to_string(out.frames.size() + 1) + " has an unusable length";
                    return false;
                }
                if (!r.fixed(v, 4)) return failed();
                pending.hash = static_cast<uint32_t>(v);
                out.frames.push_back(std::move(pending));
                // A fresh frame, so that no event, length or hash carries over into the next one.
                pending = ReplayFrame{};
                break;
            }
            case kCheckpoint: {
                ReplayCheckpoint c;
                if (!readCheckpoint(r, c)) return failed();
                uint32_t last = out.checkpoints.empty() ? 0 : out.checkpoints.back().frame;
                // The checkpoint must name the frame just read, be newer than the last and have no
                // input before it. After frame 60 it must say 60, and a second one saying 60 is
                // refused. As frame numbers start at 1, zero can stand for no checkpoint yet.
                if (c.frame != out.frames.size() || c.frame <= last || !pending.events.empty()) {
                    error = "checkpoint for frame " + std::to_string(c.frame) + " is out of place (after frame " +
                            std::to_string(out.frames.size()) + ")";
                    return false;
                }
                out.checkpoints.push_back(std::move(c));
                break;
            }
            case kEnd: {
                if (!r.var(v, "frame count")) return failed();
                if (v != out.frames.size() || !pending.events.empty()) {
                    error = "the end record says " + std::to_string(v) + " frames; the file holds " +
                            std::to_string(out.frames.size()) + (pending.events.empty() ? "" : " and input after the last");
                    return false;
                }
                // A replay with frames must close with a checkpoint of the final state; one
                // without frames needs none.
                if (!out.frames.empty() && (out.checkpoints.empty() || out.checkpoints.back().frame != out.frames.size())) {
                    error = "no state check after the last frame";
                    return false;
                }
                ended = true;
                break;
            }
            default: {
                // Tags that are not frame, checkpoint or end must be an event kind, 1 to 8.
                if (tag < static_cast<uint8_t>(ReplayEvent::Kind::KeyDown) ||
                    tag > static_cast<uint8_t>(ReplayEvent::Kind::Resize)) {
                    // The offset already lies past the tag, hence the - 1: at offset 101 the tag
                    // is byte 101 + 8 - 1 = 108 of the file, counted from zero.
                    error = "unknown record type " + std::to_string(tag) + " at byte " +
                            std::to_string(r.offset() + sizeof kMagic - 1);
                    return false;
                }
                // The count includes this event, so exactly kMaxEvents are accepted. It runs over
                // the whole file, unlike the limit per frame below.
                if (++events > ReplayLimits::kMaxEvents) {
                    error = "more than " + std::to_string(ReplayLimits::kMaxEvents) + " inputs";
                    return false;
                }
                if (pending.events.size() >= ReplayLimits::kMaxEventsPerFrame) {
                    error = "more than " + std::to_string(ReplayLimits::kMaxEventsPerFrame) + " inputs before frame " +
                            std::to_string(out.frames.size() + 1);
                    return false;
                }
                ReplayEvent e;
                if (!readEvent(r, tag, e)) return failed();
                pending.events.push_back(e);
                break;
            }
        }
    }
    if (!r.atEnd()) {
        error = "unexpected bytes after the end record";
        return false;
    }
    return true;
}

bool readReplayFile(const std::string& path, Replay& out, std::string& error) {
    // Only a plain file: a pipe or a device would block or never end.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = path + (std::filesystem::exists(path, ec) ? ": not a plain file" : ": no such replay file");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open the replay";
        return false;
    }
    in.seekg(0, std::ios::end);
    // tellg gives -1 on failure, which the sign test below catches before the cast to unsigned.
    std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size < 0) {
        error = path + ": cannot read the replay";
        return false;
    }
    // Checked before the memory is taken; decodeReplay repeats the test for callers that already
    // hold the bytes.
    if (static_cast<uint64_t>(size) > ReplayLimits::kMaxFileBytes) {
        error = path + ": too large for a replay (" + std::to_string(size) + " bytes; at most " +
                std::to_string(ReplayLimits::kMaxFileBytes) + ")";
        return false;
    }
    std::string bytes(static_cast<size_t>(size), '\0');
    // An empty file skips the read and is refused by decodeReplay for its missing magic. The read
    // also fails if the file has become shorter since it was measured.
    if (size > 0 && !in.read(bytes.data(), size)) {
        error = path + ": cannot read the replay";
        return false;
    }
    if (!decodeReplay(bytes, out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace game
