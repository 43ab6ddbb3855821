/*
 * Fills a ranking list row by row and empties it again over several frames. TakeRow finds a row
 * object, PlaceRow stacks it under the previous one, and CloseList records it; ClearRows walks
 * that record, returns the template copies to RankPool and resets the layout. All of them share
 * CloseList and m_listHeight, so a list has to be cleared to the end before it is filled again: a
 * row added during the clearing would change the very list being walked.
 */
#include "game/screens/RankScreen.h"

#include "game/screens/ARank.h"
#include "game/ui/OpenUIAniCtrl.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <string>

namespace {

constexpr float kTitleSeconds = 0.5f;
constexpr float kRowGap = 12;
constexpr std::size_t kPodium = 3;

} // namespace

RankScreen::RankScreen(const RankScreen& other)
    : UIMain(other), Ranks(other.Ranks), Bg(other.Bg), Parent(other.Parent), Title(other.Title),
      MyRank(other.MyRank) {}

void RankScreen::OpenPanel(engine::Vec2 titleSize, std::function<void()> then) {
    // The slide can finish after this screen is gone, so the callback holds a Ref and tests it
    // before touching a member.
    engine::Ref<RankScreen> self(this);
    auto grow = [self, titleSize, then] {
        if (!self) {
            return;
        }
        engine::RectTransform* title = self->Title.Get();
        // A screen without a title still runs `then`, so the caller's next step is not lost.
        if (!title) {
            if (then) {
                then();
            }
            return;
        }
        engine::Ref<engine::RectTransform> rect(title);
        engine::tween::To<engine::Vec2>([rect] { return rect ? rect->SizeDelta() : engine::Vec2{}; },
                                        [rect](engine::Vec2 size) {
                                            if (rect) {
                                                rect->SetSizeDelta(size);
                                            }
                                        },
                                        titleSize, kTitleSeconds)
            .SetLink(self.Get());
        // Called as soon as the tween has been started, not when the title reaches its full size.
        if (then) {
            then();
        }
    };
    if (OpenUIAniCtrl* bg = Bg.Get()) {
        bg->Open(grow);
    } else {
        // Without a sliding panel there is nothing to wait for, so the title step runs at once.
        grow();
    }
}

ARank* RankScreen::TakeRow(std::int32_t rank) {
    engine::GameObject* row = nullptr;
    // Ranks 1 to 3 use the fixed slots 0 to 2; any other number takes the pool or template branch.
    if (rank >= 1 && rank <= static_cast<std::int32_t>(kPodium)) {
        const auto slot = static_cast<std::size_t>(rank - 1);
        row = slot < Ranks.size() ? Ranks[slot].Get() : nullptr;
    } else {
        // Pooled objects may have been destroyed in the meantime, so dead entries are dropped
        // until a live one turns up or the pool is empty.
        while (!row && !RankPool.empty()) {
            row = RankPool.back().Get();
            RankPool.pop_back();
        }
        if (!row) {
            engine::GameObject* tpl = Ranks.size() > kPodium ? Ranks[kPodium].Get() : nullptr;
            if (tpl) {
                row = engine::Instantiate(*tpl,
                                          Parent ? static_cast<engine::Transform*>(Parent.Get()) : nullptr);
                ++m_made;
            }
        }
    }
    ARank* info = row ? row->GetComponent<ARank>() : nullptr;
    if (!info) {
        engine::Log::Error("RankScreen: no row for rank " + std::to_string(rank));
        return nullptr;
    }
    // A reused row still has its old place among its siblings; moving it last keeps the hierarchy
    // in list order.
    row->transform().SetAsLastSibling();
    row->SetActive(true);
    if (auto* rect = dynamic_cast<engine::RectTransform*>(&row->transform())) {
        PlaceRow(*rect);
    }
    CloseList.emplace_back(info);
    return info;
}

void RankScreen::PlaceRow(engine::RectTransform& row) {
    // A gap above the first row too: its glowing rim would be cut by the list's edge.
    const float top = m_listHeight + kRowGap;
    // Y runs negative going down. With rows 100 high, the first sits at -12 and leaves
    // m_listHeight at 112, the second sits at -124 and leaves 224, and the content becomes 236
    // high to include a bottom gap.
    row.SetAnchoredPosition({row.AnchoredPosition().x, -top});
    m_listHeight = top + row.SizeDelta().y;
    if (engine::RectTransform* content = Parent.Get()) {
        content->SetSizeDelta({content->SizeDelta().x, m_listHeight + kRowGap});
    }
}

engine::Routine RankScreen::ClearRows() {
    // Leaving here spares an already empty list the one-second wait below.
    if (CloseList.empty()) {
        co_return;
    }
    std::size_t done = 0;
    for (const engine::Ref<ARank>& info : CloseList) {
        if (done++ >= MaxRows) {
            break;
        }
        if (!info) {
            continue;
        }
        engine::GameObject& row = info->gameObject();
        // Podium rows are picked by rank, so they must stay out of the pool, or TakeRow could hand
        // one out for rank 4 or lower down the list.
        const bool podium = std::any_of(
            Ranks.begin(), Ranks.begin() + static_cast<std::ptrdiff_t>(std::min(kPodium, Ranks.size())),
            [&row](const engine::Ref<engine::GameObject>& p) { return p.Get() == &row; });
        // A row entered twice in the pool could later be given to two ranks at once.
        const bool pooled =
            std::any_of(RankPool.begin(), RankPool.end(),
                        [&row](const engine::Ref<engine::GameObject>& p) { return p.Get() == &row; });
        if (!podium && !pooled) {
            RankPool.emplace_back(&row);
        }
        if (info->Slide) {
            info->Slide->Close();
        }
        co_await engine::WaitForEndOfFrame();
    }
    // Gives the last panels time to slide out before their rows are hidden.
    co_await engine::WaitForSeconds(1.0f);
    for (std::size_t i = 0; i < CloseList.size() && i < MaxRows; ++i) {
        // Looked up again because a row may have been destroyed during the waits.
        ARank* info = CloseList[i].Get();
        if (!info) {
            continue;
        }
        if (info->Slide && info->Slide->Rect) {
            // A tween still running would overwrite the waiting position set on the next line.
            engine::tween::Kill(*info->Slide->Rect);
            info->Slide->Rect->SetAnchoredPosition(SlideOut);
        }
        info->gameObject().SetActive(false);
    }
    CloseList.clear();
    // The next TakeRow measures from here, so it starts at the top again.
    m_listHeight = 0;
    if (engine::RectTransform* content = Parent.Get()) {
        content->SetAnchoredPosition(ListTop);
        content->SetSizeDelta({content->SizeDelta().x, 0});
    }
}

void RankScreen::VisitFields(engine::FieldVisitor& visitor) {
    engine::Field(visitor, "Ranks", Ranks);
    engine::Field(visitor, "Bg", Bg);
    engine::Field(visitor, "Parent", Parent);
    engine::Field(visitor, "Title", Title);
    engine::Field(visitor, "MyRank", MyRank);
}
