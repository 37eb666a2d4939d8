/*
 * Turns the text of a seed range and of a shard into checked numbers, then lists the seeds of that
 * shard; on failure the parsers fill `error` and leave `out` alone, and seedsOfShard makes no
 * checks of its own.
 */
#include "tools/sim/Seeds.h"

#include <charconv>

namespace sim {
namespace {

constexpr uint64_t kMaxSeeds = 10'000'000;

// Must use up the whole text and takes no sign, so "", "-5", "+5" and "7x" fail, as does a number
// too large for 64 bits.
bool parseUnsigned(const std::string& s, uint64_t& out) {
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

bool parseSeedRange(const std::string& text, SeedRange& out, std::string& error) {
    size_t dash = text.find('-');
    uint64_t a = 0, b = 0;
    bool ok = dash == std::string::npos ? parseUnsigned(text, a) && (b = a, true)
                                        : parseUnsigned(text.substr(0, dash), a) && parseUnsigned(text.substr(dash + 1), b);
    if (!ok || a > b) {
        error = "--seeds needs A-B with whole numbers A <= B (or one seed A), got \"" + text + "\"";
        return false;
    }
    // b - a is one less than the count, so exactly 10,000,000 seeds still pass. Adding 1 first
    // would wrap to 0 for the full 64-bit range.
    if (b - a >= kMaxSeeds) {
        error = "--seeds covers more than " + std::to_string(kMaxSeeds) + " matches; split the sweep";
        return false;
    }
    out = {a, b};
    return true;
}

bool parseShard(const std::string& text, Shard& out, std::string& error) {
    size_t slash = text.find('/');
    uint64_t i = 0, n = 0;
    if (slash == std::string::npos || !parseUnsigned(text.substr(0, slash), i) ||
        !parseUnsigned(text.substr(slash + 1), n) || n < 1 || n > 100000 || i < 1 || i > n) {
        error = "--shard needs i/n with 1 <= i <= n (the i-th of n parts), got \"" + text + "\"";
        return false;
    }
    out = {static_cast<int>(i), static_cast<int>(n)};
    return true;
}

std::vector<uint64_t> seedsOfShard(const SeedRange& range, const Shard& shard) {
    std::vector<uint64_t> seeds;
    const uint64_t n = static_cast<uint64_t>(shard.count);
    // k is an offset, not a seed: 10-16 with shard 2/3 gives k = 1, 4 and so seeds 11, 14. An
    // index above the range size gives an empty list.
    for (uint64_t k = static_cast<uint64_t>(shard.index - 1); k < range.size(); k += n) seeds.push_back(range.first + k);
    return seeds;
}

}  // namespace sim
