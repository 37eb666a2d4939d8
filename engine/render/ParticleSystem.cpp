/*
 * Runs each effect as a small state machine over parallel particle arrays. playSelf() arms a
 * burst, simulate() emits it, moves the cycle clock and then ages, moves and removes particles,
 * and stopSelf() ends it all. A change to playing_ or count_ has to be followed by markBusy(),
 * because the simulation pass skips systems whose table row is not both live and busy.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/SceneLoader.h"

namespace engine::render {

using engine::core::Vec3;

namespace {

constexpr float kGravity = 9.81f;
constexpr float kMinDuration = 0.001f;

// Scrambles the id so that neighbouring ids start from unrelated random states. Every step can be
// reversed, so two different ids never give the same seed.
uint64_t seedFrom(uint64_t id) {
    uint64_t z = id + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

ParticleSystem::Table& ParticleSystem::table() {
    static Table* t = new Table();  // outlives engine teardown at exit
    return *t;
}

ParticleSystem::ParticleSystem() : rng_(seedFrom(instanceId())) { table().add(this, &index_, Row{}); }

// A copy takes the settings only: it starts stopped and without particles, with its own seed and
// its own table row.
ParticleSystem::ParticleSystem(const ParticleSystem& other)
    : BehaviourOf<ParticleSystem>(other), main_(other.main_), rng_(seedFrom(instanceId())) {
    table().add(this, &index_, Row{});
}

ParticleSystem::~ParticleSystem() { table().remove(index_); }

float ParticleSystem::nextRandom() {
    // Effects draw from their own stream so they never shift the game's seeded sequence.
    rng_ = rng_ * 6364136223846793005ull + 1442695040888963407ull;
    // The top 24 bits of the state over 2^24 fit a float exactly, so the largest result is
    // 16777215 / 16777216 and 1 is never returned.
    return static_cast<float>(rng_ >> 40) * (1.0f / 16777216.0f);
}

void ParticleSystem::collectTargets(bool withChildren, std::vector<ParticleSystem*>& out) {
    if (withChildren && awoken()) {
        gameObject().getComponentsInChildren(out, false);
        // The search may leave this system out, so it is put in front when absent; the check keeps
        // it from being listed twice.
        if (std::find(out.begin(), out.end(), this) == out.end()) out.insert(out.begin(), this);
    } else {
        out.push_back(this);
    }
}

void ParticleSystem::play(bool withChildren) {
    std::vector<ParticleSystem*> targets;
    collectTargets(withChildren, targets);
    for (ParticleSystem* p : targets) p->playSelf();
}

void ParticleSystem::stop(bool withChildren, bool clearParticles) {
    std::vector<ParticleSystem*> targets;
    collectTargets(withChildren, targets);
    for (ParticleSystem* p : targets) p->stopSelf(clearParticles);
}

void ParticleSystem::clear(bool withChildren) {
    std::vector<ParticleSystem*> targets;
    collectTargets(withChildren, targets);
    for (ParticleSystem* p : targets) {
        p->count_ = 0;
        // A system past its emission was only waiting for its last particles, so with none left it
        // is done. One that still emits plays on and can burst again.
        if (p->playing_ && !p->emitting_) p->playing_ = false;
        p->markBusy();
    }
}

void ParticleSystem::playSelf() {
    // Needs a live row, which is why onEnable() sets live before calling this. A system that has
    // stopped emitting but still has particles out counts as playing and is not restarted.
    if (!table().row(index_).live || playing_) return;
    applyCapacity();
    playing_ = true;
    emitting_ = true;
    // Nothing is emitted here; the next simulate() sends the burst out.
    burstPending_ = true;
    cycleTime_ = 0;
    markBusy();
}

void ParticleSystem::stopSelf(bool clearParticles) {
    playing_ = false;
    emitting_ = false;
    burstPending_ = false;
    if (clearParticles) count_ = 0;
    markBusy();
}

// Mirrors needsSimulation() into the row, so the pass can skip idle systems without touching the
// objects.
void ParticleSystem::markBusy() { table().row(index_).busy = playing_ || count_ > 0 ? 1 : 0; }

// Keeps count_ <= capacity_, which emit() relies on. Lowering maxParticles from 1000 to 200 with
// 500 particles out drops the last 300 in the arrays. The clamp comes before the cast, so a
// negative setting becomes 0 rather than a huge size.
void ParticleSystem::applyCapacity() {
    capacity_ = static_cast<size_t>(std::clamp(main_.maxParticles, 0, kMaxCapacity));
    count_ = std::min(count_, capacity_);
}

// Grows the five arrays together, so one index is valid in all of them, and never shrinks them.
void ParticleSystem::reserveParticles(size_t count) {
    if (!particles_) particles_ = std::make_unique<Particles>();
    Particles& p = *particles_;
    if (count <= p.positions.size()) return;
    p.positions.resize(count);
    p.velocities.resize(count);
    p.ages.resize(count);
    p.lifetimes.resize(count);
    p.sizes.resize(count);
}

void ParticleSystem::emit(int requested) {
    // This unsigned subtraction would wrap if count_ exceeded capacity_, so applyCapacity() has to
    // run first. With a capacity of 1000 and 990 particles out, a burst of 30 is cut to 10.
    size_t room = capacity_ - count_;
    size_t n = requested > 0 ? std::min(static_cast<size_t>(requested), room) : 0;
    if (n == 0) return;
    reserveParticles(count_ + n);
    const auto& t = transform();
    const Vec3 origin = t.position();
    const engine::core::Quat rot = glm::normalize(t.rotation());
    const float cosMax = std::cos(std::clamp(main_.coneAngle, 0.0f, 180.0f) * engine::core::kDeg2Rad);
    const float lifetime = main_.startLifetime > 0 ? main_.startLifetime : 0;
    const float size = main_.startSize > 0 ? main_.startSize : 0;
    for (size_t k = 0; k < n; ++k) {
        // Drawing the cosine evenly between cosMax and 1 spreads directions evenly over the cone's
        // cap instead of crowding them at the axis. At 180 degrees cosMax is -1 and the cap is the
        // whole sphere; at 0 it is 1 and every particle goes straight forward.
        float cosTheta = 1.0f - nextRandom() * (1.0f - cosMax);
        // The max keeps a rounding error from giving the square root a negative argument.
        float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
        float phi = nextRandom() * 6.28318531f;
        Vec3 dir = rot * Vec3(sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta);
        size_t i = count_++;
        Particles& p = *particles_;
        p.positions[i] = origin;
        p.velocities[i] = dir * main_.startSpeed;
        p.ages[i] = 0;
        p.lifetimes[i] = lifetime;
        p.sizes[i] = size;
    }
}

void ParticleSystem::simulate(float dt) {
    // Written as a negation so that NaN also becomes 0. A zero step still emits a burst that is
    // due.
    if (!(dt > 0)) dt = 0;
    applyCapacity();  // maxParticles may have changed
    if (emitting_) {
        if (burstPending_) {
            emit(main_.burstCount);
            burstPending_ = false;
        }
        const float duration = std::max(main_.duration, kMinDuration);
        cycleTime_ += dt;
        if (cycleTime_ >= duration) {
            if (main_.looping) {
                // Keeps the overshoot: with a duration of 5, a clock at 5.2 wraps to 0.2. The new
                // burst goes out in the next step, and a step spanning several cycles still arms
                // only one.
                cycleTime_ = std::fmod(cycleTime_, duration);
                burstPending_ = true;
            } else {
                cycleTime_ = duration;
                emitting_ = false;
            }
        }
    }
    const float fall = kGravity * main_.gravityModifier * dt;
    size_t i = 0;
    if (count_ > 0) {
        Particles& p = *particles_;  // particles out means they were emitted
        while (i < count_) {
            p.ages[i] += dt;
            // The last particle fills the gap, so removal is cheap but order is not kept. i stays
            // put because the moved particle has not been stepped yet: with three out and the
            // first expiring, the third lands in slot 0 and is handled next.
            if (p.ages[i] >= p.lifetimes[i]) {
                size_t last = --count_;
                p.positions[i] = p.positions[last];
                p.velocities[i] = p.velocities[last];
                p.ages[i] = p.ages[last];
                p.lifetimes[i] = p.lifetimes[last];
                p.sizes[i] = p.sizes[last];
                continue;
            }
            // Velocity changes before position, so this step's fall already counts in the move.
            p.velocities[i].y -= fall;
            p.positions[i] += p.velocities[i] * dt;
            ++i;
        }
    }
    // Checked after the removals, so playing ends in the same step in which the last particle
    // dies.
    if (playing_ && !emitting_ && count_ == 0) playing_ = false;
    markBusy();
}

// Only a pending burst makes simulate() read the transform. One armed by a cycle wrap waits for
// the following step, so testing the flags beforehand is enough.
bool ParticleSystem::simulatesAlone() const {
    return !(emitting_ && burstPending_) || transform().worldQueriesOnlyRead();
}

void ParticleSystem::onEnable() {
    table().row(index_).live = 1;
    if (main_.playOnAwake) playSelf();
}

void ParticleSystem::onDisable() {
    table().row(index_).live = 0;
    // Particles do not survive disabling; enabling again starts from an empty system.
    stopSelf(true);
}

void ParticleSystem::deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) {
    // Fields are read into a copy and checked there, so main_ keeps its old values unless
    // everything passes.
    MainModule m = main_;
    loader.get(data, "startColor", m.startColor);
    loader.get(data, "duration", m.duration);
    loader.get(data, "looping", m.looping);
    loader.get(data, "burstCount", m.burstCount);
    loader.get(data, "startSpeed", m.startSpeed);
    loader.get(data, "startLifetime", m.startLifetime);
    loader.get(data, "startSize", m.startSize);
    loader.get(data, "gravityModifier", m.gravityModifier);
    loader.get(data, "coneAngle", m.coneAngle);
    loader.get(data, "maxParticles", m.maxParticles);
    loader.get(data, "playOnAwake", m.playOnAwake);
    loader.get(data, "useUnscaledTime", m.useUnscaledTime);
    if (loader.failed()) return;
    // The negated comparisons here and below also reject NaN, which fails every ordered
    // comparison.
    if (!(m.duration > 0)) return loader.fail("field \"duration\" must be above 0 seconds");
    if (!(m.startLifetime > 0)) return loader.fail("field \"startLifetime\" must be above 0 seconds");
    if (!(m.startSize >= 0)) return loader.fail("field \"startSize\" must not be negative");
    if (!std::isfinite(m.startSpeed) || !std::isfinite(m.gravityModifier))
        return loader.fail("fields \"startSpeed\" and \"gravityModifier\" must be finite");
    if (!(m.coneAngle >= 0 && m.coneAngle <= 180)) return loader.fail("field \"coneAngle\" must be between 0 and 180 degrees");
    if (m.burstCount < 0) return loader.fail("field \"burstCount\" must not be negative");
    if (m.maxParticles < 0 || m.maxParticles > kMaxCapacity)
        return loader.fail("field \"maxParticles\" must be between 0 and " + std::to_string(kMaxCapacity));
    main_ = m;
}

}  // namespace engine::render
