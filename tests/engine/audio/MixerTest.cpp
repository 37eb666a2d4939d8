/*
 * Checks the mixer by itself, using clips of one constant value so that expected output can be
 * worked out by hand, and then checks the synthesised clips. Playing a clip returns a voice id,
 * through which the tests query, pause or change that voice. Time moves on both when frames are
 * mixed and when the mixer is advanced without output, so positions add up over the two.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/Mixer.h"
#include "engine/audio/SynthClips.h"

using engine::audio::AudioClip;
using engine::audio::Mixer;
using engine::audio::SynthClips;

namespace {

// Since every sample is the same, the output level depends on gains and not on where the voice
// stands in its clip.
std::shared_ptr<AudioClip> constant(size_t frames, float value) {
    auto c = std::make_shared<AudioClip>();
    c->name = "tone";
    c->samples.assign(frames, value);
    return c;
}

}  // namespace

TEST(Mixer, OneShotsEndLoopsWrapAndGainsMultiply) {
    Mixer m;
    auto shot = m.play(constant(100, 0.5f), 1.0f, false);
    auto loop = m.play(constant(30, 0.25f), 0.5f, true);
    std::vector<float> out(2 * 64);
    m.mix(out.data(), 64);
    EXPECT_FLOAT_EQ(out[0], 0.5f + 0.125f);
    EXPECT_FLOAT_EQ(out[1], out[0]) << "mono clips play on both channels";
    // 64 mixed frames plus 50 make 114: past the one-shot's 100, and 24 frames into the loop's
    // fourth pass of 30.
    m.advance(50);
    EXPECT_FALSE(m.isPlaying(shot)) << "the one-shot ended after its 100 frames";
    EXPECT_TRUE(m.isPlaying(loop));
    EXPECT_NEAR(m.position(loop), static_cast<float>(114 % 30) / AudioClip::kSampleRate, 1e-9f);
    // Just the loop is left: 0.25 sample x 0.5 gain x 0.5 master = 0.0625.
    m.setMasterVolume(0.5f);
    m.mix(out.data(), 4);
    EXPECT_FLOAT_EQ(out[0], 0.0625f);
    m.setMuted(true);
    m.mix(out.data(), 4);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(m.masterVolume(), 0.5f) << "mute keeps the volume";
    m.setMuted(false);
    // With the gain held at 1 the result is 0.25 x 1 x 0.5 = 0.125; unclamped it would be 0.875.
    m.setGain(loop, 7.0f);  // clamped to 1
    m.mix(out.data(), 1);
    EXPECT_FLOAT_EQ(out[0], 0.125f);
}

TEST(Mixer, PausedVoicesAndAPausedMixerHoldTheirPlace) {
    Mixer m;
    auto v = m.play(constant(1000, 1.0f), 1.0f, false);
    m.advance(100);
    m.setPaused(v, true);
    m.advance(100);
    EXPECT_NEAR(m.position(v) * AudioClip::kSampleRate, 100.0f, 0.01f);
    m.setPaused(v, false);
    m.setPaused(true);
    // The buffer starts at 9 so that a paused mixer has to write silence, not merely leave the
    // buffer alone.
    std::vector<float> out(8, 9.0f);
    m.mix(out.data(), 4);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_NEAR(m.position(v) * AudioClip::kSampleRate, 100.0f, 0.01f);
    m.setPaused(false);
    m.advance(10);
    EXPECT_NEAR(m.position(v) * AudioClip::kSampleRate, 110.0f, 0.01f);
}

TEST(Mixer, AFullMixerGivesTheQuietestOneShotsSlotAndKeepsLoops) {
    Mixer m;
    auto music = m.play(constant(10, 0.1f), 0.1f, true);
    Mixer::VoiceId quiet = 0;
    // Counting from 1 leaves one slot for the music. Voice 5 has the lowest gain of all, 0.05, so
    // it is the one to give way.
    for (int i = 1; i < Mixer::kMaxVoices; ++i) {
        auto id = m.play(constant(1000, 0.1f), i == 5 ? 0.05f : 0.8f, false);
        if (i == 5) quiet = id;
    }
    EXPECT_EQ(m.activeVoices(), Mixer::kMaxVoices);
    auto extra = m.play(constant(1000, 0.1f), 0.9f, false);
    EXPECT_NE(extra, 0u);
    EXPECT_FALSE(m.isPlaying(quiet));
    EXPECT_TRUE(m.isPlaying(music));
    // Id 0 means that no voice was started; a null clip and a clip without samples both get it.
    EXPECT_EQ(m.play(nullptr, 1, false), 0u);
    EXPECT_EQ(m.play(std::make_shared<AudioClip>(), 1, false), 0u);
}

TEST(SynthClips, SoundsAreAudibleBoundedAndTheSameEveryTime) {
    struct Case {
        std::shared_ptr<AudioClip> (*make)();
        float seconds;
    };
    const Case cases[] = {{&SynthClips::music, 16.0f}, {&SynthClips::recruit, 0.18f}, {&SynthClips::matchEnd, 1.4f}};
    for (const Case& c : cases) {
        auto a = c.make(), b = c.make();
        EXPECT_NEAR(a->length(), c.seconds, 0.01f) << a->name;
        float peak = 0, energy = 0;
        for (float s : a->samples) {
            // std::max(peak, NaN) keeps the old peak, so a NaN would slip through the peak check
            // below.
            ASSERT_TRUE(std::isfinite(s));
            peak = std::max(peak, std::fabs(s));
            energy += s * s;
        }
        EXPECT_LE(peak, 1.0f) << a->name;
        EXPECT_GT(std::sqrt(energy / static_cast<float>(a->samples.size())), 0.02f) << a->name << " is too quiet";
        // The two clips come from separate calls, so equality means the synthesis gives identical
        // samples each time.
        EXPECT_EQ(a->samples, b->samples) << a->name;
    }
}
