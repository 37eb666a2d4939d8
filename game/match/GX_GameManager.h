#pragma once
// The match manager: owns the group records, the templates and tunables of the match and the
// two static match flags; prepares the scene, starts the match, keeps the pedestrians topped
// up, ranks the groups twice a second, and ends the match by one of three stop routes. It
// raises the match events (game/state/MatchEvents.h) and is the MatchHost of the subsystems
// below it.

#include <memory>
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "game/state/GX_GroupData.h"
#include "game/state/MatchEvents.h"
#include "game/state/MatchState.h"

namespace game {

class GX_PlayerController;
class GX_CamFollower;

class GX_GameManager : public engine::core::BehaviourOf<GX_GameManager>, public MatchHost {
public:
    engine::core::Ref<engine::core::GameObject> FollowerTemplate;
    engine::core::Ref<engine::core::GameObject> LeaderTemplate;
    std::vector<GroupRef> data;
    engine::core::Ref<GX_PlayerController> playerInstance;
    int globalFollowersLimit = 500;
    int startingPeopleCount = 100;
    int leaderCount = 10;
    static inline engine::core::Ref<GX_GameManager>& Instance = MatchState::manager;
    engine::core::Ref<engine::render::Material> followerMaterial;
    engine::core::Ref<GX_CamFollower> camScript;
    // The match flags; their storage is MatchState's, so subsystems below the manager read them.
    static inline bool& isGameEnded = MatchState::isGameEnded;
    static inline bool& isGameStarted = MatchState::isGameStarted;
    engine::core::Ref<engine::render::Material> fillMaterial;
    std::vector<engine::core::Ref<engine::core::GameObject>> objList;
    // What the start key (Space, up arrow) does while the match is idle: the scene's menu sets
    // its play button's path here, so the key hides the menu as PLAY does; without a menu the
    // key calls StartGame.
    std::function<void()> startKeyRoute;

    // Live standings.
    float lastTimeCheckAllDead = 0;
    std::vector<GroupRef> sortedDataForUI;
    std::vector<GroupRef> onScreenTopLeaderList;

    // How the last match ended (None until a stop route runs; StartGame sets None) and how
    // many matches StartGame started in this process. The run summary reads these.
    static inline MatchEnd endReason = MatchEnd::None;
    static inline int matchesStarted = 0;
    static inline const bool endReset_ = engine::core::registerReset([] {
        endReason = MatchEnd::None;
        matchesStarted = 0;
    });

    void StartGame();
    void CreateFollowers();
    void StopGameByTimeOut();
    void StopGameByPlayerDead();
    void stopGameByLead();
    std::vector<GroupRef> getFinalRakings() const;

    // The player's record (index 0), or nullptr when the scene set no records.
    GX_GroupData* playerRecord() const { return data.empty() ? nullptr : data[0].get(); }

    void awake() override;
    void onEnable() override;
    void update() override;
    void fixedUpdate() override;
    void deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) override;

    // MatchHost
    const std::vector<GroupRef>& groupRecords() const override { return data; }
    engine::core::Ref<engine::render::Material> neutralMaterial() const override { return followerMaterial; }
    void followerJoined(engine::core::GameObject& follower, const GroupRef& from, const GroupRef& to) override;
    void groupEliminated(const GroupRef& group, const GroupRef& killer) override;
    void playerEliminated(const GroupRef& killer) override;

    // Ranking order: GroupCount largest first; at equal counts the later record first.
    // Deliberate: so at equal counts an AI group ranks above the player's (pinned by
    // StandingsTest.RankingIsLargestFirstAndLaterRecordFirstAtEqualCounts).
    static std::vector<GroupRef> ranked(std::vector<GroupRef> records);

private:
    void standingsCheck();
    void stopPlayerAndEnd();
    void timeOutRoute(MatchEnd reason);
    void playerDeadRoute();
    void validateScene();
    bool validated_ = false;
};

}  // namespace game
