/*
 * Builds one chapter page of race buttons and makes its chapter current when the page is selected.
 * UpdataThisRenderItem copies the button template per race, sets its place in the grid, links it
 * to the enclosing UI_Racing and then calls SelectRacing::Init. As on the level pages, `index`
 * serves as the chapter index and must be set before filling. There is no star total here, so the
 * header is just the chapter number.
 */
#include "game/screens/ScrollItemRacing.h"

#include "game/core/GameMain.h"
#include "game/screens/PageGrid.h"
#include "game/screens/SelectRacing.h"
#include "game/screens/UI_Racing.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <string>

// `races` is left out on purpose of the copy: those buttons belong to the page they were made for,
// and a copied page gets its own when it is filled.
ScrollItemRacing::ScrollItemRacing(const ScrollItemRacing& other)
    : ScrollViewItem<ARacUnits>(other), ALevel(other.ALevel), Units(other.Units),
      LevelParent(other.LevelParent), Columns(other.Columns), Cell(other.Cell) {}

void ScrollItemRacing::UpdataThisRenderItem(const ARacUnits& data) {
    m_data = data;
    const engine::Template* tpl = ALevel.Get();
    if (!tpl || !tpl->root()) {
        engine::Log::Error("ScrollItemRacing: no race button template");
        return;
    }
    engine::Transform* parent =
        LevelParent ? static_cast<engine::Transform*>(LevelParent.Get()) : &transform();
    // Looked up once from the page's parents and shared by the buttons below, so the page has to
    // sit under its screen before it is filled.
    UI_Racing* body = gameObject().GetComponentInParent<UI_Racing>();
    const int count = static_cast<int>(data.Levels.size());
    races.clear();
    for (int i = 1; i <= count; ++i) {
        engine::GameObject* copy = engine::Instantiate(*tpl->root(), parent);
        auto* race = copy->GetComponent<SelectRacing>();
        if (!race) {
            engine::Log::Error("ScrollItemRacing: the race button template has no SelectRacing");
            engine::Destroy(copy);
            // Leaves the cell of this race empty, because the later ones are still placed by `i`.
            continue;
        }
        copy->SetName(std::to_string(i));
        if (auto* rect = dynamic_cast<engine::RectTransform*>(&copy->transform())) {
            rect->SetAnchoredPosition(PageGridCell(i - 1, count, Columns, Cell));
        }
        // The screen is linked before Init and before the button is activated, so no button
        // becomes active without it having been assigned.
        race->MyBody = engine::Ref<UI_Racing>(body);
        // Names count from 1 and indexes from 0: the button named "2" gets race index 1. The
        // uint8_t limits a chapter to 256 addressable races.
        race->Init(index, static_cast<std::uint8_t>(i - 1));
        copy->transform().SetAsLastSibling();
        copy->SetActive(true);
        races.emplace_back(race);
    }
    ShowHeader();
    gameObject().SetActive(true);
}

void ScrollItemRacing::UpdataItemIndex(std::int32_t) {}

void ScrollItemRacing::SelectedThisItem() {
    ShowHeader();
    if (GameMain::Ins) {
        // CurrUnits is the same field the level pages write, so it holds the chapter of whichever
        // kind of page was selected last.
        GameMain::Ins->CurrUnits = index;
    }
}

void ScrollItemRacing::UnSelectedThisItem() {}

void ScrollItemRacing::ShowHeader() {
    // Also on a page not selected yet: a neighbour shows during a swipe.
    if (Units) {
        Units->SetText(std::to_string(index + 1));
    }
}

void ScrollItemRacing::VisitFields(engine::FieldVisitor& visitor) {
    engine::Field(visitor, "ALevel", ALevel);
    engine::Field(visitor, "Units", Units);
    engine::Field(visitor, "LevelParent", LevelParent);
    engine::Field(visitor, "Columns", Columns);
    engine::Field(visitor, "Cell", Cell);
}
