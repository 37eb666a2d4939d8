#pragma once
// A small backend component for buttons: fetches the switch record and switches the user's
// promotion flag off. Nothing in the game's flow calls it.

#include "engine/core/Component.h"

namespace engine::services {
class CloudBackend;
}

namespace game {

class MyGameTable : public engine::core::BehaviourOf<MyGameTable> {
public:
    static constexpr const char* TABLE_NAME = "GameBackground";

    void start() override;
    void getRecoard();
    void updateuser();

private:
    engine::services::CloudBackend* backend = nullptr;
};

}  // namespace game
