#include "game/screens/RewardedAd.h"

#include "game/core/GameMain.h"
#include "game/net/ICMgr.h"
#include "game/screens/UI_Tip.h"

#include "engine/core/Log.h"

RewardedAd::~RewardedAd() {
    Disable();
}

void RewardedAd::Enable() {
    Disable();
    GameMain* main = GameMain::Ins;
    if (!main || !main->ADCenter) {
        engine::Log::Error("RewardedAd: no ad center; the advertisement offer stays off");
        return;
    }
    aDPlayHelper =
        std::make_unique<OrvelBasic::AD::ADPlayHelper>(main->ADCenter, std::vector<std::int32_t>{0, 1});
    isLoad = false;
    aDPlayHelper->OnLoad = [this](const std::optional<std::string>& result) { OnLoadBack(result); };
    aDPlayHelper->OnPlay = [this](const std::optional<std::string>& result) { OnPlayBack(result); };
    aDPlayHelper->OnCheck = [this](std::int32_t id) { return OnRewardCheck(id); };
    aDPlayHelper->Load();
}

void RewardedAd::Disable() {
    if (!aDPlayHelper) {
        return;
    }
    aDPlayHelper->Release();
    aDPlayHelper->OnLoad = nullptr;
    aDPlayHelper->OnPlay = nullptr;
    aDPlayHelper->OnCheck = nullptr;
    aDPlayHelper.reset();
}

void RewardedAd::Look() {
    if (!aDPlayHelper) {
        UI_Tip::Create("");
        return;
    }
    if (isLoad) {
        aDPlayHelper->Play();
        if (GameMain::Ins) {
            GameMain::Ins->CurrADType = GameMain::ADType::Award;
        }
        return;
    }
    UI_Tip::Create("");
    aDPlayHelper->Load();
}

void RewardedAd::OnLoadBack(const std::optional<std::string>& result) {
    isLoad = !result || result->empty();
}

void RewardedAd::OnPlayBack(const std::optional<std::string>& result) {
    GameMain* main = GameMain::Ins;
    bool failed = result && !result->empty();
    if (failed) {
        isLoad = false;
        if (aDPlayHelper) {
            aDPlayHelper->Load();
        }
        if (main) {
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
    isCha = main && main->AwardADNum % 2 != 0;
    return isCha;
}
