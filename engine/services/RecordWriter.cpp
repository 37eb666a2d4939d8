/*
 * Collects outgoing fields in one JSON object, where writing a key again replaces its earlier
 * value.
 */
#include "engine/services/RecordWriter.h"

#include <cmath>

namespace engine::services {

void RecordWriter::put(std::string_view key, bool value) { fields_[std::string(key)] = value; }
void RecordWriter::put(std::string_view key, int64_t value) { fields_[std::string(key)] = value; }
// JSON has no form for NaN or infinity, so null is stored explicitly.
void RecordWriter::put(std::string_view key, double value) {
    fields_[std::string(key)] = std::isfinite(value) ? core::Json(value) : core::Json(nullptr);
}
void RecordWriter::put(std::string_view key, std::string_view value) { fields_[std::string(key)] = std::string(value); }

// Writes the form that RecordReader::getPointer reads back.
void RecordWriter::putPointer(std::string_view key, const BackendPointer& target) {
    fields_[std::string(key)] = {{"__type", "Pointer"}, {"className", target.className}, {"objectId", target.objectId}};
}

void RecordWriter::putObject(std::string_view key, core::Json value) { fields_[std::string(key)] = std::move(value); }

// Only drops the field from what will be sent, and ignores a key that was never put.
void RecordWriter::remove(std::string_view key) { fields_.erase(std::string(key)); }

bool RecordWriter::has(std::string_view key) const { return fields_.contains(key); }

}  // namespace engine::services
