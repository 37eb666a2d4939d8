/*
 * Ties four component classes of the feed to the type names scene files use, so changing a string
 * here breaks the scenes that still use the old one.
 */
#include "game/promotion_feed/PromotionFeedComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "game/promotion_feed/AdManager.h"
#include "game/promotion_feed/MenuAdPage.h"
#include "game/promotion_feed/ShowInGameIcon.h"
#include "game/promotion_feed/XMLReader.h"

namespace game {

void registerPromotionFeedComponents() {
    using engine::core::ComponentRegistry;
    ComponentRegistry::add<AdManager>("AdManager");
    ComponentRegistry::add<XMLReader>("XMLReader");
    ComponentRegistry::add<MenuAdPage>("MenuAdPage");
    ComponentRegistry::add<ShowInGameIcon>("ShowInGameIcon");
}

}  // namespace game
