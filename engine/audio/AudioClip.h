#pragma once
// A sound in memory: mono float samples at the mixer's rate, ready to be played by any number
// of voices at once.

#include <string>
#include <vector>

namespace engine::audio {

struct AudioClip {
    static constexpr int kSampleRate = 48000;

    std::string name;
    std::vector<float> samples;  // mono, -1..1, kSampleRate per second

    size_t frameCount() const { return samples.size(); }
    float length() const { return static_cast<float>(samples.size()) / kSampleRate; }
};

}  // namespace engine::audio
