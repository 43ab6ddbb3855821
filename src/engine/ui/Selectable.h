#pragma once

#include "engine/assets/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Sprite.h"
#include "engine/ui/EventSystem.h"

#include <memory>

namespace engine {

class FieldVisitor;
class Graphic;

/// The tint colours of a selectable's states.
struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1.0f; ///< multiplies every state colour (1..5 in practice)
    float fadeDuration = 0.1f;    ///< seconds of real time for a change of state

    void VisitFields(FieldVisitor& v);
};

/// The sprites of a selectable's states for the SpriteSwap transition (none: the normal sprite).
struct SpriteState {
    AssetRef<Sprite> highlightedSprite;
    AssetRef<Sprite> pressedSprite;
    AssetRef<Sprite> disabledSprite;

    void VisitFields(FieldVisitor& v);
};

/// Base of the interactive controls (Button, Toggle, Slider, InputField; usable alone): tracks
/// hover, press and interactability and shows the state on its target graphic, by colour tint
/// (multiplied over the graphic's colour, faded over colors.fadeDuration) or by sprite swap (an
/// Image target shows the state's sprite). States: Normal, Highlighted (mouse over), Pressed
/// (down on it and over it), Disabled (not interactable). The target graphic defaults to the
/// Graphic on the same object.
class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
    ENGINE_COMPONENT(Selectable)

public:
    enum class Transition { None = 0, ColorTint = 1, SpriteSwap = 2 };
    enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

    Selectable() = default;
    /// Copies the authored fields.
    Selectable(const Selectable& other);

    /// False: the control ignores pointers and shows the disabled state.
    bool interactable() const { return m_interactable; }
    void SetInteractable(bool interactable);
    /// Interactable and active.
    bool IsInteractable() const;
    Transition transition() const { return m_transition; }
    void SetTransition(Transition transition);
    const ColorBlock& colors() const { return m_colors; }
    void SetColors(const ColorBlock& colors);
    const SpriteState& spriteState() const { return m_spriteState; }
    /// The graphic that shows the state (null: none).
    Graphic* targetGraphic() const;
    void SetTargetGraphic(Graphic* graphic);

    /// The state shown now.
    SelectionState currentSelectionState() const;
    /// True while a pointer that went down on it is down and over it.
    bool IsPressed() const { return m_pointerDown && m_pointerInside; }
    /// True while it is the event system's selected object.
    bool IsSelected() const { return m_selected; }

    /// Makes this the event system's selected object.
    void Select();

    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnPointerEnter(PointerEventData& eventData) override;
    void OnPointerExit(PointerEventData& eventData) override;
    void OnSelect() override;
    void OnDeselect() override;

    /// interactable, transition, colors (record), spriteState (record), targetGraphic.
    void VisitFields(FieldVisitor& visitor) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    /// Shows `state` (instantly: no fade). Derived controls may show more.
    virtual void DoStateTransition(SelectionState state, bool instant);
    /// Re-evaluates the state and shows it when it changed.
    void UpdateSelectionState(bool instant = false);

private:
    bool m_interactable = true;
    Transition m_transition = Transition::ColorTint;
    ColorBlock m_colors;
    SpriteState m_spriteState;
    Ref<Graphic> m_targetGraphic;
    bool m_gameObjectGraphicLookup = true; // no target chosen in code: take the object's graphic

    bool m_pointerDown = false;
    bool m_pointerInside = false;
    bool m_selected = false;
    bool m_hasShown = false;
    SelectionState m_shown = SelectionState::Normal;
};

} // namespace engine
