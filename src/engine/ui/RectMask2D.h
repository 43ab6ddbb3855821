#pragma once

#include "engine/core/Component.h"
#include "engine/render/Rect.h"

namespace engine {

/// Clips the drawing of the elements below it to its rectangle (the screen-aligned box around
/// its corners), and lets pointer rays hit them only inside it. Nested masks intersect. Elements
/// wholly outside are not drawn at all (long scroll lists stay cheap).
class RectMask2D : public Component {
    ENGINE_COMPONENT(RectMask2D)

public:
    RectMask2D() = default;
    RectMask2D(const RectMask2D& other) = default;

    /// The clip rectangle in screen pixels with the bottom-left origin (x, y its lower-left corner);
    /// empty without a RectTransform.
    Rect ScreenRect() const;
};

} // namespace engine
