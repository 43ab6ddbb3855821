#pragma once

#include "game/ui/ScrollViewItem.h"

#include "engine/assets/Template.h"
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/tween/Tween.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

/// The page index under a content position, shared by every paged list.
struct ScrollViewPaging {
    /// The page under the content's anchored x `contentX` with pages `pageWidth` wide (origin
    /// `orginX`, half a page), for `count` pages: the page whose rest position lies below, plus one
    /// when more than 16 % of the way into the next page (83 % when the content moved right since
    /// the drag began at `dragStartX`). Positions before the first page give 0, after the last
    /// page the last one; 0 without pages or width.
    static int IndexAt(float contentX, float dragStartX, float orginX, float pageWidth, int count) {
        if (count <= 0 || !(pageWidth > 0) || !std::isfinite(contentX)) {
            return 0;
        }
        // A content pulled right of page 0's rest position lies before the first page; the
        // absolute position alone would mirror it onto a later page.
        if (-contentX - orginX < 0) {
            return 0;
        }
        // In float, as the positions are: the two decimals must agree with what is drawn.
        float p = std::fabs(contentX);
        float q = std::fabs((p - orginX) / pageWidth);
        float whole = std::floor(q);
        if (whole >= static_cast<float>(count - 1)) {
            return count - 1;
        }
        int f = static_cast<int>(q * 100.0f) % 100;
        int threshold = dragStartX - contentX < 0 ? 83 : 16;
        int index = static_cast<int>(whole) + (f > threshold ? 1 : 0);
        return std::clamp(index, 0, count - 1);
    }
};

/// A horizontally paged list on a scroll view: one page per record of type T, made from an item
/// template whose root carries a ScrollViewItem<T>. After a swipe the content snaps to one page,
/// which becomes the selected one. A concrete list derives from it (with ENGINE_COMPONENT).
template <class T>
class ScrollViewControllr : public engine::Component,
                            public engine::IBeginDragHandler,
                            public engine::IDragHandler,
                            public engine::IEndDragHandler {
public:
    static constexpr std::string_view StaticTypeName() { return "ScrollViewControllr"; }

    float m_MaxVelocity = 1;                      ///< x speed (units/s) below which a released swipe snaps
    engine::Ref<engine::ScrollRect> m_ScrollRect; ///< the scroll view whose content holds the pages
    float m_pageWidth = 0;                        ///< width of one page: the item template's width
    float m_durtingTime = 1;                      ///< seconds of the snap movement
    float m_orginX = 0;                           ///< half the page width
    engine::TemplateRef m_itemRendererTemplate;   ///< the page template
    std::vector<engine::Ref<ScrollViewItem<T>>> scrollViewItems; ///< the pages, in data order
    engine::tween::Tween doAnimationTween;                       ///< the running snap movement
    float currPostion = 0;                                       ///< content x when the last drag began

    /// Replaces the pages by one per record of `list`, in order, laid out in a row in the content.
    void SetScrollViewItems(const std::vector<T>& list);
    /// Moves the content to page `index` over m_durtingTime and selects it (others keep their state).
    void ScrollToItem(int index);
    /// The page under the content's current position.
    int CurrentIndex() const;

    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;

    /// m_MaxVelocity, m_ScrollRect, m_durtingTime, m_itemRendererTemplate.
    void VisitFields(engine::FieldVisitor& v) override {
        using engine::Field;
        Field(v, "m_MaxVelocity", m_MaxVelocity);
        Field(v, "m_ScrollRect", m_ScrollRect);
        Field(v, "m_durtingTime", m_durtingTime);
        Field(v, "m_itemRendererTemplate", m_itemRendererTemplate);
    }

protected:
    ScrollViewControllr() = default;
    /// Copies the authored fields; a copy has no pages yet.
    ScrollViewControllr(const ScrollViewControllr& other)
        : Component(other), m_MaxVelocity(other.m_MaxVelocity), m_ScrollRect(other.m_ScrollRect),
          m_durtingTime(other.m_durtingTime), m_itemRendererTemplate(other.m_itemRendererTemplate) {}

private:
    engine::RectTransform* Content() const { return m_ScrollRect ? m_ScrollRect->content() : nullptr; }
    float ContentX() const {
        engine::RectTransform* content = Content();
        return content ? content->AnchoredPosition().x : 0.0f;
    }
    void TellIndex(int index);
    void Snap();
    engine::Routine SettleThenSnap();
};

template <class T>
void ScrollViewControllr<T>::SetScrollViewItems(const std::vector<T>& list) {
    engine::RectTransform* content = Content();
    const engine::Template* tpl = m_itemRendererTemplate.Get();
    if (!content || !tpl || !tpl->root()) {
        engine::Log::Error("ScrollViewControllr on " + name() +
                           " needs a scroll view with content and an item template");
        return;
    }
    const auto* tplRect = dynamic_cast<const engine::RectTransform*>(&tpl->root()->transform());
    m_pageWidth = tplRect ? tplRect->rect().w : 0.0f;
    m_orginX = m_pageWidth / 2;
    // The old pages would stay in the row and be counted by nobody: remove them.
    for (auto& item : scrollViewItems) {
        if (item) {
            engine::Destroy(&item->gameObject());
        }
    }
    scrollViewItems.clear();
    // No layout group sizes the row: the content spans the pages, page i centred at
    // m_orginX + m_pageWidth * i from the content's left edge.
    content->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal,
                                       m_pageWidth * static_cast<float>(list.size()));
    const engine::Rect row = content->rect();
    const float pivotX = tplRect ? tplRect->Pivot().x : 0.5f;
    for (std::size_t i = 0; i < list.size(); ++i) {
        engine::GameObject* obj = engine::Instantiate(*tpl->root(), content);
        auto* item = obj->GetComponent<ScrollViewItem<T>>();
        if (!item) {
            engine::Log::Error("the item template of " + name() + " has no list item component");
            engine::Destroy(obj);
            continue;
        }
        obj->transform().SetLocalScale({1, 1, 1});
        const float slot = static_cast<float>(scrollViewItems.size());
        obj->transform().SetLocalPosition({row.x + m_pageWidth * (slot + pivotX), 0, 0});
        item->index = static_cast<std::int32_t>(scrollViewItems.size());
        item->UpdataThisRenderItem(list[i]);
        scrollViewItems.emplace_back(item);
    }
}

template <class T>
int ScrollViewControllr<T>::CurrentIndex() const {
    return ScrollViewPaging::IndexAt(ContentX(), currPostion, m_orginX, m_pageWidth,
                                     static_cast<int>(scrollViewItems.size()));
}

template <class T>
void ScrollViewControllr<T>::TellIndex(int index) {
    for (auto& item : scrollViewItems) {
        if (item) {
            item->UpdataItemIndex(index);
        }
    }
}

template <class T>
void ScrollViewControllr<T>::OnBeginDrag(engine::PointerEventData&) {
    currPostion = ContentX();
    doAnimationTween.Kill();
    StopAllRoutines();
}

template <class T>
void ScrollViewControllr<T>::OnDrag(engine::PointerEventData&) {
    TellIndex(CurrentIndex());
}

template <class T>
void ScrollViewControllr<T>::OnEndDrag(engine::PointerEventData&) {
    StartRoutine(SettleThenSnap());
}

template <class T>
engine::Routine ScrollViewControllr<T>::SettleThenSnap() {
    while (m_ScrollRect && std::fabs(m_ScrollRect->velocity().x) > m_MaxVelocity) {
        TellIndex(CurrentIndex());
        co_await engine::NextFrame();
    }
    if (m_ScrollRect) {
        m_ScrollRect->SetVelocity({0, 0});
    }
    Snap();
}

template <class T>
void ScrollViewControllr<T>::Snap() {
    engine::RectTransform* content = Content();
    if (!content) {
        return;
    }
    const int index = CurrentIndex();
    doAnimationTween.Kill();
    doAnimationTween = engine::tween::AnchorPosX(
                           *content, -m_orginX - m_pageWidth * static_cast<float>(index), m_durtingTime)
                           .SetLink(this);
    for (std::size_t i = 0; i < scrollViewItems.size(); ++i) {
        ScrollViewItem<T>* item = scrollViewItems[i].Get();
        if (!item) {
            continue;
        }
        if (static_cast<int>(i) == index) {
            item->isSelected = true;
            item->SelectedThisItem();
        } else if (item->isSelected) {
            item->UnSelectedThisItem();
            item->isSelected = false;
        }
    }
}

template <class T>
void ScrollViewControllr<T>::ScrollToItem(int index) {
    doAnimationTween.Kill();
    if (engine::RectTransform* content = Content()) {
        doAnimationTween = engine::tween::AnchorPosX(
                               *content, -(m_orginX + m_pageWidth * static_cast<float>(index)), m_durtingTime)
                               .SetLink(this);
    }
    if (index >= 0 && static_cast<std::size_t>(index) < scrollViewItems.size()) {
        if (ScrollViewItem<T>* item = scrollViewItems[static_cast<std::size_t>(index)].Get()) {
            item->SelectedThisItem();
            item->isSelected = true;
        }
    }
}
