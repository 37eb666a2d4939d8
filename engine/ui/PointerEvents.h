#pragma once
// Pointer event data and the handler interfaces the UI event system calls.

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine::render {
class Camera;
}

namespace engine::ui {

struct BaseEventData {
    virtual ~BaseEventData() = default;
};

struct PointerEventData : BaseEventData {
    int pointerId = 0;
    engine::core::Vec2 position{0, 0};       // screen pixels, origin bottom-left
    engine::core::Vec2 pressPosition{0, 0};
    engine::core::Vec2 delta{0, 0};
    // The camera that saw the press; empty for elements of a screen-space overlay canvas.
    engine::core::Ref<engine::render::Camera> pressEventCamera;
};

class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};

class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& eventData) = 0;
};

class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& eventData) = 0;
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& eventData) = 0;
};

class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& eventData) = 0;
};

class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& eventData) = 0;
};

}  // namespace engine::ui
