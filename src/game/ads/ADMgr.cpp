/*
 * Runs the ad units of one network: looks up a unit id's kind, builds units through the class
 * registry and updates them each frame. Lookup and creation depend on adconfig and give None or
 * null while it is empty. adItems owns each unit from creation until OnUpdate finds it marked or
 * Clear discards them all; both paths call __OnUnLoad before the unit is destroyed.
 */
#include "game/ads/ADMgr.h"

#include "game/ads/ADClassRegistry.h"
#include "game/ads/MSynchronizationContext.h"

#include "engine/core/StringFormat.h"

namespace OrvelBasic::AD {
namespace {

const char* KindClassName(ADType type) {
    switch (type) {
    case ADType::RewardedVideo:
        return "ADRewardedVideo";
    case ADType::InterstitialVideo:
        return "ADInterstitialVideo";
    case ADType::Interstitial:
        return "ADInterstitial";
    case ADType::Native:
        return "ADNative";
    case ADType::Banner:
        return "ADBanner";
    case ADType::None:
        break;
    }
    return nullptr;
}

} // namespace

// During destruction this call reaches ADMgr's own Clear, not a network's override, because the
// derived part is already gone.
ADMgr::~ADMgr() {
    Clear();
}

std::unique_ptr<ADMgr> ADMgr::Creat(ADMgrType type) {
    const std::string name = ADMgrTypeName(type);
    if (name.empty())
        return nullptr;
    auto mgr = ADClassRegistry::CreateMgr("OrvelBasic.AD.ADMgr_" + name);
    if (!mgr)
        return nullptr;
    // Set before OnInit so that a network's override can already read its type.
    mgr->m_type = type;
    mgr->OnInit();
    return mgr;
}

void ADMgr::OnInit() {
    // The built-in unit configuration ("<Network>Config_Android") is loaded by the network's own
    // OnInit, which knows its asset type; without one adconfig stays empty.
    adItems.clear();
}

ADType ADMgr::GetADType(const std::string& id) {
    if (!adconfig)
        return ADType::None;
    // The index is built once, on the first query that finds a configuration, and later changes to
    // adconfig do not reach it. An id listed under two kinds gets the higher-numbered one, as
    // later writes replace earlier ones.
    if (!TypeDic) {
        TypeDic.emplace();
        for (int v = 0; v <= static_cast<int>(ADType::Banner); ++v) {
            auto* list = adconfig->GetADInfo(static_cast<ADType>(v));
            if (!list)
                continue;
            for (auto* e : *list)
                if (e)
                    (*TypeDic)[e->adUnitId] = static_cast<ADType>(v);
        }
    }
    auto it = TypeDic->find(id);
    return it == TypeDic->end() ? ADType::None : it->second;
}

ADBase* ADMgr::CreatAD(ADType type, const std::string& id) {
    if (!adconfig)
        return nullptr;
    auto* list = adconfig->GetADInfo(type);
    if (!list)
        return nullptr;
    ADConfig::ADStruct* entry = nullptr;
    for (auto* e : *list)
        if (e && !e->used && (id.empty() || e->adUnitId == id)) {
            entry = e;
            break;
        }
    if (!entry)
        return nullptr;
    auto cached = ADTypeCache.find(type);
    // A missing class is cached as an empty name, so registering it after the first attempt has no
    // effect on this manager. For a native unit on Mintegral the name is
    // "OrvelBasic.AD.ADNative_Mintegral".
    if (cached == ADTypeCache.end()) {
        const char* kind = KindClassName(type);
        std::string name;
        if (kind) {
            name = engine::Format(ADCLASSNAMEFORMAT, kind, ADMgrTypeName(m_type));
            if (!ADClassRegistry::HasUnit(name))
                name.clear();
        }
        cached = ADTypeCache.emplace(type, name).first;
    }
    if (cached->second.empty())
        return nullptr;
    auto unit = ADClassRegistry::CreateUnit(cached->second);
    if (!unit)
        return nullptr;
    unit->Init(type);
    unit->m_mgr = this;
    unit->m_cfg = entry;
    entry->used = true;
    // The manager keeps ownership and the caller gets a borrowed pointer. Loading comes last, when
    // the unit already has its manager and entry and is in the list.
    ADBase* raw = unit.get();
    adItems.push_back(std::move(unit));
    raw->__OnLoad();
    return raw;
}

void ADMgr::OnUpdate() {
    // Queued callbacks run before the loop, so a unit they mark is unloaded in this same frame.
    MSynchronizationContext::Instance().Update();
    // An index survives units being appended during an update, where an iterator could dangle. It
    // stays put after an erase: with the second of three units removed, the third moves to index 1
    // and is handled next.
    for (size_t i = 0; i < adItems.size();) {
        if (adItems[i]->__clear) {
            auto unit = std::move(adItems[i]);
            adItems.erase(adItems.begin() + static_cast<std::ptrdiff_t>(i));
            unit->__OnUnLoad();
            continue;
        }
        adItems[i]->__OnUpdate();
        ++i;
    }
}

void ADMgr::Clear() {
    // Discarded units are unloaded now rather than forgotten, so networks unsubscribe them from
    // the SDK and no event can reach a destroyed unit.
    auto items = std::move(adItems);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly before the unload
    // calls run.
    adItems.clear();
    for (auto& u : items) {
        u->__clear = true;
        u->__OnUnLoad();
    }
}

void ADMgr::SendStatistic(int state, ADType adtype, const std::string& id) {
    if (OnStatistic)
        OnStatistic(m_type, adtype, id, state);
}

} // namespace OrvelBasic::AD
