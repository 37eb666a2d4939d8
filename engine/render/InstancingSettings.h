#pragma once
// Process-wide switch for instanced crowd drawing and the baked animation bundle it uses.
// The renderer draws characters instanced only when the switch is on and a bundle is
// loaded; otherwise it falls back to one draw per character.

#include <memory>
#include <string>

#include "engine/render/AnimationBundle.h"

namespace engine::render {

class InstancingSettings {
public:
    static bool enabled();  // on by default
    static void setEnabled(bool on);

    static std::shared_ptr<const AnimationBundle> bundle();
    static void setBundle(std::shared_ptr<const AnimationBundle> bundle);
    // Reads the file and makes it the current bundle. On failure the current bundle stays
    // and error is one line for the caller to log.
    static bool loadBundle(const std::string& path, std::string& error);

    static bool active() { return enabled() && bundle() != nullptr; }
    static void reset();
};

}  // namespace engine::render
