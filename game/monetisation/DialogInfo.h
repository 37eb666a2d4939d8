#pragma once
// The promotion dialog's record (backend table "DialogInfo"): title, picture address, the
// store package it promotes, and whether it shows and whether it can be closed.

#include <string>

#include "engine/services/BackendObject.h"

namespace game {

class DialogInfo : public engine::services::BackendObject {
public:
    void readFields(const engine::services::RecordReader& input) override;

    std::string gpID;
    std::string infoTitle;
    std::string infoUrl;
    bool isShow = false;
    bool isForced = false;
};

}  // namespace game
