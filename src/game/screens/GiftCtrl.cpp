/*
 * Shows a chapter's star progress, flies newly won stars in and opens the gifts they unlock. Three
 * single stars fill one big star: allStarNum counts the single ones, currStarNum the complete big
 * ones, and m_currStar is the big star being filled. Awake derives these from the save and draws
 * the resting state; CreateGift then starts the AddStar routine, which advances them star by star
 * and refreshes counter and gifts at the end. A click on a gift button goes to OpenGift, which
 * checks the gift again before paying.
 */
#include "game/screens/GiftCtrl.h"

#include "game/base/LevelSetting.h"
#include "game/core/GameMain.h"
#include "game/data/Reward.h"
#include "game/data/SeveCtrl.h"
#include "game/screens/FlyIcon.h"
#include "game/screens/LevelStars.h"
#include "game/screens/UIBurst.h"
#include "game/screens/UI_Award.h"
#include "game/world/StarCtrl.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <cstddef>
#include <numeric>

namespace {

/// What a bar gains per frame while it fills.
constexpr float kBarStep = 0.05f;

// Null without a game controller, without its level settings or for an index out of range. A
// non-null result therefore also proves that `units` is not negative, which callers rely on when
// they cast it to an index.
const AUnits* Chapter(std::int32_t units) {
    const GameMain* main = GameMain::Ins;
    if (!main || !main->LevelSetting || units < 0 ||
        static_cast<std::size_t>(units) >= main->LevelSetting->Units.size()) {
        return nullptr;
    }
    return &main->LevelSetting->Units[static_cast<std::size_t>(units)];
}

// Gives null for an index outside the list as well as for an unset entry, so a layout may have
// fewer icons, bars or effects than the chapter has gifts or stars.
template <class T>
T* At(const std::vector<engine::Ref<T>>& list, std::int32_t i) {
    return i >= 0 && static_cast<std::size_t>(i) < list.size() ? list[static_cast<std::size_t>(i)].Get()
                                                               : nullptr;
}

void SetActive(engine::GameObject* object, bool on) {
    if (object) {
        object->SetActive(on);
    }
}

void PlaySound(const char* name) {
    if (GameMain::Ins) {
        GameMain::Ins->PlaySoundByName(name);
    }
}

} // namespace

// The picture's fill for the single stars in one big star. AddStar steps through the same values,
// 0, 0.4, 0.55 and 1, so a change here has to be made there too.
float GiftCtrl::FillFor(std::int32_t stars) {
    switch (stars) {
    case 0:
        return 0.0f;
    case 1:
        return 0.4f;
    case 2:
        return 0.55f;
    default:
        return 1.0f;
    }
}

// The star counts and the current big star are left out because Awake works them out anew.
GiftCtrl::GiftCtrl(const GiftCtrl& other)
    : Component(other), Units(other.Units), Mask(other.Mask), Bg(other.Bg), Star(other.Star),
      StarT(other.StarT), Stars(other.Stars), StarPS(other.StarPS), Tiaos(other.Tiaos),
      BigTiao(other.BigTiao), GiftBtns(other.GiftBtns), CanGetPS(other.CanGetPS), GetPS(other.GetPS),
      Gifts(other.Gifts), AllStar(other.AllStar), FlySeconds(other.FlySeconds) {}

engine::Image* GiftCtrl::CurrStar() const {
    return m_currStar.Get();
}

void GiftCtrl::SetCurrStar(std::int32_t index) {
    m_currStar = engine::Ref<engine::Image>(At(Stars, index));
}

// A missing chapter is logged and then treated as one with no levels, so the counts stay at 0 and
// the panel still draws.
void GiftCtrl::Awake() {
    SetActive(Mask.Get(), false);
    SetActive(Bg.Get(), false);
    allStarNum = 0;
    const AUnits* chapter = Chapter(Units);
    if (!chapter) {
        engine::Log::Error(engine::Format("GiftCtrl: there is no level chapter {0}", Units));
    }
    const std::int32_t levels = chapter ? static_cast<std::int32_t>(chapter->Levels.size()) : 0;
    maxStar = 3 * levels;
    auto& starInfo = SeveCtrl::LevelStarInfo();
    if (chapter && static_cast<std::size_t>(Units) < starInfo.size()) {
        const auto& row = starInfo[static_cast<std::size_t>(Units)];
        // Stars booked but not shown yet are left out: the pop-up flies them in.
        allStarNum = std::max(0, std::accumulate(row.begin(), row.end(), 0) - LevelStars::Unshown(Units));
    }
    // With 7 stars shown, two big stars are complete and the third gets the fill for 7 % 3 = 1,
    // which is 0.4.
    currStarNum = allStarNum / 3;
    // With every big star complete there is none left to fill, so the last one is kept as current;
    // InitStarAndTiao fills it with the others.
    if (currStarNum >= BigStarCount()) {
        SetCurrStar(BigStarCount() - 1);
    } else {
        SetCurrStar(currStarNum);
        if (engine::Image* star = CurrStar()) {
            star->SetFillAmount(FillFor(allStarNum % 3));
        }
    }
    ShowCounter();
    InitStarAndTiao();

    // The listener holds a Ref and tests it, so a click after this component is gone does nothing.
    // The index is captured by value, one per button.
    engine::Ref<GiftCtrl> self(this);
    for (std::size_t g = 0; g < GiftBtns.size(); ++g) {
        if (engine::Button* button = GiftBtns[g].Get()) {
            const auto id = static_cast<std::int32_t>(g);
            button->onClick.AddListener([self, id] {
                if (self) {
                    self->OpenGift(id);
                }
            });
        }
    }
}

void GiftCtrl::Start() {
    GiftInit();
}

void GiftCtrl::ShowCounter() {
    if (AllStar) {
        AllStar->SetText(engine::Format("{0}/{1}", allStarNum, maxStar));
    }
    if (BigTiao) {
        // A chapter without levels has maxStar 0; the bar then shows empty instead of dividing by
        // zero.
        BigTiao->SetValue(maxStar > 0 ? static_cast<float>(allStarNum) / static_cast<float>(maxStar) : 0.0f);
    }
}

// Draws the resting state without animation, from counts that Awake must have set. The current big
// star is skipped when the others are emptied, since Awake has already given it its partial fill.
void GiftCtrl::InitStarAndTiao() {
    for (std::int32_t i = 0; i < BigStarCount(); ++i) {
        engine::Image* star = At(Stars, i);
        if (star && i < currStarNum) {
            star->SetFillAmount(1);
        } else if (star && star != CurrStar()) {
            star->SetFillAmount(0);
        }
    }
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(Tiaos.size()); ++i) {
        engine::Slider* bar = At(Tiaos, i);
        if (!bar) {
            continue;
        }
        // Bars up to the last complete big star are full; so is the one leading on to a big star
        // already started.
        const bool full = i <= currStarNum - 2 || (i == currStarNum - 1 && allStarNum % 3 != 0);
        bar->SetValue(full ? 1.0f : 0.0f);
    }
    GiftInit();
    JudgeIsAllStar();
}

// Brings each gift button in line with the counts and the saved openings. It can be repeated at
// will and has to run after either of them changes.
void GiftCtrl::GiftInit() {
    const AUnits* chapter = Chapter(Units);
    if (!chapter) {
        return;
    }
    const auto& opened = SeveCtrl::GiftInfo();
    for (std::size_t g = 0; g < chapter->Gifts.size(); ++g) {
        const auto id = static_cast<std::int32_t>(g);
        engine::Button* button = At(GiftBtns, id);
        if (!button) {
            continue;
        }
        // NeedStar is compared with complete big stars, not single ones: a gift that needs 2
        // appears once 6 stars are in.
        if (currStarNum < chapter->Gifts[g].NeedStar) {
            button->gameObject().SetActive(false);
            continue;
        }
        button->gameObject().SetActive(true);
        // A chapter or gift that the save has no entry for counts as not opened.
        const bool isOpened = static_cast<std::size_t>(Units) < opened.size() &&
                              g < opened[static_cast<std::size_t>(Units)].size() &&
                              opened[static_cast<std::size_t>(Units)][g];
        SetActive(At(Gifts, id), isOpened);
        SetActive(At(CanGetPS, id), !isOpened);
        if (auto* pulse = button->gameObject().GetComponent<StarCtrl>()) {
            if (isOpened) {
                pulse->Close();
            } else {
                pulse->isStart = true;
            }
        }
    }
}

// Acts once there are as many complete big stars as levels. It runs on Awake as well as after a
// fly-in, so a finished chapter also shows Bg and plays the sound when it is opened again.
void GiftCtrl::JudgeIsAllStar() {
    const AUnits* chapter = Chapter(Units);
    if (!chapter || chapter->Levels.empty() ||
        currStarNum < static_cast<std::int32_t>(chapter->Levels.size())) {
        return;
    }
    SetActive(Bg.Get(), true);
    PlaySound("a8ZSXYTHC");
    // Empties the bars that InitStarAndTiao or AddStar has just filled, so it must run after them.
    for (auto& bar : Tiaos) {
        if (bar) {
            bar->SetValue(0);
        }
    }
}

void GiftCtrl::JudgeGift() {
    ShowCounter();
    GiftInit();
}

void GiftCtrl::CreateGift(std::int32_t num) {
    if (num <= 0) {
        return;
    }
    if (m_flying) {
        // The counts of a fly-in in progress would be overtaken; the stars are saved already and
        // show at the next opening.
        engine::Log::Warning("GiftCtrl: stars are still flying in; the new ones are not animated");
        return;
    }
    // Stars beyond the icons in the layout are skipped here, and AddStar counts them without a
    // flight.
    for (std::int32_t i = 0; i < num; ++i) {
        if (engine::RectTransform* icon = At(Star, i)) {
            icon->gameObject().SetActive(true);
        }
    }
    SetActive(Mask.Get(), true);
    // Set before the routine starts, so that a second call cannot start another one on the same
    // counts; AddStar clears it as its last step.
    m_flying = true;
    StartRoutine(AddStar(num));
}

// Adds one step per frame, so an empty bar takes about 20 frames, whatever the frame rate. The
// Refs are tested again after each frame, which ends the routine if the bar has gone; a null bar
// ends it at once. A burst that runs out is restarted while the bar still fills.
engine::Routine GiftCtrl::FillBar(engine::Slider* bar, UIBurst* burst) {
    engine::Ref<engine::Slider> held(bar);
    engine::Ref<UIBurst> sparks(burst);
    while (held && held->value() < 1.0f) {
        held->SetValue(std::min(1.0f, held->value() + kBarStep));
        if (sparks && !sparks->IsPlaying()) {
            sparks->Play();
        }
        co_await engine::NextFrame();
    }
}

engine::Routine GiftCtrl::AddStar(std::int32_t num) {
    // The last fly-in ended exactly on a complete big star and left the bar after it empty, so
    // that bar is filled first. allStarNum still holds the count before the new stars.
    if (allStarNum % 3 == 0 && currStarNum >= 1 && currStarNum < BigStarCount()) {
        co_await FillBar(At(Tiaos, currStarNum - 1), nullptr);
    }
    for (std::int32_t i = 0; i < num; ++i) {
        engine::RectTransform* icon = At(Star, i);
        engine::RectTransform* target = At(StarT, currStarNum);
        engine::Image* star = currStarNum < BigStarCount() ? CurrStar() : nullptr;
        if (!icon || !target || !star) {
            // More stars than the layout has icons or big stars: counted, not animated.
            if (icon) {
                icon->gameObject().SetActive(false);
            }
            continue;
        }
        // The flag lives in the coroutine's frame, which outlasts the suspension, so the callback
        // may refer to it. FlyIcon ties the tween to this component.
        bool arrived = false;
        engine::tween::Tween flight =
            FlyIcon(*icon, *target, FlySeconds, *this, [&arrived] { arrived = true; });
        // Without a tween nobody would call back and the wait below would never end, so the star
        // counts as landed.
        if (!flight) {
            icon->gameObject().SetActive(false);
            arrived = true;
        }
        co_await engine::WaitUntil([&arrived] { return arrived; });

        const float fill = star->fillAmount();
        // Moves the fill on by one star: 0 to 0.4, 0.4 to 0.55, 0.55 to 1. The limits lie between
        // those values so that rounding in the floats does not matter.
        star->SetFillAmount(fill < 0.3f ? 0.4f : fill < 0.5f ? 0.55f : 1.0f);
        PlaySound("a9JXOne");
        if (star->fillAmount() > 0.9f) {
            UIBurst* burst = At(StarPS, currStarNum);
            if (burst) {
                burst->Play();
            }
            // The bar to the next big star fills only if another star follows; otherwise it stays
            // empty until the next call, as InitStarAndTiao would draw it.
            if (i < num - 1) {
                co_await FillBar(At(Tiaos, currStarNum), burst);
            }
            // Raised only after the burst and the bar, which are both looked up by the index of
            // the big star just completed.
            ++currStarNum;
            if (currStarNum < BigStarCount()) {
                SetCurrStar(currStarNum);
            }
        }
        co_await engine::WaitForSeconds(0.1f);
    }
    // The total moves in one step after the last flight, so the counter label does not count
    // along; JudgeGift has to follow it.
    allStarNum += num;
    JudgeGift();
    SetActive(Mask.Get(), false);
    JudgeIsAllStar();
    m_flying = false;
}

// Pays out one gift. The index and the state are checked here again rather than left to the
// button's visibility.
void GiftCtrl::OpenGift(std::int32_t id) {
    const AUnits* chapter = Chapter(Units);
    if (!chapter || id < 0 || static_cast<std::size_t>(id) >= chapter->Gifts.size()) {
        engine::Log::Error(engine::Format("GiftCtrl: chapter {0} has no gift {1}", Units, id));
        return;
    }
    const AGift& gift = chapter->Gifts[static_cast<std::size_t>(id)];
    const auto& opened = SeveCtrl::GiftInfo();
    const bool isOpened = static_cast<std::size_t>(Units) < opened.size() &&
                          static_cast<std::size_t>(id) < opened[static_cast<std::size_t>(Units)].size() &&
                          opened[static_cast<std::size_t>(Units)][static_cast<std::size_t>(id)];
    // The layout hides locked gifts and covers opened ones; a call past it must not pay twice.
    if (isOpened || currStarNum < gift.NeedStar) {
        engine::Log::Warning(engine::Format("GiftCtrl: gift {1} of chapter {0} is {2}", Units, id,
                                            isOpened ? "already opened" : "still locked"));
        return;
    }
    SetActive(At(CanGetPS, id), false);
    engine::GameObject* effect = At(GetPS, id);
    // The effect is switched on before its bursts are played further down.
    SetActive(effect, true);
    SetActive(At(Gifts, id), true);
    if (engine::Button* button = At(GiftBtns, id)) {
        if (auto* pulse = button->gameObject().GetComponent<StarCtrl>()) {
            pulse->Close();
        }
    }
    if (effect) {
        for (UIBurst* burst : effect->GetComponentsInChildren<UIBurst>(true)) {
            burst->Play();
        }
    }
    const bool known = IsKnownReward(gift.Type);
    // An award pop-up for a kind nobody can grant would show a prize that never arrives.
    if (known) {
        UI_Award::CradeAwardUI(gift.Type, gift.NumOrID, 2);
    }
    // Runs before the reward is granted and before GiftInit, which reads the saved openings again
    // to redraw the buttons.
    SeveCtrl::SeveGift(Units, id);
    if (!GrantReward(gift.Type, gift.NumOrID)) {
        engine::Log::Error("没有这个奖励类型!~");
    }
    GiftInit();
}

// Passes on the linked objects and settings only; the star counts and the fly-in flag are run-time
// state and stay out.
void GiftCtrl::VisitFields(engine::FieldVisitor& visitor) {
    engine::Field(visitor, "Units", Units);
    engine::Field(visitor, "Mask", Mask);
    engine::Field(visitor, "Bg", Bg);
    engine::Field(visitor, "Star", Star);
    engine::Field(visitor, "StarT", StarT);
    engine::Field(visitor, "Stars", Stars);
    engine::Field(visitor, "StarPS", StarPS);
    engine::Field(visitor, "Tiaos", Tiaos);
    engine::Field(visitor, "BigTiao", BigTiao);
    engine::Field(visitor, "GiftBtns", GiftBtns);
    engine::Field(visitor, "CanGetPS", CanGetPS);
    engine::Field(visitor, "GetPS", GetPS);
    engine::Field(visitor, "Gifts", Gifts);
    engine::Field(visitor, "AllStar", AllStar);
    engine::Field(visitor, "FlySeconds", FlySeconds);
}
