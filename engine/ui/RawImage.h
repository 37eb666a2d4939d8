#pragma once
// An image showing a texture (a picture loaded at run time, by name or as pixels).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine::ui {

struct Texture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes
    uint64_t version = 0;       // bumped on change so the renderer re-uploads
};

class RawImage : public engine::core::BehaviourOf<RawImage> {
public:
    std::shared_ptr<Texture> texture;
    std::string textureName;
    engine::core::Color color{1, 1, 1, 1};
    bool raycastTarget = true;  // receives pointer events
    void deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) override;
};

}  // namespace engine::ui
