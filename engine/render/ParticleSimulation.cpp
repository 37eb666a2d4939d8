#include "engine/render/ParticleSimulation.h"

#include "engine/core/Time.h"
#include "engine/render/ParticleSystem.h"

namespace engine::render {

void ParticleSimulation::onRender() {
    advance(engine::core::Time::deltaTime(), engine::core::Time::unscaledDeltaTime());
}

void ParticleSimulation::advance(float dt, float unscaledDt) {
    ParticleSystem::Table& table = ParticleSystem::table();
    const ParticleSystem::Row* rows = table.rows();
    ParticleSystem* const* owners = table.owners();
    const size_t n = table.size();
    for (size_t i = 0; i < n; ++i) {
        if (!rows[i].live || !rows[i].busy) continue;
        ParticleSystem* p = owners[i];
        if (p->needsSimulation()) p->simulate(p->main().useUnscaledTime ? unscaledDt : dt);
    }
}

}  // namespace engine::render
