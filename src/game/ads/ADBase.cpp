/*
 * Runs the life of one ad unit: load, show, result and reload. loadstate goes from NoFile through
 * Loading to LoadOver, and Play takes it back to NoFile while playstate becomes Playing.
 * Subclasses start the network work, and the network answers through OnLoadOver, OnShowFail and
 * OnClose. The manager must call __OnUpdate for time-outs and delayed reloads to happen, and
 * results leave through a queue rather than directly.
 */
#include "game/ads/ADBase.h"

#include "game/ads/ADMgr.h"
#include "game/ads/MSynchronizationContext.h"

#include "engine/core/Clock.h"

namespace OrvelBasic::AD {

std::string ADMgrTypeName(ADMgrType type) {
    switch (type) {
    case ADMgrType::ADMOB:
        return "ADMOB";
    case ADMgrType::AudienceNetwork:
        return "AudienceNetwork";
    case ADMgrType::Mintegral:
        return "Mintegral";
    case ADMgrType::Union:
        return "Union";
    case ADMgrType::ADOrvel:
        return "ADOrvel";
    }
    return {};
}

const std::string& ADBase::Id() const {
    static const std::string empty;
    return m_cfg ? m_cfg->adUnitId : empty;
}

void ADBase::Report(int stage) {
    if (m_mgr)
        m_mgr->SendStatistic(stage, m_adType, Id());
}

void ADBase::__OnLoad() {
    // The scheduler exists before __OnLoadBefore runs, so that hook can already use it.
    dalaydo = std::make_unique<DalayDo>();
    __OnLoadBefore();
    Load();
}

void ADBase::Load() {
    switch (loadstate) {
    case LoadStateTypt::NoFile:
        __LoadInner();
        Report(0);
        loadstate = LoadStateTypt::Loading;
        // A load started at 30 s expires after 630 s. __OnUpdate then sets NoFile without a
        // callback, and a later Load can start afresh.
        loadTimer = engine::Time::RealtimeSinceStartup() + LoadOutTime;
        break;
    case LoadStateTypt::LoadOver:
        if (OnLoadOverCall)
            OnLoadOverCall(this, {});
        break;
    case LoadStateTypt::Loading:
        break;
    }
}

void ADBase::__OnUpdate() {
    if (dalaydo)
        dalaydo->OnUpdata();
    if (loadstate == LoadStateTypt::Loading && engine::Time::RealtimeSinceStartup() > loadTimer)
        loadstate = LoadStateTypt::NoFile;
}

void ADBase::__OnUnLoad() {
    if (m_cfg)
        m_cfg->used = false;
}

void ADBase::OnLoadOver(const std::string& error) {
    if (error.empty()) {
        loadstate = LoadStateTypt::LoadOver;
        Report(1);
    } else {
        loadstate = LoadStateTypt::NoFile;
    }
    // While an ad is showing, the load is its replacement, so the listener is not told.
    if (!IsPlaying() && OnLoadOverCall)
        OnLoadOverCall(this, error);
}

void ADBase::Play() {
    if (loadstate != LoadStateTypt::LoadOver)
        return;
    __PlayInner();
    Report(2);
    loadstate = LoadStateTypt::NoFile;
    playstate = PlayStateTypt::Playing;
}

void ADBase::OnShowFail(const std::string& error) {
    playstate = PlayStateTypt::NoPlay;
    // An empty error would mean success, so a failure is given a text here.
    __SendResult(error.empty() ? std::string("ShowFail") : error);
}

void ADBase::OnClose() {
    playstate = PlayStateTypt::NoPlay;
    if (!dalaydo)
        dalaydo = std::make_unique<DalayDo>();
    // The reload waits half a second and fires from __OnUpdate, through the unit's own scheduler.
    dalaydo->DoSecond(0.5f, [this] { Load(); });
}

void ADBase::__SendResult(const std::string& error) {
    if (error.empty())
        Report(3);
    // The action carries the callback, not the unit: a unit discarded before the next frame
    // leaves nothing dangling in the queue.
    auto cb = OnResult;
    if (!cb)
        return;
    MSynchronizationContext::Instance().Post([cb, error](void*) { cb(error); }, nullptr);
}

void ADRewardedVideo::OnClose() {
    // The base call ends Playing, so a repeated close sends no second result. PlayResult must come
    // before the close to count.
    if (!IsPlaying())
        return;
    ADBase::OnClose();
    __SendResult(_complete ? std::string() : std::string("no play complete"));
    _complete = false;
}

void ADInterstitialVideo::OnClose() {
    ADBase::OnClose();
    __SendResult({});
}

void ADInterstitial::OnClose() {
    ADBase::OnClose();
    __SendResult({});
}

void ADRefreshing::OnShow() {
    __SendResult({});
}

void ADRefreshing::__OnUpdate() {
    ADBase::__OnUpdate();
    if (IsPlaying() && engine::Time::RealtimeSinceStartup() > swithTimer) {
        // Disarms the timer so that one deadline asks for one load; a successful OnLoadOver arms
        // it again.
        swithTimer = std::numeric_limits<float>::max();
        Load();
    }
}

void ADRefreshing::OnLoadOver(const std::string& error) {
    // The base must run first: it sets LoadOver, without which the Play behind RefreshAD does
    // nothing.
    ADBase::OnLoadOver(error);
    if (IsPlaying() && error.empty()) {
        swithTimer = engine::Time::RealtimeSinceStartup() + minSwithDur;
        RefreshAD();
    }
}

} // namespace OrvelBasic::AD
