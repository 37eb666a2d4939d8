#pragma once
// Seed ranges and shards: "--seeds A-B" names the matches of a sweep, "--shard i/n" takes the
// i-th of n interleaved parts of it, so n machines (or array jobs) together run every seed once.

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct SeedRange {
    uint64_t first = 1;
    uint64_t last = 200;
    uint64_t size() const { return last - first + 1; }
};

struct Shard {
    int index = 1;  // 1 to count
    int count = 1;
};

// "A-B" (A <= B) or a single "A"; false with a message otherwise.
bool parseSeedRange(const std::string& text, SeedRange& out, std::string& error);
// "i/n" with 1 <= i <= n; false with a message otherwise.
bool parseShard(const std::string& text, Shard& out, std::string& error);
// The seeds of one shard, in increasing order: every n-th seed from the i-th on.
std::vector<uint64_t> seedsOfShard(const SeedRange& range, const Shard& shard);

}  // namespace sim
