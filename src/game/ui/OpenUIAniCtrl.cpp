/*
 * Opens and closes a panel by tweening its anchored position. Open and Close both go through
 * Slide, which keeps one running tween in m_slide. Child changes at opposite ends: shown after the
 * opening slide, hidden before the closing one.
 */
#include "game/ui/OpenUIAniCtrl.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"

OpenUIAniCtrl::OpenUIAniCtrl(const OpenUIAniCtrl& other)
    : Component(other), Child(other.Child), DurTime(other.DurTime), OpenPos(other.OpenPos),
      ClosePos(other.ClosePos) {}

void OpenUIAniCtrl::Awake() {
    Rect = GetComponent<engine::RectTransform>();
}

bool OpenUIAniCtrl::Slide(engine::Vec2 to, std::function<void()> done) {
    if (!Rect) {
        // Called before the object was first active: take the node now.
        Rect = GetComponent<engine::RectTransform>();
    }
    if (!Rect) {
        engine::Log::Error("OpenUIAniCtrl on " + name() + " needs a RectTransform to slide");
        return false;
    }
    // Two slides on one position would fight, and the older one's callback would come last.
    m_slide.Kill();
    // Pop-ups also open over a paused game (time scale 0).
    m_slide = engine::tween::AnchorPos(*Rect, to, DurTime)
                  .SetUnscaled(true)
                  .SetLink(this)
                  .OnComplete(std::move(done));
    return true;
}

// Child is shown only in the callback, so a Close that interrupts the slide keeps it hidden.
// Without a RectTransform, `act` is not called.
void OpenUIAniCtrl::Open(std::function<void()> act) {
    Slide(OpenPos, [this, act = std::move(act)] {
        if (Child) {
            Child->SetActive(true);
        }
        if (act) {
            act();
        }
    });
}

void OpenUIAniCtrl::Close(std::function<void()> act) {
    // Tested before Child is hidden; otherwise a panel that cannot slide would lose its content
    // and stay in place.
    if (!Rect && !GetComponent<engine::RectTransform>()) {
        engine::Log::Error("OpenUIAniCtrl on " + name() + " needs a RectTransform to slide");
        return;
    }
    if (Child) {
        Child->SetActive(false);
    }
    // Needs nothing from the component, so only `act` is captured.
    Slide(ClosePos, [act = std::move(act)] {
        if (act) {
            act();
        }
    });
}

void OpenUIAniCtrl::VisitFields(engine::FieldVisitor& v) {
    using engine::Field;
    Field(v, "Child", Child);
    Field(v, "DurTime", DurTime);
    Field(v, "OpenPos", OpenPos);
    Field(v, "ClosePos", ClosePos);
}
