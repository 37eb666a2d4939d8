#pragma once
// The match's shared state, below every in-match subsystem: the two match flags (the storage
// behind GX_GameManager::isGameStarted / isGameEnded), how a match ended, and the running
// match manager as the in-match subsystems see it (MatchHost). Main thread only.

#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Reset.h"
#include "engine/render/Material.h"
#include "game/state/GX_GroupData.h"

namespace game {

// How a match ended; None while no match has ended since the process (or the last reset) began.
enum class MatchEnd { None, TimeOut, PlayerDead, LastGroup };

// "timeout", "player_dead", "last_group"; nullptr for None.
const char* matchEndName(MatchEnd end);

class GX_GameManager;

// What the subsystems below the match manager may ask of it. GX_GameManager implements it; the
// contact rules report through it, and the manager raises the match events (MatchEvents.h).
// Polymorphic, so MatchState finds it from the published manager without knowing its type.
class MatchHost {
public:
    // The group records; index 0 is the player's.
    virtual const std::vector<GroupRef>& groupRecords() const = 0;
    // The look of a pedestrian that belongs to no group yet.
    virtual engine::core::Ref<engine::render::Material> neutralMaterial() const = 0;
    // A neutral follower joined `to` (from empty), or a follower changed from `from` to `to`.
    virtual void followerJoined(engine::core::GameObject& follower, const GroupRef& from, const GroupRef& to) = 0;
    // An AI group was eliminated by `killer`.
    virtual void groupEliminated(const GroupRef& group, const GroupRef& killer) = 0;
    // The player's group was eliminated by `killer`: the player-dead stop route runs.
    virtual void playerEliminated(const GroupRef& killer) = 0;

protected:
    virtual ~MatchHost() = default;
};

class MatchState {
public:
    // Idle: both false; Running: started; Ended: ended. Static fields outlive scene reloads; the
    // match manager's enable step and StartGame set them (GX_GameManager aliases both).
    static inline bool isGameStarted = false;
    static inline bool isGameEnded = false;

    // The published match manager (GX_GameManager::Instance is this field; the manager sets it
    // when it is enabled). Empty once that manager is destroyed.
    static inline engine::core::Ref<GX_GameManager> manager;

    // The published manager as a MatchHost while it exists; nullptr otherwise. Asked on every
    // contact: the cast is worked out once per published manager, not per call.
    static MatchHost* host() {
        engine::core::Object* o = manager.object();
        if (o != hostOf_) {
            hostOf_ = o;
            host_ = dynamic_cast<MatchHost*>(o);
        }
        return host_;
    }
    // The player's record (index 0 of the host's records), or nullptr.
    static GX_GroupData* playerRecord() {
        MatchHost* h = host();
        if (!h || h->groupRecords().empty()) return nullptr;
        return h->groupRecords()[0].get();
    }

    // Flags cleared, no manager. Runs with every Engine::reset().
    static void reset() {
        isGameStarted = false;
        isGameEnded = false;
        manager.reset();
        hostOf_ = nullptr;
        host_ = nullptr;
    }
    static inline const bool reset_ = engine::core::registerReset(&MatchState::reset);

private:
    // host()'s memory: the object it last looked at and what the cast gave. The manager field
    // only ever holds a GX_GameManager, so a later one at the same address casts the same.
    static inline engine::core::Object* hostOf_ = nullptr;
    static inline MatchHost* host_ = nullptr;
};

}  // namespace game
