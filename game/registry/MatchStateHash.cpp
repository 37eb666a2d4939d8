#include "game/registry/MatchStateHash.h"

#include <bit>
#include <cmath>
#include <cstdio>

#include "engine/core/Engine.h"
#include "game/crowd/GX_Follower.h"
#include "game/match/GX_GameManager.h"
#include "game/match/GX_GameTimer.h"

namespace game {
namespace {

// splitmix64's finaliser: a bijection that spreads every input bit over the output.
uint64_t mix(uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

// The exact bits, except that both zeros read as one and every NaN as one.
uint32_t bits(float f) {
    if (f == 0.0f) return 0;
    if (std::isnan(f)) return 0x7fc00000u;
    return std::bit_cast<uint32_t>(f);
}

struct Fold {
    uint64_t h = 0x243f6a8885a308d3ULL;
    void add(uint64_t v) { h = mix(h ^ v); }
    void add3(float x, float y, float z) {
        add(static_cast<uint64_t>(bits(x)) << 32 | bits(y));
        add(bits(z));
    }
};

uint64_t u(int32_t v) { return static_cast<uint32_t>(v); }

struct HashOnly {
    void group(const MatchStateDigest::Group&) {}
    void follower(uint64_t, const MatchStateDigest::FollowerDetail&) {}
};

struct DigestSink {
    MatchStateDigest& d;
    bool detail;
    void group(const MatchStateDigest::Group& g) { d.groups.push_back(g); }
    void follower(uint64_t h, const MatchStateDigest::FollowerDetail& f) {
        d.followers.push_back(static_cast<uint16_t>(h ^ h >> 16 ^ h >> 32 ^ h >> 48));
        if (detail) d.followerDetail.push_back(f);
    }
};

std::string vec(float x, float y, float z) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.4f, %.4f, %.4f)", x, y, z);
    return buf;
}

std::string num(float f) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.6f", f);
    return buf;
}

const char* yesNo(bool b) { return b ? "yes" : "no"; }

}  // namespace

GX_GameTimer* MatchStateHasher::timer() {
    auto& engine = engine::core::Engine::instance();
    const void* scene = &engine.scene();
    if (scene != scene_ || engine.scenesLoaded() != scenesLoaded_) {
        scene_ = scene;
        scenesLoaded_ = engine.scenesLoaded();
        timer_ = engine::core::findObjectOfType<GX_GameTimer>();
        followers_.clear();
    }
    return timer_.get();
}

GX_Follower* MatchStateHasher::follower(size_t i, engine::core::GameObject& object) {
    if (i >= followers_.size()) followers_.resize(i + 1);
    GX_Follower* f = followers_[i].get();
    if (!f || &f->gameObject() != &object) {
        f = object.getComponent<GX_Follower>();
        followers_[i] = f;
    }
    return f;
}

template <class Sink>
uint64_t MatchStateHasher::walk(Sink& sink) {
    Fold f;
    f.add(static_cast<uint64_t>(GX_GameManager::isGameStarted) | static_cast<uint64_t>(GX_GameManager::isGameEnded) << 1);
    if (GX_GameTimer* t = timer()) {
        f.add(1);
        f.add(bits(t->targetTime));
    } else {
        f.add(0);
    }
    f.add(u(GX_Follower::TotalFollowersCount));
    GX_GameManager* gm = GX_GameManager::Instance.get();
    if (!gm) return f.h;

    f.add(gm->data.size());
    for (const GroupRef& r : gm->data) {
        MatchStateDigest::Group g;
        if (r) {
            g.id = r->groupId;
            g.count = r->GroupCount;
            g.kills = r->KillCount;
            g.dead = r->isDead;
            if (engine::core::GameObject* leader = r->groupLeader.get()) {
                g.leaderActive = leader->activeInHierarchy();
                engine::core::Vec3 p = leader->transform().position();
                g.x = p.x, g.y = p.y, g.z = p.z;
            }
        }
        f.add(u(g.id) << 32 | u(g.count));
        f.add(u(g.kills) << 2 | static_cast<uint64_t>(g.dead) << 1 | static_cast<uint64_t>(g.leaderActive));
        f.add3(g.x, g.y, g.z);
        sink.group(g);
    }

    f.add(gm->objList.size());
    for (size_t i = 0; i < gm->objList.size(); ++i) {
        MatchStateDigest::FollowerDetail d;
        if (engine::core::GameObject* go = gm->objList[i].get()) {
            d.active = go->activeInHierarchy();
            engine::core::Vec3 p = go->transform().position();
            d.x = p.x, d.y = p.y, d.z = p.z;
            if (GX_Follower* fol = follower(i, *go); fol && fol->data) d.group = fol->data->groupId;
        }
        Fold one;
        one.add(u(d.group) << 1 | static_cast<uint64_t>(d.active));
        one.add3(d.x, d.y, d.z);
        f.add(one.h);
        sink.follower(one.h, d);
    }
    return f.h;
}

uint64_t MatchStateHasher::hash() {
    HashOnly sink;
    return walk(sink);
}

MatchStateDigest MatchStateHasher::digest(bool withDetail) {
    MatchStateDigest d;
    d.started = GX_GameManager::isGameStarted;
    d.ended = GX_GameManager::isGameEnded;
    if (GX_GameTimer* t = timer()) {
        d.hasTimer = true;
        d.timer = t->targetTime;
    }
    d.followersTotal = GX_Follower::TotalFollowersCount;
    DigestSink sink{d, withDetail};
    d.hash = walk(sink);
    return d;
}

uint64_t matchStateHash() {
    MatchStateHasher h;
    return h.hash();
}

std::string hashText(uint64_t hash) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(hash));
    return buf;
}

std::vector<std::string> describeDifferences(const MatchStateDigest& a, const MatchStateDigest& b, size_t maxFollowers) {
    std::vector<std::string> out;
    if (a.started != b.started || a.ended != b.ended) {
        out.push_back(std::string("match flags: started ") + yesNo(a.started) + " -> " + yesNo(b.started) + ", ended " +
                      yesNo(a.ended) + " -> " + yesNo(b.ended));
    }
    if (a.hasTimer != b.hasTimer || bits(a.timer) != bits(b.timer)) {
        out.push_back("timer: " + (a.hasTimer ? num(a.timer) : std::string("none")) + " -> " +
                      (b.hasTimer ? num(b.timer) : std::string("none")));
    }
    if (a.followersTotal != b.followersTotal) {
        out.push_back("followers set up: " + std::to_string(a.followersTotal) + " -> " + std::to_string(b.followersTotal));
    }
    if (a.groups.size() != b.groups.size()) {
        out.push_back("groups: " + std::to_string(a.groups.size()) + " -> " + std::to_string(b.groups.size()));
    }
    GX_GameManager* gm = GX_GameManager::Instance.get();
    for (size_t i = 0; i < a.groups.size() && i < b.groups.size(); ++i) {
        const auto& x = a.groups[i];
        const auto& y = b.groups[i];
        std::string line;
        auto part = [&](const std::string& s) { line += (line.empty() ? "" : ", ") + s; };
        if (x.id != y.id) part("id " + std::to_string(x.id) + " -> " + std::to_string(y.id));
        if (x.count != y.count) part("count " + std::to_string(x.count) + " -> " + std::to_string(y.count));
        if (x.kills != y.kills) part("kills " + std::to_string(x.kills) + " -> " + std::to_string(y.kills));
        if (x.dead != y.dead) part(std::string("dead ") + yesNo(x.dead) + " -> " + yesNo(y.dead));
        if (x.leaderActive != y.leaderActive) {
            part(std::string("leader active ") + yesNo(x.leaderActive) + " -> " + yesNo(y.leaderActive));
        }
        if (bits(x.x) != bits(y.x) || bits(x.y) != bits(y.y) || bits(x.z) != bits(y.z)) {
            part("leader at " + vec(x.x, x.y, x.z) + " -> " + vec(y.x, y.y, y.z));
        }
        if (line.empty()) continue;
        std::string name;
        if (gm && i < gm->data.size() && gm->data[i]) name = " (" + gm->data[i]->LeaderName + ")";
        out.push_back("group " + std::to_string(i) + name + ": " + line);
    }
    if (a.followers.size() != b.followers.size()) {
        out.push_back("followers spawned: " + std::to_string(a.followers.size()) + " -> " +
                      std::to_string(b.followers.size()));
    }
    size_t shown = 0, differing = 0;
    for (size_t i = 0; i < a.followers.size() && i < b.followers.size(); ++i) {
        if (a.followers[i] == b.followers[i]) continue;
        ++differing;
        if (shown >= maxFollowers) continue;
        ++shown;
        std::string line = "follower " + std::to_string(i) + " differs";
        if (i < b.followerDetail.size()) {
            const auto& d = b.followerDetail[i];
            line += ": replayed at " + vec(d.x, d.y, d.z) + ", " +
                    (d.group < 0 ? std::string("neutral") : "group " + std::to_string(d.group)) +
                    (d.active ? "" : ", inactive");
        }
        out.push_back(line);
    }
    if (differing > shown) out.push_back(std::to_string(differing - shown) + " more followers differ");
    return out;
}

}  // namespace game
