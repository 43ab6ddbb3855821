#pragma once

#include "game/base/LevelSetting.h"
#include "game/ui/ScrollViewControllr.h"

#include "engine/core/Math.h"

#include <vector>

namespace engine {
class Graphic;
} // namespace engine

/// The level selection's chapter list: one page (ScrollItem) per level chapter of the tuning,
/// opening on the chapter of the level last chosen (GameInfoStr::CurrLevel). Under the pages a
/// row of dots shows how many chapters there are and which one is shown; arrows beside the pages
/// (pressed through the screen, UI_Level) turn to the one before or after, and hide at the ends.
class ScrollDa : public ScrollViewControllr<AUnits> {
    ENGINE_COMPONENT(ScrollDa)

public:
    ScrollDa() = default;
    ScrollDa(const ScrollDa& other)
        : ScrollViewControllr<AUnits>(other), Dots(other.Dots), Prev(other.Prev), Next(other.Next),
          DotColor(other.DotColor), DotOnColor(other.DotOnColor), DotSize(other.DotSize) {}

    engine::Ref<engine::GameObject> Dots; ///< parent of the page dots (made at start, one per page)
    engine::Ref<engine::GameObject> Prev; ///< the arrow to the chapter before
    engine::Ref<engine::GameObject> Next; ///< the arrow to the chapter after
    engine::Color DotColor{1, 1, 1, 0.3f};
    engine::Color DotOnColor{1, 1, 1, 1};
    float DotSize = 24; ///< canvas units; dots are spaced two sizes apart

    /// The page the dots and arrows show as current.
    int ShownPage() const { return m_shown; }
    /// Turns to the page `step` pages away (clamped to the chapters there are).
    void Turn(int step);

    void VisitFields(engine::FieldVisitor& v) override;

protected:
    /// Fills the list from LevelSetting.Units, makes the dots and scrolls to the current chapter.
    void Start() override;
    /// Lights the dot of the page under the view and shows the arrows that lead somewhere.
    void LateUpdate() override;

private:
    void MakeDots(int count);
    void Show(int page);

    std::vector<engine::Graphic*> m_dots;
    int m_shown = -1;
    int m_target = 0; // the page the arrows last asked for
};
