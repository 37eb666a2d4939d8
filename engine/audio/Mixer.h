#pragma once
// Mixes the playing voices (clips with a gain, looping or not) into a stereo float buffer.
// Thread-safe: the audio device's thread calls mix() while the game thread starts, stops
// and changes voices. Without a device the game advances the voices by elapsed time, so
// what plays and when it ends is the same with and without sound.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine::audio {

class Mixer {
public:
    static constexpr int kMaxVoices = 32;
    using VoiceId = uint32_t;  // 0 is never a voice

    // Starts a voice; when every slot is busy the quietest non-looping voice gives way.
    // Returns 0 for an empty clip.
    VoiceId play(std::shared_ptr<const AudioClip> clip, float gain, bool loop);
    void stop(VoiceId id);
    void stopAll();
    void setGain(VoiceId id, float gain);  // clamped to 0..1
    void setPaused(VoiceId id, bool paused);
    bool isPlaying(VoiceId id) const;      // started, not stopped, not yet at its end
    // Seconds into the voice's clip; 0 when it is not playing.
    float position(VoiceId id) const;
    int activeVoices() const;

    // The master volume multiplies every voice; mute silences without losing it.
    void setMasterVolume(float v);
    float masterVolume() const;
    void setMuted(bool muted);
    bool muted() const;
    // A paused mixer outputs silence and does not advance.
    void setPaused(bool paused);
    bool paused() const;

    // Writes `frames` stereo frames (2 floats each) and advances the voices.
    void mix(float* out, int frames);
    // Advances the voices by `frames` without producing output.
    void advance(int frames);

private:
    struct Voice {
        std::shared_ptr<const AudioClip> clip;
        size_t position = 0;
        float gain = 1;
        VoiceId id = 0;
        bool loop = false;
        bool paused = false;
    };
    Voice* find(VoiceId id);
    const Voice* find(VoiceId id) const;
    void run(float* out, int frames);

    mutable std::mutex mutex_;
    Voice voices_[kMaxVoices];
    VoiceId nextId_ = 1;
    float master_ = 1;
    bool muted_ = false;
    bool paused_ = false;
};

}  // namespace engine::audio
