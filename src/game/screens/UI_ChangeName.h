#pragma once

#include "game/ui/UIMain.h"

#include "engine/core/Object.h"

class OpenUIAniCtrl;

namespace engine {
class Button;
class FieldVisitor;
class InputField;
} // namespace engine

/// The nickname screen "UI/UI_ChangeName", opened over the hall: "btn_Sure" asks the server for
/// the typed nickname (saved when the server confirms) and closes; an empty name sends nothing.
/// "btn_Mask" closes without a change.
class UI_ChangeName : public OrvelBasic::UI::UIMain {
    ENGINE_COMPONENT(UI_ChangeName)

public:
    UI_ChangeName() = default;
    /// Copies the authored fields.
    UI_ChangeName(const UI_ChangeName& other);

    engine::Ref<OpenUIAniCtrl> Bg;        ///< opening and closing slide
    engine::Ref<engine::InputField> Nick; ///< the new nickname

    ::OrvelBasic::UI::UIType UIType() const override { return ::OrvelBasic::UI::UIType::WarningUI; }
    /// Bg, Nick.
    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    void Start() override;
    void OnButtonClick(engine::Button& btn) override;
};
