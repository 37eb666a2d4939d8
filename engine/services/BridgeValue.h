#pragma once
// A value passed to or returned from the phone bridge: null, bool, integer, text, or a
// handle to a phone-side object. Results carry an error sentence instead when a call fails
// (the phone side's exception, e.g. no app can handle an intent).

#include <cstdint>
#include <string>
#include <variant>

namespace engine::services {

struct BridgeObject {
    uint64_t handle = 0;
    std::string className;
    bool operator==(const BridgeObject&) const = default;
};

class BridgeValue {
public:
    BridgeValue() = default;
    BridgeValue(bool b) : v_(b) {}
    BridgeValue(int i) : v_(static_cast<int64_t>(i)) {}
    BridgeValue(int64_t i) : v_(i) {}
    BridgeValue(std::string s) : v_(std::move(s)) {}
    BridgeValue(const char* s) : v_(std::string(s)) {}
    BridgeValue(BridgeObject o) : v_(std::move(o)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
    bool isString() const { return std::holds_alternative<std::string>(v_); }
    bool isObject() const { return std::holds_alternative<BridgeObject>(v_); }
    bool isInt() const { return std::holds_alternative<int64_t>(v_); }
    bool isBool() const { return std::holds_alternative<bool>(v_); }
    const std::string* string() const { return std::get_if<std::string>(&v_); }
    const BridgeObject* object() const { return std::get_if<BridgeObject>(&v_); }
    const int64_t* integer() const { return std::get_if<int64_t>(&v_); }
    const bool* boolean() const { return std::get_if<bool>(&v_); }
    // For records: "text" quoted, objects as ClassName#handle.
    std::string describe() const;

    bool operator==(const BridgeValue&) const = default;

private:
    std::variant<std::monostate, bool, int64_t, std::string, BridgeObject> v_;
};

struct BridgeResult {
    BridgeValue value;
    std::string error;  // empty on success
    bool ok() const { return error.empty(); }
};

}  // namespace engine::services
