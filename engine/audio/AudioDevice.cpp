/*
 * Lets SDL's audio thread pull stereo sound from a Mixer through a static callback that receives
 * the device object as user data. The Mixer is borrowed, so it must outlive the device.
 */
#include "engine/audio/AudioDevice.h"

#include <SDL.h>

#include "engine/audio/AudioClip.h"
#include "engine/audio/Mixer.h"

namespace engine::audio {

AudioDevice* AudioDevice::open(Mixer& mixer, std::string& error) {
    bool started = false;
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = std::string("no audio output: ") + SDL_GetError();
            return nullptr;
        }
        started = true;
    }
    SDL_AudioSpec want{};
    want.freq = AudioClip::kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &AudioDevice::callback;
    auto* dev = new AudioDevice();
    dev->mixer_ = &mixer;
    dev->ownsSubsystem_ = started;
    want.userdata = dev;
    SDL_AudioSpec have{};
    // With no allowed changes, SDL converts to the hardware's format itself, so the callback can
    // rely on stereo float.
    dev->id_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (dev->id_ == 0) {
        error = std::string("no audio output: ") + SDL_GetError();
        // The destructor also shuts the audio subsystem down when this call started it.
        delete dev;
        return nullptr;
    }
    SDL_PauseAudioDevice(dev->id_, 0);
    return dev;
}

AudioDevice::~AudioDevice() {
    if (id_) SDL_CloseAudioDevice(id_);
    if (ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioDevice::setPaused(bool paused) {
    if (id_) SDL_PauseAudioDevice(id_, paused ? 1 : 0);
}

void AudioDevice::callback(void* user, uint8_t* stream, int bytes) {
    auto* dev = static_cast<AudioDevice*>(user);
    // A stereo frame is 8 bytes, so 8192 bytes ask for 1024 frames.
    dev->mixer_->mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

}  // namespace engine::audio
