#pragma once
// A material asset: a shader name and named colour properties. Renderers share one by
// reference (equality is identity); Renderer::material() gives an object its own copy.
// Materials with the "Transparent" shader draw in the transparent queue while their
// "_Color" alpha is below 1, which is how buildings fade out of the camera's way.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/JsonFwd.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine::render {

class Material final : public engine::core::Object {
public:
    static constexpr int kGeometryQueue = 2000;
    static constexpr int kTransparentQueue = 3000;
    static constexpr const char* kTransparentShader = "Transparent";

    explicit Material(std::string name = "Material", std::string shader = "Standard");

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& shader() const { return shader_; }
    void setShader(std::string s) { shader_ = std::move(s); }

    bool hasProperty(const std::string& property) const;
    // A missing property logs an error and reads as transparent black.
    engine::core::Color getColor(const std::string& property) const;
    // Sets the property, adding it when the material does not have it yet.
    void setColor(const std::string& property, const engine::core::Color& c);
    engine::core::Color color() const { return getColor("_Color"); }
    void setColor(const engine::core::Color& c) { setColor("_Color", c); }
    const std::vector<std::pair<std::string, engine::core::Color>>& colorProperties() const { return colors_; }

    bool isTransparent() const;
    int renderQueue() const { return isTransparent() ? kTransparentQueue : kGeometryQueue; }

    // Asset data {"id", "type": "Material", "name", "shader", "color": [r, g, b(, a)],
    // "colors": {"_Prop": [r, g, b(, a)]}}; nullptr with error set on bad data.
    static std::unique_ptr<Material> fromJson(const engine::core::Json& data, std::string& error);

private:
    std::string name_;
    std::string shader_;
    std::vector<std::pair<std::string, engine::core::Color>> colors_;
};

}  // namespace engine::render
