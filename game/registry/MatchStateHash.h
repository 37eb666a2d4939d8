#pragma once
// The gameplay state of the running match folded into 64 bits: the match flags, the timer, the
// followers set up, every group's id, count, kills, dead flag and leader position, and every
// follower's position and group, in record and spawn order. Only gameplay goes in (no clock,
// thread count, address, camera or draw state) and floats go in as their exact bits, so two
// runs that play the same match give the same hash frame by frame, and the first frame where
// two runs part is the first frame whose hashes differ.
//
// The digest keeps the parts: what a replay file stores once a second, so a replay that parts
// from its recording can say what differs (counts, leader positions, which followers, flags).

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace engine::core {
class GameObject;
}

namespace game {

class GX_Follower;
class GX_GameTimer;

struct MatchStateDigest {
    struct Group {
        int32_t id = 0;
        int32_t count = 0;
        int32_t kills = 0;
        bool dead = false;
        bool leaderActive = false;  // false also when the record has no leader
        float x = 0, y = 0, z = 0;  // the leader's world position
    };
    // A follower as the replayed run sees it; kept in memory only, for the report.
    struct FollowerDetail {
        float x = 0, y = 0, z = 0;
        int32_t group = -1;  // group id, -1 neutral
        bool active = false;
    };

    uint64_t hash = 0;
    bool started = false;
    bool ended = false;
    bool hasTimer = false;
    float timer = 0;             // remaining seconds of the match timer
    int32_t followersTotal = 0;  // GX_Follower::TotalFollowersCount
    std::vector<Group> groups;
    std::vector<uint16_t> followers;  // 16 bits of each follower's own hash, in spawn order
    std::vector<FollowerDetail> followerDetail;  // same order; empty when read from a file
};

// One hasher per run: it remembers the scene's timer between frames (looked up again after a
// scene load), so hashing a frame costs a pass over the agents and nothing more.
class MatchStateHasher {
public:
    uint64_t hash();
    MatchStateDigest digest(bool withDetail = true);

private:
    template <class Sink>
    uint64_t walk(Sink& sink);
    GX_GameTimer* timer();
    GX_Follower* follower(size_t index, engine::core::GameObject& object);

    engine::core::Ref<GX_GameTimer> timer_;
    std::vector<engine::core::Ref<GX_Follower>> followers_;  // objList order, looked up once
    const void* scene_ = nullptr;  // cache key only, never hashed
    int scenesLoaded_ = -1;
};

// The hash of the current state, for a one-off call (a fresh hasher each time).
uint64_t matchStateHash();

// 16 hexadecimal digits, as the summary and the replay tools print a hash.
std::string hashText(uint64_t hash);

// What differs between a recorded and a replayed digest, one line per difference (flags,
// timer, followers set up, each differing group, then up to `maxFollowers` differing
// followers with where the replayed run has them). Empty when the parts agree.
std::vector<std::string> describeDifferences(const MatchStateDigest& recorded, const MatchStateDigest& replayed,
                                             size_t maxFollowers = 5);

}  // namespace game
