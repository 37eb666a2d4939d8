/*
 * Keeps an object's component list, its links in the hierarchy and its active state consistent. A
 * transform exists from construction, further components come in through attach(), and changes of
 * activity are passed to the scene's refreshActivity() when the object belongs to a scene.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Scene.h"
#include "engine/core/SlabPool.h"

namespace engine::core {

namespace {
const std::string* untagged() {
    // Looked up once; every new object then shares this pointer.
    static const std::string* t = &sharedText("Untagged");
    return t;
}
}  // namespace

void* GameObject::operator new(size_t size) { return slabNew<GameObject>(size); }

void GameObject::operator delete(void* p, size_t size) { slabDelete<GameObject>(p, size); }

GameObject::GameObject(std::string name) : name_(std::move(name)), tag_(untagged()) {
    // Added first so that it is components_[0]; the destructor relies on this when it pops the
    // others from the back.
    auto t = std::make_unique<Transform>();
    t->gameObject_ = this;
    transform_ = t.get();
    components_.push_back(std::move(t));
}

GameObject::~GameObject() {
    // Unlink from the hierarchy so neither a parent nor a child keeps a dangling pointer.
    if (transform_) {
        if (Transform* p = transform_->parent_) {
            auto& c = p->children_;
            c.erase(std::remove(c.begin(), c.end(), transform_), c.end());
        }
        for (Transform* c : transform_->children_) c->parent_ = nullptr;
        transform_->children_.clear();
    }
    // Components are destroyed before the transform they may look at.
    while (components_.size() > 1) components_.pop_back();
}

void GameObject::setLayer(int layer) {
    if (layer >= 0 && layer < 32) layer_ = layer;
}

bool GameObject::activeInHierarchy() const {
    for (const Transform* t = transform_; t; t = t->parent()) {
        // One inactive ancestor makes the object inactive, whatever its own flag says.
        if (!t->gameObject().activeSelf_) return false;
    }
    return true;
}

void GameObject::setActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    if (scene_) scene_->refreshActivity(*this);
}

void GameObject::onParentChanged() {
    if (scene_) scene_->refreshActivity(*this);
}

Component& GameObject::attach(std::unique_ptr<Component> c) {
    // Taken before the move, which leaves c null.
    Component& ref = *c;
    c->gameObject_ = this;
    components_.push_back(std::move(c));
    ++componentsVersion_;
    ++attachCount_;
    if (scene_ && !template_) scene_->componentAttached(*this, ref);
    return ref;
}

}  // namespace engine::core
