#include "engine/render/ParticleSimulation.h"

#include <cstdint>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Parallel.h"
#include "engine/core/Time.h"
#include "engine/render/ParticleSystem.h"

namespace engine::render {

namespace {
std::vector<uint8_t> later;  // scratch of the pass, by table row: steps left to the serial pass
}  // namespace

void ParticleSimulation::onRender() {
    advance(engine::core::Time::deltaTime(), engine::core::Time::unscaledDeltaTime());
}

void ParticleSimulation::advance(float dt, float unscaledDt) {
    ParticleSystem::Table& table = ParticleSystem::table();
    const ParticleSystem::Row* rows = table.rows();
    ParticleSystem* const* owners = table.owners();
    const uint32_t n = static_cast<uint32_t>(table.size());
    if (later.size() < n) later.resize(n);
    uint8_t* wait = later.data();
    // Each system draws from its own random stream and writes only its own particles and row,
    // so the order of the steps changes nothing.
    engine::core::Parallel::forRange(n, 64, [&](uint32_t b, uint32_t e) {
        for (uint32_t i = b; i < e; ++i) {
            wait[i] = 0;
            if (!rows[i].live || !rows[i].busy) continue;
            ParticleSystem* p = owners[i];
            if (!p->needsSimulation()) continue;
            if (!p->simulatesAlone()) {
                wait[i] = 1;
                continue;
            }
            p->simulate(p->main().useUnscaledTime ? unscaledDt : dt);
        }
    });
    for (uint32_t i = 0; i < n; ++i) {
        if (!wait[i]) continue;
        ParticleSystem* p = owners[i];
        p->simulate(p->main().useUnscaledTime ? unscaledDt : dt);
    }
}

}  // namespace engine::render
