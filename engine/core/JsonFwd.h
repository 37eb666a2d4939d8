#pragma once
// The JSON type by name only (nlohmann's forward declarations), for headers that pass it by
// reference. Sources that read or build JSON include engine/core/Json.h.

#include <nlohmann/json_fwd.hpp>

namespace engine::core {
using Json = nlohmann::json;
}
