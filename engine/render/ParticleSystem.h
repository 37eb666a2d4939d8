#pragma once
// A CPU particle effect: bursts of particles leaving the object's position in a cone around
// its forward axis, falling with gravity and dying after their lifetime. Particles live in
// world space in arrays that grow to the most particles the system has had out at once (never
// past maxParticles), so thousands of characters' idle effects hold no particle memory;
// ParticleSimulation steps every playing system once per frame.
//
// A cycle lasts `duration` seconds and opens with a burst of `burstCount` particles; looping
// systems start a new cycle (and burst) each time, others stop emitting. isPlaying() stays
// true until emission is over and the last particle died, or stop() is called.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/DenseTable.h"

namespace engine::render {

class ParticleSystem final : public engine::core::BehaviourOf<ParticleSystem> {
public:
    static constexpr int kMaxCapacity = 100000;

    struct MainModule {
        engine::core::Color startColor{};  // constant colour of every particle
        float duration = 5.0f;             // seconds per cycle
        bool looping = false;
        int burstCount = 30;               // particles emitted at the start of a cycle
        float startSpeed = 5.0f;
        float startLifetime = 5.0f;
        float startSize = 1.0f;
        float gravityModifier = 0.0f;      // multiples of 9.81 m/s^2 downwards
        float coneAngle = 25.0f;           // half-angle around forward, degrees (180: sphere)
        int maxParticles = 1000;           // capacity; a burst beyond it is cut short
        bool playOnAwake = true;           // plays whenever the system is enabled
        bool useUnscaledTime = false;      // simulate on wall time (ignores time scale)
    };

    struct Row {
        uint8_t live = 0;
        uint8_t busy = 0;  // playing or has particles out: the simulation pass steps it
    };
    using Table = DenseTable<ParticleSystem, Row>;
    static Table& table();

    ParticleSystem();
    ParticleSystem(const ParticleSystem& other);
    ParticleSystem& operator=(const ParticleSystem&) = delete;
    ~ParticleSystem() override;

    MainModule& main() { return main_; }
    const MainModule& main() const { return main_; }

    // Starts this system and, when asked, the systems on its active descendants. A system
    // that is already playing carries on; a disabled or inactive one is left alone.
    void play(bool withChildren = true);
    // Ends emission at once; particles already out live on unless `clear` is set.
    void stop(bool withChildren = true, bool clear = false);
    void clear(bool withChildren = true);
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return emitting_; }
    float time() const { return cycleTime_; }  // seconds into the current cycle

    // Live particles, in world space.
    size_t particleCount() const { return count_; }
    std::span<const engine::core::Vec3> positions() const {
        return particles_ ? std::span<const engine::core::Vec3>{particles_->positions.data(), count_} : std::span<const engine::core::Vec3>{};
    }
    std::span<const engine::core::Vec3> velocities() const {
        return particles_ ? std::span<const engine::core::Vec3>{particles_->velocities.data(), count_} : std::span<const engine::core::Vec3>{};
    }
    std::span<const float> ages() const {
        return particles_ ? std::span<const float>{particles_->ages.data(), count_} : std::span<const float>{};
    }
    std::span<const float> sizes() const {
        return particles_ ? std::span<const float>{particles_->sizes.data(), count_} : std::span<const float>{};
    }

    // One simulation step of the system's own clock; called by ParticleSimulation.
    void simulate(float dt);
    bool needsSimulation() const { return playing_ || count_ > 0; }
    // simulate() writes only this system's own state, except that a burst due now reads the
    // world pose, which may fill an ancestor's cached matrix; such a step is left to one thread.
    bool simulatesAlone() const;

    void onEnable() final;
    void onDisable() final;
    // "startColor", "duration", "looping", "burstCount", "startSpeed", "startLifetime",
    // "startSize", "gravityModifier", "coneAngle", "maxParticles", "playOnAwake",
    // "useUnscaledTime".
    void deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) override;

private:
    void playSelf();
    void stopSelf(bool clearParticles);
    void applyCapacity();
    void reserveParticles(size_t count);
    void markBusy();
    void emit(int count);
    float nextRandom();  // [0, 1)
    void collectTargets(bool withChildren, std::vector<ParticleSystem*>& out);

    MainModule main_;
    bool playing_ = false;
    bool emitting_ = false;
    bool burstPending_ = false;
    float cycleTime_ = 0;
    size_t count_ = 0;
    size_t capacity_ = 0;  // maxParticles as last applied
    // The particle arrays, made at the first emission: the many systems that never emit
    // (a character's join burst until it joins) hold one pointer.
    struct Particles {
        std::vector<engine::core::Vec3> positions;
        std::vector<engine::core::Vec3> velocities;
        std::vector<float> ages;
        std::vector<float> lifetimes;
        std::vector<float> sizes;
    };
    std::unique_ptr<Particles> particles_;
    uint64_t rng_ = 0;
    uint32_t index_ = 0;
};

}  // namespace engine::render
