#pragma once
// The SDL audio output: 48 kHz stereo float, fed by a Mixer from SDL's audio thread.

#include <cstdint>
#include <string>

namespace engine::audio {

class Mixer;

class AudioDevice {
public:
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // nullptr with error when SDL has no usable output.
    static AudioDevice* open(Mixer& mixer, std::string& error);
    void setPaused(bool paused);

private:
    AudioDevice() = default;
    static void callback(void* user, uint8_t* stream, int bytes);
    uint32_t id_ = 0;
    Mixer* mixer_ = nullptr;
    bool ownsSubsystem_ = false;
};

}  // namespace engine::audio
