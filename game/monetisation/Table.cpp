#include "game/monetisation/Table.h"

void Table::readFields(const engine::services::RecordReader& input) {
    BackendObject::readFields(input);
    isShowAd = input.getBool("showAD").value_or(false);
}
