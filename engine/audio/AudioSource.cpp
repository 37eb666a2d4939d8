/*
 * Turns play, stop and pause requests on a scene object into calls on the current system's mixer,
 * keeping only a voice id. Each source registers itself in a shared list, which the system walks
 * to start waiting sources and refresh gains. A play request made without a system stays pending
 * until one picks it up.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"

namespace engine::audio {

namespace {
std::vector<AudioSource*>& sources() {
    static auto* list = new std::vector<AudioSource*>();  // outlives teardown at exit
    return *list;
}
}  // namespace

std::vector<AudioSource*>& audioSources() { return sources(); }

AudioSource::AudioSource() { sources().push_back(this); }

// The voice and the pending and paused state are left out, so a copy begins silent and never
// controls the original's voice.
AudioSource::AudioSource(const AudioSource& other)
    : BehaviourOf<AudioSource>(other),
      clip(other.clip),
      volume(other.volume),
      loop(other.loop),
      playOnAwake(other.playOnAwake),
      mute(other.mute) {
    sources().push_back(this);
}

AudioSource::~AudioSource() {
    // Once the source is gone nothing else holds this id, so a looping voice would play on.
    if (voice_) {
        if (AudioSystem* s = AudioSystem::current()) s->mixer().stop(voice_);
    }
    auto& list = sources();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

float AudioSource::effectiveVolume() const {
    // std::clamp would let NaN through, so any volume that isn't finite becomes silence.
    if (mute || !std::isfinite(volume)) return 0.0f;
    return std::clamp(volume, 0.0f, 1.0f);
}

void AudioSource::start(AudioSystem& system) {
    pendingStart_ = false;
    paused_ = false;
    // A restart replaces the old voice; overwriting its id without stopping it would leave it
    // sounding.
    if (voice_) system.mixer().stop(voice_);
    voice_ = 0;
    if (clip.empty()) return;  // nothing assigned: silence, as with no clip at all
    auto c = ClipLibrary::get(clip);
    if (!c) {
        static std::set<std::string> reported;
        if (reported.insert(clip).second) {
            engine::core::Debug::logWarning("AudioSource on \"" + gameObject().name() + "\": no clip named \"" + clip + "\"");
        }
        return;
    }
    voice_ = system.mixer().play(std::move(c), effectiveVolume(), loop);
}

void AudioSource::play() {
    if (AudioSystem* s = AudioSystem::current()) {
        start(*s);
    } else {
        pendingStart_ = true;
    }
}

void AudioSource::stop() {
    pendingStart_ = false;
    paused_ = false;
    if (voice_) {
        if (AudioSystem* s = AudioSystem::current()) s->mixer().stop(voice_);
    }
    voice_ = 0;
}

void AudioSource::pause() {
    paused_ = true;
    if (voice_) {
        if (AudioSystem* s = AudioSystem::current()) s->mixer().setPaused(voice_, true);
    }
}

void AudioSource::unPause() {
    paused_ = false;
    if (voice_) {
        if (AudioSystem* s = AudioSystem::current()) s->mixer().setPaused(voice_, false);
    }
}

bool AudioSource::isPlaying() const {
    if (pendingStart_) return true;
    // A clip that has ended leaves its old id here, but the mixer no longer finds it and the
    // answer is still false.
    if (!voice_ || paused_) return false;
    AudioSystem* s = AudioSystem::current();
    return s && s->mixer().isPlaying(voice_);
}

float AudioSource::time() const {
    AudioSystem* s = AudioSystem::current();
    return s && voice_ ? s->mixer().position(voice_) : 0.0f;
}

void AudioSource::onEnable() {
    if (playOnAwake) play();
}

void AudioSource::onDisable() { stop(); }

void AudioSource::deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) {
    loader.get(data, "clip", clip);
    loader.get(data, "volume", volume);
    loader.get(data, "loop", loop);
    loader.get(data, "playOnAwake", playOnAwake);
    loader.get(data, "mute", mute);
    // Written as a negated range so that NaN fails as well.
    if (!(volume >= 0.0f && volume <= 1.0f)) loader.fail("field \"volume\" must be between 0 and 1");
}

}  // namespace engine::audio
