/*
 * Drives the main menu: it shows saved player values, animates and pays the current task, runs the
 * gift box with its count-down, and opens other screens. Start subscribes to the events and the ad
 * center and fills the screen once; after that Update moves the task bar, the CoundDown routine
 * ticks the gift wait, and clicks and events do the rest. The field second ties the gift box
 * together: the routine lowers it, a watched ad sets it to 1, and OpenGift refuses while it is
 * above 0. Unsubscribe undoes what Start registered.
 */
#include "game/screens/UI_Hall.h"

#include "game/ads/ADCenter.h"
#include "game/base/CarSetting.h"
#include "game/base/EventKey.h"
#include "game/base/EventManager.h"
#include "game/base/EventMessageArgs.h"
#include "game/base/GameSetting.h"
#include "game/common/AudioMgr.h"
#include "game/core/GameMain.h"
#include "game/data/Reward.h"
#include "game/data/SeveCtrl.h"
#include "game/data/TaskCtrl.h"
#include "game/net/ICMgr.h"
#include "game/net/RacNetCtrl.h"
#include "game/net/RankConnect.h"
#include "game/screens/ARank.h"
#include "game/screens/DrawPrice.h"
#include "game/screens/FlyIcon.h"
#include "game/screens/HallGiftAni.h"
#include "game/screens/UIBurst.h"
#include "game/screens/UI_Award.h"
#include "game/screens/UI_Tip.h"
#include "game/ui/UIMgr.h"
#include "game/world/StarCtrl.h"

#include "engine/assets/Assets.h"
#include "engine/core/Clock.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/StringFormat.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

namespace {

/// Seconds a prize takes to fly to its counter.
constexpr float kFlySeconds = 1.0f;

std::int32_t Info(GameInfo key) {
    return SeveCtrl::PlayerInfo()[key];
}

bool IsRollingSum(TaskType type) {
    return type == TaskType::Add_Grade || type == TaskType::Add_Run || type == TaskType::Add_Rotate ||
           type == TaskType::Add_Fly;
}

/// Progress of the current task and its target: the window sum against TaskNum1 for the rolling
/// sums, the saved count against TaskNum for the others.
std::pair<std::int32_t, std::int32_t> TaskProgress() {
    const ATask& task = TaskCtrl::Run().CurrTask;
    if (IsRollingSum(task.TaskType)) {
        // A missing queue counts as a sum of 0, so a target of 500 shows as "0/500".
        return {TaskCtrl::Run().GradeQueue ? TaskCtrl::Run().GradeQueue->GetSum() : 0, task.TaskNum1};
    }
    return {Info(GameInfo::TaskCom), task.TaskNum};
}

// Authored references may be unset, so this helper and the two below accept null: the setters do
// nothing and ActiveSelf answers false.
void SetActive(engine::GameObject* object, bool active) {
    if (object) {
        object->SetActive(active);
    }
}

bool ActiveSelf(const engine::GameObject* object) {
    return object && object->activeSelf();
}

void SetInteractable(engine::GameObject* object, bool interactable) {
    if (auto* button = object ? object->GetComponent<engine::Button>() : nullptr) {
        button->SetInteractable(interactable);
    }
}

/// A uniform pick from `count` entries, seeded by the game clock in whole seconds.
std::int32_t PickIndex(std::size_t count) {
    // The count must be above 0, because the result is used as an index. OpenGift turns an empty
    // list into a gold prize instead of coming here.
    return GameMain::RangeInt(0, static_cast<std::int32_t>(count),
                              static_cast<std::int32_t>(engine::Time::GameTime()));
}

} // namespace

// Copies the authored references and the curve only. Running state such as m_subscribed,
// m_countDown and the task animation is not carried over, so a copy does its own subscribing in
// Start.
UI_Hall::UI_Hall(const UI_Hall& other)
    : UIMain(other), Set(other.Set), SetToggle(other.SetToggle), SetButton(other.SetButton),
      Teach(other.Teach), Gift(other.Gift), GiftAni(other.GiftAni), DaoJiShiAD(other.DaoJiShiAD),
      DaoJiShi(other.DaoJiShi), GiftAD(other.GiftAD), AD(other.AD), Gold(other.Gold), Grade(other.Grade),
      MaxGrade(other.MaxGrade), Nick(other.Nick), MyCountry(other.MyCountry), TaskContent(other.TaskContent),
      TaskNum(other.TaskNum), TaskSlider(other.TaskSlider), Mask(other.Mask), Curve(other.Curve),
      RenWuPS(other.RenWuPS), Shop(other.Shop), ShopSuoObj(other.ShopSuoObj),
      ShowShopEffect(other.ShowShopEffect), ShowLevelEffect(other.ShowLevelEffect), GoldPS(other.GoldPS),
      GoldImg(other.GoldImg), GiftPS(other.GiftPS) {}

// Covers a hall destroyed without OnDestroy; after OnDestroy the call does nothing.
UI_Hall::~UI_Hall() {
    Unsubscribe();
}

// Lists the same fields as the copy constructor. A new authored field belongs in both places, or a
// copied hall loses it.
void UI_Hall::VisitFields(engine::FieldVisitor& visitor) {
    engine::Field(visitor, "Set", Set);
    engine::Field(visitor, "SetToggle", SetToggle);
    engine::Field(visitor, "SetButton", SetButton);
    engine::Field(visitor, "Teach", Teach);
    engine::Field(visitor, "Gift", Gift);
    engine::Field(visitor, "GiftAni", GiftAni);
    engine::Field(visitor, "DaoJiShiAD", DaoJiShiAD);
    engine::Field(visitor, "DaoJiShi", DaoJiShi);
    engine::Field(visitor, "GiftAD", GiftAD);
    engine::Field(visitor, "AD", AD);
    engine::Field(visitor, "Gold", Gold);
    engine::Field(visitor, "Grade", Grade);
    engine::Field(visitor, "MaxGrade", MaxGrade);
    engine::Field(visitor, "Nick", Nick);
    engine::Field(visitor, "MyCountry", MyCountry);
    engine::Field(visitor, "TaskContent", TaskContent);
    engine::Field(visitor, "TaskNum", TaskNum);
    engine::Field(visitor, "TaskSlider", TaskSlider);
    engine::Field(visitor, "Mask", Mask);
    engine::Field(visitor, "Curve", Curve);
    engine::Field(visitor, "RenWuPS", RenWuPS);
    engine::Field(visitor, "Shop", Shop);
    engine::Field(visitor, "ShopSuoObj", ShopSuoObj);
    engine::Field(visitor, "ShowShopEffect", ShowShopEffect);
    engine::Field(visitor, "ShowLevelEffect", ShowLevelEffect);
    engine::Field(visitor, "GoldPS", GoldPS);
    engine::Field(visitor, "GoldImg", GoldImg);
    engine::Field(visitor, "GiftPS", GiftPS);
}

// --- Lifecycle ---------------------------------------------------------------------------------

void UI_Hall::Awake() {
    UIMain::Awake();
    engine::Ref<UI_Hall> self(this);
    for (std::size_t k = 0; k < SetToggle.size(); ++k) {
        if (engine::Toggle* toggle = SetToggle[k].Get()) {
            // The index k is captured by value because it is also the GameInfo key: toggle k is
            // saved under the key with value k. The order of SetToggle therefore has to match the
            // start of that enum.
            toggle->onValueChanged.AddListener([self, k](const bool&) {
                if (self) {
                    self->SetPut(static_cast<std::int32_t>(k));
                }
            });
        }
    }
    // The settings button is a toggle, not a button: a button would reach OnButtonClick, which
    // knows no settings branch.
    if (engine::Toggle* button = SetButton.Get()) {
        button->onValueChanged.AddListener([self](const bool& on) {
            if (!self) {
                return;
            }
            if (self->gameMain) {
                self->gameMain->PlaySoundByName("a10Button");
            }
            SetActive(self->Set.Get(), on);
            // Only opening the panel is reported; switching the toggle off just hides it.
            if (on) {
                self->ClickSet();
            }
        });
    }
}

void UI_Hall::Start() {
    EventManager::RegisterEvent(EventKey::GOLDPS, this, &UI_Hall::GiftBack);
    EventManager::RegisterEvent(EventKey::CHANGEINFO, this, &UI_Hall::SetMyInfo);
    m_centerLink.Attach(gameMain ? gameMain->ADCenter : nullptr);
    // These callbacks hold a plain this, unlike the Ref captures elsewhere in the class, so
    // m_centerLink.Stop() has to run before the hall is gone. Unsubscribe does that from both
    // OnDestroy and the destructor.
    m_centerLink.Listen([this](std::int32_t a, const std::optional<std::string>& b) { LoadBack(a, b); },
                        [this](std::int32_t a, const std::optional<std::string>& b) { PlayADBack(a, b); });
    m_subscribed = true;

    SetActive(ShowLevelEffect.Get(), false);
    SetActive(Set.Get(), false);
    if (engine::Toggle* button = SetButton.Get()) {
        // Set without notifying, so that resetting the toggle neither plays the click sound nor
        // runs the listener from Awake.
        button->SetIsOnWithoutNotify(false);
    }
    if (Grade) {
        Grade->SetText(std::to_string(gameMain ? gameMain->CurrGrade : 0));
    }
    if (GiftAni) {
        // Kept still until GetGiftTime below decides between a waiting box and a ready one; DJSOK
        // switches the animation on.
        GiftAni->SetEnabled(false);
    }

    GetPut();
    // SetTask has to run before PlayTask: it stores CurrTaskIsOver, which PlayTask reads, and
    // zeroes the bar that PlayTask then places. RefreshGold and CanGetCar follow, so they read the
    // saved values after any payment PlayTask made.
    SetTask();
    PlayTask();
    RefreshGold();
    CanGetCar();
    GetGiftTime();
    SetMyInfo();
    EnableAd();

    // The score ranking is asked for again only when LastRankTime is at least 30 minutes old: 29
    // minutes sends nothing, 30 does.
    if (gameMain && gameMain->RankConnect &&
        (GameMain::Now() - gameMain->LastRankTime).TotalMinutes() >= 30) {
        gameMain->RankConnect->SendQuest(RankType::Score);
    }
    // First visit only: the tutorial is shown and the flag saved at once, so the next hall skips
    // this block even if the player quits during the tutorial.
    if (Info(GameInfo::IsAgainGame) == 0) {
        SetActive(Teach.Get(), true);
        SeveCtrl::SeveInfo(GameInfo::IsAgainGame, 1);
        if (gameMain && gameMain->RacNetCtrl) {
            gameMain->RacNetCtrl->GetRacRecord(1, 1);
        }
    }
    if (MaxGrade) {
        MaxGrade->SetText(std::to_string(Info(GameInfo::MaxGrade)));
    }
}

void UI_Hall::Update() {
    // PlayTask sets isShow when the bar has a distance to cover; in other frames there is nothing
    // to do here.
    if (!isShow) {
        return;
    }
    if (time < TaskAnimSeconds()) {
        time += engine::Time::DeltaTime();
        if (TaskSlider) {
            // The curve is read at seconds, not at a 0 to 1 share, and scales the distance. With
            // min 0.2, diff 0.3 and a curve value of 0.5 the bar stands at 0.35; it lands on the
            // task's real progress when the curve ends at 1.
            TaskSlider->SetValue(min + diff * Curve.Evaluate(time));
        }
        return;
    }
    // The animation is over: the mask goes, and the timer and flag are reset before any payment,
    // so this block runs once per animation.
    SetActive(Mask.Get(), false);
    time = 0;
    isShow = false;
    // A completed task is paid here, after the bar has filled, and not when PlayTask starts.
    if (gameMain && gameMain->CurrTaskIsOver) {
        FinishTask();
    }
}

void UI_Hall::OnDestroy() {
    Unsubscribe();
}

// Called from OnDestroy and from the destructor. The flag m_subscribed lets the first call do the
// work and turns later ones, or a hall whose Start never ran, into no-ops.
void UI_Hall::Unsubscribe() {
    if (!m_subscribed) {
        return;
    }
    m_subscribed = false;
    EventManager::UnRegisterEvent(EventKey::GOLDPS, this, &UI_Hall::GiftBack);
    EventManager::UnRegisterEvent(EventKey::CHANGEINFO, this, &UI_Hall::SetMyInfo);
    // Safe when the ad center went first (the game shutting down with the hall open).
    m_centerLink.Stop();
    DisableAD();
}

// --- Settings ----------------------------------------------------------------------------------

void UI_Hall::GetPut() {
    for (std::size_t k = 0; k < SetToggle.size(); ++k) {
        if (engine::Toggle* toggle = SetToggle[k].Get()) {
            // The toggle's index is read as a GameInfo key, with a bound check against Count. Only
            // a saved 1 means on; other values show as off.
            const bool on =
                k < static_cast<std::size_t>(GameInfo::Count) && Info(static_cast<GameInfo>(k)) == 1;
            // Set without notifying: a change event would reach SetPut and save back the value
            // just read. ApplySound is therefore called directly.
            toggle->SetIsOnWithoutNotify(on);
            ApplySound(static_cast<std::int32_t>(k), on);
        }
    }
}

void UI_Hall::SetPut(std::int32_t a) {
    // The index must be valid both as a GameInfo key and as a toggle, since it is used for both
    // below.
    if (a < 0 || a >= static_cast<std::int32_t>(GameInfo::Count) ||
        static_cast<std::size_t>(a) >= SetToggle.size() || !SetToggle[static_cast<std::size_t>(a)]) {
        engine::Log::Error(engine::Format("UI_Hall: no settings toggle {0}", a));
        return;
    }
    const bool on = SetToggle[static_cast<std::size_t>(a)]->isOn();
    SeveCtrl::SeveInfo(static_cast<GameInfo>(a), on ? 1 : 0);
    ApplySound(a, on);
}

void UI_Hall::ApplySound(std::int32_t a, bool on) const {
    // The switches are "mute" switches: the saved values start at 0 and the game starts with sound.
    ::AudioMgr* audio = gameMain ? gameMain->AudioMgr : nullptr;
    if (!audio) {
        return;
    }
    // Only Music and Sound act on the mixer. Other switches are saved by SetPut and change nothing
    // here.
    if (a == static_cast<std::int32_t>(GameInfo::Music)) {
        audio->SetMute(::AudioMgr::AudioType::back, on);
    } else if (a == static_cast<std::int32_t>(GameInfo::Sound)) {
        audio->SetMute(::AudioMgr::AudioType::effect, on);
    }
}

void UI_Hall::ClickSet() {
    Report("setting");
}

void UI_Hall::ChangeSkybox() {
    if (engine::Camera* camera = engine::Camera::Main()) {
        camera->SetClearFlags(engine::CameraClearFlags::SolidColor);
    }
}

// --- Task --------------------------------------------------------------------------------------

void UI_Hall::SetTask() {
    // With no task left both labels are emptied and the bar is hidden. CurrTaskIsOver is not
    // touched on this path; PlayTask tests IsFinish itself before reading it.
    if (TaskCtrl::Run().IsFinish) {
        if (TaskContent) {
            TaskContent->SetText("");
        }
        if (TaskNum) {
            TaskNum->SetText("");
        }
        if (TaskSlider) {
            TaskSlider->gameObject().SetActive(false);
        }
        return;
    }
    const auto [done, target] = TaskProgress();
    if (TaskNum) {
        TaskNum->SetText(engine::Format("{0}/{1}", done, target));
    }
    if (gameMain) {
        // Stored on gameMain because PlayTask and Update read it later to decide on payment.
        // Progress of 5 against a target of 5 counts as complete, 4 does not.
        gameMain->CurrTaskIsOver = done >= target;
    }
    if (TaskContent) {
        TaskContent->SetText(TaskCtrl::Run().CurrTask.TaskContent);
    }
    if (TaskSlider) {
        TaskSlider->SetValue(0);
    }
}

void UI_Hall::PlayTask() {
    if (TaskCtrl::Run().IsFinish) {
        return;
    }
    const auto [done, target] = TaskProgress();
    const bool complete = gameMain && gameMain->CurrTaskIsOver;
    const std::int32_t last = gameMain ? gameMain->LastNum : 0;
    // A target of 0 would divide by zero: such a task is only ever empty or complete.
    const float end = complete     ? 1.0f
                      : target > 0 ? static_cast<float>(done) / static_cast<float>(target)
                                   : 0.0f;
    // The bar starts where it stood last time, capped at full. With LastNum 2, progress 5 and
    // target 10 it starts at 0.2, ends at 0.5 and diff is 0.3; a LastNum of 12 would start it at
    // 1.
    min = target > 0 ? std::min(static_cast<float>(last) / static_cast<float>(target), 1.0f) : 0.0f;
    diff = end - min;
    if (TaskSlider) {
        TaskSlider->SetValue(min);
    }
    time = 0;
    // Only a bar that has to grow is animated. The mask stays up meanwhile and Update takes over,
    // including the payment of a complete task.
    if (diff > 0) {
        isShow = true;
        SetActive(Mask.Get(), true);
        return;
    }
    SetActive(Mask.Get(), false);
    // Progress can also have gone down (a chain broken): the bar shows where the task stands.
    if (TaskSlider) {
        // With LastNum 4, progress 1 and target 5, diff is -0.6, and the bar is put straight at
        // 0.2.
        TaskSlider->SetValue(end);
    }
    // A complete task the bar has nothing to animate for is still paid, or it would stay for ever.
    if (complete) {
        // Example: LastNum, progress and target are all 5, so the bar starts and ends at 1, diff
        // is 0, and Update would never get to pay.
        FinishTask();
    }
}

void UI_Hall::FinishTask() {
    if (RenWuPS) {
        RenWuPS->gameObject().SetActive(true);
        RenWuPS->Play();
    }
    if (gameMain) {
        gameMain->PlaySoundByName("a7WCRW");
    }
    // Preform comes before SetTask, so that the labels, the bar and CurrTaskIsOver are worked out
    // again from the task state it leaves behind.
    TaskCtrl::Preform();
    SetTask();
}

// --- Gold and shop -----------------------------------------------------------------------------

void UI_Hall::RefreshGold() {
    if (Gold) {
        Gold->SetText(std::to_string(Info(GameInfo::Gold)));
    }
}

// Called whenever gold or cars may have changed: from Start, after a gift and after a prize comes
// back. Repeated calls are harmless to the lock, since UnlockShop acts only while the lock is
// showing.
void UI_Hall::CanGetCar() {
    if (DrawPrice::CanDraw()) {
        UnlockShop();
        if (Shop) {
            Shop->isStart = true;
        }
        // Remembered in the save, so that a later hall can show the shop unlocked even when no
        // draw can be paid.
        SeveCtrl::SeveInfo(GameInfo::IsShopOpen, 1);
        return;
    }
    if (Shop) {
        Shop->Close();
    }
    // A shop the player can enter stays open once it opened, to choose between owned cars.
    if (gameMain && gameMain->ShopEnabled && Info(GameInfo::IsShopOpen) == 1) {
        UnlockShop();
    }
}

// The lock object itself is the state: once it is hidden, later calls return here and the unlock
// effect does not play again in this hall.
void UI_Hall::UnlockShop() {
    if (!ActiveSelf(ShopSuoObj.Get())) {
        return;
    }
    if (engine::GameObject* effect = ShowShopEffect.Get()) {
        effect->SetActive(true);
        if (auto* burst = effect->GetComponent<UIBurst>()) {
            burst->Play();
        }
    }
    // No null test is needed, because ActiveSelf answered true above only for an object that
    // exists.
    ShopSuoObj->SetActive(false);
    if (engine::Transform* parent = Shop ? Shop->transform().Parent() : nullptr) {
        parent->gameObject().SetActive(true);
    }
}

// --- Player ------------------------------------------------------------------------------------

void UI_Hall::SetMyInfo(EventMessageArgs*) {
    // Also the handler for CHANGEINFO, so a nickname or country changed while the hall is open
    // shows at once. The values come from the save and the event's arguments are ignored.
    if (Nick) {
        Nick->SetText(SeveCtrl::PlayerInfoStr()[GameInfoStr::MyNickName]);
    }
    if (engine::Image* flag = MyCountry.Get()) {
        ARank::ShowFlag(*flag, Info(GameInfo::Country));
    }
}

// --- Gift box ----------------------------------------------------------------------------------

void UI_Hall::GetGiftTime() {
    const engine::TimeSpan elapsed = GameMain::Now() - SeveCtrl::LastGetGiftTime();
    const std::int32_t giftTime = gameMain && gameMain->GameSetting ? gameMain->GameSetting->GiftTime : 0;
    // Minutes() is the minutes part of the span, not its total. After 65 minutes with a GiftTime
    // of 10 it gives 5 and takes the waiting branch, where ShowDaoJiShi finds a negative remainder
    // and opens the box. Without settings giftTime is 0 and the box shows as ready, though
    // OpenGift still refuses.
    if (elapsed.Minutes() < giftTime) {
        ShowDaoJiShi(elapsed);
    } else {
        DJSOK();
    }
}

void UI_Hall::ShowDaoJiShi(engine::TimeSpan t) {
    const GameSetting* setting = gameMain ? gameMain->GameSetting : nullptr;
    const std::int32_t giftTime = setting ? setting->GiftTime : 0;
    const std::int32_t offerFrom = setting ? setting->GetGiftTime : 0;
    const engine::TimeSpan remaining = engine::TimeSpan::FromSeconds(giftTime * 60.0) - t;

    SetActive(Gift.Get(), true);
    SetInteractable(Gift.Get(), false);
    SetActive(DaoJiShiAD.Get(), true);
    if (HallGiftAni* ani = GiftAni.Get()) {
        // The animation is stopped first; then the size and rotation it may have left are put
        // back, so the waiting box rests upright.
        ani->SetEnabled(false);
        if (auto* rect = dynamic_cast<engine::RectTransform*>(&ani->transform())) {
            rect->SetSizeDelta(GiftIconRest);
        }
        ani->transform().SetLocalRotation(engine::Quat::Identity());
    }
    // With a GiftTime of 10 and 3 min 20 s elapsed, 6 min 40 s remain, so second becomes 400.
    second = remaining.Minutes() * 60 + remaining.Seconds();
    ShowSecond();
    // Offers the ad at once when the wait is already short: with offerFrom 5 a remainder of 4:59
    // qualifies and 6:40 does not. CoundDown makes the offer later in the second case.
    OfferSkip(remaining.Minutes() < offerFrom);

    // One count-down at a time: a new wait replaces the one running.
    StopRoutine(m_countDown);
    m_countDown = {};
    if (second <= 0) {
        // What the count-down's first step would do (an hour or more has passed).
        DJSOK();
        return;
    }
    m_countDown = StartRoutine(CoundDown());
}

// Ticks once a second and re-reads second after each pause, so a value set from outside takes
// effect at the next tick. When the ad's reward sets it to 1, that tick brings it to 0 and readies
// the box.
engine::Routine UI_Hall::CoundDown() {
    while (second > 0) {
        co_await engine::WaitForSeconds(1);
        --second;
        ShowSecond();
        const GameSetting* setting = gameMain ? gameMain->GameSetting : nullptr;
        // The setting is in minutes: 5 makes the offer appear when 300 seconds are left.
        if (setting && second == setting->GetGiftTime * 60) {
            OfferSkip(true);
        }
        if (second <= 0) {
            // The handle is cleared before DJSOK, which stops whatever m_countDown holds;
            // otherwise the routine would stop itself while still running.
            m_countDown = {};
            DJSOK();
        }
    }
}

void UI_Hall::ShowSecond() {
    if (DaoJiShi) {
        DaoJiShi->SetText(engine::Format("{0}:{1}", GameMain::JudgeSingle(second / 60),
                                         GameMain::JudgeSingle(second % 60)));
    }
}

// Keeps the ad button's picture, its clickability and the AD object in step, so that a hidden
// offer cannot be pressed.
void UI_Hall::OfferSkip(bool offered) {
    if (engine::Image* image = GiftAD.Get()) {
        image->SetEnabled(offered);
        SetInteractable(&image->gameObject(), offered);
    }
    SetActive(AD.Get(), offered);
}

// Puts the box in its ready state, reversing what ShowDaoJiShi set: the animation runs, the timer
// group is hidden and the box can be clicked. A count-down still running is stopped, or it would
// go on ticking behind a ready box.
void UI_Hall::DJSOK() {
    SetActive(Gift.Get(), true);
    if (GiftAni) {
        GiftAni->SetEnabled(true);
    }
    SetActive(DaoJiShiAD.Get(), false);
    SetInteractable(Gift.Get(), true);
    StopRoutine(m_countDown);
    m_countDown = {};
}

void UI_Hall::OpenGift() {
    // Guards the prize itself and does not rely on the button being disabled during the wait.
    if (second > 0) {
        return;
    }
    const GameSetting* setting = gameMain ? gameMain->GameSetting : nullptr;
    if (!setting) {
        engine::Log::Error("UI_Hall: no GameSetting; the gift box stays shut");
        return;
    }
    std::vector<TaskAward> kinds;
    // The weights become repeated entries. Weights of 5 gold, 3 car and 2 theme make 10 entries,
    // so gold has 5 chances in 10; with every theme owned the list shrinks to 8 and gold has 5 in
    // 8. Negative weights count as 0.
    kinds.insert(kinds.end(), static_cast<std::size_t>(std::max(setting->GetGoldOdds, 0)), TaskAward::Gold);
    if (!SeveCtrl::IsHaveAllLotteryCars()) {
        kinds.insert(kinds.end(), static_cast<std::size_t>(std::max(setting->GetCarOdds, 0)), TaskAward::Car);
    }
    if (!SeveCtrl::IsHaveAllTheme()) {
        kinds.insert(kinds.end(), static_cast<std::size_t>(std::max(setting->GetThemeOdds, 0)),
                     TaskAward::Theme);
    }
    // Shuffles from the back, swapping entry i - 1 with one from 0 to i - 1. Without it the kinds
    // would lie in blocks, and the clock-seeded pick below would run over them in a fixed order.
    for (std::size_t i = kinds.size(); i > 1; --i) {
        std::swap(kinds[i - 1],
                  kinds[static_cast<std::size_t>(engine::Random::Range(0, static_cast<std::int32_t>(i)))]);
    }
    // With no weight left at all (every weight 0) the box still gives gold rather than nothing.
    TaskAward kind =
        kinds.empty() ? TaskAward::Gold : kinds[static_cast<std::size_t>(PickIndex(kinds.size()))];

    std::int32_t value = 0;
    if (kind == TaskAward::Car) {
        std::vector<std::int32_t> cars;
        const auto& owned = SeveCtrl::PlayerCar();
        const auto* table = gameMain->CarSetting;
        // Both sizes bound the loop, because i indexes the car table as well as the owned list; a
        // missing table leaves the list empty.
        for (std::size_t i = 0; table && i < table->Players.size() && i < owned.size(); ++i) {
            if (!owned[i] && table->Players[i].ObType == ObtainType::Lottery) {
                cars.push_back(static_cast<std::int32_t>(i));
            }
        }
        if (cars.empty()) {
            // Only the kind changes here. The gold branch below comes after both lists, so it also
            // sets an amount for a car or theme prize that fell back to gold.
            kind = TaskAward::Gold;
        } else {
            value = cars[static_cast<std::size_t>(PickIndex(cars.size()))];
        }
    } else if (kind == TaskAward::Theme) {
        std::vector<std::int32_t> themes;
        const auto& owned = SeveCtrl::Theme();
        for (std::size_t i = 0; i < owned.size(); ++i) {
            if (!owned[i]) {
                themes.push_back(static_cast<std::int32_t>(i));
            }
        }
        if (themes.empty()) {
            kind = TaskAward::Gold;
        } else {
            value = themes[static_cast<std::size_t>(PickIndex(themes.size()))];
        }
    }
    if (kind == TaskAward::Gold) {
        value = GameMain::RangeInt(setting->MinGold, setting->MaxGold,
                                   static_cast<std::int32_t>(engine::Time::GameTime()));
    }
    // The prize and the box's new wait are stored together or not at all.
    engine::SettingsStore::Batch stored(engine::SettingsStore::Shared());
    // The prize is granted before the pop-up is asked for, so it does not depend on the player
    // collecting it or on the screen opening.
    GrantReward(kind, value);
    if (kind == TaskAward::Car) {
        UnlockShop();
    }
    UI_Award::CradeAwardUI(kind, value, 0);
    SeveCtrl::LastGetGiftTime() = GameMain::Now();
    // Stored at once: an exit that is not a clean quit must not offer the opened box again.
    gameMain->SeveGiftTime();
    // Must follow the new LastGetGiftTime: it reads that time, starts the next wait and raises
    // second, which blocks a further click on the box.
    GetGiftTime();
    CanGetCar();
}

void UI_Hall::GiftBack(EventMessageArgs* a) {
    const auto* type = a ? a->GetMessage<TaskAward>("type") : nullptr;
    if (!type) {
        engine::Log::Error("UI_Hall: GOLDPS without a prize type");
        return;
    }
    // A flight lasts a second and the hall may be closed meanwhile, so the arrival callbacks hold
    // a Ref and test it.
    engine::Ref<UI_Hall> self(this);
    if (*type == TaskAward::Gold) {
        if (GoldPS && GoldImg) {
            FlyIcon(*GoldPS, *GoldImg, kFlySeconds, *this, [self] {
                if (!self) {
                    return;
                }
                // The counter changes when the icon arrives, not when the event does; without the
                // icon or its target it is refreshed straight away.
                self->RefreshGold();
                if (auto* pop =
                        self->GoldImg ? self->GoldImg->gameObject().GetComponent<StarCtrl>() : nullptr) {
                    pop->isEat = true;
                }
            });
        } else {
            RefreshGold();
        }
    } else if (GiftPS && Shop) {
        // Prizes other than gold fly to the shop button. If either object is unset the flight is
        // skipped, which loses nothing but the animation.
        FlyIcon(*GiftPS, Shop->transform(), kFlySeconds, *this, [self] {
            if (self && self->Shop) {
                self->Shop->isEat = true;
            }
        });
    }
    // Runs at once instead of on arrival, because it reads the save, not the counter: the shop can
    // unlock while the icon is still flying.
    CanGetCar();
}

// --- Advertisements ----------------------------------------------------------------------------

void UI_Hall::EnableAd() {
    engine::Ref<UI_Hall> self(this);
    giftAd.OnReward = [self] {
        if (!self) {
            return;
        }
        // The running count-down reaches 0 at its next step and the box opens.
        self->second = 1;
        self->Report("ab_reward_rf");
    };
    giftAd.Enable();
}

void UI_Hall::DisableAD() {
    giftAd.Disable();
}

void UI_Hall::LoadBack(std::int32_t a, const std::optional<std::string>& b) {
    // For the ad center's callbacks an absent or empty b counts as success and any text as
    // failure. Only id 3 is handled here; a finished load is played immediately.
    if (a == 3 && (!b || b->empty()) && gameMain && gameMain->ADCenter) {
        gameMain->ADCenter->Play(3);
    }
}

void UI_Hall::PlayADBack(std::int32_t a, const std::optional<std::string>& b) {
    if (a != 3) {
        return;
    }
    if (!b || b->empty()) {
        Report("ab_banner");
    } else if (gameMain && gameMain->ADCenter) {
        // A failed play loads the ad again, and LoadBack plays it once loaded. The cycle ends when
        // a play succeeds or a load fails.
        gameMain->ADCenter->Load(3);
    }
}

// --- Buttons -----------------------------------------------------------------------------------

bool UI_Hall::OpenScreen(std::string_view name) {
    if (!gameMain || !gameMain->UIMgr) {
        engine::Log::Error("UI_Hall: no screen manager to open " + std::string(name));
        return false;
    }
    // The result tells callers whether a screen really exists; those that leave the hall close it
    // only on true.
    return gameMain->UIMgr->CreateUIByPath(engine::Format(GameMain::UIPath, name), true) != nullptr;
}

void UI_Hall::Report(const std::string& key) const {
    if (gameMain && gameMain->ICMgr) {
        gameMain->ICMgr->SendEvent(key, InformationCollection::IcSdkEnum::All);
    }
}

void UI_Hall::OnButtonClick(engine::Button& b) {
    const std::string& name = b.name();
    // Leaves before the click sound, so this button is silent and is not logged as unknown.
    if (name == "Next") {
        return;
    }
    if (gameMain) {
        gameMain->PlaySoundByName("a10Button");
    }
    // A screen that cannot open leaves the hall where it is rather than the player on nothing.
    if (name == "btn_Level") {
        OpenScreen("Select");
    } else if (name == "btn_StartEndless") {
        Report("level");
        // Here gameMain closes the hall, not Close() as in the branches below. If the level screen
        // fails to open the hall stays, though the click was already reported.
        if (OpenScreen("Level") && gameMain) {
            gameMain->CloseHall();
        }
    } else if (name == "btn_Rank") {
        const bool opened = OpenScreen("Rank");
        // Reported whether or not the screen opened, but before the hall closes.
        Report("ranking");
        if (opened) {
            Close();
        }
    } else if (name == "btn_Head") {
        if (OpenScreen("MyInfo")) {
            Close();
        }
    } else if (name == "btn_ChangeNick") {
        // The hall stays open underneath, so the CHANGEINFO event can refresh the nickname through
        // SetMyInfo.
        OpenScreen("ChangeName");
        Report("name");
    } else if (name == "btn_LiWu") {
        Report("vedioRewardfree");
        OpenGift();
    } else if (name == "btn_GiftAD") {
        Report("vedioReward");
        giftAd.Look();
    } else if (name == "btn_Shop") {
        if (gameMain && gameMain->ShopEnabled) {
            if (OpenScreen("Shop")) {
                Close();
            }
        } else {
            // A shop that is not enabled answers with a tip and the hall stays; without settings
            // the tip's text is empty. The click is reported in both cases.
            UI_Tip::Create(gameMain && gameMain->GameSetting ? gameMain->GameSetting->WaitTip
                                                             : std::string());
        }
        Report("shop");
    } else {
        LogUnknownButton(b);
    }
}
