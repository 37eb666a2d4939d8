#pragma once
// The game's sounds, made by code at start: a cheerful looping tune for the menu and the
// match, a short rising blip for a recruit burst, and a fanfare for the end of a match.
// Same output on every run (the noise is a fixed-seed generator).

#include <memory>

#include "engine/audio/AudioClip.h"

namespace engine::audio {

class SynthClips {
public:
    static std::shared_ptr<AudioClip> music();     // 16 s loop, 120 beats per minute
    static std::shared_ptr<AudioClip> recruit();   // 0.18 s
    static std::shared_ptr<AudioClip> matchEnd();  // 1.4 s
};

}  // namespace engine::audio
