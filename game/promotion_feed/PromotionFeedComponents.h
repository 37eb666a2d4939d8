#pragma once

namespace game {
// Registers the cross-promotion feed's components for scene files.

void registerPromotionFeedComponents();

}  // namespace game
