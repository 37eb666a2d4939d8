/*
 * Adds this folder's component classes to the engine's registry, each under a string key equal to
 * its class name. The key is separate from the C++ type, so renaming a class need not change its
 * key.
 */
#include "game/monetisation/MonetisationComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "game/monetisation/AnalyticsStarter.h"
#include "game/monetisation/HouseAdOverlay.h"
#include "game/monetisation/GX_ADManager.h"
#include "game/monetisation/MyGameTable.h"
#include "game/monetisation/_TipsAD.h"

namespace game {

void registerMonetisationComponents() {
    using engine::core::ComponentRegistry;
    ComponentRegistry::add<GX_ADManager>("GX_ADManager");
    ComponentRegistry::add<_TipsAD>("_TipsAD");
    ComponentRegistry::add<AnalyticsStarter>("AnalyticsStarter");
    ComponentRegistry::add<HouseAdOverlay>("HouseAdOverlay");
    ComponentRegistry::add<MyGameTable>("MyGameTable");
}

}  // namespace game
