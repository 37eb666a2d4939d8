/*
 * Puts the stored killer's name on the end screen when the panel switcher calls KilledByMethod(),
 * and ties the restart button to a scene reload.
 */
#include "game/screens/GX_KilledBy.h"

#include "engine/core/SceneLoader.h"
#include "game/crowd/GX_PlayerController.h"
#include "game/screens/SceneRestart.h"

namespace game {

using engine::core::Ref;

void GX_KilledBy::KilledByMethod() {
    if (engine::ui::Text* t = Killedname.get()) t->text = GX_PlayerController::killedBy;
}

void GX_KilledBy::Restart() { screens::reloadActiveScene(); }

void GX_KilledBy::awake() {
    if (engine::ui::Button* b = restartButton.get()) {
        // The listener holds a Ref instead of a bare this, and a click does nothing once that Ref
        // yields null.
        b->addListener([self = Ref<GX_KilledBy>(this)] {
            if (GX_KilledBy* screen = self.get()) screen->Restart();
        });
    }
}

void GX_KilledBy::deserialize(const engine::core::Json& j, engine::core::SceneLoader& l) {
    l.get(j, "Killedname", Killedname);
    l.get(j, "restartButton", restartButton);
}

}  // namespace game
