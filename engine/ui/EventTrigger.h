#pragma once
// A list of (event kind, callbacks) entries on an element: the event system calls the
// callbacks of every entry whose kind matches the event it delivers to the element.

#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/PointerEvents.h"

namespace engine::ui {

enum class EventTriggerType { PointerEnter, PointerExit, PointerDown, PointerUp, PointerClick, BeginDrag, Drag, EndDrag };

class EventTrigger : public engine::core::BehaviourOf<EventTrigger> {
public:
    struct Entry {
        EventTriggerType eventID = EventTriggerType::PointerDown;
        std::vector<std::function<void(BaseEventData&)>> callback;
    };
    std::vector<Entry> triggers;

    bool handles(EventTriggerType kind) const;
    void dispatch(EventTriggerType kind, BaseEventData& data);
};

}  // namespace engine::ui
