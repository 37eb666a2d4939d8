#pragma once
// Sounds by name. The built-in clips ("music", "recruit", "match_end") are synthesised the
// first time they are asked for; others can be added at run time.

#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"

namespace engine::audio {

class ClipLibrary {
public:
    // nullptr for an unknown name.
    static std::shared_ptr<const AudioClip> get(const std::string& name);
    static void add(const std::string& name, std::shared_ptr<const AudioClip> clip);
    static bool isBuiltIn(const std::string& name);
    // Forgets the added clips (built-ins stay cached).
    static void clearAdded();
};

}  // namespace engine::audio
