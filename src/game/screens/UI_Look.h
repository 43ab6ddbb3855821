#pragma once

#include "game/ui/UIMain.h"

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/tween/Tween.h"

#include <cstdint>
#include <vector>

class EventMessageArgs;

namespace engine {
class Button;
class FieldVisitor;
class GameObject;
class RectTransform;
} // namespace engine

/// The teaching video viewer "UI/UI_Look", over a ghost car replaying a level's demonstration
/// run: lights the stars the ghost takes ("LIGHTSTAR"), shows a rising hint at the start, pauses,
/// and when the replay ends ("TEACHVIDEOOVER") or the ghost finishes ("SUCCESS") shows the end
/// panel: replay ("btn_Reset"), play the level ("btn_GoBack"), the level selection ("btn_Return")
/// or the hall ("btn_ReturnHall").
class UI_Look : public OrvelBasic::UI::UIMain {
    ENGINE_COMPONENT(UI_Look)

public:
    /// Where the hint rises to (anchored y) and how long it takes; how long a star flies.
    static constexpr float TipRiseTo = 486.0f;
    static constexpr float TipRiseTime = 1.5f;
    static constexpr float StarFlyTime = 0.8f;

    UI_Look() = default;
    /// Copies the authored fields.
    UI_Look(const UI_Look& other);
    ~UI_Look() override;

    engine::Ref<engine::GameObject> Pause;               ///< the pause panel
    engine::Ref<engine::GameObject> Over;                ///< the end panel
    std::vector<engine::Ref<engine::GameObject>> Stars;  ///< the HUD's lit stars, one per slot
    engine::Ref<engine::RectTransform> Tip;              ///< the rising hint
    std::vector<engine::Ref<engine::RectTransform>> Pos; ///< the star slots the flying stars go to
    engine::Ref<engine::GameObject> StarP; ///< the flying star (copied per star; its UIBurst plays)
    std::int32_t startNum = 0;             ///< stars lit
    engine::Vec3 startPos{};               ///< the hint's starting local position

    /// A new watch: both panels hidden, no star lit, the hint rises again from its start.
    void InitPlay();
    /// "TEACHVIDEOOVER", "SUCCESS": shows the end panel.
    void Pass(EventMessageArgs* a);
    /// "LIGHTSTAR": a star flies from the StarP spot into the next slot and lights it on arrival.
    void LightStar(EventMessageArgs* a);
    /// Replays the video: time scale 1, state Play, InitPlay, "LOOKVIDEOBACK".
    void GameReset();
    /// Leaves for a try of the level: "RESETGAME" and the level play screen.
    void SelectMode();
    /// Stars flying now.
    std::size_t FlyingStars() const { return m_flying.size(); }

    /// Pause, Over, Stars, Tip, Pos, StarP.
    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    /// Registers the handlers, remembers the hint's start and starts the watch.
    void Start() override;
    void OnDestroy() override;
    /// The pause and end panels' buttons (see the class); other names are ignored.
    void OnButtonClick(engine::Button& btn) override;

private:
    struct Flight {
        engine::tween::Tween tween;
        engine::Ref<engine::GameObject> star;
    };
    void Unregister();
    void StopFlights();
    /// Opens "UI/UI_{name}" through the screen manager (logged when there is none).
    void Open(const char* name) const;
    /// Posts "GAMEOVER", time scale 1, removes the level map.
    void LeaveReplay();

    bool m_registered = false;
    engine::tween::Tween m_tipRise;
    std::vector<Flight> m_flying;
};
