/*
 * Binds the indicator component types to the names the registry knows them by. Scene files refer
 * to these strings, so a string changed here no longer matches scenes that carry the old one.
 */
#include "game/indicators/IndicatorComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "game/indicators/GX_Indicator.h"
#include "game/indicators/GX_LabelLayout.h"
#include "game/indicators/GX_LocationIndicator.h"
#include "game/indicators/GX_OnScreenObjsCount.h"

namespace game {

void registerIndicatorComponents() {
    using engine::core::ComponentRegistry;
    ComponentRegistry::add<GX_Indicator>("GX_Indicator");
    ComponentRegistry::add<GX_LocationIndicator>("GX_LocationIndicator");
    ComponentRegistry::add<GX_OnScreenObjsCount>("GX_OnScreenObjsCount");
    ComponentRegistry::add<GX_LabelLayout>("GX_LabelLayout");
}

}  // namespace game
