#pragma once

#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class FieldVisitor;
class RectTransform;

/// A value between minValue and maxValue shown by a fill and a handle and changed by dragging.
///
/// The fill's anchors (or, when fillRect carries a Filled Image, its fillAmount) and the handle's
/// anchors follow normalizedValue along the direction. Pressing on the slider's area (the parent
/// of the fill or handle) moves the value to the pointer, dragging follows it; grabbing the handle
/// keeps the offset of the grab. wholeNumbers rounds the value. onValueChanged gets every change.
class Slider : public Selectable, public IInitializePotentialDragHandler, public IDragHandler {
    ENGINE_COMPONENT(Slider)

public:
    enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

    Slider() = default;
    /// Copies the authored fields.
    Slider(const Slider& other);

    float minValue() const { return m_minValue; }
    void SetMinValue(float v);
    float maxValue() const { return m_maxValue; }
    void SetMaxValue(float v);
    bool wholeNumbers() const { return m_wholeNumbers; }
    void SetWholeNumbers(bool whole);
    /// Clamped to the range (and rounded with wholeNumbers).
    float value() const;
    /// Sets the value; invokes onValueChanged when it changed.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    /// 0..1 over the range (0 when the range is empty).
    float normalizedValue() const;
    void SetNormalizedValue(float n);
    Direction direction() const { return m_direction; }
    void SetDirection(Direction d);
    RectTransform* fillRect() const;
    void SetFillRect(RectTransform* rect);
    RectTransform* handleRect() const;
    void SetHandleRect(RectTransform* rect);

    UIEvent<float> onValueChanged;

    void OnPointerDown(PointerEventData& eventData) override;
    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;

    /// Selectable's fields, then fillRect, handleRect, direction, minValue, maxValue, wholeNumbers, value.
    void VisitFields(FieldVisitor& visitor) override;

protected:
    void OnEnable() override;

private:
    float ClampValue(float v) const;
    void Set(float v, bool notify);
    void UpdateVisuals();
    int Axis() const;
    bool Reversed() const;
    /// Moves the value to the pointer (screen pixels, bottom-left).
    void UpdateDrag(Vec2 screenPoint);
    RectTransform* Area() const;

    Ref<RectTransform> m_fillRect;
    Ref<RectTransform> m_handleRect;
    Direction m_direction = Direction::LeftToRight;
    float m_minValue = 0;
    float m_maxValue = 1;
    bool m_wholeNumbers = false;
    float m_value = 0;
    Vec2 m_grabOffset{};
};

} // namespace engine
