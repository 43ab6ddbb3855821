#include "game/ads/ADRule.h"

#include "game/ads/ADBase.h"
#include "game/ads/ADOuterwear.h"

#include "engine/core/Clock.h"

#include <algorithm>

namespace OrvelBasic::AD {
namespace {

std::optional<std::string> AsResult(const std::string& error) {
    if (error.empty())
        return std::nullopt;
    return error;
}

} // namespace

double ADRule::Now() const {
    // Real time: a paused game (time scale 0) still lets cool-downs run out.
    return engine::Time::RealtimeSinceStartup();
}

void ADRule::SendPlay(const std::string& error) {
    auto cb = OnPlayResult;
    if (cb)
        cb(Id, AsResult(error));
}

void ADRule::SendLoad(const std::string& error) {
    auto cb = OnLoadResult;
    if (cb)
        cb(Id, AsResult(error));
}

void ADRule::Init() {
    auto self = shared_from_this();
    for (const auto& w : Ads)
        w->AddRule(self);
}

void ADRule::Load() {
    // Callers' handlers may rebuild the rules from inside an answer: keep this rule and its
    // units alive until the loop is done.
    auto keep = weak_from_this().lock();
    loaded = false;
    cur.reset();
    loadcount = 0;
    m_answered.clear();
    const auto ads = Ads;
    for (const auto& w : ads)
        if (w->ADPlayer)
            w->ADPlayer->Load();
}

void ADRule::OnLoadOverCall(ADOuterwear* wrapper, const std::string& error) {
    if (loaded)
        return;
    auto it = std::find_if(Ads.begin(), Ads.end(), [&](const auto& w) { return w.get() == wrapper; });
    if (it == Ads.end())
        return;
    auto keep = weak_from_this().lock();
    // A unit that answers twice in one cycle is counted once, so it cannot end the cycle for
    // units that have not answered yet.
    if (std::find(m_answered.begin(), m_answered.end(), wrapper) == m_answered.end())
        m_answered.push_back(wrapper);
    loadcount = static_cast<std::int32_t>(m_answered.size());
    if (error.empty()) {
        loaded = true;
        cur = *it;
        SendLoad(error);
        return;
    }
    if (m_answered.size() < Ads.size())
        return;
    loaded = true;
    cur.reset();
    SendLoad(error);
}

void ADRule::Play() {
    auto keep = weak_from_this().lock();
    const double now = Now();
    if (isPlaying) {
        SendPlay("ADRule is playing");
    } else if (now < nextPlayTime) {
        SendPlay("ADRule In CD");
    } else if (!cur || !cur->CanPlay()) {
        // A winner that is no longer loaded would play nothing and never answer.
        cur.reset();
        SendPlay("ADRule no load");
    } else {
        isPlaying = true;
        // The cool-down is set before the show call, so a result sent during it cannot start
        // another play at once.
        nextPlayTime = now + PlayDur;
        auto w = cur;
        w->Play();
    }
}

void ADRule::OnResult(ADOuterwear* wrapper, const std::string& error) {
    if (!cur || cur.get() != wrapper)
        return;
    auto keep = weak_from_this().lock();
    if (isPlaying) {
        // A unit still marked Playing (a native ad refreshing in place) keeps the play open
        // until Close.
        if (!wrapper->IsPlaying()) {
            cur.reset();
            isPlaying = false;
        }
        SendPlay(error);
    } else {
        cur.reset();
    }
}

void ADRule::Close() {
    if (!cur)
        return;
    auto w = cur;
    w->Close();
    cur.reset();
    isPlaying = false;
}

void ADRule::Clear() {
    for (const auto& w : Ads)
        w->RemoveRule(this);
    Ads.clear();
    cur.reset();
    m_answered.clear();
    isPlaying = false;
    loaded = true;
    loadcount = 0;
}

} // namespace OrvelBasic::AD
