#pragma once

#include "game/ui/UIMain.h"

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class ARank;
class OpenUIAniCtrl;

namespace engine {
class FieldVisitor;
class GameObject;
class RectTransform;
} // namespace engine

/// What the world ranking and the level ranking share: the opening panel with its growing title,
/// the list of rows under `Parent` (three podium rows for ranks 1 to 3, further rows copied from
/// one template and kept in a pool when the list is cleared) and the player's own row. Rows are
/// stacked from the top of `Parent` in the order they are shown, and each slides in from the side.
class RankScreen : public OrvelBasic::UI::UIMain {
public:
    /// Most rows a list shows.
    static constexpr std::size_t MaxRows = 50;
    /// Where a row's panel waits, off to the side, before it slides in.
    static constexpr engine::Vec2 SlideOut{1250, 0};
    /// The list content's anchored position when scrolled to the top.
    static constexpr engine::Vec2 ListTop{0, 416};

    std::vector<engine::Ref<engine::GameObject>> Ranks; ///< podium rows 1 to 3, then the row template
    engine::Ref<OpenUIAniCtrl> Bg;                      ///< the panel's opening and closing slide
    engine::Ref<engine::RectTransform> Parent;          ///< the scrolling list content
    engine::Ref<engine::RectTransform> Title;           ///< grows open once the panel is in
    engine::Ref<ARank> MyRank;                          ///< the player's own row

    /// The rows on show, in list order.
    const std::vector<engine::Ref<ARank>>& ShownRows() const { return CloseList; }
    /// Spare rows waiting in the pool.
    std::size_t PooledRows() const { return RankPool.size(); }
    /// Rows copied from the template so far.
    std::size_t MadeRows() const { return m_made; }

    /// Ranks, Bg, Parent, Title, MyRank.
    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    RankScreen() = default;
    /// Copies the authored fields (the pool and the rows on show are the copy's own).
    RankScreen(const RankScreen& other);

    /// Slides the panel in; then the title grows to `titleSize` over 0.5 s and `then` runs.
    void OpenPanel(engine::Vec2 titleSize, std::function<void()> then);
    /// The row object for `rank` (from 1), placed at the end of the list and shown: the podium
    /// row for 1 to 3, else a pooled row or a new copy of the template. Null (logged) when the
    /// template has no such row.
    ARank* TakeRow(std::int32_t rank);
    /// Empties the list across frames: one row a frame goes back (non-podium rows to the pool)
    /// and slides out; a second later every panel waits at SlideOut, the rows are hidden and the
    /// list is back at its top.
    engine::Routine ClearRows();

private:
    void PlaceRow(engine::RectTransform& row);

    std::vector<engine::Ref<ARank>> CloseList;             ///< rows on show, in order
    std::vector<engine::Ref<engine::GameObject>> RankPool; ///< spare copies of the template
    std::size_t m_made = 0;
    float m_listHeight = 0; ///< where the next row goes, downward from the list's top
};
