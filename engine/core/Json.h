#pragma once
// JSON for scenes, configuration, records and settings. Headers that only name the type
// include engine/core/JsonFwd.h instead: the whole library costs about a second of compile
// time in every file that includes it.

#include <nlohmann/json.hpp>

#include "engine/core/JsonFwd.h"
