#pragma once
// A scene object: name, tag, layer, active flag, a transform and the components it owns.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SharedText.h"
#include "engine/core/Transform.h"

namespace engine::core {

class Scene;

class GameObject final : public Object {
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    // Game objects come from one pool in creation order, like transforms (see SlabPool).
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size);

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return *tag_; }
    void setTag(std::string_view t) { tag_ = &sharedText(t); }
    bool tagContains(std::string_view fragment) const { return tag_->find(fragment) != std::string::npos; }
    int layer() const { return layer_; }
    void setLayer(int layer);  // 0..31; other values are ignored

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void setActive(bool on);

    // Templates are kept out of the running scene: no callbacks, no physics, not found.
    bool isTemplate() const { return template_; }
    bool isPersistent() const { return persistent_; }   // survives scene loads
    bool isDestroyed() const { return destroyPending_; }

    Transform& transform() { return *transform_; }
    const Transform& transform() const { return *transform_; }
    Scene* scene() const { return scene_; }

    template <class T>
    T* getComponent() const {
        for (const auto& c : components_) {
            if (T* t = detail::componentAs<T>(c.get())) return t;
        }
        return nullptr;
    }
    template <class T>
    void getComponents(std::vector<T*>& out) const {
        for (const auto& c : components_) {
            if (T* t = detail::componentAs<T>(c.get())) out.push_back(t);
        }
    }
    // Components on this object and its descendants; inactive ones only when asked.
    template <class T>
    void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return;
        getComponents(out);
        for (Transform* c : transform_->children()) c->gameObject().getComponentsInChildren(out, includeInactive);
    }
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        std::vector<T*> all;
        getComponentsInChildren(all, includeInactive);
        return all.empty() ? nullptr : all.front();
    }

    // Adds a component; on an active object of a running scene it wakes at once.
    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    Component& attach(std::unique_ptr<Component> c);
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // Changes whenever a component is added or removed, so what is worked out from the list
    // can be kept until then.
    uint32_t componentsVersion() const { return componentsVersion_; }
    // Components attached to any object so far.
    static uint64_t attachCount() { return attachCount_; }

    // Called by the transform when the parent changes (activity may change).
    void onParentChanged();

private:
    friend class Scene;
    friend class SceneLoader;
    std::string name_;
    const std::string* tag_;  // shared by every object with the same tag
    int layer_ = 0;
    bool activeSelf_ = true;
    bool template_ = false;
    bool persistent_ = false;
    bool destroyPending_ = false;
    bool lastActiveInHierarchy_ = false;
    uint32_t componentsVersion_ = 0;
    static inline uint64_t attachCount_ = 0;
    Scene* scene_ = nullptr;
    Transform* transform_ = nullptr;  // owned: components_[0]
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* Component::getComponent() const {
    return gameObject_ ? gameObject_->getComponent<T>() : nullptr;
}

}  // namespace engine::core
