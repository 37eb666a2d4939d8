#pragma once
// Shared set-up of the fuzz targets: the log stays quiet and small while millions of inputs run.

#include "engine/core/Log.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

inline void quietLog() {
    engine::core::Debug::setStderr(false);
    engine::core::Debug::setMemoryLimit(64);
}

inline std::string_view asText(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}
