#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/tween/Tween.h"

#include <functional>

namespace engine {
class FieldVisitor;
class GameObject;
class RectTransform;
} // namespace engine

/// Slides a panel in or out by its anchored position and shows its content only while it is open.
/// A new slide replaces one still running (whose callback is then dropped), so the last request
/// decides where the panel ends and whether its content shows. Needs the scene's TweenManager.
class OpenUIAniCtrl : public engine::Component {
    ENGINE_COMPONENT(OpenUIAniCtrl)

public:
    OpenUIAniCtrl() = default;
    /// Copies the authored fields.
    OpenUIAniCtrl(const OpenUIAniCtrl& other);

    engine::Ref<engine::GameObject> Child; ///< the panel's content, hidden while the panel slides
    float DurTime = 0;                     ///< slide duration, seconds
    engine::Vec2 OpenPos{};                ///< anchored position of the open panel
    engine::Vec2 ClosePos{};               ///< anchored position of the closed panel
    engine::RectTransform* Rect = nullptr; ///< the panel's own node, taken when the component is created

    /// Slides to OpenPos; when the slide ends, shows Child and calls `act` (if any).
    void Open(std::function<void()> act = nullptr);
    /// Hides Child at once, slides to ClosePos and calls `act` (if any) when the slide ends.
    void Close(std::function<void()> act = nullptr);

    /// Child, DurTime, OpenPos, ClosePos.
    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    void Awake() override;

private:
    /// Starts a slide to `to`; false (logged) when the panel has no RectTransform.
    bool Slide(engine::Vec2 to, std::function<void()> done);

    engine::tween::Tween m_slide;
};
