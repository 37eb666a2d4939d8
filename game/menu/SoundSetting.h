#pragma once
// The player's sound choice, saved so it outlives a restart and a new session: key "SoundOn"
// (1 on, 0 off) in the settings store. The menu's and the pause panel's sound buttons both
// switch it; a scene that starts with it off mutes its music source.

#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/ui/Image.h"

namespace game {

struct SoundSetting {
    static constexpr const char* kKey = "SoundOn";
    static bool savedOn();  // on when nothing is saved
    // Mutes `source` (volume 0) or turns it back on at full volume, shows the state on
    // `picture` (may be null) and saves it. Returns whether the sound is now on.
    static bool toggle(engine::audio::AudioSource& source, engine::ui::Image* picture, const std::string& onSprite,
                       const std::string& offSprite);
    // Applies the saved choice: a saved "off" mutes the source; "on" leaves its volume.
    static void restore(engine::audio::AudioSource& source, engine::ui::Image* picture, const std::string& onSprite,
                        const std::string& offSprite);
    static void show(bool on, engine::ui::Image* picture, const std::string& onSprite, const std::string& offSprite);
};

}  // namespace game
