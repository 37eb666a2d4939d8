/*
 * Joins the sources, the mixer and the optional device. The constructor makes the new system
 * current, which is how sources and one-shot sounds reach the mixer. After that, each render
 * starts waiting sources and passes their volumes to their voices.
 */
#include "engine/audio/AudioSystem.h"

#include <set>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine::audio {

std::vector<AudioSource*>& audioSources();

namespace {
AudioSystem* g_current = nullptr;
}

AudioSystem::AudioSystem() {
    g_current = this;
    // Sources that asked to play before the system existed start now.
    for (AudioSource* s : audioSources()) {
        if (s->pendingStart_) s->start(*this);
    }
}

AudioSystem::~AudioSystem() {
    // Closing the device first stops SDL's thread from calling into the mixer during teardown.
    closeDevice();
    // These ids belong to this mixer; in a later one the same number could name another sound.
    for (AudioSource* s : audioSources()) s->voice_ = 0;
    if (g_current == this) g_current = nullptr;
}

AudioSystem* AudioSystem::current() { return g_current; }

bool AudioSystem::openDevice(std::string& error) {
    if (device_) return true;
    device_.reset(AudioDevice::open(mixer_, error));
    // A new device starts running, so it has to take over a pause set earlier.
    if (device_ && mixer_.paused()) device_->setPaused(true);
    return device_ != nullptr;
}

void AudioSystem::closeDevice() { device_.reset(); }

void AudioSystem::setPaused(bool paused) {
    mixer_.setPaused(paused);
    if (device_) device_->setPaused(paused);
}

bool AudioSystem::playOneShot(const std::string& clipName, float volume) {
    AudioSystem* s = current();
    if (!s) return false;
    auto clip = ClipLibrary::get(clipName);
    if (!clip) {
        static std::set<std::string> reported;
        if (reported.insert(clipName).second) engine::core::Debug::logWarning("playOneShot: no clip named \"" + clipName + "\"");
        return false;
    }
    return s->mixer_.play(std::move(clip), volume, false) != 0;
}

void AudioSystem::onRender() {
    for (AudioSource* s : audioSources()) {
        if (s->pendingStart_) s->start(*this);
        if (s->voice_) mixer_.setGain(s->voice_, s->effectiveVolume());
    }
    // An open device already moves the voices from its callback; advancing here too would run them
    // at double speed.
    if (!device_) {
        // Adding 0.5 rounds to the nearest frame: 1/60 s gives 800.
        int frames = static_cast<int>(engine::core::Time::unscaledDeltaTime() * AudioClip::kSampleRate + 0.5f);
        mixer_.advance(frames);
    }
}

void registerAudioComponents() { engine::core::ComponentRegistry::add<AudioSource>("AudioSource"); }

}  // namespace engine::audio
