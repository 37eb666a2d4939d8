/*
 * Builds the body of a record update: the put overloads gather values in one JSON object, which
 * RestBackend::updateUserRecord sends as text.
 */
#pragma once
// Typed writing of the fields a record sends to the backend, by key.

#include "engine/core/Json.h"
#include "engine/services/BackendTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace engine::services {

class RecordWriter {
public:
    void put(std::string_view key, bool value);
    // Without this overload an int would be ambiguous between the bool, int64_t and double
    // versions.
    void put(std::string_view key, int value) { put(key, static_cast<int64_t>(value)); }
    void put(std::string_view key, int64_t value);
    void put(std::string_view key, double value);  // not finite: written as null
    void put(std::string_view key, std::string_view value);
    // Without this overload a literal would pick bool, a built-in conversion, over string_view.
    // The pointer must not be null.
    void put(std::string_view key, const char* value) { put(key, std::string_view(value)); }
    void put(std::string_view key, const std::string& value) { put(key, std::string_view(value)); }
    void putPointer(std::string_view key, const BackendPointer& target);
    void putObject(std::string_view key, core::Json value);
    void remove(std::string_view key);

    bool has(std::string_view key) const;
    bool empty() const { return fields_.empty(); }
    const core::Json& fields() const { return fields_; }

private:
    // Starts as an object, so an unused writer serialises as {} rather than null.
    core::Json fields_ = core::Json::object();
};

}  // namespace engine::services
