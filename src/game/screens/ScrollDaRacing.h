#pragma once

#include "game/base/LevelSetting.h"
#include "game/ui/ScrollViewControllr.h"

/// The racing selection's chapter list: one page (ScrollItemRacing) per race chapter of the
/// tuning, opening on chapter 0.
class ScrollDaRacing : public ScrollViewControllr<ARacUnits> {
    ENGINE_COMPONENT(ScrollDaRacing)

public:
    ScrollDaRacing() = default;
    ScrollDaRacing(const ScrollDaRacing& other) : ScrollViewControllr<ARacUnits>(other) {}

protected:
    /// Fills the list from RacingSetting.Racing and scrolls to chapter 0.
    void Start() override;
};
