/*
 * Builds a standings line such as "Name  12" and writes it with the group's colour, leaving text
 * and colour both untouched if either side is missing.
 */
#include "game/screens/StandingRow.h"

namespace game {

namespace screens {

std::string standingText(const GX_GroupData& record) { return record.LeaderName + "  " + std::to_string(record.GroupCount); }

void fillStandingRow(const engine::core::Ref<engine::ui::Text>& label, const GroupRef& record) {
    engine::ui::Text* t = label.get();
    if (!t || !record) return;
    t->text = standingText(*record);
    t->color = record->groupColor;
}

}  // namespace screens

}  // namespace game
