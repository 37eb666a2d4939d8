#pragma once
// A half-line from an origin along a unit direction (picking rays from the camera).

#include "engine/core/Math.h"

namespace engine::render {

struct Ray {
    engine::core::Vec3 origin{0, 0, 0};
    engine::core::Vec3 direction{0, 0, 1};

    engine::core::Vec3 getPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace engine::render
