#include "game/crowd/GX_ParticleController.h"

#include "engine/core/SceneLoader.h"

namespace game {

using engine::render::ParticleSystem;

void GX_ParticleController::PlayParticle(engine::core::Color c) {
    ParticleSystem* systems[] = {ember.get(), smoke.get(), particle.get()};
    for (ParticleSystem* s : systems) {
        if (s) s->main().startColor = c;
    }
    for (ParticleSystem* s : systems) {
        if (s) s->main().useUnscaledTime = true;
    }
    if (ParticleSystem* p = particle.get()) p->play(true);
}

void GX_ParticleController::deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) {
    loader.get(j, "particle", particle);
    loader.get(j, "ember", ember);
    loader.get(j, "smoke", smoke);
}

}  // namespace game
