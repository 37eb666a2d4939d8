#pragma once
// A user record of the backend's user table with the game's promotion flag. Writing always
// sends "showPromotion" as false: the game only ever switches the promotion off.

#include <memory>
#include <optional>

#include "engine/services/BackendObject.h"

namespace game {

class Users : public engine::services::BackendUser {
public:
    void write(engine::services::RecordWriter& output, bool all) const override;
    void readFields(const engine::services::RecordReader& input) override;

    std::optional<bool> isShowVedio;

private:
    std::shared_ptr<Users> user;  // declared by the record layout; stays empty
};

}  // namespace game
