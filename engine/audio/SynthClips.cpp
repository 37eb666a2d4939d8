/*
 * Builds each clip by adding notes and drum hits to a zeroed sample buffer, then scaling the whole
 * buffer to a fixed peak. The helpers take start times in seconds, add to what is already there
 * and stop at the end of the buffer, so layers may overlap, but the buffer needs its full length
 * before the first note. Gains passed to them are therefore only relative to one another; the
 * final scaling sets how loud the clip is.
 */
#include "engine/audio/SynthClips.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine::audio {

namespace {

constexpr float kRate = static_cast<float>(AudioClip::kSampleRate);
constexpr float kTwoPi = 6.28318530718f;

// Twelve semitones double the frequency, counted from note 69 at 440 Hz: note 81 gives 440 *
// 2^(12/12) = 880.
float midiHz(int note) { return 440.0f * std::pow(2.0f, static_cast<float>(note - 69) / 12.0f); }

enum class Wave { Sine, Triangle, Square, Pulse };

// Phase counts cycles, not radians, and only its fraction matters: 3.25 is a quarter of the way
// through a cycle.
float osc(Wave w, float phase) {
    float p = phase - std::floor(phase);
    switch (w) {
        case Wave::Sine: return std::sin(p * kTwoPi);
        // Falls from 1 at p = 0 to -1 at p = 0.5 and climbs back; p = 0.25 gives 4 * 0.25 - 1 = 0.
        case Wave::Triangle: return 4.0f * std::fabs(p - 0.5f) - 1.0f;
        case Wave::Square: return p < 0.5f ? 1.0f : -1.0f;
        case Wave::Pulse: return p < 0.25f ? 1.0f : -1.0f;
    }
    return 0;
}

// Adds a note with a short attack and an exponential release into buf.
void note(std::vector<float>& buf, float start, float duration, float hz, float gain, Wave w, float decay = 6.0f,
          float slideTo = 0) {
    // The start must not be negative, since converting a negative float to size_t is undefined.
    size_t s0 = static_cast<size_t>(start * kRate);
    size_t n = static_cast<size_t>(duration * kRate);
    const float attack = 0.004f * kRate;
    // The phase is summed step by step so that a sliding pitch leaves no jump in the wave; double
    // keeps the rounding of thousands of small steps from adding up.
    double phase = 0;
    for (size_t i = 0; i < n && s0 + i < buf.size(); ++i) {
        float t = static_cast<float>(i) / kRate;
        // A slideTo of 0 holds the pitch. Otherwise it moves linearly: 660 to 1320 over 0.09 s
        // passes 990 at 0.045 s.
        float f = slideTo > 0 ? hz + (slideTo - hz) * (t / duration) : hz;
        phase += f / kRate;
        // The 4 ms ramp starts from zero to avoid a click. Decay is a rate per second: 6 leaves
        // exp(-0.6), about 0.55, after 0.1 s.
        float env = std::min(1.0f, static_cast<float>(i) / attack) * std::exp(-decay * t);
        // The exponential has not reached zero when the note ends, so the last 10 ms fade out; a
        // hard cut would click.
        float tail = std::min(1.0f, static_cast<float>(n - i) / (0.01f * kRate));
        buf[s0 + i] += osc(w, static_cast<float>(phase)) * env * tail * gain;
    }
}

struct Noise {
    // Must not be zero: shifts and xors would then yield zero for ever.
    uint32_t state = 0x9E3779B9u;
    float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Dividing by 2^31 maps the 32-bit state to 0..2, and the subtraction centres it on zero.
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }
};

void kick(std::vector<float>& buf, float start, float gain) {
    size_t s0 = static_cast<size_t>(start * kRate);
    size_t n = static_cast<size_t>(0.22f * kRate);
    double phase = 0;
    for (size_t i = 0; i < n && s0 + i < buf.size(); ++i) {
        float t = static_cast<float>(i) / kRate;
        // The pitch drops from 155 Hz at the hit towards 45; after 0.1 s it is about 50.
        float f = 45.0f + 110.0f * std::exp(-t * 30.0f);
        phase += f / kRate;
        buf[s0 + i] += std::sin(static_cast<float>(phase) * kTwoPi) * std::exp(-t * 14.0f) * gain;
    }
}

// The generator comes by reference so that each hit continues the sequence instead of repeating
// the same noise.
void hat(std::vector<float>& buf, float start, float gain, Noise& noise) {
    size_t s0 = static_cast<size_t>(start * kRate);
    size_t n = static_cast<size_t>(0.05f * kRate);
    float prev = 0;
    for (size_t i = 0; i < n && s0 + i < buf.size(); ++i) {
        float t = static_cast<float>(i) / kRate;
        float x = noise.next();
        float hp = x - prev;  // a crude high-pass keeps it bright
        prev = x;
        buf[s0 + i] += hp * std::exp(-t * 70.0f) * gain;
    }
}

void normalise(std::vector<float>& buf, float peak) {
    float m = 0;
    for (float v : buf) m = std::max(m, std::fabs(v));
    // A silent or empty buffer stays as it is; scaling it would divide by zero.
    if (m <= 0) return;
    float k = peak / m;
    for (float& v : buf) v *= k;
}

std::shared_ptr<AudioClip> makeClip(const char* name, float seconds) {
    auto c = std::make_shared<AudioClip>();
    c->name = name;
    c->samples.assign(static_cast<size_t>(seconds * kRate), 0.0f);
    return c;
}

}  // namespace

std::shared_ptr<AudioClip> SynthClips::music() {
    const float beat = 0.5f;  // 120 bpm
    const int bars = 8;
    auto clip = makeClip("music", bars * 4 * beat);
    auto& b = clip->samples;
    Noise noise;
    // C, A minor, F, G; twice, the second time ending on a lift.
    const int roots[bars] = {48, 45, 41, 43, 48, 45, 41, 43};
    const int chords[bars][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62},
                                 {60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    // Melody on the C major pentatonic, in eighth notes; 0 is a rest.
    const int melody[bars][8] = {{72, 0, 76, 79, 0, 76, 74, 72}, {69, 0, 72, 76, 0, 74, 72, 0},
                                 {69, 72, 0, 77, 76, 0, 74, 72}, {74, 0, 79, 0, 77, 76, 74, 0},
                                 {72, 76, 79, 0, 84, 0, 81, 79}, {76, 0, 72, 74, 76, 0, 79, 0},
                                 {77, 0, 76, 74, 72, 0, 69, 72}, {74, 76, 79, 0, 83, 0, 84, 0}};
    for (int bar = 0; bar < bars; ++bar) {
        float t0 = static_cast<float>(bar) * 4 * beat;
        for (int e = 0; e < 8; ++e) {
            float t = t0 + static_cast<float>(e) * beat * 0.5f;
            // The bass jumps an octave at e = 2 and e = 6, the third eighth of each half bar.
            int bassNote = roots[bar] + ((e % 4 == 2) ? 12 : 0);
            // Each note is shorter than its 0.25 s slot. The last bass note starts at 15.75 s and
            // ends at 15.975, so the loop point cuts nothing off.
            note(b, t, beat * 0.45f, midiHz(bassNote), 0.30f, Wave::Triangle, 5.0f);
            if (melody[bar][e]) note(b, t, beat * 0.48f, midiHz(melody[bar][e]), 0.13f, Wave::Pulse, 7.0f);
            hat(b, t + beat * 0.25f, 0.05f, noise);
        }
        for (int q = 0; q < 4; ++q) {
            float t = t0 + static_cast<float>(q) * beat;
            // Kicks fall on the first and third beats, chords on the second and fourth.
            if (q % 2 == 0) kick(b, t, 0.55f);
            if (q % 2 == 1) {
                for (int k = 0; k < 3; ++k) note(b, t, beat * 0.4f, midiHz(chords[bar][k]), 0.05f, Wave::Square, 9.0f);
            }
        }
    }
    normalise(b, 0.6f);
    return clip;
}

std::shared_ptr<AudioClip> SynthClips::recruit() {
    auto clip = makeClip("recruit", 0.18f);
    note(clip->samples, 0.0f, 0.09f, 660.0f, 0.5f, Wave::Square, 12.0f, 1320.0f);
    // Starts while the first tone still sounds and ends at 0.06 + 0.12 = 0.18 s, the clip's
    // length.
    note(clip->samples, 0.06f, 0.12f, 1320.0f, 0.35f, Wave::Sine, 18.0f, 1760.0f);
    normalise(clip->samples, 0.5f);
    return clip;
}

std::shared_ptr<AudioClip> SynthClips::matchEnd() {
    auto clip = makeClip("match_end", 1.4f);
    auto& b = clip->samples;
    const int arp[4] = {72, 76, 79, 84};
    // Notes start 0.11 s apart but last 0.2 s, so they overlap; the last runs to 0.53 s, into the
    // chord that enters at 0.46.
    for (int i = 0; i < 4; ++i) note(b, 0.11f * static_cast<float>(i), 0.2f, midiHz(arp[i]), 0.3f, Wave::Pulse, 6.0f);
    const int chord[4] = {60, 67, 72, 76};
    for (int n : chord) note(b, 0.46f, 0.9f, midiHz(n), 0.2f, Wave::Triangle, 2.5f);
    kick(b, 0.46f, 0.5f);
    normalise(b, 0.6f);
    return clip;
}

}  // namespace engine::audio
