/*
 * Reads typed fields out of one JSON object. The constructors make sure that object_ holds an
 * object, so field can search it without checking, and the getters go through field and test the
 * stored type before converting. Copies of a reader share the same constant JSON, while readers
 * made for nested objects own a copy of their part and may outlive the parent.
 */
#include "engine/services/RecordReader.h"

#include <cmath>
#include <limits>

namespace engine::services {
namespace {

// Extra fields do not matter, so an included record passes as "Object" along with its own data.
// Callers rely on className and objectId being present as strings once this returns true.
bool isPointerObject(const core::Json& v, const char* type) {
    if (!v.is_object()) return false;
    auto t = v.find("__type");
    auto c = v.find("className");
    auto o = v.find("objectId");
    return t != v.end() && t->is_string() && *t == type && c != v.end() && c->is_string() && o != v.end() &&
           o->is_string();
}

}  // namespace

RecordReader::RecordReader() : object_(std::make_shared<const core::Json>(core::Json::object())) {}

RecordReader::RecordReader(core::Json object)
    : object_(std::make_shared<const core::Json>(object.is_object() ? std::move(object) : core::Json::object())) {}

// A key holding JSON null still gives a non-null pointer, so has is true for it. The pointer stays
// valid as long as the shared JSON does.
const core::Json* RecordReader::field(std::string_view key) const {
    auto it = object_->find(key);
    return it == object_->end() ? nullptr : &*it;
}

bool RecordReader::has(std::string_view key) const { return field(key) != nullptr; }

std::vector<std::string> RecordReader::keys() const {
    std::vector<std::string> out;
    for (auto it = object_->begin(); it != object_->end(); ++it) out.push_back(it.key());
    return out;
}

std::optional<bool> RecordReader::getBool(std::string_view key) const {
    const core::Json* v = field(key);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

std::optional<int64_t> RecordReader::getInt(std::string_view key) const {
    const core::Json* v = field(key);
    if (!v) return std::nullopt;
    // Must come before the signed test, which also accepts unsigned values: 9223372036854775808
    // would otherwise turn negative instead of reading as empty.
    if (v->is_number_unsigned()) {
        uint64_t u = v->get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return static_cast<int64_t>(u);
    }
    if (v->is_number_integer()) return v->get<int64_t>();
    if (v->is_number_float()) {
        double d = v->get<double>();
        // 2^63 is exactly representable; anything at or beyond it does not fit.
        if (!std::isfinite(d) || d != std::floor(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            return std::nullopt;
        return static_cast<int64_t>(d);
    }
    return std::nullopt;
}

// Integers are accepted too, so 7 reads as 7.0; beyond 2^53 the result may be rounded.
std::optional<double> RecordReader::getNumber(std::string_view key) const {
    const core::Json* v = field(key);
    if (!v || !v->is_number()) return std::nullopt;
    double d = v->get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

std::optional<std::string> RecordReader::getString(std::string_view key) const {
    const core::Json* v = field(key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::optional<BackendPointer> RecordReader::getPointer(std::string_view key) const {
    const core::Json* v = field(key);
    if (!v || !(isPointerObject(*v, "Pointer") || isPointerObject(*v, "Object"))) return std::nullopt;
    // operator[] on constant JSON needs the key to exist, which isPointerObject has just
    // established.
    return BackendPointer{(*v)["className"].get<std::string>(), (*v)["objectId"].get<std::string>()};
}

// A plain "Pointer" reads as empty because it is only a reference, without the target included.
std::optional<RecordReader> RecordReader::getIncluded(std::string_view key) const {
    const core::Json* v = field(key);
    if (!v || !isPointerObject(*v, "Object")) return std::nullopt;
    return RecordReader(*v);
}

std::optional<RecordReader> RecordReader::getObject(std::string_view key) const {
    const core::Json* v = field(key);
    if (!v || !v->is_object()) return std::nullopt;
    return RecordReader(*v);
}

std::string RecordReader::typeOf(std::string_view key) const {
    const core::Json* v = field(key);
    if (!v) return "";
    // Tested first, since a pointer is also an object and would otherwise be reported as one.
    if (isPointerObject(*v, "Pointer") || isPointerObject(*v, "Object")) return "pointer";
    switch (v->type()) {
        case core::Json::value_t::boolean: return "bool";
        case core::Json::value_t::number_integer:
        case core::Json::value_t::number_unsigned: return "int";
        // A value such as 3.0 is called "number" here although getInt reads it as 3.
        case core::Json::value_t::number_float: return "number";
        case core::Json::value_t::string: return "string";
        case core::Json::value_t::object: return "object";
        case core::Json::value_t::array: return "array";
        case core::Json::value_t::null: return "null";
        default: return "other";
    }
}

}  // namespace engine::services
