#pragma once
// JSON for scenes, configuration, records and settings.

#include <nlohmann/json.hpp>

namespace engine::core {
using Json = nlohmann::json;
}
