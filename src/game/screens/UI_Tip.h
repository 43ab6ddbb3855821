#pragma once

#include "game/ui/UIMain.h"

#include "engine/tween/Tween.h"

#include <string>

namespace engine {
class Button;
class FieldVisitor;
class RectTransform;
class Text;
} // namespace engine

/// The tip toast "UI/UI_Tip": a line of text that rises to the anchored height 100 over one second and
/// then closes. Drawn on the top layer; it takes no taps.
class UI_Tip : public OrvelBasic::UI::UIMain {
    ENGINE_COMPONENT(UI_Tip)

public:
    /// Seconds the toast takes to rise, and how far it rises (anchored y, canvas units).
    static constexpr float RiseTime = 1.0f;
    static constexpr float RiseTo = 100.0f;

    UI_Tip() = default;
    /// Copies the authored fields.
    UI_Tip(const UI_Tip& other) : UIMain(other), TipContent(other.TipContent) {}

    std::string TipContent; ///< the text shown

    /// Opens "UI/UI_Tip" through GameMain::Ins->UIMgr with `str`, or GameSetting.ADLoadFileTip
    /// when `str` is empty. A toast still on screen takes the new text and rises again. Null
    /// (logged) without a game controller or screen manager.
    static UI_Tip* Create(const std::string& str);
    /// The toast's text child, or null.
    engine::Text* ContentText() const;

    ::OrvelBasic::UI::UIType UIType() const override { return ::OrvelBasic::UI::UIType::TopUI; }
    /// TipContent.
    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    /// Shows TipContent and starts the rise; the toast closes when it arrives.
    void Start() override;
    /// Buttons do nothing on a toast.
    void OnButtonClick(engine::Button&) override {}

private:
    /// Shows TipContent and (re)starts the rise from where the text was authored.
    void Show();

    bool m_started = false;
    bool m_hasHome = false;
    float m_homeY = 0;
    engine::tween::Tween m_rise;
};
