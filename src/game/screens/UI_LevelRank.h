#pragma once

#include "game/ui/UIMain.h"

#include "engine/core/Object.h"

#include <cstdint>

namespace engine {
class Button;
} // namespace engine

/// The ranking of one racing level "UI/UI_RacingRank", opened from the racing selection: the best
/// times of the level with the player's own row. "btn_Return" goes back to the racing selection.
class UI_LevelRank : public OrvelBasic::UI::UIMain {
    ENGINE_COMPONENT(UI_LevelRank)

public:
    UI_LevelRank() = default;

    /// Call right after opening: asks the server for the ranking of racing chapter `units`,
    /// race `level` (both counted from 0) once the panel has opened.
    void Init(std::int32_t units, std::int32_t level);

    ::OrvelBasic::UI::UIType UIType() const override { return ::OrvelBasic::UI::UIType::WarningUI; }

protected:
    void OnButtonClick(engine::Button& btn) override;
};
