/*
 * Runs a paged chapter list and keeps its dots and arrows in step with the page in view. Start
 * fills the list from the level tuning, makes the dots and scrolls to the saved chapter. After
 * that the page can change in two ways: Turn moves m_target and scrolls there, while LateUpdate
 * reads the page back from the scroll position once no tween is running. Both end in Show, which
 * recolours the dots and switches the arrows.
 */
#include "game/screens/ScrollDa.h"

#include "game/ads/view/AdRoundedRect.h"
#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"
#include "game/screens/SelectLevel.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

void ScrollDa::VisitFields(engine::FieldVisitor& v) {
    ScrollViewControllr<AUnits>::VisitFields(v);
    engine::Field(v, "Dots", Dots);
    engine::Field(v, "Prev", Prev);
    engine::Field(v, "Next", Next);
    engine::Field(v, "DotColor", DotColor);
    engine::Field(v, "DotOnColor", DotOnColor);
    engine::Field(v, "DotSize", DotSize);
}

void ScrollDa::Start() {
    const GameMain* main = GameMain::Ins;
    if (!main || !main->LevelSetting) {
        engine::Log::Error("ScrollDa: no level tuning to list");
        return;
    }
    const auto& units = main->LevelSetting->Units;
    SetScrollViewItems(units);
    MakeDots(static_cast<int>(units.size()));
    // The saved text holds indexes from 0, so "2_5" opens page 2, the third chapter. Text that
    // does not parse gives chapter 0.
    const auto current = SelectLevel::ParseLevel(SeveCtrl::PlayerInfoStr()[GameInfoStr::CurrLevel]);
    const int last = static_cast<int>(units.size()) - 1;
    // With no chapters `last` is -1, and std::clamp needs a low bound that is not above the high
    // one, hence the max with 0.
    m_target = std::clamp(current.first, 0, std::max(last, 0));
    ScrollToItem(m_target);
    Show(m_target);
}

void ScrollDa::MakeDots(int count) {
    m_dots.clear();
    engine::GameObject* parent = Dots.Get();
    if (!parent) {
        return;
    }
    const float gap = DotSize * 2;
    for (int i = 0; i < count; ++i) {
        engine::RectTransform& dot =
            engine::RectTransform::CreateUIChild(parent->transform(), "Dot" + std::to_string(i));
        dot.SetSizeDelta({DotSize, DotSize});
        // Centres the row on the parent: 4 dots of size 24 have a gap of 48 and stand at -72, -24,
        // 24 and 72.
        dot.SetAnchoredPosition({(static_cast<float>(i) - static_cast<float>(count - 1) / 2) * gap, 0});
        auto* image = dot.gameObject().AddComponent<OrvelBasic::AD::AdRoundedRect>();
        image->SetRadius(DotSize / 2); // round
        image->SetColor(DotColor);
        // The dots are decoration, so they must not catch presses or swipes.
        image->SetRaycastTarget(false);
        m_dots.push_back(image);
    }
}

void ScrollDa::Turn(int step) {
    const int count = static_cast<int>(scrollViewItems.size());
    if (count == 0) {
        return;
    }
    // From the page being turned to, so quick taps go on turning.
    m_target = std::clamp(m_target + step, 0, count - 1);
    ScrollToItem(m_target);
    Show(m_target);
}

void ScrollDa::LateUpdate() {
    // While a tween runs, m_target is the page being travelled to and must not be overwritten by
    // the page passing under the view. Once it is over, a page reached by swiping becomes the one
    // the arrows count from.
    if (!scrollViewItems.empty() && !doAnimationTween.IsActive()) {
        m_target = CurrentIndex();
        Show(m_target);
    }
}

void ScrollDa::Show(int page) {
    const int count = static_cast<int>(scrollViewItems.size());
    // LateUpdate calls this every idle frame, so an unchanged page returns early. Without dots the
    // shortcut is not taken and the arrows are set again.
    if (page == m_shown && !m_dots.empty()) {
        return;
    }
    m_shown = page;
    for (int i = 0; i < static_cast<int>(m_dots.size()); ++i) {
        m_dots[static_cast<std::size_t>(i)]->SetColor(i == page ? DotOnColor : DotColor);
    }
    if (Prev) {
        // With 3 pages, page 0 hides Prev and page 2 hides Next; a single page hides both.
        Prev->SetActive(page > 0);
    }
    if (Next) {
        Next->SetActive(page < count - 1);
    }
}
