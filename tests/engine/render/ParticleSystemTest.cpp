/*
 * Plays ParticleSystem components for a known number of frames and checks emission, ageing,
 * movement and the reach of play and stop through the hierarchy. The fixture's helper builds
 * systems at rest with a 1 s cycle and 2 s particles, so frame counts are chosen to land just past
 * those limits. A system goes through emitting, then merely playing while its particles live, then
 * stopped. Settings are changed through the reference from main(), also while a system runs.
 */
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/render/ParticleSystem.h"
#include "tests/engine/render/RenderFixture.h"

using namespace engine::core;
using namespace engine::render;

namespace {

// At 30 steps a second, 31 frames pass the 1 s cycle and 61 frames pass the 2 s lifetime.
constexpr double kFrame = 1.0 / 30.0;

class ParticleSystemTest : public rendertest::RenderTest {
protected:
    // A system that waits to be played, with a 1 s cycle and 2 s particles. Added in code it
    // starts at once (playOnAwake), so it is stopped before the test plays it.
    ParticleSystem& effect(const char* name, Transform* parent = nullptr, int burst = 10) {
        GameObject& go = scene().createObject(name, parent);
        auto& ps = go.addComponent<ParticleSystem>();
        // The first argument leaves child systems alone, the second also removes particles already
        // out.
        ps.stop(false, true);
        ps.main().playOnAwake = false;
        ps.main().duration = 1.0f;
        ps.main().startLifetime = 2.0f;
        ps.main().burstCount = burst;
        return ps;
    }
};

TEST_F(ParticleSystemTest, PlayReachesActiveDescendants) {
    ParticleSystem& root = effect("Confetti");
    // The burst sizes 10, 5 and 3 differ so that each count shows which system it came from.
    ParticleSystem& child = effect("Sparks", &root.transform(), 5);
    ParticleSystem& grandchild = effect("Glow", &child.transform(), 3);
    ParticleSystem& hidden = effect("Hidden", &root.transform());
    // Deactivated before play(), which passes over inactive descendants.
    hidden.gameObject().setActive(false);
    ParticleSystem& other = effect("Elsewhere");

    root.play();
    EXPECT_TRUE(root.isPlaying());
    EXPECT_TRUE(child.isPlaying());
    EXPECT_TRUE(grandchild.isPlaying());
    EXPECT_FALSE(hidden.isPlaying());
    EXPECT_FALSE(other.isPlaying());
    frames(1);
    EXPECT_EQ(root.particleCount(), 10u);
    EXPECT_EQ(child.particleCount(), 5u);
    EXPECT_EQ(grandchild.particleCount(), 3u);
    EXPECT_EQ(hidden.particleCount(), 0u);

    root.stop();
    EXPECT_FALSE(child.isPlaying());
    EXPECT_EQ(child.particleCount(), 5u) << "particles already out live on after stop";
    // With the second argument true the live particles go at once, without another frame.
    root.stop(true, true);
    EXPECT_EQ(grandchild.particleCount(), 0u);

    ParticleSystem& alone = effect("Alone");
    ParticleSystem& kid = effect("Kid", &alone.transform());
    // False limits the call to this system, so the child stays at rest.
    alone.play(false);
    EXPECT_TRUE(alone.isPlaying());
    EXPECT_FALSE(kid.isPlaying());
}

TEST_F(ParticleSystemTest, UnscaledSystemsIgnoreTimeScale) {
    ParticleSystem& scaled = effect("Scaled");
    ParticleSystem& unscaled = effect("Unscaled");
    unscaled.main().useUnscaledTime = true;
    scaled.play();
    unscaled.play();
    Time::setTimeScale(0);  // the pause menu
    frames(6);
    EXPECT_EQ(scaled.time(), 0.0f);
    // The burst comes out even while scaled time stands still. It is asserted because the next
    // line indexes the first particle.
    ASSERT_EQ(scaled.particleCount(), 10u);
    EXPECT_EQ(scaled.ages()[0], 0.0f);
    EXPECT_NEAR(unscaled.time(), 6 * kFrame, 1e-5);
    EXPECT_NEAR(unscaled.ages()[0], 6 * kFrame, 1e-5);
}

TEST_F(ParticleSystemTest, CyclesBurstsAndLifetimes) {
    ParticleSystem& once = effect("Once");
    once.main().startSpeed = 3.0f;
    // Without a cone the particles do not spread, so the position can be worked out: z = 3 + 3 *
    // 31 / 30 = 6.1.
    once.main().coneAngle = 0.0f;
    once.transform().setPosition({1, 2, 3});
    once.play();
    frames(31);  // past the 1 s cycle: emission is over
    EXPECT_FALSE(once.isEmitting());
    EXPECT_TRUE(once.isPlaying()) << "still playing while particles live";
    EXPECT_EQ(once.particleCount(), 10u);
    EXPECT_NEAR(once.positions()[0].z, 3 + 3.0 * 31 * kFrame, 1e-3) << "straight along forward at the start speed";
    EXPECT_NEAR(once.positions()[0].x, 1, 1e-4);
    frames(30);  // past the 2 s lifetime
    EXPECT_EQ(once.particleCount(), 0u);
    EXPECT_FALSE(once.isPlaying());

    ParticleSystem& loop = effect("Loop");
    loop.main().looping = true;
    loop.main().maxParticles = 25;
    // Longer than the 70 frames (2.33 s) checked below, so no particle expires and the counts only
    // grow.
    loop.main().startLifetime = 5.0f;
    loop.play();
    frames(1);
    EXPECT_EQ(loop.particleCount(), 10u);
    frames(34);
    EXPECT_EQ(loop.particleCount(), 20u) << "a new cycle opens with a new burst";
    // 70 frames reach a third cycle, whose burst would make 30; only 5 of its 10 particles fit
    // under the cap.
    frames(35);
    EXPECT_EQ(loop.particleCount(), 25u) << "capped at maxParticles";
    EXPECT_TRUE(loop.isPlaying());
    // Lowering the cap below the live count drops the surplus in the next step, from 25 to 12.
    loop.main().maxParticles = 12;
    frames(1);
    EXPECT_EQ(loop.particleCount(), 12u) << "a smaller capacity applies while playing";
}

TEST_F(ParticleSystemTest, GravityAndActivation) {
    ParticleSystem& falling = effect("Falling");
    falling.main().gravityModifier = 1.0f;
    falling.main().startSpeed = 0.0f;
    falling.play();
    frames(15);
    ASSERT_GT(falling.particleCount(), 0u);
    // Half a second of free fall from rest gives -9.81 * 0.5 = -4.9 units a second.
    EXPECT_NEAR(falling.velocities()[0].y, -9.81 * 15 * kFrame, 1e-3);
    EXPECT_LT(falling.positions()[0].y, 0);

    falling.gameObject().setActive(false);
    EXPECT_FALSE(falling.isPlaying());
    EXPECT_EQ(falling.particleCount(), 0u) << "deactivation clears the effect";
    falling.play();
    EXPECT_FALSE(falling.isPlaying()) << "an inactive system does not play";

    // Made without the helper, which would stop the system and turn playOnAwake off.
    GameObject& go = scene().createObject("Auto");
    auto& autoPlay = go.addComponent<ParticleSystem>();
    EXPECT_TRUE(autoPlay.isPlaying()) << "playOnAwake is on by default";
}

// Particles out when a system stops go on moving and ageing until their lifetime ends; a stopped
// system holding none is left alone, and a capacity far above the burst costs nothing extra.
TEST_F(ParticleSystemTest, StoppedSystemsKeepAgeingTheirParticles) {
    ParticleSystem& puff = effect("Puff");
    puff.main().startSpeed = 1.0f;
    puff.main().coneAngle = 0.0f;
    puff.main().maxParticles = ParticleSystem::kMaxCapacity;
    puff.play();
    frames(3);
    puff.stop();
    ASSERT_EQ(puff.particleCount(), 10u);
    // Copied by value before stepping, since the frames that follow change the particle data.
    const float age = puff.ages()[0], z = puff.positions()[0].z;
    frames(15);
    EXPECT_NEAR(puff.ages()[0], age + 15 * kFrame, 1e-4);
    EXPECT_GT(puff.positions()[0].z, z);
    // 3 + 15 + 45 = 63 frames make 2.1 s, just past the 2 s lifetime.
    frames(45);
    EXPECT_EQ(puff.particleCount(), 0u) << "gone after their 2 s lifetime";
    EXPECT_FALSE(puff.isPlaying());

    // The emptied system starts a new cycle with a full burst, so nothing of the earlier run may
    // linger in its count.
    puff.play();
    frames(1);
    EXPECT_EQ(puff.particleCount(), 10u) << "plays again from rest";
}

}  // namespace
