/*
 * Keeps the source's volume, the button's picture and the saved flag in step; toggle() changes all
 * three, restore() only reads the flag.
 */
#include "game/menu/SoundSetting.h"

#include "engine/core/Settings.h"

namespace game {

using engine::core::Settings;

bool SoundSetting::savedOn() { return Settings::getInt(kKey, 1) != 0; }

void SoundSetting::show(bool on, engine::ui::Image* picture, const std::string& onSprite, const std::string& offSprite) {
    if (picture) picture->sprite = on ? onSprite : offSprite;
}

bool SoundSetting::toggle(engine::audio::AudioSource& source, engine::ui::Image* picture, const std::string& onSprite,
                          const std::string& offSprite) {
    // The live volume decides, not the saved flag: 0.4 goes to 0, and the next press gives 1.0,
    // not 0.4.
    const bool mute = source.volume != 0.0f;
    source.volume = mute ? 0.0f : 1.0f;
    show(!mute, picture, onSprite, offSprite);
    Settings::setInt(kKey, mute ? 0 : 1);
    return !mute;
}

void SoundSetting::restore(engine::audio::AudioSource& source, engine::ui::Image* picture, const std::string& onSprite,
                           const std::string& offSprite) {
    if (!savedOn()) source.volume = 0.0f;
    // Drawn from the volume, so a source the scene set to 0 shows as off even with "on" saved.
    show(source.volume != 0.0f, picture, onSprite, offSprite);
}

}  // namespace game
