/*
 * Stores a material's colours as a list of named properties and builds materials from JSON.
 * Lookups scan the list in order, and setColor() overwrites a match before it would append, so
 * names stay unique. fromJson() validates as it goes and returns null with an error text at the
 * first bad field, so a half-filled material never reaches the caller.
 */
#include "engine/render/Material.h"

#include <cmath>

#include "engine/core/Json.h"
#include "engine/core/Log.h"

namespace engine::render {

using engine::core::Color;
using engine::core::Json;

namespace {

// On failure, why receives only the end of a sentence; fromJson() puts the field name in front of
// it.
bool readColor(const Json& v, Color& out, std::string& why) {
    if (!v.is_array() || (v.size() != 3 && v.size() != 4)) {
        why = "must be a list of 3 or 4 numbers";
        return false;
    }
    // Alpha starts at 1, so a three-number list such as [1, 0, 0] gives an opaque colour.
    float f[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_number()) {
            why = "must be a list of 3 or 4 numbers";
            return false;
        }
        f[i] = v[i].get<float>();
        if (!std::isfinite(f[i]) || f[i] < 0) {
            why = "must hold finite, non-negative numbers";
            return false;
        }
    }
    // Only alpha has an upper limit; red, green and blue may go above 1.
    if (f[3] > 1) {
        why = "alpha must be between 0 and 1";
        return false;
    }
    out = Color{f[0], f[1], f[2], f[3]};
    return true;
}

}  // namespace

Material::Material(std::string name, std::string shader) : name_(std::move(name)), shader_(std::move(shader)) {
    // Every material starts with "_Color", the entry isTransparent() looks at.
    colors_.emplace_back("_Color", Color{});
}

bool Material::hasProperty(const std::string& property) const {
    for (const auto& c : colors_) {
        if (c.first == property) return true;
    }
    return false;
}

Color Material::getColor(const std::string& property) const {
    for (const auto& c : colors_) {
        if (c.first == property) return c.second;
    }
    // A missing property is logged and read as fully transparent black; callers that expect gaps
    // can ask hasProperty() first.
    engine::core::Debug::logError("Material '" + name_ + "' doesn't have a color property '" + property + "'");
    return Color{0, 0, 0, 0};
}

void Material::setColor(const std::string& property, const Color& value) {
    for (auto& c : colors_) {
        if (c.first == property) {
            c.second = value;
            return;
        }
    }
    colors_.emplace_back(property, value);
}

// Needs both the transparent shader and a "_Color" alpha below 1: at alpha 1 that shader still
// counts as opaque, and other shaders do so at any alpha.
bool Material::isTransparent() const {
    if (shader_ != kTransparentShader) return false;
    for (const auto& c : colors_) {
        if (c.first == "_Color") return c.second.a < 1.0f;
    }
    return false;
}

std::unique_ptr<Material> Material::fromJson(const Json& data, std::string& error) {
    if (!data.is_object()) {
        error = "a material must be a JSON object";
        return nullptr;
    }
    // The name falls back from "name" to "id" to "Material". A non-text "id" is passed over,
    // whereas a non-text "name" is an error.
    std::string name = data.contains("id") && data["id"].is_string() ? data["id"].get<std::string>() : "Material";
    std::string shader = "Standard";
    if (data.contains("name")) {
        if (!data["name"].is_string()) {
            error = "\"name\" must be a text";
            return nullptr;
        }
        name = data["name"].get<std::string>();
    }
    if (data.contains("shader")) {
        if (!data["shader"].is_string() || data["shader"].get<std::string>().empty()) {
            error = "\"shader\" must be a non-empty text";
            return nullptr;
        }
        shader = data["shader"].get<std::string>();
    }
    auto m = std::make_unique<Material>(name, shader);
    std::string why;
    if (data.contains("color")) {
        Color c;
        if (!readColor(data["color"], c, why)) {
            error = "\"color\" " + why;
            return nullptr;
        }
        m->setColor(c);
    }
    if (data.contains("colors")) {
        if (!data["colors"].is_object()) {
            error = "\"colors\" must map property names to colours";
            return nullptr;
        }
        // Applied after "color", so where both set the same property the value from this map
        // stays.
        for (const auto& [key, value] : data["colors"].items()) {
            Color c;
            if (!readColor(value, c, why)) {
                error = "colour \"" + key + "\" " + why;
                return nullptr;
            }
            m->setColor(key, c);
        }
    }
    return m;
}

}  // namespace engine::render
