/*
 * Sits between one ad unit and the rules that share it: commands go down through ADPlayer, and
 * answers come back up through the two callbacks set in Init. Load answers pass through
 * MSynchronizationContext first, show results come straight in, and both end in a walk over a
 * snapshot of the live rules. OnUnload cuts both directions by clearing the pointers and the rule
 * list.
 */
#include "game/ads/ADOuterwear.h"

#include "game/ads/ADBase.h"
#include "game/ads/ADCenter.h"
#include "game/ads/ADMgr.h"
#include "game/ads/ADRule.h"
#include "game/ads/MSynchronizationContext.h"

#include <algorithm>

namespace OrvelBasic::AD {

ADType ADOuterwear::GetADType() const {
    return admgr ? admgr->GetADType(m_adId) : ADType::None;
}

bool ADOuterwear::IsPlaying() const {
    return ADPlayer && ADPlayer->IsPlaying();
}

bool ADOuterwear::CanPlay() const {
    return ADPlayer && ADPlayer->CanPlay();
}

void ADOuterwear::Init(ADBase* ad) {
    ADPlayer = ad;
    m_adId = ad ? ad->Id() : std::string();
    if (!ad)
        return;
    // weak_from_this is empty unless a shared_ptr already owns the wrapper, and both callbacks
    // would then drop their answers; MakeADOuterwear returns wrappers that are owned this way.
    std::weak_ptr<ADOuterwear> self = weak_from_this();
    // Load answers may come straight from an SDK thread: the rules live on the main thread, so
    // the answer is handed over (at once when it already is on the main thread).
    ad->OnLoadOverCall = [self](ADBase*, const std::string& error) {
        // The error is copied into the action because the reference may be dead when the queue
        // runs. The wrapper is locked only at that point, since it may go away while the action
        // waits.
        MSynchronizationContext::Instance().Post(
            [self, error](void*) {
                if (auto w = self.lock())
                    w->DispatchLoad(error);
            },
            nullptr);
    };
    // Show results already arrive on the main thread.
    ad->OnResult = [self](const std::string& error) {
        if (auto w = self.lock())
            w->DispatchResult(error);
    };
}

void ADOuterwear::Play() {
    if (ADPlayer)
        ADPlayer->Play();
}

void ADOuterwear::OnUnload() {
    if (ADPlayer)
        ADPlayer->Unload();
    // The unit is destroyed by its manager's next sweep: nothing here may reach it afterwards.
    ADPlayer = nullptr;
    admgr = nullptr;
    m_rules.clear();
}

void ADOuterwear::AddRule(const std::shared_ptr<ADRule>& rule) {
    if (!rule || std::any_of(m_rules.begin(), m_rules.end(),
                             [&](const std::weak_ptr<ADRule>& r) { return r.lock() == rule; }))
        return;
    m_rules.push_back(rule);
}

void ADOuterwear::RemoveRule(const ADRule* rule) {
    // Expired entries leave in the same pass, so dead rules do not pile up.
    std::erase_if(m_rules, [&](const std::weak_ptr<ADRule>& r) {
        auto locked = r.lock();
        return !locked || locked.get() == rule;
    });
}

std::vector<std::shared_ptr<ADRule>> ADOuterwear::Listeners() const {
    std::vector<std::shared_ptr<ADRule>> out;
    for (const auto& r : m_rules)
        if (auto locked = r.lock())
            out.push_back(std::move(locked));
    return out;
}

void ADOuterwear::DispatchLoad(const std::string& error) {
    if (!ADPlayer)
        return;
    // A rule's handler may drop the last other reference to this wrapper, so it holds itself until
    // the loop ends. A rule cleared during the walk is still in the snapshot and gets called, but
    // its Ads is empty by then and it ignores the answer.
    auto keep = shared_from_this();
    for (const auto& rule : Listeners())
        rule->OnLoadOverCall(this, error);
}

void ADOuterwear::DispatchResult(const std::string& error) {
    if (!ADPlayer)
        return;
    auto keep = shared_from_this();
    for (const auto& rule : Listeners())
        rule->OnResult(this, error);
}

void ADOuterwear_Native::Play() {
    // The parent must be set before the unit plays. After an unload the cast of the null pointer
    // gives null and the base Play does nothing.
    if (auto* native = dynamic_cast<ADNative*>(ADPlayer))
        native->windowParent = adcenter ? adcenter->DataParent : nullptr;
    ADOuterwear::Play();
}

void ADOuterwear_Native::Close() {
    if (auto* native = dynamic_cast<ADRefreshing*>(ADPlayer))
        native->Close();
}

void ADOuterwear_Banner::Close() {
    if (auto* banner = dynamic_cast<ADRefreshing*>(ADPlayer))
        banner->Close();
}

std::shared_ptr<ADOuterwear> MakeADOuterwear(ADType type) {
    switch (type) {
    case ADType::RewardedVideo:
        return std::make_shared<ADOuterwear_RewardedVideo>();
    case ADType::InterstitialVideo:
        return std::make_shared<ADOuterwear_InterstitialVideo>();
    case ADType::Interstitial:
        return std::make_shared<ADOuterwear_Interstitial>();
    case ADType::Native:
        return std::make_shared<ADOuterwear_Native>();
    case ADType::Banner:
        return std::make_shared<ADOuterwear_Banner>();
    case ADType::None:
        break;
    }
    // A value outside the enumerators matches no case and ends here too.
    return nullptr;
}

} // namespace OrvelBasic::AD
