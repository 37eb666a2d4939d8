#include "game/control/GX_SimpleRotate.h"

#include <cstdint>

#include "engine/core/SceneLoader.h"
#include "engine/core/Time.h"

namespace game {

void GX_SimpleRotate::start() { thisTrans = &transform(); }

void GX_SimpleRotate::update() {
    engine::core::Transform* t = thisTrans.get();
    if (!t) return;
    // The product is taken in 32-bit integers, wrapping like the editor value it came from.
    const auto degreesPerSecond = static_cast<int32_t>(static_cast<uint32_t>(speed) * 100u);
    t->rotateSelf(engine::core::Vec3(0.0f, 0.0f, engine::core::Time::deltaTime() * static_cast<float>(degreesPerSecond)));
}

void GX_SimpleRotate::deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) {
    loader.get(j, "speed", speed);
}

}  // namespace game
