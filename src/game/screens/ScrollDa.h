#pragma once

#include "game/core/LevelSetting.h"
#include "game/ui/ScrollViewControllr.h"

/// The level selection's chapter list: one page (ScrollItem) per level chapter of the tuning,
/// opening on the chapter of the level last chosen (GameInfoStr::CurrLevel).
class ScrollDa : public ScrollViewControllr<AUnits> {
    ENGINE_COMPONENT(ScrollDa)

public:
    ScrollDa() = default;
    ScrollDa(const ScrollDa& other) : ScrollViewControllr<AUnits>(other) {}

protected:
    /// Fills the list from LevelSetting.Units and scrolls to the current chapter.
    void Start() override;
};
