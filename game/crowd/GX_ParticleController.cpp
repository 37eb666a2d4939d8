#include "game/crowd/GX_ParticleController.h"

#include <deque>
#include <vector>

#include "engine/core/Reset.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"

namespace game {

using engine::core::GameObject;
using engine::core::Ref;
using engine::render::ParticleSystem;

namespace {

struct BurstCopy {
    Ref<GameObject> root;
    std::vector<Ref<ParticleSystem>> systems;  // the root's first, then its descendants'

    bool alive() const { return static_cast<bool>(root); }
    bool idle() const {
        for (const auto& r : systems) {
            const ParticleSystem* s = r.get();
            if (s && (s->isPlaying() || s->particleCount() > 0)) return false;
        }
        return true;
    }
};

// Copies in the order they last played: the front is the one that played longest ago, so
// when it is still busy every other copy is too.
struct BurstPool {
    Ref<GameObject> tpl;
    std::deque<BurstCopy> copies;
};

std::vector<BurstPool> pools;
const bool poolsReset_ = engine::core::registerReset([] { pools.clear(); });

BurstPool& poolFor(const GameObject& tpl) {
    // Pools of templates that are gone (an unloaded scene) are dropped on the way.
    for (size_t i = 0; i < pools.size();) {
        if (!pools[i].tpl) {
            pools.erase(pools.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (pools[i].tpl.get() == &tpl) return pools[i];
        ++i;
    }
    pools.push_back(BurstPool{Ref<GameObject>(&tpl), {}});
    return pools.back();
}

void tint(const std::vector<ParticleSystem*>& systems, engine::core::Color c) {
    for (ParticleSystem* s : systems) {
        if (!s) continue;
        s->main().startColor = c;
        s->main().useUnscaledTime = true;
    }
}

}  // namespace

void GX_ParticleController::PlayParticle(engine::core::Color c) {
    GameObject* tpl = burst.get();
    if (!tpl) {
        ParticleSystem* systems[] = {ember.get(), smoke.get(), particle.get()};
        tint({systems[0], systems[1], systems[2]}, c);
        if (ParticleSystem* p = particle.get()) p->play(true);
        return;
    }
    engine::core::Scene* scene = gameObject().scene();
    if (!scene) return;
    BurstPool& pool = poolFor(*tpl);
    while (!pool.copies.empty() && !pool.copies.front().alive()) pool.copies.pop_front();

    // Where a child with the template's local pose would stand on this object.
    const engine::core::Transform& self = transform();
    const engine::core::Transform& t = tpl->transform();
    const engine::core::Vec3 position = self.transformPoint(t.localPosition());
    const engine::core::Quat rotation = self.rotation() * t.localRotation();

    BurstCopy copy;
    if (!pool.copies.empty() && pool.copies.front().idle()) {
        copy = std::move(pool.copies.front());
        pool.copies.pop_front();
        GameObject* root = copy.root.get();
        root->transform().setPosition(position);
        root->transform().setRotation(rotation);
    } else {
        GameObject& root = scene->instantiate(*tpl, position, rotation);
        std::vector<ParticleSystem*> found;
        root.getComponentsInChildren(found, true);
        copy.root = &root;
        for (ParticleSystem* s : found) copy.systems.emplace_back(s);
    }
    // The copy's child systems emit from its world pose at the next particle step. With the
    // root's matrix made here (on the thread that placed it) they read it from several
    // threads at once, so they need not wait for that step's one-by-one pass.
    if (GameObject* root = copy.root.get()) (void)root->transform().localToWorld();
    std::vector<ParticleSystem*> systems;
    systems.reserve(copy.systems.size());
    for (const auto& r : copy.systems) systems.push_back(r.get());
    tint(systems, c);
    if (!systems.empty() && systems.front()) systems.front()->play(true);
    pool.copies.push_back(std::move(copy));
}

size_t GX_ParticleController::PooledCopies(const GameObject& tpl) {
    for (const BurstPool& p : pools) {
        if (p.tpl.get() != &tpl) continue;
        size_t n = 0;
        for (const BurstCopy& c : p.copies) n += c.alive() ? 1 : 0;
        return n;
    }
    return 0;
}

void GX_ParticleController::deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) {
    loader.get(j, "burst", burst);
    loader.get(j, "particle", particle);
    loader.get(j, "ember", ember);
    loader.get(j, "smoke", smoke);
}

}  // namespace game
