// The shipped game scene as a player meets it: groups that start empty, walls that keep the
// leader in the city and let it slide along them, and buildings that clear as soon as they
// stop hiding the leader.

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "app/throng/Bootstrap.h"
#include "engine/physics/Physics.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Text.h"
#include "game/control/GX_PlayerMovement.h"
#include "game/control/GX_TouchRotateSingle.h"
#include "game/indicators/GX_Indicator.h"
#include "game/match/GX_GameManager.h"
#include "game/match/GX_GameTimer.h"
#include "game/crowd/GX_Follower.h"
#include "game/registry/BotBrain.h"
#include "engine/render/Camera.h"

using namespace game;
using engine::core::Engine;
using engine::core::GameObject;
using engine::core::Vec3;

namespace {

class LevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::core::Debug::setStderr(false);
        prefs = std::filesystem::temp_directory_path() / ("throng-level-" + std::to_string(::getpid()));
        throng::Options o;
        o.headless = true;
        o.scene = "Game";
        o.prefsDir = prefs.string();
        std::string error;
        ASSERT_TRUE(throng::bootstrap(o, error)) << error;
        GX_TouchRotateSingle::eulerRotation = Vec3(0);
        gm = GX_GameManager::Instance.get();
        ASSERT_NE(gm, nullptr);
        for (GX_GameTimer* t : engine::core::findObjectsOfType<GX_GameTimer>()) t->targetTime = 1e6f;
        gm->StartGame();
        player = gm->data[0]->groupLeader.get();
        ASSERT_NE(player, nullptr);
        surface = engine::core::findObjectOfType<engine::nav::NavMeshSurface>();
        ASSERT_NE(surface, nullptr);
    }
    void TearDown() override {
        throng::shutdown();
        GX_TouchRotateSingle::eulerRotation = Vec3(0);
        std::filesystem::remove_all(prefs);
        engine::core::Debug::setStderr(true);
    }
    void run(double seconds) { Engine::instance().advance(seconds); }
    float half() const { return surface->size.x / 2; }
    // Puts the leader somewhere, facing and steering along `heading`.
    void place(Vec3 at, Vec3 heading) {
        player->transform().setPosition(at);
        player->transform().setRotation(engine::core::math::lookRotation(heading));
        GX_TouchRotateSingle::eulerRotation = heading;
    }

    GX_PlayerMovement* movement() const { return player->getComponent<GX_PlayerMovement>(); }

    std::filesystem::path prefs;
    GX_GameManager* gm = nullptr;
    GameObject* player = nullptr;
    engine::nav::NavMeshSurface* surface = nullptr;
};

TEST_F(LevelTest, EveryGroupStartsEmptyAndItsLabelSaysSo) {
    run(0.2);
    for (const auto& r : gm->data) {
        EXPECT_LE(r->GroupCount, 2) << r->LeaderName;  // a pedestrian may have been met already
        if (r->groupId != 0) {
            EXPECT_EQ(r->GroupCount, 0) << r->LeaderName << " is within its grace period";
        }
        if (r->GroupCount == 0) {
            ASSERT_TRUE(r->indicatorInstance);
            EXPECT_EQ(r->indicatorInstance->onScreenText->text, "0") << r->LeaderName;
        }
    }
}

TEST_F(LevelTest, TheWallsKeepTheLeaderInAndItSlidesAlongThem) {
    const float h = half();
    const struct {
        Vec3 start, heading;
        bool slides;  // along the wall (z grows), rather than standing at it
    } cases[] = {
        {{h - 3, 0, -20}, {1, 0, 0}, false},           // head on: it stands at the wall
        {{h - 3, 0, -20}, {1, 0, 1}, true},            // at 45 degrees: it runs on along the wall
        {{h - 3, 0, -20}, {1, 0, 0.2f}, true},         // nearly head on still slides, slowly
    };
    for (const auto& c : cases) {
        place(c.start, glm::normalize(c.heading));
        float maxX = -1e9f;
        for (int i = 0; i < 90; ++i) {
            run(1.0 / 30.0);
            maxX = std::max(maxX, player->transform().position().x);
        }
        const Vec3 p = player->transform().position();
        EXPECT_LT(maxX, h) << "the leader stays inside the walls";
        EXPECT_GT(p.x, h - 1.0f) << "it reached the wall";
        if (c.slides) {
            EXPECT_GT(p.z - c.start.z, 1.5f) << "heading " << c.heading.z << ": slides along the wall";
        } else {
            EXPECT_NEAR(p.z, c.start.z, 0.2f);
        }
    }
}

TEST_F(LevelTest, ABuildingFadedWhileItHidesTheLeaderIsRestoredOnceTheViewIsClear) {
    // The tallest building, and a spot on the street just north of it, where it stands between
    // the camera (south of the leader) and the leader.
    GameObject* tallest = nullptr;
    float height = 0;
    std::vector<GameObject*> buildings;
    for (auto* box : engine::core::findObjectsOfType<engine::physics::BoxCollider>()) {
        GameObject& g = box->gameObject();
        if (g.tagContains("buildings")) buildings.push_back(&g);
        if (g.tagContains("buildings") && box->size().y > height) {
            height = box->size().y;
            tallest = &g;
        }
    }
    ASSERT_NE(tallest, nullptr);
    auto* box = tallest->getComponent<engine::physics::BoxCollider>();
    auto* movement = player->getComponent<GX_PlayerMovement>();
    const Vec3 b = tallest->transform().position();
    const Vec3 size = box->size();
    auto alpha = [](GameObject* g) { return g->getComponent<engine::render::Renderer>()->material().color().a; };

    // The leader runs west along the building's north face, then out into the street.
    place(Vec3(b.x + size.x / 4, 0, b.z + size.z / 2 + 1.0f), Vec3(-1, 0, 0));
    run(0.5);
    EXPECT_FLOAT_EQ(alpha(tallest), 0.1f) << "the building hiding the leader fades";
    const float street = b.x - size.x / 2 - 4.0f;
    for (int i = 0; i < 300 && player->transform().position().x > street; ++i) run(1.0 / 30.0);
    movement->speed = 0;  // it stands in the middle of the street, in full view
    run(0.5);
    for (GameObject* g : buildings) EXPECT_FLOAT_EQ(alpha(g), 1.0f) << g->name() << " is restored once the view is clear";
}

TEST_F(LevelTest, TheBotSeesWhatThePlayerSeesAndNoMore) {
    run(6.0);  // pedestrians spread out; the AI leaders' first seconds are over
    BotBrain brain(BotProfile::Decent);
    brain.reset(0);
    BotSight sight;
    ASSERT_TRUE(brain.look(6.0, sight));
    const engine::render::Camera* cam = engine::render::Camera::main();
    ASSERT_NE(cam, nullptr);
    auto inView = [cam](Vec3 p) {
        const Vec3 v = cam->worldToViewportPoint(p);
        return v.x > 0 && v.x < 1 && v.y > 0 && v.y < 1 && v.z > cam->nearClipPlane();
    };

    // Every pedestrian it counts is on screen; some the city holds are not, and it knows
    // nothing of them.
    ASSERT_FALSE(sight.prey.empty());
    for (const Vec3& q : sight.prey) EXPECT_TRUE(inView(q + Vec3(0, 1, 0))) << q.x << "," << q.z;
    size_t neutral = 0, neutralInView = 0;
    for (const auto& ref : gm->objList) {
        const GameObject* go = ref.get();
        const GX_Follower* f = go ? go->getComponent<GX_Follower>() : nullptr;
        if (!f || f->isFollowingLeader || !go->activeInHierarchy()) continue;
        ++neutral;
        neutralInView += inView(go->transform().position() + Vec3(0, 1, 0)) ? 1 : 0;
    }
    EXPECT_LE(sight.prey.size(), neutralInView);
    EXPECT_LT(neutralInView, neutral) << "the city is bigger than the screen";
    // And it misses none: every neutral pedestrian well inside the screen with no building
    // between it and the camera (or close to the leader) is in the sight.
    auto wellInView = [cam](Vec3 p) {
        const Vec3 v = cam->worldToViewportPoint(p);
        return v.x > 0.01f && v.x < 0.99f && v.y > 0.01f && v.y < 0.99f && v.z > cam->nearClipPlane() + 0.1f;
    };
    const Vec3 eye = cam->transform().position();
    const Vec3 lead = player->transform().position();
    size_t mustSee = 0;
    for (const auto& ref : gm->objList) {
        const GameObject* go = ref.get();
        const GX_Follower* f = go ? go->getComponent<GX_Follower>() : nullptr;
        if (!f || f->isFollowingLeader || !go->activeInHierarchy()) continue;
        const Vec3 q = go->transform().position();
        if (!wellInView(q + Vec3(0, 1, 0))) continue;
        const Vec3 to = q + Vec3(0, 1, 0) - eye;
        const bool near = std::hypot(q.x - lead.x, q.z - lead.z) < 5.9f;
        if (!near && engine::physics::Physics::raycast(eye, glm::normalize(to), glm::length(to) - 0.3f, 1u << 0)) continue;
        ++mustSee;
        EXPECT_TRUE(std::any_of(sight.prey.begin(), sight.prey.end(), [&](const Vec3& p) {
            return std::hypot(p.x - q.x, p.z - q.z) < 1e-4f;
        })) << "missed the pedestrian at " << q.x << "," << q.z;
    }
    EXPECT_GT(mustSee, 0u);

    // Every other group's size is known from its label; a leader out of view only by the
    // direction of its pointer.
    ASSERT_EQ(sight.crowds.size(), gm->data.size() - 1);
    int outOfView = 0;
    for (size_t k = 1; k < gm->data.size(); ++k) {
        const BotSight::Crowd& c = sight.crowds[k - 1];
        EXPECT_EQ(c.count, gm->data[k]->GroupCount);
        EXPECT_NEAR(glm::length(c.bearing), 1.0f, 1e-3f);
        const bool onScreen = inView(gm->data[k]->groupLeader->transform().position() + Vec3(0, 4, 0));
        EXPECT_EQ(c.inView, onScreen);
        if (!onScreen) {
            ++outOfView;
            EXPECT_FALSE(c.located) << "never seen, so not known where it is";
        }
    }
    EXPECT_GT(outOfView, 0);

    // Pedestrians come and go: the spawner adds them and one in view is destroyed here. The
    // next look reads no stale or destroyed entry, and sees a newcomer put before the leader
    // once a frame has drawn it there (the bot looks between frames).
    auto matchesLiveFollower = [&](const Vec3& q) {
        for (const auto& ref : gm->objList) {
            const GameObject* go = ref.get();
            if (go && go->activeInHierarchy() && go->getComponent<GX_Follower>()) {
                const Vec3 p = go->transform().position();
                if (std::hypot(p.x - q.x, p.z - q.z) < 1e-4f) return true;
            }
        }
        return false;
    };
    GameObject* gone = nullptr;
    for (const auto& ref : gm->objList) {
        GameObject* go = ref.get();
        const GX_Follower* f = go ? go->getComponent<GX_Follower>() : nullptr;
        if (f && !f->isFollowingLeader && inView(go->transform().position() + Vec3(0, 1, 0))) gone = go;
    }
    ASSERT_NE(gone, nullptr);
    engine::core::activeScene().destroy(*gone);
    const size_t before = gm->objList.size();
    run(1.0);
    ASSERT_GT(gm->objList.size(), before);
    GameObject* newcomer = gm->objList.back().get();
    ASSERT_NE(newcomer, nullptr);
    movement()->speed = 0;
    newcomer->transform().setPosition(player->transform().position() + Vec3(0, 0, 3));
    run(1.0 / 30.0);
    const Vec3 spot = newcomer->transform().position();
    ASSERT_TRUE(brain.look(7.0, sight));
    bool newcomerSeen = false;
    for (const Vec3& q : sight.prey) {
        EXPECT_TRUE(matchesLiveFollower(q)) << q.x << "," << q.z;
        newcomerSeen = newcomerSeen || std::hypot(q.x - spot.x, q.z - spot.z) < 1e-4f;
    }
    EXPECT_TRUE(newcomerSeen);
}

}  // namespace
