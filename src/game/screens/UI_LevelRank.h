#pragma once

#include "game/common/Delegate.h"
#include "game/net/RankConnect.h"
#include "game/screens/RankScreen.h"

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

#include <cstdint>
#include <optional>

namespace engine {
class Button;
class FieldVisitor;
class GameObject;
} // namespace engine

/// The ranking of one racing level "UI/UI_RacingRank", opened from the racing selection: the best
/// times of the level with the player's own row, asked from the server when the panel has
/// opened. Without an answer the list stays empty. "btn_Return" goes back to the racing selection.
class UI_LevelRank : public RankScreen {
    ENGINE_COMPONENT(UI_LevelRank)

public:
    UI_LevelRank() = default;
    /// Copies the authored fields.
    UI_LevelRank(const UI_LevelRank& other);

    engine::Ref<engine::GameObject> Scrollview; ///< the list, shown once the ranking arrived

    /// Call right after opening: asks the server for the ranking of racing chapter `units`,
    /// race `level` (both counted from 0) once the panel has opened.
    void Init(std::int32_t units, std::int32_t level);
    /// The level ranking arrived: the own row, then the list row by row; the rank is saved.
    void RankBack(const ::RankConnect::GameShadowChapterRankList& data);
    /// Shows one row of the list.
    void SetARank(const ::RankConnect::GameShadowChapterListInfo& info);

    /// True once a ranking arrived and its rows are all shown.
    bool Loaded() const { return m_loaded; }

    ::OrvelBasic::UI::UIType UIType() const override { return ::OrvelBasic::UI::UIType::WarningUI; }
    /// Scrollview and the list's fields.
    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    void OnDestroy() override;
    /// "btn_Return": the racing selection opens and this closes.
    void OnButtonClick(engine::Button& btn) override;

private:
    engine::Routine LoadRanking(std::optional<std::vector<::RankConnect::GameShadowChapterListInfo>> list);
    void Unlisten();

    OrvelBasic::Common::Delegate<const ::RankConnect::GameShadowChapterRankList&> m_rankBack;
    ::RankConnect* m_listening = nullptr; ///< the client holding m_rankBack
    bool m_loaded = false;
};
