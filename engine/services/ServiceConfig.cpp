/*
 * Turns a JSON text into a tree that is looked up by dotted path, with a fallback for whatever is
 * absent or of the wrong type. load() reads the file and hands the text to parse(); the getters
 * then go through find(), and report a mismatch through wrongType(). No failure stops the caller:
 * an unusable file leaves an empty root object, so lookups return their fallbacks.
 */
#include "engine/services/ServiceConfig.h"

#include "engine/core/Log.h"
#include "engine/core/AtomicFile.h"
#include "engine/services/JsonReader.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace engine::services {

ServiceConfig ServiceConfig::load(const std::string& path) {
    std::string error;
    std::optional<std::string> text = core::AtomicFile::read(path, &error, 1u << 20);
    if (!text) {
        core::Debug::logWarning("Service configuration " + path + " was not found; using built-in defaults.");
        ServiceConfig c;
        c.source_ = path;
        return c;
    }
    // Text that arrives together with an error is discarded, not parsed.
    if (!error.empty()) {
        core::Debug::logWarning("Service configuration " + path + " cannot be read: " + error +
                                "; using built-in defaults.");
        ServiceConfig c;
        c.source_ = path;
        return c;
    }
    return parse(*text, path);
}

ServiceConfig ServiceConfig::parse(std::string_view text, const std::string& sourceName) {
    ServiceConfig c;
    c.source_ = sourceName;
    JsonLimits limits;
    // This is 1,048,576 bytes, the same figure load() passes to the file read.
    limits.maxBytes = 1u << 20;
    limits.maxDepth = 32;
    JsonParseResult r = JsonReader::parse(text, limits);
    // On both early returns root_ is still the empty object and loaded_ is false.
    if (!r.ok) {
        core::Debug::logWarning("Service configuration " + sourceName + " is malformed (" + r.error +
                                "); using built-in defaults.");
        return c;
    }
    if (!r.value.is_object()) {
        core::Debug::logWarning("Service configuration " + sourceName +
                                " does not hold a JSON object; using built-in defaults.");
        return c;
    }
    c.root_ = std::move(r.value);
    c.loaded_ = true;
    return c;
}

const core::Json* ServiceConfig::find(std::string_view path) const {
    const core::Json* node = &root_;
    // Takes one key per turn: "backend.baseUrl" steps into "backend", then looks up "baseUrl"
    // there. An empty path gives the root itself, and a key that contains a dot cannot be reached.
    // The pointer returned points into root_, so it must not outlive this object.
    while (!path.empty()) {
        size_t dot = path.find('.');
        std::string key(path.substr(0, dot));
        if (!node->is_object()) return nullptr;
        auto it = node->find(key);
        if (it == node->end()) return nullptr;
        node = &*it;
        path = dot == std::string_view::npos ? std::string_view{} : path.substr(dot + 1);
    }
    return node;
}

std::string ServiceConfig::fullPath(std::string_view path) const {
    return prefix_.empty() ? std::string(path) : prefix_ + "." + std::string(path);
}

void ServiceConfig::wrongType(std::string_view path, const char* expected) const {
    std::string full = fullPath(path);
    // Each full path is reported once. The set is shared with sections and copies, so "port" in
    // section "backend" and "backend.port" at the root count as the same path.
    if (!warned_->insert(full).second) return;
    core::Debug::logWarning("Service configuration " + source_ + ": \"" + full + "\" should be " + expected +
                            "; using the default.");
}

bool ServiceConfig::has(std::string_view path) const { return find(path) != nullptr; }

std::string ServiceConfig::getString(std::string_view path, const std::string& fallback) const {
    const core::Json* v = find(path);
    // A JSON null counts as absent here and gives no warning, although has() returns true for it.
    if (!v || v->is_null()) return fallback;
    if (!v->is_string()) {
        wrongType(path, "a text");
        return fallback;
    }
    return v->get<std::string>();
}

bool ServiceConfig::getBool(std::string_view path, bool fallback) const {
    const core::Json* v = find(path);
    if (!v || v->is_null()) return fallback;
    if (!v->is_boolean()) {
        wrongType(path, "true or false");
        return fallback;
    }
    return v->get<bool>();
}

int64_t ServiceConfig::getInt(std::string_view path, int64_t fallback) const {
    const core::Json* v = find(path);
    if (!v || v->is_null()) return fallback;
    if (v->is_number_unsigned()) {
        // Unsigned values are tested first because is_number_integer() is true for them too. One
        // above 9223372036854775807 falls through to the warning and the fallback instead of
        // turning negative.
        if (v->get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return static_cast<int64_t>(v->get<uint64_t>());
    } else if (v->is_number_integer()) {
        return v->get<int64_t>();
    }
    wrongType(path, "a whole number");
    return fallback;
}

double ServiceConfig::getNumber(std::string_view path, double fallback) const {
    const core::Json* v = find(path);
    if (!v || v->is_null()) return fallback;
    // Whole numbers are accepted here as well and converted to double.
    if (!v->is_number() || !std::isfinite(v->get<double>())) {
        wrongType(path, "a number");
        return fallback;
    }
    return v->get<double>();
}

std::string ServiceConfig::secret(std::string_view path) const {
    // For "backend.clientKey" this first reads "backend.clientKeyEnv" as the name of a variable.
    // If that variable is unset or empty, the value in the file is used, and without one the
    // result is an empty string.
    std::string envKey = std::string(path) + "Env";
    std::string envName = getString(envKey);
    if (!envName.empty()) {
        const char* value = std::getenv(envName.c_str());
        if (value && *value) return value;
    }
    return getString(path);
}

ServiceConfig ServiceConfig::section(std::string_view path) const {
    ServiceConfig c;
    c.source_ = source_;
    c.prefix_ = fullPath(path);
    // Copied from the parent, so it says that the file was loaded, not that the section exists. A
    // missing section has an empty root and yields fallbacks.
    c.loaded_ = loaded_;
    c.warned_ = warned_;
    const core::Json* v = find(path);
    if (v && v->is_object()) {
        c.root_ = *v;
    } else if (v && !v->is_null()) {
        wrongType(path, "an object");
    }
    return c;
}

}  // namespace engine::services
