#pragma once

#include "game/net/RankConnect.h"
#include "game/screens/RankScreen.h"

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

#include <optional>
#include <vector>

class UIBurst;

namespace engine {
class Button;
class FieldVisitor;
class GameObject;
} // namespace engine

/// The world ranking "UI/UI_Rank", opened from the hall: the top 50 of the endless score, star or
/// racing ranking that the game controller keeps cached, with the player's own row. It never
/// waits for the server; a ranking not fetched yet shows an empty list. "btn_Endless",
/// "btn_Challenge" and "btn_Racing" switch the list, "btn_Return" goes back to the hall.
class UI_Rank : public RankScreen {
    ENGINE_COMPONENT(UI_Rank)

public:
    UI_Rank() = default;
    /// Copies the authored fields.
    UI_Rank(const UI_Rank& other);

    engine::Ref<engine::GameObject> Mask; ///< blocks input while the rows come in
    engine::Ref<UIBurst> MyPS;            ///< plays when the player's own row shows
    /// Marks of the chosen tab: score, stars, racing (shown for the ranking on show).
    std::vector<engine::Ref<engine::GameObject>> TabMarks;

    /// The ranking on show (or coming in).
    ::RankType CurrType() const { return m_currType; }
    /// True until the first list is in, and while a list is being cleared or filled.
    bool Loading() const { return m_loading; }

    /// Clears the list, then shows the cached ranking of `type`.
    void CloseRank(::RankType type);
    /// Shows one row of the ranking on show.
    void SetARank(const ::RankConnect::GameRankListInfo& info);

    /// Mask, MyPS, TabMarks and the list's fields.
    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    /// Opens the panel; the title grows and the score ranking comes in.
    void Start() override;
    void OnButtonClick(engine::Button& btn) override;

private:
    engine::Routine SwitchList(::RankType type);
    /// Fills the list from `GR` (none: nothing cached yet) one row a frame, then the own row.
    engine::Routine LoadRanking(std::optional<::RankConnect::GameRankList> GR);
    void SetMask(bool shown);

    ::RankType m_currType = ::RankType::Score;
    bool m_loading = true; // from the opening until the first list is in
};
