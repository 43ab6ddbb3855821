#pragma once

#include "engine/core/Math.h"
#include "engine/input/Input.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Canvas;
class GameObject;
class Scene;

/// Drives a scene's UI as a player would, for headless runs and tests: presses buttons by object
/// name, types into input fields, swipes scroll views, and lists what is open. Pointer actions go
/// through the scene's EventSystem with a pointer of their own (kPointerId) at once, inside the
/// call; a covered element therefore does not get the press, as on a real screen. Objects are
/// found among the active UI objects of the scene's canvases; with several of one name the
/// top-most (drawn last) wins, optionally only below `root`.
class UIDriver {
public:
    /// The pointer id the driver's touches use.
    static constexpr int kPointerId = 30;

    explicit UIDriver(Scene& scene) : m_scene(scene) {}

    /// The top-most active UI object named `name` (below `root` when given), or null.
    GameObject* Find(std::string_view name, const GameObject* root = nullptr) const;
    /// Taps the centre of that object. True when the tap clicked it (or the click handler that
    /// contains it); false, with the reason logged, when there is no such object or something
    /// else took the tap (covered, not interactable, outside its mask).
    bool Press(std::string_view name, const GameObject* root = nullptr);
    /// Taps a screen point (pixels, bottom-left origin): down, then up.
    void Tap(Vec2 screenPoint);
    /// Presses at `from`, moves by `delta` pixels in `steps` equal moves, releases.
    void Drag(Vec2 from, Vec2 delta, int steps = 5);
    /// Drags from the centre of the object named `name` (a scroll view) by `pixels`. False when
    /// there is no such object.
    bool Swipe(std::string_view name, Vec2 pixels, int steps = 5, const GameObject* root = nullptr);
    /// Scrolls (wheel steps) over the centre of the object named `name`.
    bool Scroll(std::string_view name, Vec2 steps, const GameObject* root = nullptr);
    /// Taps the input field named `name` to focus it, types `text` (UTF-8) as typing would (limit
    /// and content type applied) and, with `submit`, ends the edit. False when it is not an active
    /// input field or did not take the focus.
    bool Type(std::string_view name, std::string_view text, bool submit = true,
              const GameObject* root = nullptr);

    /// Sorting canvases that are active, bottom first.
    std::vector<Canvas*> ActiveCanvases() const;
    /// Active UI objects in drawing order (bottom first), below `root` when given.
    std::vector<GameObject*> ActiveObjects(const GameObject* root = nullptr) const;
    /// The texts of the active Text elements in drawing order (below `root` when given).
    std::vector<std::string> VisibleTexts(const GameObject* root = nullptr) const;
    /// One line per active UI object: its path, its components and its screen rectangle.
    std::string Describe(const GameObject* root = nullptr) const;

    /// The centre of an object's rectangle in screen pixels (bottom-left origin).
    static Vec2 ScreenCenter(const GameObject& object);
    /// The path of names from the scene root ("Canvas/Main/SceneUI/UI_Hall/btn_Rank").
    static std::string PathOf(const GameObject& object);

private:
    void Send(PointerPhase phase, Vec2 position, bool pressed);

    Scene& m_scene;
};

} // namespace engine
