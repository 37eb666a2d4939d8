#pragma once
// A picture of the feed as the views show it: the whole downloaded image, pivot at the
// lower-left corner. Empty until its download succeeded.

#include <memory>

#include "engine/core/Math.h"
#include "engine/ui/RawImage.h"

namespace game {

struct FeedSprite {
    std::shared_ptr<engine::ui::Texture> texture;
    engine::core::Vec2 pivot{0, 0};

    bool empty() const { return !texture || texture->width <= 0 || texture->height <= 0; }
};

}  // namespace game
