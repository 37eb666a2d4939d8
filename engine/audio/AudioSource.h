#pragma once
// Plays a clip from the object it sits on: the music source of a scene, or any sound the
// game wants to start and stop. Its fields are plain values the game sets and reads; the
// audio system applies volume and mute to the playing voice every frame, so volume 0 mutes
// at once. Works the same without an audio device (headless): the voice advances with time.

#include <string>

#include "engine/audio/Mixer.h"
#include "engine/core/Component.h"

namespace engine::audio {

class AudioSource final : public engine::core::BehaviourOf<AudioSource> {
public:
    std::string clip;         // clip name in the ClipLibrary
    float volume = 1.0f;      // 0..1
    bool loop = false;
    bool playOnAwake = true;  // starts whenever the source becomes enabled
    bool mute = false;

    AudioSource();
    AudioSource(const AudioSource& other);
    AudioSource& operator=(const AudioSource&) = delete;
    ~AudioSource() override;

    void play();
    void stop();
    void pause();
    void unPause();
    bool isPlaying() const;
    float time() const;  // seconds into the clip

    // The gain the voice plays with: volume clamped to 0..1, 0 when muted.
    float effectiveVolume() const;

    void onEnable() override;
    void onDisable() override;
    // "clip", "volume", "loop", "playOnAwake", "mute".
    void deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) override;

private:
    friend class AudioSystem;
    void start(class AudioSystem& system);

    Mixer::VoiceId voice_ = 0;
    bool pendingStart_ = false;
    bool paused_ = false;
};

}  // namespace engine::audio
