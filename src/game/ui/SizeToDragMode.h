#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class FieldVisitor;
class ScrollRect;
} // namespace engine

/// On a scroll view's content: lets the scroll view drag only along the axes on which the content
/// is larger than the scroll view, re-checked whenever the content's size changes.
class SizeToDragMode : public engine::Component {
    ENGINE_COMPONENT(SizeToDragMode)

public:
    SizeToDragMode() = default;
    /// Copies the authored scroll view.
    SizeToDragMode(const SizeToDragMode& other) : Component(other), scrollRect(other.scrollRect) {}

    engine::Ref<engine::ScrollRect> scrollRect; ///< the scroll view (authored, or the nearest above)

    /// Sets the scroll view's axes from the sizes now; logs " scrollRect is null" without one.
    void Apply();

    /// scrollRect.
    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    void Awake() override;
    /// The layout tells no one of size changes: compare each frame.
    void LateUpdate() override;

private:
    engine::Vec2 m_lastSize{-1, -1};
};
