/*
 * Keeps a rewarded advertisement loaded and settles each play as a payout or a failure. Enable
 * hooks a new helper and starts its load, whose result sets isLoad; Look then marks the play in
 * GameMain::CurrADType and starts it, and EndOfPlay handles the outcome. That mark is shared game
 * state: a success pays only while it reads Award, and it is cleared before the payout, so a
 * repeated report pays nothing.
 */
#include "game/screens/RewardedAd.h"

#include "game/core/GameMain.h"
#include "game/net/ICMgr.h"
#include "game/screens/UI_Tip.h"

#include "engine/core/Log.h"

RewardedAd::~RewardedAd() {
    // The helper callbacks capture `this`, so they have to be unhooked before the object goes.
    Disable();
}

void RewardedAd::Enable() {
    // Replaced helpers that finished are dropped; this may run inside one's own callback, which
    // touches nothing of it afterwards.
    std::erase_if(m_replaced, [](const auto& helper) { return !helper->Playing(); });
    if (aDPlayHelper && aDPlayHelper->Playing() && aDPlayHelper->useing) {
        // Called while the center answers the running play (a payout that re-arms the offer):
        // the sequence goes on to its follow-up advertisement, so the helper lives on.
        aDPlayHelper->OnLoad = nullptr;
        // OnCheck stays hooked, so the running sequence can still ask OnRewardCheck whether a
        // second advertisement follows.
        aDPlayHelper->OnPlay = [this](const std::optional<std::string>& result) { EndOfPlay(result, false); };
        m_replaced.push_back(std::move(aDPlayHelper));
    } else if (aDPlayHelper) {
        aDPlayHelper->Release();
        Unhook(*aDPlayHelper);
        aDPlayHelper.reset();
    }
    GameMain* main = GameMain::Ins;
    if (!main || !main->ADCenter) {
        engine::Log::Error("RewardedAd: no ad center; the advertisement offer stays off");
        return;
    }
    aDPlayHelper =
        std::make_unique<OrvelBasic::AD::ADPlayHelper>(main->ADCenter, std::vector<std::int32_t>{0, 1});
    // Reset, with the hooks below, ahead of Load: a result arriving inside that call would
    // otherwise be missed or overwritten.
    isLoad = false;
    aDPlayHelper->OnLoad = [this](const std::optional<std::string>& result) { OnLoadBack(result); };
    aDPlayHelper->OnPlay = [this](const std::optional<std::string>& result) { OnPlayBack(result); };
    aDPlayHelper->OnCheck = [this](std::int32_t id) { return OnRewardCheck(id); };
    aDPlayHelper->Load();
}

void RewardedAd::Unhook(OrvelBasic::AD::ADPlayHelper& helper) {
    helper.OnLoad = nullptr;
    helper.OnPlay = nullptr;
    helper.OnCheck = nullptr;
}

void RewardedAd::Disable() {
    for (auto& helper : m_replaced) {
        helper->Release();
        Unhook(*helper);
    }
    m_replaced.clear();
    // Tested only after the replaced helpers are released, since one of them can still be playing
    // when there is no current helper.
    if (!aDPlayHelper) {
        return;
    }
    aDPlayHelper->Release();
    Unhook(*aDPlayHelper);
    aDPlayHelper.reset();
}

void RewardedAd::Look() {
    if (!aDPlayHelper) {
        UI_Tip::Create("");
        return;
    }
    if (isLoad) {
        // Marked first: a play refused at once ends (and clears the mark) inside Play.
        if (GameMain::Ins) {
            GameMain::Ins->CurrADType = GameMain::ADType::Award;
        }
        aDPlayHelper->Play();
        return;
    }
    UI_Tip::Create("");
    aDPlayHelper->Load();
}

void RewardedAd::OnLoadBack(const std::optional<std::string>& result) {
    // A missing result and an empty error text both mean success; EndOfPlay reads its result the
    // same way.
    isLoad = !result || result->empty();
}

void RewardedAd::OnPlayBack(const std::optional<std::string>& result) {
    EndOfPlay(result, true);
}

void RewardedAd::EndOfPlay(const std::optional<std::string>& result, bool current) {
    GameMain* main = GameMain::Ins;
    bool failed = result && !result->empty();
    if (failed) {
        if (current) {
            isLoad = false;
            if (aDPlayHelper) {
                aDPlayHelper->Load();
            }
        }
        if (main) {
            // The mark is cleared before OnFailed runs, so that callback already sees no play in
            // progress.
            main->CurrADType = GameMain::ADType::None;
        }
        if (OnFailed) {
            OnFailed();
        }
        return;
    }
    if (!main || main->CurrADType != GameMain::ADType::Award) {
        return;
    }
    // Count and mark are settled before OnReward, because the payout may call Enable or look at
    // them itself.
    ++main->AwardADNum;
    main->CurrADType = GameMain::ADType::None;
    if (isCha && main->ICMgr) {
        main->ICMgr->SendEvent("ab_rewardtwo_if");
    }
    if (OnReward) {
        OnReward();
    }
}

bool RewardedAd::OnRewardCheck(std::int32_t /*id*/) {
    const GameMain* main = GameMain::Ins;
    // With 0 rewards paid so far there is no second advertisement, with 1 there is, with 2 there
    // is none again; without a game controller the answer is no.
    isCha = main && main->AwardADNum % 2 != 0;
    return isCha;
}
