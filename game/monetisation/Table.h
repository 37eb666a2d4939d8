#pragma once
// The switch record of the backend table "GameBackground": the remote on/off switch of the
// interstitial and the rewarded video (the banner does not depend on it).

#include "engine/services/BackendObject.h"

namespace game {

class Table : public engine::services::BackendObject {
public:
    void readFields(const engine::services::RecordReader& input) override;

    bool isShowAd = false;
};

}  // namespace game
