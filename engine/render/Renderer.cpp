/*
 * Ties each renderer to a row in the shared RendererRegistry table, which holds its flags,
 * transform pointer and local bounds, while the object itself keeps the material. The constructors
 * add the row, the destructor removes it, and enabling or disabling switches its live flag. On the
 * material side, ownsAssigned_ records whether the assigned material may be changed in place or
 * has to be copied first.
 */
#include "engine/render/Renderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Json.h"
#include "engine/core/SceneLoader.h"
#include "engine/render/RendererRegistry.h"

namespace engine::render {

using engine::core::Ref;
using engine::core::Vec3;

Renderer::Renderer() { RendererRegistry::table().add(this, &index_, RendererRow{}); }

Renderer::Renderer(const Renderer& other)
    : Behaviour(other), material_(other.material_), ownsAssigned_(other.ownsAssigned_) {
    RendererRow row = RendererRegistry::table().row(other.index_);
    // The clone keeps the copied bounds but not the state: it is not live or seen yet, and must
    // not point at the original's transform.
    row.live = 0;
    row.visible = 0;
    row.transform = nullptr;
    RendererRegistry::table().add(this, &index_, row);
    // A clone gets its own copy of a private material rather than sharing the original's.
    if (other.instance_ && other.material_.get() == other.instance_.get()) {
        instance_ = std::make_unique<Material>(*other.instance_);
        // The copied reference still names the original's private material, so it is moved to the
        // clone's.
        material_.retarget(instance_.get());
    }
}

Renderer::~Renderer() { RendererRegistry::table().remove(index_); }

// instance_ is kept although it is no longer assigned; material() replaces it when it next has to
// copy.
void Renderer::setSharedMaterial(Ref<Material> m) {
    material_ = m;
    ownsAssigned_ = false;
}

void Renderer::setMaterial(Ref<Material> m) {
    material_ = m;
    ownsAssigned_ = true;
}

Material& Renderer::material() {
    // The private copy is reused even when it comes back through setSharedMaterial(). material_ is
    // tested first, since an empty reference would otherwise match a null instance_.
    if (material_ && (ownsAssigned_ || material_.get() == instance_.get())) {
        ownsAssigned_ = true;
        return *material_;
    }
    std::unique_ptr<Material> copy;
    if (const Material* shared = material_.get()) {
        copy = std::make_unique<Material>(*shared);
        copy->setName(shared->name() + " (Instance)");
    } else {
        copy = std::make_unique<Material>("Default (Instance)");
    }
    // Destroys the previous private copy, so references returned for it earlier end here.
    instance_ = std::move(copy);
    material_.retarget(instance_.get());
    ownsAssigned_ = true;
    return *instance_;
}

Bounds Renderer::localBounds() const {
    const RendererRow& r = RendererRegistry::table().row(index_);
    return Bounds(r.localCenter, r.localExtents * 2.0f);
}

void Renderer::setLocalBounds(const Bounds& b) {
    RendererRow& r = RendererRegistry::table().row(index_);
    r.localCenter = b.center;
    // Stored as non-negative half sizes, which localBounds() doubles again: a size of (-4, 2, 1)
    // is kept as (2, 1, 0.5) and reads back as (4, 2, 1).
    r.localExtents = glm::abs(b.size) * 0.5f;
}

Bounds Renderer::bounds() const { return localBounds().transformed(transform().localToWorld()); }

bool Renderer::isVisible() const { return RendererRegistry::table().row(index_).visible != 0; }

void Renderer::onEnable() {
    RendererRow& row = RendererRegistry::table().row(index_);
    // Set before live, so a row marked live here already has its transform.
    row.transform = &transform();
    row.live = 1;
}
void Renderer::onDisable() { RendererRegistry::table().row(index_).live = 0; }

void Renderer::deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) {
    Ref<Material> m;
    loader.get(data, "material", m);
    if (m) setSharedMaterial(m);
    if (loader.has(data, "bounds")) {
        const auto& b = data["bounds"];
        if (!b.is_object()) {
            loader.fail("field \"bounds\" must be {\"center\": [x, y, z], \"size\": [x, y, z]}");
            return;
        }
        // Starts from the current box, so a part that get() leaves alone keeps its value. Nothing
        // is stored until the size has been checked.
        Bounds lb = localBounds();
        loader.get(b, "center", lb.center);
        loader.get(b, "size", lb.size);
        if (lb.size.x < 0 || lb.size.y < 0 || lb.size.z < 0) {
            loader.fail("field \"bounds\": the size must not be negative");
            return;
        }
        setLocalBounds(lb);
    }
}

}  // namespace engine::render
