/*
 * Default close behaviour of a screen, and the canvas it may need of its own: Close goes to the
 * manager, which calls back into OnClose before it destroys or hides the root.
 */
#include "game/ui/UIBase.h"

#include "game/ui/UIMgr.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"

namespace OrvelBasic::UI {

void UIBase::OnClose() {
    if (OnCloseCall) {
        OnCloseCall();
    }
}

void UIBase::Close() {
    if (mgr) {
        mgr->Close(GUID, false);
    }
}

void UIBase::SetChangeDepth() {
    if (UIDepth() == static_cast<std::int32_t>(UIType())) {
        return;
    }
    // An existing canvas or raycaster is reused, so a repeated call adds no second one.
    auto* canvas = GetComponent<engine::Canvas>();
    if (!canvas) {
        canvas = gameObject().AddComponent<engine::Canvas>();
    }
    canvas->SetOverrideSorting(true);
    canvas->SetSortingOrder(UIDepth());
    if (!GetComponent<engine::GraphicRaycaster>()) {
        gameObject().AddComponent<engine::GraphicRaycaster>();
    }
}

} // namespace OrvelBasic::UI
