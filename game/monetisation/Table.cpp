/*
 * Reads the base record's fields and then the "showAD" switch, which counts as off when it is
 * missing.
 */
#include "game/monetisation/Table.h"

namespace game {

void Table::readFields(const engine::services::RecordReader& input) {
    BackendObject::readFields(input);
    isShowAd = input.getBool("showAD").value_or(false);
}

}  // namespace game
