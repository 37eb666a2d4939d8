#pragma once
// A clickable element: listeners run when a press is released over the same element.

#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/PointerEvents.h"

namespace engine::ui {

class Button : public engine::core::BehaviourOf<Button> {
public:
    bool interactable = true;
    void addListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
    void removeAllListeners() { listeners_.clear(); }
    size_t listenerCount() const { return listeners_.size(); }
    void click();             // runs the listeners (as the event system does on a click)
    bool pressed() const { return pressed_; }
    void setPressed(bool p) { pressed_ = p; }

    void deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) override;

private:
    std::vector<std::function<void()>> listeners_;
    bool pressed_ = false;
};

}  // namespace engine::ui
