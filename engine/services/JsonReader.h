#pragma once
// Parses untrusted JSON (backend answers, stores, configuration) within limits: a size cap
// and a nesting cap checked before the parser sees the text, and errors as sentences.

#include "engine/core/Json.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace engine::services {

struct JsonLimits {
    size_t maxBytes = 4u << 20;  // [Limits: >= 1]
    int maxDepth = 64;           // nested arrays and objects
};

struct JsonParseResult {
    bool ok = false;
    core::Json value;
    std::string error;  // sentence when !ok
};

class JsonReader {
public:
    static JsonParseResult parse(std::string_view text, const JsonLimits& limits = {});
    // Deepest nesting of arrays and objects, strings skipped; stops counting past `stopAt`.
    static int nestingDepth(std::string_view text, int stopAt);
    // Text for storing or sending: invalid UTF-8 is replaced instead of throwing.
    static std::string dump(const core::Json& value, int indent = -1);
};

}  // namespace engine::services
