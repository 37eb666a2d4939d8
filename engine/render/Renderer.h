#pragma once
// Base of everything drawn: the material it is drawn with, its local bounds and whether a
// camera saw it in the last visibility pass.
//
// sharedMaterial() is the material as assigned (usually a scene asset shared by many
// objects). material() gives this renderer a private copy the first time it is read,
// assigns it, and returns that same copy afterwards, so changing it affects only this
// object. setMaterial() assigns a material as this renderer's own (material() then returns
// it without copying); setSharedMaterial() assigns one to share. The private copy lives as
// long as the renderer, or until material() has to copy a newly assigned one.

#include <memory>

#include "engine/core/Component.h"
#include "engine/render/Bounds.h"
#include "engine/render/Material.h"

namespace engine::render {

class Renderer : public engine::core::Behaviour {
public:
    Renderer();
    Renderer(const Renderer& other);
    Renderer& operator=(const Renderer&) = delete;
    ~Renderer() override;

    engine::core::Ref<Material> sharedMaterial() const { return material_; }
    void setSharedMaterial(engine::core::Ref<Material> m);
    Material& material();
    void setMaterial(engine::core::Ref<Material> m);
    // True when the assigned material is this renderer's own (copied or set with setMaterial).
    bool hasOwnMaterial() const { return ownsAssigned_ && static_cast<bool>(material_); }

    // Bounds in the object's local space; bounds() is the world axis-aligned box from the
    // transform (position, rotation, lossy scale).
    Bounds localBounds() const;
    void setLocalBounds(const Bounds& b);
    Bounds bounds() const;

    bool isVisible() const;
    uint32_t registryIndex() const { return index_; }

    void onEnable() final;
    void onDisable() final;
    // Reads "material" ("$id") and an optional "bounds": {"center": [..], "size": [..]}.
    void deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) override;

private:
    engine::core::Ref<Material> material_;
    std::unique_ptr<Material> instance_;  // the private copy made by material()
    bool ownsAssigned_ = false;
    uint32_t index_ = 0;
};

}  // namespace engine::render
