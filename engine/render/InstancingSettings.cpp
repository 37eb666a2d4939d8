/*
 * Holds the instancing switch and the current animation bundle in one mutex-guarded state. Each
 * accessor takes the lock for its own call only, so two calls in a row may see different states.
 */
#include "engine/render/InstancingSettings.h"

#include <mutex>

#include "engine/core/Reset.h"

namespace engine::render {
namespace {
// Starts fresh with every Engine::reset().
[[maybe_unused]] const bool kInstancingReset = core::registerReset(&InstancingSettings::reset);

struct State {
    std::mutex mutex;
    bool enabled = true;
    std::shared_ptr<const AnimationBundle> bundle;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

bool InstancingSettings::enabled() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().enabled;
}

void InstancingSettings::setEnabled(bool on) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().enabled = on;
}

// Returns a shared reference, so a caller's bundle stays alive even if setBundle() or reset()
// replaces it meanwhile.
std::shared_ptr<const AnimationBundle> InstancingSettings::bundle() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().bundle;
}

void InstancingSettings::setBundle(std::shared_ptr<const AnimationBundle> bundle) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().bundle = std::move(bundle);
}

bool InstancingSettings::loadBundle(const std::string& path, std::string& error) {
    // Reads into a fresh bundle without holding the lock; readers keep getting the old one until
    // the finished bundle is swapped in.
    auto b = std::make_shared<AnimationBundle>();
    if (!AnimationBundle::read(path, *b, error)) return false;
    setBundle(std::move(b));
    return true;
}

void InstancingSettings::reset() {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().enabled = true;
    state().bundle.reset();
}

}  // namespace engine::render
