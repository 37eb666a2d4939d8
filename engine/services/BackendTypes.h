#pragma once
// Small value types shared by the cloud backend's interface and its implementations.

#include <optional>
#include <string>
#include <utility>

namespace engine::services {

// A reference to a record of another table, as stored in a pointer field.
struct BackendPointer {
    std::string className;
    std::string objectId;
    bool operator==(const BackendPointer&) const = default;
};

struct BackendError {
    int code = 0;         // the backend's own code, an HTTP status, or one of the codes below
    std::string message;  // sentence; never holds keys or tokens

    static constexpr int kInvalidRequest = -1;
    static constexpr int kNetwork = -2;
    static constexpr int kBadAnswer = -3;
    static constexpr int kNotFound = 101;
};

// The answer of one request: a value, or an error (then `value` is empty).
template <class T>
struct BackendResult {
    std::optional<T> value;
    BackendError error;

    bool ok() const { return value.has_value(); }
    bool failed() const { return !value.has_value(); }
    static BackendResult success(T v) { return BackendResult{std::move(v), BackendError{}}; }
    static BackendResult failure(BackendError e) { return BackendResult{std::nullopt, std::move(e)}; }
};

}  // namespace engine::services
