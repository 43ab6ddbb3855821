/*
 * Builds one chapter page of level buttons and reports the chapter as current when the page is
 * selected. UpdataThisRenderItem copies the button template once per level, places each copy in
 * the grid and hands it to SelectLevel::Init, which decides whether it is open. The page's `index`
 * doubles as the chapter index, so it must be set before the page is filled. ShowHeader runs both
 * on filling and on selection, so the star total is read afresh each time.
 */
#include "game/screens/ScrollItem.h"

#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"
#include "game/screens/PageGrid.h"
#include "game/screens/SelectLevel.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <numeric>
#include <string>

ScrollItem::ScrollItem(const ScrollItem& other)
    : ScrollViewItem<AUnits>(other), ALevel(other.ALevel), Units(other.Units), AllStar(other.AllStar),
      LevelParent(other.LevelParent), Columns(other.Columns), Cell(other.Cell) {}

// Sums the saved stars of the chapter's levels: a row of 3, 2 and 0 gives 5. A chapter with no
// saved row, or a negative index, gives 0.
std::int32_t ScrollItem::StarsOf(std::int32_t units) {
    const auto& stars = SeveCtrl::LevelStarInfo();
    if (units < 0 || static_cast<std::size_t>(units) >= stars.size()) {
        return 0;
    }
    const auto& row = stars[static_cast<std::size_t>(units)];
    return std::accumulate(row.begin(), row.end(), 0);
}

void ScrollItem::UpdataThisRenderItem(const AUnits& data) {
    m_data = data;
    const engine::Template* tpl = ALevel.Get();
    if (!tpl || !tpl->root()) {
        engine::Log::Error("ScrollItem: no level button template");
        return;
    }
    engine::Transform* parent =
        LevelParent ? static_cast<engine::Transform*>(LevelParent.Get()) : &transform();
    // Keeps the grid at one column or more, even if the field is authored as 0 or less.
    const int columns = std::max(1, static_cast<int>(Columns));
    const int count = static_cast<int>(data.Levels.size());
    levels.clear();
    for (int i = 1; i <= count; ++i) {
        engine::GameObject* copy = engine::Instantiate(*tpl->root(), parent);
        auto* level = copy->GetComponent<SelectLevel>();
        if (!level) {
            engine::Log::Error("ScrollItem: the level button template has no SelectLevel");
            engine::Destroy(copy);
            // The position comes from `i`, not from the number of buttons made, so a skipped copy
            // leaves its cell empty and later levels keep their places.
            continue;
        }
        if (level->LevelText) {
            level->LevelText->SetText(std::to_string(i));
        }
        copy->SetName(std::to_string(i));
        if (auto* rect = dynamic_cast<engine::RectTransform*>(&copy->transform())) {
            rect->SetAnchoredPosition(PageGridCell(i - 1, count, columns, Cell));
        }
        // Labels and object names count from 1 but Init takes an index from 0: the third button
        // reads "3" and gets 2. The index travels as a uint8_t, so a chapter can address 256
        // levels at most.
        level->Init(index, static_cast<std::uint8_t>(i - 1));
        // Puts the button after whatever the parent already holds, so sibling order follows level
        // order.
        copy->transform().SetAsLastSibling();
        copy->SetActive(true);
        levels.emplace_back(level);
    }
    ShowHeader();
    gameObject().SetActive(true);
}

void ScrollItem::UpdataItemIndex(std::int32_t) {}

void ScrollItem::SelectedThisItem() {
    ShowHeader();
    if (GameMain::Ins) {
        // Stores the index from 0, while the header shows it plus 1.
        GameMain::Ins->CurrUnits = index;
    }
}

void ScrollItem::UnSelectedThisItem() {}

void ScrollItem::ShowHeader() {
    // Shown as soon as the page is made too: a neighbour comes into view during a swipe before
    // it is selected.
    if (Units) {
        Units->SetText(std::to_string(index + 1));
    }
    if (AllStar) {
        AllStar->SetText(std::to_string(StarsOf(index)));
    }
}

void ScrollItem::VisitFields(engine::FieldVisitor& visitor) {
    engine::Field(visitor, "ALevel", ALevel);
    engine::Field(visitor, "Units", Units);
    engine::Field(visitor, "AllStar", AllStar);
    engine::Field(visitor, "LevelParent", LevelParent);
    engine::Field(visitor, "Columns", Columns);
    engine::Field(visitor, "Cell", Cell);
}
