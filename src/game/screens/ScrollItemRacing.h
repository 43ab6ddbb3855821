#pragma once

#include "game/base/LevelSetting.h"
#include "game/ui/ScrollViewItem.h"

#include "engine/assets/Template.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

#include <cstdint>
#include <vector>

class SelectRacing;

namespace engine {
class FieldVisitor;
class RectTransform;
class Text;
} // namespace engine

/// One chapter page of the racing selection: a race button (SelectRacing) per race of the chapter,
/// laid out as the level pages are (PageGridCell in `LevelParent`), and the chapter's number. Its
/// page index is the chapter index. Every race is open.
class ScrollItemRacing : public ScrollViewItem<ARacUnits> {
    ENGINE_COMPONENT(ScrollItemRacing)

public:
    ScrollItemRacing() = default;
    /// Copies the authored fields.
    ScrollItemRacing(const ScrollItemRacing& other);

    engine::TemplateRef ALevel;                     ///< the template of one race button
    engine::Ref<engine::Text> Units;                ///< the chapter number (from 1)
    engine::Ref<engine::RectTransform> LevelParent; ///< where the buttons go (the page if unset)
    std::int32_t Columns = 3;                       ///< buttons per row
    engine::Vec2 Cell{300, 300};                    ///< size of one grid cell, canvas units
    std::vector<engine::Ref<SelectRacing>> races;   ///< the buttons made, in race order

    /// Makes a button per race of `data`, named and numbered from 1, and shows the page.
    void UpdataThisRenderItem(const ARacUnits& data) override;
    /// Nothing.
    void UpdataItemIndex(std::int32_t centredIndex) override;
    /// The chapter becomes the current one (GameMain::CurrUnits); its number shows.
    void SelectedThisItem() override;
    /// Nothing.
    void UnSelectedThisItem() override;

    /// ALevel, Units, LevelParent, Columns, Cell.
    void VisitFields(engine::FieldVisitor& visitor) override;

private:
    void ShowHeader();
};
