#include "game/screens/UI_LevelRank.h"

#include "engine/ui/Button.h"

void UI_LevelRank::Init(std::int32_t units, std::int32_t level) {
    (void)units;
    (void)level;
}

void UI_LevelRank::OnButtonClick(engine::Button& btn) {
    LogUnknownButton(btn);
}
