#pragma once
// The game's sound: the mixer, the optional audio device and the AudioSources of the scene.
// Once per frame (render phase) it applies every source's volume and mute to its voice and,
// when no device is open, advances the voices by the frame's wall time so a headless run
// plays the same sounds for the same time. One instance at a time (installed in the engine).

#include <memory>
#include <string>

#include "engine/audio/Mixer.h"
#include "engine/core/Engine.h"

namespace engine::audio {

class AudioDevice;

class AudioSystem final : public engine::core::EngineSystem {
public:
    AudioSystem();
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    static AudioSystem* current();

    // Opens the default output. False with error (and the game stays silent) when there is
    // no usable device.
    bool openDevice(std::string& error);
    void closeDevice();
    bool hasDevice() const { return device_ != nullptr; }

    // Focus loss: silence and stop time for every voice; resume picks up where it was.
    void setPaused(bool paused);
    bool paused() const { return mixer_.paused(); }
    // Master volume (0..1) and mute over every sound.
    void setMasterVolume(float v) { mixer_.setMasterVolume(v); }
    float masterVolume() const { return mixer_.masterVolume(); }
    void setMuted(bool m) { mixer_.setMuted(m); }
    bool muted() const { return mixer_.muted(); }

    // Plays a clip once at volume (0..1) on the current system. False when there is no audio
    // system or no clip of that name (logged once per name).
    static bool playOneShot(const std::string& clipName, float volume = 1.0f);

    Mixer& mixer() { return mixer_; }

    void onRender() override;

private:
    Mixer mixer_;
    std::unique_ptr<AudioDevice> device_;
};

void registerAudioComponents();

}  // namespace engine::audio
