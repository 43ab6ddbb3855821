/*
 * Fills the race chapter list from the racing tuning and opens it on chapter 0; without the tuning
 * it logs an error and leaves the list unfilled.
 */
#include "game/screens/ScrollDaRacing.h"

#include "game/core/GameMain.h"

#include "engine/core/Log.h"

void ScrollDaRacing::Start() {
    const GameMain* main = GameMain::Ins;
    if (!main || !main->RacingSetting) {
        engine::Log::Error("ScrollDaRacing: no racing tuning to list");
        return;
    }
    SetScrollViewItems(main->RacingSetting->Racing);
    ScrollToItem(0);
}
