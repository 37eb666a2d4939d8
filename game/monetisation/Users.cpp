/*
 * Extends the base user record with the promotion flag; a flag missing on reading stays empty
 * rather than becoming false.
 */
#include "game/monetisation/Users.h"

namespace game {

void Users::write(engine::services::RecordWriter& output, bool all) const {
    BackendUser::write(output, all);
    output.put("showPromotion", false);
}

void Users::readFields(const engine::services::RecordReader& input) {
    BackendUser::readFields(input);
    isShowVedio = input.getBool("showPromotion");
}

}  // namespace game
