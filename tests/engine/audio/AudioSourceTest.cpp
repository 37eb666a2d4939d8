/*
 * Runs audio sources in a headless engine and checks when they play, fall silent and stop. Each
 * test creates sources on scene objects, lets time pass in frames, and asks the source for its
 * state or the audio system's mixer for voices and levels. Sources may come before or after the
 * audio system, so both orders are covered, as are clip names that the library doesn't know.
 */
#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "tests/support/EngineFixture.h"

using namespace engine::audio;
using engine::core::Debug;
using engine::core::GameObject;

namespace {

class AudioSourceTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto tone = std::make_shared<AudioClip>();
        tone->name = "beep";
        tone->samples.assign(AudioClip::kSampleRate / 10, 0.5f);  // 0.1 s
        ClipLibrary::add("beep", tone);
    }
    void TearDown() override {
        // The library is reached through static calls, so a clip left in it could carry over into
        // the next test.
        ClipLibrary::clearAdded();
        EngineTest::TearDown();
    }
    // Set up like a scene file does: fields first, then the object wakes.
    AudioSource& source(const char* clip, bool loop) {
        GameObject& go = scene().createObject("Speaker");
        // With the object inactive, adding the component doesn't wake it yet; otherwise it could
        // wake before clip and loop are set.
        go.setActive(false);
        auto& s = go.addComponent<AudioSource>();
        s.clip = clip;
        s.loop = loop;
        go.setActive(true);
        return s;
    }
    // Returns the left sample of a single stereo frame. Unless paused, the mixer also moves its
    // voices on by that frame.
    float level(AudioSystem& audio) {
        std::vector<float> out(2);
        audio.mixer().mix(out.data(), 1);
        return out[0];
    }
};

}  // namespace

TEST_F(AudioSourceTest, MusicPlaysOnAwakeAndVolumeZeroSilencesItAtOnce) {
    auto& audio = engine().addSystem<AudioSystem>();
    auto& music = source("music", true);
    frames(1);
    ASSERT_TRUE(music.isPlaying());
    frames(3);
    // Four frames at 30 a second are about 0.13 s, so the bound leaves room for a late start.
    EXPECT_GT(music.time(), 0.05f) << "headless, the voice still moves on with time";
    music.volume = 0.0f;
    frames(1);
    EXPECT_FLOAT_EQ(level(audio), 0.0f);
    EXPECT_TRUE(music.isPlaying()) << "muted by volume, still playing";
    music.volume = 1.0f;
    frames(1);
    audio.setPaused(true);
    EXPECT_FLOAT_EQ(level(audio), 0.0f) << "focus loss";
    audio.setPaused(false);
    music.gameObject().setActive(false);
    EXPECT_FALSE(music.isPlaying());
}

TEST_F(AudioSourceTest, OneShotSourcesEndWithTheirClipAndLoopsDoNot) {
    engine().addSystem<AudioSystem>();
    auto& once = source("beep", false);
    auto& looped = source("beep", true);
    // Two frames are about 0.07 s, still inside the 0.1 s tone; six more bring it to about 0.27 s,
    // well past its end.
    frames(2);
    EXPECT_TRUE(once.isPlaying());
    frames(6);  // 0.2 s at 30 frames a second
    EXPECT_FALSE(once.isPlaying());
    EXPECT_TRUE(looped.isPlaying());
    once.play();
    EXPECT_TRUE(once.isPlaying());
}

TEST_F(AudioSourceTest, SourcesAskingBeforeTheSystemExistsStartWhenItComes) {
    auto& s = source("beep", true);
    EXPECT_TRUE(s.isPlaying()) << "waiting for the audio system counts as playing";
    auto& audio = engine().addSystem<AudioSystem>();
    // No frame has run since the system was added, so adding it is what starts the waiting voice.
    EXPECT_EQ(audio.mixer().activeVoices(), 1);
    s.stop();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(audio.mixer().activeVoices(), 0);
}

TEST_F(AudioSourceTest, UnknownClipsAndOneShotsAreReportedOnce) {
    // Unlike a waiting source, an early one-shot is refused and not queued: the count of two
    // voices below comes from the two later calls alone.
    EXPECT_FALSE(AudioSystem::playOneShot("recruit")) << "no audio system yet";
    auto& audio = engine().addSystem<AudioSystem>();
    EXPECT_TRUE(AudioSystem::playOneShot("recruit"));
    EXPECT_TRUE(AudioSystem::playOneShot("match_end", 0.5f));
    EXPECT_EQ(audio.mixer().activeVoices(), 2);
    EXPECT_FALSE(AudioSystem::playOneShot("kazoo"));
    EXPECT_FALSE(AudioSystem::playOneShot("kazoo"));
    EXPECT_EQ(Debug::count("playOneShot: no clip named \"kazoo\""), 1);
    auto& s = source("trombone", false);
    frames(1);
    EXPECT_FALSE(s.isPlaying());
    // A second attempt with the same unknown clip must not log the message again.
    s.play();
    EXPECT_EQ(Debug::count("AudioSource on \"Speaker\": no clip named \"trombone\""), 1);
}
