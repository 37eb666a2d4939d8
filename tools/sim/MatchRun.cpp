/*
 * Boots the engine without a window, lets the bot play one match and turns what happens into one
 * JSON record. boot loads the scene with the overrides in it, then runMatch steps the engine frame
 * by frame while Recorder watches from both sides of each step. Recorder gathers data in two ways:
 * it reads the game manager after each frame, and it gets match events during the frame through
 * listen. fill writes the totals at the end and has to run before the engine shuts down, since it
 * still reads the live manager.
 */
#include "tools/sim/MatchRun.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "app/throng/Bootstrap.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Time.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/physics/BoxCollider.h"
#include "game/control/GX_CamFollower.h"
#include "game/control/GX_PlayerMovement.h"
#include "game/crowd/GX_Follower.h"
#include "game/crowd/GX_PlayerController.h"
#include "game/match/GX_GameManager.h"
#include "game/registry/GameRegistry.h"
#include "game/replay/ReplayRecorder.h"
#include "game/state/MatchEvents.h"

namespace sim {

using engine::core::Engine;
using engine::core::Json;
using engine::core::Vec3;
using namespace game;

namespace {

// Two decimals keep the record short: 1.236 is written as 1.24.
double round2(double v) { return std::round(v * 100.0) / 100.0; }

// The walled area: the navigation surface of the scene, which ends at the walls.
struct CityBounds {
    // While this is false, contains accepts every point, so a scene without a navigation surface
    // reports no frames outside the city.
    bool known = false;
    float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
    bool contains(const Vec3& p) const {
        // A leader pressed against the wall may sit a hair past it: with maxX at 50, 50.04 is
        // still inside and 50.06 is not.
        constexpr float kSlack = 0.05f;
        return !known || (p.x >= minX - kSlack && p.x <= maxX + kSlack && p.z >= minZ - kSlack && p.z <= maxZ + kSlack);
    }
};

// The surface's size has x for the width and y for the depth, so y goes to the z axis. A surface
// at the origin with no offset and size 100 by 80 gives x from -50 to 50 and z from -40 to 40.
// Rotation and scale don't enter into it.
CityBounds findCity() {
    CityBounds b;
    auto* surface = engine::core::findObjectOfType<engine::nav::NavMeshSurface>();
    if (!surface) return b;
    Vec3 c = surface->transform().position() + surface->center;
    b.known = true;
    b.minX = c.x - surface->size.x / 2;
    b.maxX = c.x + surface->size.x / 2;
    b.minZ = c.z - surface->size.y / 2;
    b.maxZ = c.z + surface->size.y / 2;
    return b;
}

// A leader counts as pinned while it steers but hardly moves: the player's leader whenever its
// movement is on, an AI leader while it is on screen (the only time it steers) and its agent has
// a path with more than a stride to go. An AI leader off screen that stands short of its last
// destination is counted apart, as stalled: it is not steering, so nothing pins it.
struct PinWatch {
    Vec3 last{0};
    bool haveLast = false;
    // `run` is the stretch going on now, `longest` the best stretch so far and `total` the sum of
    // all stretches, in seconds.
    double run = 0;
    double longest = 0;
    double total = 0;
    // A frame counts as pinned when the move is under a fifth of what the speed allows. At speed 5
    // and a frame of 0.02 s the full move is 0.1, so anything under 0.02 counts. With an expected
    // speed of 0 nothing can count, as no distance is below 0.
    void step(const Vec3& p, bool shouldMove, float expectedSpeed, double dt) {
        if (haveLast && shouldMove && dt > 0) {
            // Height is ignored, so bobbing up and down doesn't pass for progress.
            float moved = std::hypot(p.x - last.x, p.z - last.z);
            if (moved < 0.2f * expectedSpeed * static_cast<float>(dt)) {
                run += dt;
                total += dt;
                longest = std::max(longest, run);
            } else {
                run = 0;
            }
        } else {
            run = 0;
        }
        // Updated even when the leader need not move, so that the next check covers one frame and
        // not the whole time it stood idle.
        last = p;
        haveLast = true;
    }
};

// The buildings' boxes, to tell whether the camera sits inside one.
struct Boxes {
    std::vector<std::pair<Vec3, Vec3>> boxes;  // min, max
    // Reads the boxes once, so a building that moves later is not followed. Each box is taken as
    // aligned with the axes, whatever its rotation.
    void collect() {
        for (auto* box : engine::core::findObjectsOfType<engine::physics::BoxCollider>()) {
            if (!box->gameObject().tagContains("buildings")) continue;
            Vec3 c = box->transform().position() + box->center();
            // Half the scaled size: a size of 10 at scale 2 reaches 10 to each side of the centre.
            Vec3 h = box->size() * box->transform().lossyScale() * 0.5f;
            boxes.push_back({c - h, c + h});
        }
    }
    bool inside(const Vec3& p) const {
        for (const auto& [lo, hi] : boxes) {
            // The comparisons are strict, so a camera exactly on a face counts as outside.
            if (p.x > lo.x && p.x < hi.x && p.y > lo.y && p.y < hi.y && p.z > lo.z && p.z < hi.z) return true;
        }
        return false;
    }
};

// Goes from waiting to started to ended and never back. For each frame the caller runs beginFrame,
// steps the engine, then calls frame; listen must come before the first frame so that no event is
// missed.
class Recorder {
public:
    // Before the engine steps a frame: the match clock moves to that frame's end, so what the
    // frame reports (recruits, eliminations, the end) carries the time the frame shows it at.
    void beginFrame(double dt) {
        // started_ is set in frame(), after the engine step, so the frame in which the game starts
        // adds nothing and the match begins at 0.
        if (started_ && !ended_) matchTime_ += dt;
    }

    // After the engine stepped the frame.
    void frame(double dt) {
        GX_GameManager* gm = GX_GameManager::Instance.get();
        if (!gm) return;
        if (!started_) {
            if (!GX_GameManager::isGameStarted) return;
            started_ = true;
            city_ = findCity();
            buildings_.collect();
            if (auto* cam = engine::core::findObjectOfType<GX_CamFollower>()) camera_ = &cam->transform();
            // One watch for each slot the manager has at the start; the index is the slot in
            // gm->data, which fill keeps in "pinned".
            pins_.assign(gm->data.size(), PinWatch{});
            stalls_.assign(gm->data.size(), PinWatch{});
            // The first timeline entry shows the groups at second 0, before the clock has moved.
            sample(*gm, 0);
            nextSample_ = 1;
            return;
        }
        if (ended_) return;
        for (size_t k = 0; k < gm->data.size(); ++k) {
            const GroupRef& r = gm->data[k];
            if (!r) continue;
            engine::core::GameObject* leader = r->groupLeader.get();
            Vec3 p = leader ? leader->transform().position() : Vec3(0);
            bool active = leader && leader->activeInHierarchy();
            // A flag and not a count: three leaders outside in the same frame add one to
            // framesOutside_.
            if (active && !city_.contains(p)) outside_ = true;
            // The size check covers groups added after the start, which have no watch.
            if (k < pins_.size() && active && !r->isDead) {
                bool should = false;
                float speed = 0;
                // Slot 0 is the player's group and moves through GX_PlayerMovement; the other
                // slots use a navigation agent.
                if (k == 0) {
                    auto* move = leader->getComponent<GX_PlayerMovement>();
                    should = move && move->isActiveAndEnabled();
                    speed = move ? move->speed : 0;
                } else if (auto* agent = leader->getComponent<engine::nav::NavMeshAgent>()) {
                    speed = agent->speed();
                    should = speed > 0 && agent->hasPath() && !agent->pathPending() && agent->remainingDistance() > 1.5f;
                }
                // The game can end during this very frame, before ended_ is set; a leader that
                // stops because of that is not pinned.
                const bool running = !GX_GameManager::isGameEnded;
                const bool steering = k == 0 || r->isLeaderOnScreen;
                // Both watches are stepped in every such frame and at most one gets true. A leader
                // that leaves the screen therefore ends its pinned stretch and keeps its total.
                pins_[k].step(p, should && running && steering, speed, dt);
                stalls_[k].step(p, should && running && !steering, speed, dt);
            }
        }
        if (outside_) ++framesOutside_;
        if (camera_ && buildings_.inside(camera_->position())) ++framesCameraInside_;
        outside_ = false;
        // Adding up frame times can land just short of a whole second, which the small margin
        // absorbs. The loop catches up after a long frame: going from 0.5 to 2.5 writes samples 1
        // and 2, both with the state seen now.
        while (matchTime_ + 1e-6 >= nextSample_) {
            sample(*gm, nextSample_);
            ++nextSample_;
        }
        // Either sign is enough: the manager's flag or a MatchEnded event received during the
        // step.
        if (GX_GameManager::isGameEnded || end_ != MatchEnd::None) {
            ended_ = true;
            // nextSample_ - 1 is the last second sampled. An end at 42.37 adds a closing sample,
            // while an end at 42 exactly already has one.
            if (std::fabs(matchTime_ - (nextSample_ - 1)) > 1e-6) sample(*gm, matchTime_);
            spawned_ = gm->objList.size();
        }
    }

    bool started() const { return started_; }
    bool ended() const { return ended_; }
    double matchTime() const { return matchTime_; }

    // Also works for a match cut short: the clock, events and timeline so far are written, and the
    // follower count comes from the live list instead of the one stored at the end.
    void fill(Json& out) const {
        GX_GameManager* gm = GX_GameManager::Instance.get();
        Json groups = Json::array();
        if (gm) {
            for (const auto& r : gm->data) {
                // Empty slots are skipped here but not in "pinned", so the two lists line up only
                // when every slot holds a group.
                if (!r) continue;
                groups.push_back({{"name", r->LeaderName}, {"id", r->groupId}, {"count", r->GroupCount},
                                  {"kills", r->KillCount}, {"dead", r->isDead}});
            }
        }
        out["groups"] = groups;
        out["eliminations"] = eliminations_;
        out["events"] = events_;
        out["frames_outside_city"] = framesOutside_;
        out["frames_camera_in_building"] = framesCameraInside_;
        double longest = 0;
        Json pinned = Json::array();
        for (size_t k = 0; k < pins_.size(); ++k) {
            const PinWatch& p = pins_[k];
            longest = std::max(longest, p.longest);
            pinned.push_back({{"total", round2(p.total)}, {"longest", round2(p.longest)},
                              {"stalled_off_screen", round2(stalls_[k].total)}});
        }
        out["max_pinned_seconds"] = round2(longest);
        out["pinned"] = pinned;
        out["followers_spawned"] = ended_ ? spawned_ : (gm ? gm->objList.size() : 0);
        out["duration"] = round2(matchTime_);
        // Left out when no surface was found; a reader has to test for the key.
        if (city_.known) out["city"] = {{"min", {city_.minX, city_.minZ}}, {"max", {city_.maxX, city_.maxZ}}};
        out["timeline"] = timeline_;
    }

    // What the match reports as it happens.
    void listen() {
        using game::MatchEvents;
        // The handlers capture `this`, so the recorder must stay at the same address once listen
        // has run.
        subs_.push_back(MatchEvents::subscribe<FollowerRecruited>([this](const FollowerRecruited& e) {
            event({{"type", "recruit"}, {"to", idOf(e.to)}});
        }));
        subs_.push_back(MatchEvents::subscribe<FollowerTakenOver>([this](const FollowerTakenOver& e) {
            event({{"type", "takeover"}, {"from", idOf(e.from)}, {"to", idOf(e.to)}});
        }));
        subs_.push_back(MatchEvents::subscribe<GroupEliminated>([this](const GroupEliminated& e) {
            eliminated(e.group, e.killer);
        }));
        subs_.push_back(MatchEvents::subscribe<PlayerEliminated>([this](const PlayerEliminated& e) {
            GX_GameManager* gm = GX_GameManager::Instance.get();
            // This event is handled without a group of its own, so slot 0 stands for the player.
            if (gm && !gm->data.empty()) eliminated(gm->data[0], e.killer);
        }));
        subs_.push_back(MatchEvents::subscribe<MatchEnded>([this](const MatchEnded& e) {
            // The first reason wins, though each further end event is still logged.
            if (end_ == MatchEnd::None) end_ = e.reason;
            event({{"type", "end"}, {"reason", matchEndName(e.reason) ? matchEndName(e.reason) : ""}});
        }));
    }

    std::string endName() const { return end_ == MatchEnd::None || !matchEndName(end_) ? "" : matchEndName(end_); }

private:
    static Json idOf(const GroupRef& g) { return g ? Json(g->groupId) : Json(nullptr); }

    // Events that arrive before the start are stamped 0.
    double now() const { return round2(started_ ? matchTime_ : 0); }

    void event(Json e) {
        e["t"] = now();
        events_.push_back(std::move(e));
    }

    void eliminated(const GroupRef& group, const GroupRef& killer) {
        if (!group) return;
        engine::core::GameObject* leader = group->groupLeader.get();
        Vec3 p = leader ? leader->transform().position() : Vec3(0);
        Json e = {{"t", now()}, {"group", group->groupId}, {"name", group->LeaderName}, {"x", round2(p.x)},
                  {"z", round2(p.z)}, {"by", idOf(killer)}, {"by_name", killer ? Json(killer->LeaderName) : Json(nullptr)}};
        // The order matters: the copy in "eliminations" goes in without a type, and the one in
        // "events" gets it afterwards.
        eliminations_.push_back(e);
        e["type"] = "elimination";
        events_.push_back(std::move(e));
    }

    // The short keys keep the timeline small: c is the size, k the kills, s on screen, d dead. The
    // report reads "t" and "c", so renaming those breaks its charts.
    void sample(GX_GameManager& gm, double t) {
        Json groups = Json::array();
        for (const auto& r : gm.data) {
            if (!r) continue;
            engine::core::GameObject* leader = r->groupLeader.get();
            Vec3 p = leader ? leader->transform().position() : Vec3(0);
            groups.push_back({{"c", r->GroupCount}, {"k", r->KillCount}, {"s", r->isLeaderOnScreen},
                              {"d", r->isDead}, {"x", round2(p.x)}, {"z", round2(p.z)}});
        }
        timeline_.push_back({{"t", round2(t)}, {"groups", groups}});
    }

    bool started_ = false;
    bool ended_ = false;
    bool outside_ = false;
    double matchTime_ = 0;
    double nextSample_ = 0;
    int64_t framesOutside_ = 0;
    int64_t framesCameraInside_ = 0;
    Boxes buildings_;
    // Points into the scene and is not owned here; it stays null when the scene has no
    // GX_CamFollower, and then no camera frames are counted.
    engine::core::Transform* camera_ = nullptr;
    size_t spawned_ = 0;
    CityBounds city_;
    std::vector<PinWatch> pins_, stalls_;
    std::vector<MatchEvents::Subscription> subs_;
    MatchEnd end_ = MatchEnd::None;
    Json events_ = Json::array();
    Json eliminations_ = Json::array();
    Json timeline_ = Json::array();
};

bool boot(const MatchSetup& s, uint64_t seed, std::string& error) {
    throng::Options o;
    o.headless = true;
    o.autoplay = true;
    o.seed = seed;
    o.scene = s.scene;
    o.assetsDir = s.assets;
    o.prefsDir = s.prefsDir;
    engine::core::Debug::setStderr(false);
    const std::string file = s.assets + "/scenes/" + s.scene + ".json";
    // The file name and the overrides are captured by value, so the builder doesn't depend on the
    // setup staying alive.
    auto builder = [file, overrides = s.overrides](engine::core::Scene& scene, std::string& err) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            err = file + ": cannot open the scene file";
            return false;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        Json data = Json::parse(ss.str(), nullptr, false);
        if (data.is_discarded()) {
            err = file + ": not valid JSON";
            return false;
        }
        // The overrides go into the JSON before the build, so objects are created with the changed
        // values and never see the old ones.
        if (!applyOverrides(data, overrides, err)) return false;
        if (!engine::core::SceneLoader::build(scene, data, err)) {
            err = file + ": " + err;
            return false;
        }
        return true;
    };
    return throng::bootstrap(o, error, [&](Engine& e) { e.registerSceneBuilder(s.scene, builder); });
}

}  // namespace

// Uses a fixed seed because only loading matters. A failure without a message gets a stock one,
// since "" means success to the caller.
std::string checkSceneLoads(const MatchSetup& setup) {
    std::string error;
    bool ok = boot(setup, 1, error);
    throng::shutdown();
    return ok ? "" : (error.empty() ? "the scene did not load" : error);
}

// Each way out shuts the engine down, also after a failed boot.
Json runMatch(const MatchSetup& setup, uint64_t seed) {
    Json out;
    out["seed"] = seed;
    out["bot"] = setup.bot;
    std::string error;
    if (!boot(setup, seed, error)) {
        throng::shutdown();
        out["end"] = "error";
        out["error"] = error;
        return out;
    }
    Engine& engine = Engine::instance();
    game::ReplayRecorder replay;
    if (!setup.recordTo.empty() && !replay.open(setup.recordTo, seed, setup.scene, error)) {
        throng::shutdown();
        out["end"] = "error";
        out["error"] = error;
        return out;
    }
    auto bot = game::makeAutoplayBot(1, setup.bot);
    Recorder rec;
    rec.listen();
    double simulated = 0;
    const double menuLimit = 30;  // the bot taps play within a second or two
    // The loop ends when the engine wants to quit, when the menu has lasted over 30 simulated
    // seconds, when the match has ended, or when it passes maxMatchSeconds.
    while (!engine.quitRequested()) {
        if (!rec.started() && simulated > menuLimit) break;
        if (rec.ended() || rec.matchTime() > setup.maxMatchSeconds) break;
        // The bot acts first, so its input counts for the frame about to run. The same dt then
        // goes to the recorder's clock, the engine step and the checks after it.
        bot->beforeFrame(simulated);
        double dt = engine::core::Time::simulatedFrameTime();
        rec.beginFrame(dt);
        replay.frame(dt);  // straight to the engine when not recording
        simulated += dt;
        rec.frame(dt);
    }
    // A replay that can't be completed does not spoil the match: the error gets its own key and
    // "end" is still filled in.
    if (replay.isOpen() && !replay.finish(error)) out["replay_error"] = error;
    std::string end = rec.ended() ? rec.endName() : "";
    // Three cases: the name of the reason when the match ended, null when it was cut off or the
    // reason has no name, and "not_started" when the bot never got past the menu.
    out["end"] = rec.started() ? (end.empty() ? Json(nullptr) : Json(end)) : Json("not_started");
    rec.fill(out);
    throng::shutdown();
    return out;
}

}  // namespace sim
