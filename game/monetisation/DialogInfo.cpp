/*
 * Fills the record from a backend answer, base fields first; an absent text becomes empty and an
 * absent flag false, so SetTips() hides the dialog.
 */
#include "game/monetisation/DialogInfo.h"

namespace game {

void DialogInfo::readFields(const engine::services::RecordReader& input) {
    BackendObject::readFields(input);
    gpID = input.getString("gpID").value_or("");
    infoTitle = input.getString("infoTitle").value_or("");
    infoUrl = input.getString("infoUrl").value_or("");
    isShow = input.getBool("isShow").value_or(false);
    isForced = input.getBool("isForced").value_or(false);
}

}  // namespace game
