/*
 * Forwards a component's requests to its game object and to that object's scene, which handles the
 * coroutines and timers. Without an object or scene, a timed request is dropped, not kept for
 * later.
 */
#include "engine/core/Component.h"

#include <typeinfo>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace engine::core {

// The component must be attached, since the pointer is not checked.
Transform& Component::transform() const { return gameObject_->transform(); }
const std::string& Component::name() const { return gameObject_->name(); }

std::string Component::typeName() const {
    // typeid on the dereferenced object yields the derived class, not Component.
    const std::string* n = ComponentRegistry::nameOf(typeid(*this));
    return n ? *n : std::string(typeid(*this).name());
}

void Behaviour::setEnabled(bool on) {
    if (enabled_ == on) return;
    // Stored before the scene is told, so isActiveAndEnabled already gives the new answer during
    // that call.
    enabled_ = on;
    if (gameObject_ && gameObject_->scene()) gameObject_->scene()->behaviourEnabledChanged(*this);
}

bool Behaviour::isActiveAndEnabled() const { return enabled_ && gameObject_ && gameObject_->activeInHierarchy(); }

void Behaviour::startCoroutine(Coroutine&& routine) {
    if (gameObject_ && gameObject_->scene()) gameObject_->scene()->startCoroutine(*this, std::move(routine));
}

void Behaviour::stopAllCoroutines() {
    if (gameObject_ && gameObject_->scene()) gameObject_->scene()->stopCoroutines(*this);
}

void Behaviour::invokeRepeating(std::function<void()> fn, float firstDelay, float period) {
    if (gameObject_ && gameObject_->scene()) gameObject_->scene()->invokeRepeating(*this, std::move(fn), firstDelay, period);
}

void Behaviour::cancelInvokes() {
    if (gameObject_ && gameObject_->scene()) gameObject_->scene()->cancelInvokes(*this);
}

}  // namespace engine::core
