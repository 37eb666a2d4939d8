#pragma once
// Service identifiers, addresses and keys read from a JSON file in assets/config/.
// A missing or malformed file gives one clear log line and every lookup its default.
// Values looked up with secret() are never logged, and may name an environment variable
// instead of sitting in the file ("clientKeyEnv": "NAME" next to "clientKey").

#include "engine/core/Json.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace engine::services {

class ServiceConfig {
public:
    ServiceConfig() = default;

    static ServiceConfig load(const std::string& path);
    static ServiceConfig parse(std::string_view text, const std::string& sourceName);

    bool loaded() const { return loaded_; }
    const std::string& source() const { return source_; }

    // Paths are dotted keys: "backend.baseUrl".
    bool has(std::string_view path) const;
    std::string getString(std::string_view path, const std::string& fallback = "") const;
    bool getBool(std::string_view path, bool fallback) const;
    int64_t getInt(std::string_view path, int64_t fallback) const;
    double getNumber(std::string_view path, double fallback) const;
    std::string secret(std::string_view path) const;
    ServiceConfig section(std::string_view path) const;
    const core::Json& raw() const { return root_; }

private:
    const core::Json* find(std::string_view path) const;
    void wrongType(std::string_view path, const char* expected) const;
    std::string fullPath(std::string_view path) const;

    core::Json root_ = core::Json::object();
    std::string source_;
    std::string prefix_;
    bool loaded_ = false;
    std::shared_ptr<std::set<std::string>> warned_ = std::make_shared<std::set<std::string>>();
};

}  // namespace engine::services
