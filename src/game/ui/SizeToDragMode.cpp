/*
 * Compares the content's size with the scroll view's and switches each drag axis on or off
 * accordingly. Awake settles the scroll view and records the starting size; LateUpdate calls Apply
 * once that size differs. A change of the scroll view's size alone triggers nothing.
 */
#include "game/ui/SizeToDragMode.h"

#include "game/common/LogHelper.h"
#include "game/common/XDebug.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

namespace {

engine::Vec2 SizeOf(const engine::Component& c) {
    if (auto* rect = dynamic_cast<engine::RectTransform*>(&c.transform())) {
        engine::Rect r = rect->rect();
        return {r.w, r.h};
    }
    return {};
}

} // namespace

void SizeToDragMode::Awake() {
    if (!scrollRect) {
        for (engine::Transform* t = transform().Parent(); t; t = t->Parent()) {
            if (auto* found = t->GetComponent<engine::ScrollRect>()) {
                scrollRect = found;
                break;
            }
        }
        // An authored scroll view skips this and keeps its axes until the size first changes.
        if (scrollRect) {
            Apply();
        }
    }
    m_lastSize = SizeOf(*this);
}

void SizeToDragMode::LateUpdate() {
    engine::Vec2 size = SizeOf(*this);
    if (size == m_lastSize) {
        return;
    }
    // Stored before Apply, so a missing scroll view is logged once per size change, not every
    // frame.
    m_lastSize = size;
    Apply();
}

void SizeToDragMode::Apply() {
    if (!scrollRect) {
        XDebug::Log(" scrollRect is null", LogHelper::SYS);
        return;
    }
    engine::Vec2 own = SizeOf(*this);
    engine::Vec2 view = SizeOf(*scrollRect.Get());
    // Strictly larger: content of 300 x 200 in a view of 300 x 100 drags vertically only.
    scrollRect->SetHorizontal(own.x > view.x);
    scrollRect->SetVertical(own.y > view.y);
}

void SizeToDragMode::VisitFields(engine::FieldVisitor& v) {
    engine::Field(v, "scrollRect", scrollRect);
}
