#pragma once
// One line of the live standings as the HUD and the top-three board show it: the group's
// name, two blanks and its size, in the group's colour.

#include <string>

#include "engine/core/Object.h"
#include "engine/ui/Text.h"
#include "game/state/GX_GroupData.h"

namespace game {

namespace screens {

std::string standingText(const GX_GroupData& record);
// Writes the record's line into the label; an unset label or record changes nothing.
void fillStandingRow(const engine::core::Ref<engine::ui::Text>& label, const GroupRef& record);

}  // namespace screens

}  // namespace game
