#pragma once

#include "game/base/LevelSetting.h"
#include "game/ui/ScrollViewItem.h"

#include "engine/assets/Template.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

#include <cstdint>
#include <vector>

class SelectLevel;

namespace engine {
class FieldVisitor;
class RectTransform;
class Text;
} // namespace engine

/// One chapter page of the level selection: a button (SelectLevel) per level of the chapter,
/// laid out in a grid of `Columns` cells of `Cell` size in `LevelParent`, the chapter's number and
/// the stars earned in it. Its page index is the chapter index.
class ScrollItem : public ScrollViewItem<AUnits> {
    ENGINE_COMPONENT(ScrollItem)

public:
    ScrollItem() = default;
    /// Copies the authored fields.
    ScrollItem(const ScrollItem& other);

    engine::TemplateRef ALevel;                     ///< the template of one level button
    engine::Ref<engine::Text> Units;                ///< the chapter number (from 1)
    engine::Ref<engine::Text> AllStar;              ///< stars earned in the chapter
    engine::Ref<engine::RectTransform> LevelParent; ///< where the buttons go (the page if unset)
    std::int32_t Columns = 4;                       ///< buttons per row
    engine::Vec2 Cell{240, 300};                    ///< size of one grid cell, canvas units
    std::vector<engine::Ref<SelectLevel>> levels;   ///< the buttons made, in level order

    /// Makes a button per level of `data`, numbered from 1, and shows the page.
    void UpdataThisRenderItem(const AUnits& data) override;
    /// Nothing.
    void UpdataItemIndex(std::int32_t centredIndex) override;
    /// The chapter becomes the current one (GameMain::CurrUnits); shows its number and stars.
    void SelectedThisItem() override;
    /// Nothing.
    void UnSelectedThisItem() override;

    /// Stars earned in chapter `units`.
    static std::int32_t StarsOf(std::int32_t units);

    /// ALevel, Units, AllStar, LevelParent, Columns, Cell.
    void VisitFields(engine::FieldVisitor& visitor) override;

private:
    void ShowHeader();
};
