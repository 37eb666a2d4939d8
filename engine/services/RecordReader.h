#pragma once
// Typed reading of one backend record by key. A missing key or a value of another type
// reads as empty, never as a crash: records come from the network.

#include "engine/core/Json.h"
#include "engine/services/BackendTypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::services {

class RecordReader {
public:
    RecordReader();
    // Anything but a JSON object reads as an empty record.
    explicit RecordReader(core::Json object);

    bool has(std::string_view key) const;
    std::vector<std::string> keys() const;
    std::optional<bool> getBool(std::string_view key) const;
    // Whole numbers in the 64-bit range only; 1.5, 1e300 or "3" read as empty.
    std::optional<int64_t> getInt(std::string_view key) const;
    std::optional<double> getNumber(std::string_view key) const;
    std::optional<std::string> getString(std::string_view key) const;
    // Pointer fields, plain or with the target included inline by a query.
    std::optional<BackendPointer> getPointer(std::string_view key) const;
    // The included target of a pointer field, when the answer carried one.
    std::optional<RecordReader> getIncluded(std::string_view key) const;
    // A nested object (ACL and the like).
    std::optional<RecordReader> getObject(std::string_view key) const;
    // "bool", "int", "number", "string", "pointer", "object", "array", "null" or "" when missing.
    std::string typeOf(std::string_view key) const;

    const core::Json& json() const { return *object_; }

private:
    const core::Json* field(std::string_view key) const;
    std::shared_ptr<const core::Json> object_;
};

}  // namespace engine::services
