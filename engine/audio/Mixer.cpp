/*
 * Mixes mono clips from a set of voice slots into stereo output. A slot is free when it has no
 * clip; play fills one and returns an id, and later calls search for that id, so an ended or
 * replaced voice is simply not found. Real output and headless time share run, which keeps voice
 * timing the same in both. Callers must hold the mutex around find and run.
 */
#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>

namespace engine::audio {

namespace {
float clampGain(float g) { return std::isfinite(g) ? std::clamp(g, 0.0f, 1.0f) : 0.0f; }
}  // namespace

Mixer::VoiceId Mixer::play(std::shared_ptr<const AudioClip> clip, float gain, bool loop) {
    // An empty looping clip would trap run in its inner loop, since every pass would take 0
    // frames.
    if (!clip || clip->samples.empty()) return 0;
    std::lock_guard lock(mutex_);
    Voice* slot = nullptr;
    for (Voice& v : voices_) {
        if (!v.clip) {
            slot = &v;
            break;
        }
    }
    // With every slot taken, the quietest voice that doesn't loop is replaced: of gains 0.8, 0.3
    // and 0.3, the first 0.3 goes. Loops are never taken, so if all slots loop the new sound is
    // refused.
    if (!slot) {
        for (Voice& v : voices_) {
            if (v.loop) continue;
            if (!slot || v.gain < slot->gain) slot = &v;
        }
    }
    if (!slot) return 0;
    *slot = Voice{std::move(clip), 0, clampGain(gain), nextId_++, loop, false};
    // 0 means no voice, so the counter skips it on coming round.
    if (nextId_ == 0) nextId_ = 1;
    return slot->id;
}

Mixer::Voice* Mixer::find(VoiceId id) {
    if (id == 0) return nullptr;
    for (Voice& v : voices_) {
        if (v.id == id && v.clip) return &v;
    }
    return nullptr;
}

const Mixer::Voice* Mixer::find(VoiceId id) const { return const_cast<Mixer*>(this)->find(id); }

void Mixer::stop(VoiceId id) {
    std::lock_guard lock(mutex_);
    if (Voice* v = find(id)) *v = Voice{};
}

void Mixer::stopAll() {
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) v = Voice{};
}

void Mixer::setGain(VoiceId id, float gain) {
    std::lock_guard lock(mutex_);
    if (Voice* v = find(id)) v->gain = clampGain(gain);
}

void Mixer::setPaused(VoiceId id, bool paused) {
    std::lock_guard lock(mutex_);
    if (Voice* v = find(id)) v->paused = paused;
}

bool Mixer::isPlaying(VoiceId id) const {
    std::lock_guard lock(mutex_);
    return find(id) != nullptr;
}

float Mixer::position(VoiceId id) const {
    std::lock_guard lock(mutex_);
    const Voice* v = find(id);
    return v ? static_cast<float>(v->position) / AudioClip::kSampleRate : 0.0f;
}

int Mixer::activeVoices() const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const Voice& v : voices_) n += v.clip ? 1 : 0;
    return n;
}

void Mixer::setMasterVolume(float v) {
    std::lock_guard lock(mutex_);
    master_ = clampGain(v);
}
float Mixer::masterVolume() const {
    std::lock_guard lock(mutex_);
    return master_;
}
void Mixer::setMuted(bool m) {
    std::lock_guard lock(mutex_);
    muted_ = m;
}
bool Mixer::muted() const {
    std::lock_guard lock(mutex_);
    return muted_;
}
void Mixer::setPaused(bool p) {
    std::lock_guard lock(mutex_);
    paused_ = p;
}
bool Mixer::paused() const {
    std::lock_guard lock(mutex_);
    return paused_;
}

void Mixer::mix(float* out, int frames) {
    if (frames <= 0) return;
    // Voices add to the buffer, and a paused mixer writes nothing, so it must start as silence.
    std::fill(out, out + static_cast<size_t>(frames) * 2, 0.0f);
    std::lock_guard lock(mutex_);
    run(out, frames);
}

void Mixer::advance(int frames) {
    if (frames <= 0) return;
    std::lock_guard lock(mutex_);
    run(nullptr, frames);
}

void Mixer::run(float* out, int frames) {
    if (paused_) return;
    const float master = muted_ ? 0.0f : master_;
    for (Voice& v : voices_) {
        if (!v.clip || v.paused) continue;
        const std::vector<float>& s = v.clip->samples;
        const size_t n = s.size();
        const float g = v.gain * master;
        int done = 0;
        while (done < frames) {
            // Stops at the end of the request or of the clip, whichever is nearer. For 512 frames
            // at position 900 of a 1000-frame loop, it takes 100, wraps, then takes 412.
            size_t take = std::min<size_t>(static_cast<size_t>(frames - done), n - v.position);
            // A muted voice skips the sums but still moves on, so it comes back at the right
            // place.
            if (out && g > 0) {
                float* o = out + static_cast<size_t>(done) * 2;
                const float* src = s.data() + v.position;
                for (size_t i = 0; i < take; ++i) {
                    o[2 * i] += src[i] * g;
                    o[2 * i + 1] += src[i] * g;
                }
            }
            v.position += take;
            done += static_cast<int>(take);
            if (v.position >= n) {
                if (!v.loop) {
                    // Clearing the slot releases the clip and makes room for a new voice.
                    v = Voice{};
                    break;
                }
                v.position = 0;
            }
        }
    }
    if (out) {
        // Summed voices can pass full scale: two samples of 0.7 make 1.4, cut to 1.
        for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
    }
}

}  // namespace engine::audio
