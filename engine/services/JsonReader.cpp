/*
 * Refuses oversized or too deeply nested text before the parser runs, then turns a parser
 * exception into an error sentence, so malformed text is reported through ok and error. The depth
 * scan only counts brackets; whether they match is left to the parser.
 */
#include "engine/services/JsonReader.h"

namespace engine::services {

// With {"a":[1,{"b":"]"}]} the depth goes 1, 2, 3 and the quoted bracket is skipped, giving 3;
// with stopAt 2 the scan ends early at the inner brace, also with 3.
int JsonReader::nestingDepth(std::string_view text, int stopAt) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > deepest) {
                deepest = depth;
                if (deepest > stopAt) return deepest;
            }
        } else if ((c == '}' || c == ']') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

JsonParseResult JsonReader::parse(std::string_view text, const JsonLimits& limits) {
    JsonParseResult r;
    if (text.size() > limits.maxBytes) {
        r.error = "The JSON text is " + std::to_string(text.size()) + " bytes, beyond the limit of " +
                  std::to_string(limits.maxBytes) + ".";
        return r;
    }
    if (nestingDepth(text, limits.maxDepth) > limits.maxDepth) {
        r.error = "The JSON text nests deeper than " + std::to_string(limits.maxDepth) + " levels.";
        return r;
    }
    try {
        r.value = core::Json::parse(text.begin(), text.end());
        r.ok = true;
    } catch (const core::Json::exception& e) {
        std::string what = e.what();
        // Cuts the library's bracketed prefix, so "[json.exception.parse_error.101] parse error"
        // becomes "parse error".
        if (auto p = what.find("] "); what.rfind("[json.exception", 0) == 0 && p != std::string::npos) {
            what = what.substr(p + 2);
        }
        r.value = nullptr;
        r.error = "The JSON text is malformed: " + what + ".";
    }
    return r;
}

// An indent of -1 gives a single line, which the analytics file with its one object per line
// relies on.
std::string JsonReader::dump(const core::Json& value, int indent) {
    return value.dump(indent, ' ', false, core::Json::error_handler_t::replace);
}

}  // namespace engine::services
