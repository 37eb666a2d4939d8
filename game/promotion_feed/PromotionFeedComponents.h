#pragma once
// Registers the cross-promotion feed's components for scene files.

void registerPromotionFeedComponents();
