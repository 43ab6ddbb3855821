/*
 * Reduces pointer events and the interactable flag to one visual state and shows it on a graphic.
 * The handlers only change flags and then call UpdateSelectionState, which derives the state,
 * stops if it is already shown, and otherwise calls the virtual DoStateTransition. Setters that
 * change the look itself ask for an instant update, which skips that early stop. Being the
 * selected object is tracked separately and does not affect the look.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"

#include <algorithm>

namespace engine {

void ColorBlock::VisitFields(FieldVisitor& v) {
    Field(v, "normalColor", normalColor);
    Field(v, "highlightedColor", highlightedColor);
    Field(v, "pressedColor", pressedColor);
    Field(v, "disabledColor", disabledColor);
    Field(v, "colorMultiplier", colorMultiplier);
    Field(v, "fadeDuration", fadeDuration);
}

void SpriteState::VisitFields(FieldVisitor& v) {
    Field(v, "highlightedSprite", highlightedSprite);
    Field(v, "pressedSprite", pressedSprite);
    Field(v, "disabledSprite", disabledSprite);
}

// Hover, press and selection are not carried over, so a copy does not start out pressed.
Selectable::Selectable(const Selectable& other)
    : Component(other), m_interactable(other.m_interactable), m_transition(other.m_transition),
      m_colors(other.m_colors), m_spriteState(other.m_spriteState), m_targetGraphic(other.m_targetGraphic) {}

Graphic* Selectable::targetGraphic() const {
    return m_targetGraphic.Get();
}

void Selectable::SetTargetGraphic(Graphic* graphic) {
    m_targetGraphic = graphic;
    m_gameObjectGraphicLookup = false; // chosen in code, even when null
    UpdateSelectionState(true);
}

void Selectable::SetInteractable(bool interactable) {
    if (interactable == m_interactable) {
        return;
    }
    m_interactable = interactable;
    if (!interactable) {
        // Drops the press, so enabling the control again does not bring it back pressed. The hover
        // flag stays, so the highlight can return at once.
        m_pointerDown = false;
    }
    UpdateSelectionState();
}

bool Selectable::IsInteractable() const {
    return m_interactable && isActiveAndEnabled();
}

void Selectable::SetTransition(Transition transition) {
    m_transition = transition;
    // The state itself has not changed, so without `instant` the update would return early and the
    // old look would stay.
    UpdateSelectionState(true);
}

void Selectable::SetColors(const ColorBlock& colors) {
    m_colors = colors;
    UpdateSelectionState(true);
}

// The order sets the priority: Disabled wins over a press, and a press over hover. A pointer held
// down but moved off the control gives Normal. This tests the flag and not IsInteractable, so
// being inactive does not count as Disabled.
Selectable::SelectionState Selectable::currentSelectionState() const {
    if (!m_interactable) {
        return SelectionState::Disabled;
    }
    if (IsPressed()) {
        return SelectionState::Pressed;
    }
    if (m_pointerInside && !m_pointerDown) {
        return SelectionState::Highlighted;
    }
    return SelectionState::Normal;
}

void Selectable::UpdateSelectionState(bool instant) {
    if (!m_targetGraphic && m_gameObjectGraphicLookup) {
        // A graphic added after the control still becomes its target.
        m_targetGraphic = GetComponent<Graphic>();
    }
    SelectionState state = currentSelectionState();
    // m_hasShown tells "Normal is shown" from "nothing shown yet", as m_shown starts out as
    // Normal.
    if (m_hasShown && state == m_shown && !instant) {
        return;
    }
    m_hasShown = true;
    m_shown = state;
    DoStateTransition(state, instant);
}

void Selectable::DoStateTransition(SelectionState state, bool instant) {
    Graphic* target = targetGraphic();
    if (!target) {
        return;
    }
    if (m_transition == Transition::ColorTint) {
        // Normal is the fallback for states without a colour of their own.
        Color c = m_colors.normalColor;
        switch (state) {
        case SelectionState::Highlighted:
            c = m_colors.highlightedColor;
            break;
        case SelectionState::Pressed:
            c = m_colors.pressedColor;
            break;
        case SelectionState::Disabled:
            c = m_colors.disabledColor;
            break;
        default:
            break;
        }
        float k = m_colors.colorMultiplier;
        // Alpha is scaled too, and each channel is capped at 1. With a multiplier of 1.5, the
        // default pressed 0.78 becomes 1.17 and is capped to 1, while the disabled alpha 0.5
        // becomes 0.75.
        Color tint{std::min(1.0f, c.r * k), std::min(1.0f, c.g * k), std::min(1.0f, c.b * k),
                   std::min(1.0f, c.a * k)};
        target->CrossFadeColor(tint, instant ? 0.0f : m_colors.fadeDuration, true, true);
    } else if (m_transition == Transition::SpriteSwap) {
        auto* image = dynamic_cast<Image*>(target);
        if (!image) {
            return;
        }
        // Stays null for Normal, which removes the override left by an earlier state.
        std::shared_ptr<Sprite> sprite;
        switch (state) {
        case SelectionState::Highlighted:
            sprite = m_spriteState.highlightedSprite.asset;
            break;
        case SelectionState::Pressed:
            sprite = m_spriteState.pressedSprite.asset;
            break;
        case SelectionState::Disabled:
            sprite = m_spriteState.disabledSprite.asset;
            break;
        default:
            break;
        }
        image->SetOverrideSprite(std::move(sprite));
    }
}

void Selectable::Select() {
    if (Scene* scene = gameObject().scene()) {
        EventSystem::Of(*scene).SetSelectedGameObject(&gameObject());
    }
}

void Selectable::OnPointerDown(PointerEventData& eventData) {
    (void)eventData;
    // Only the press is refused. Enter, exit and up are still tracked, so the flags are right when
    // the control becomes interactable.
    if (!IsInteractable()) {
        return;
    }
    m_pointerDown = true;
    m_pointerInside = true; // a finger has no hover before it touches
    UpdateSelectionState();
}

void Selectable::OnPointerUp(PointerEventData& eventData) {
    (void)eventData;
    // Cleared without checking interactability, so a press cannot stay stuck. If the pointer is
    // still inside, the state goes to Highlighted.
    m_pointerDown = false;
    UpdateSelectionState();
}

void Selectable::OnPointerEnter(PointerEventData& eventData) {
    (void)eventData;
    m_pointerInside = true;
    UpdateSelectionState();
}

void Selectable::OnPointerExit(PointerEventData& eventData) {
    (void)eventData;
    m_pointerInside = false;
    UpdateSelectionState();
}

void Selectable::OnSelect() {
    m_selected = true;
}

void Selectable::OnDeselect() {
    m_selected = false;
}

void Selectable::Awake() {
    // A target that was already set wins over the object's own graphic.
    if (!m_targetGraphic) {
        m_targetGraphic = GetComponent<Graphic>();
    }
}

void Selectable::OnEnable() {
    // Instant, so the control appears in its state without fading into it.
    UpdateSelectionState(true);
}

void Selectable::OnDisable() {
    // Clearing both flags keeps a control that is disabled in the middle of a press from returning
    // pressed or highlighted.
    m_pointerDown = false;
    m_pointerInside = false;
    m_hasShown = false;
    if (Graphic* target = targetGraphic(); target && m_transition == Transition::ColorTint) {
        // The tint is multiplied over the graphic's colour, so white gives the graphic its own
        // colour back while the control is off.
        target->CrossFadeColor(Color::White(), 0, true, true);
    }
}

void Selectable::VisitFields(FieldVisitor& visitor) {
    Field(visitor, "interactable", m_interactable);
    Field(visitor, "transition", m_transition);
    Field(visitor, "colors", m_colors);
    Field(visitor, "spriteState", m_spriteState);
    Field(visitor, "targetGraphic", m_targetGraphic);
}

} // namespace engine
