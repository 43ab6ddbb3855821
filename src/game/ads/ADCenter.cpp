/*
 * Turns a rule configuration into ad managers, wrapped units and rules, and routes Load, Play and
 * Close to a rule by its id. The configuration comes from the first address that yields a readable
 * file, or from the local file when a request arrives before any is loaded. Both ways end in
 * LoadCfg, which keeps what is still named, drops the rest and rebuilds the rules. admgrDic owns
 * the managers and ADMgrs lists them for updating, while ados and the rules share the wrappers.
 * OnUpdate drives managers and downloads and has to be called regularly.
 */
#include "game/ads/ADCenter.h"

#include "game/ads/ADBase.h"
#include "game/ads/ADMgr.h"
#include "game/ads/MSynchronizationContext.h"
#include "game/common/LogHelper.h"
#include "game/common/XDebug.h"
#include "game/net/ICMgr.h"
#include "game/net/WebChannel.h"

#include "engine/assets/Assets.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"

#include <algorithm>
#include <utility>

namespace OrvelBasic::AD {

ADCenter::ADCenter(std::vector<std::string> urls, InformationCollection::ICMgr* icmgr)
    : cfgurls(std::move(urls)), localpath(LocalCfg), __icmgr(icmgr) {
    // Without addresses there is no channel, and DownloadConfig below merely clears webquest.
    if (!cfgurls.empty()) {
        Common::WebChannelOptions options;
        options.getTimeout = kDownloadTimeout;
        options.maxReplyBytes = ADCenterConfig::kMaxBytes;
        m_web = std::make_unique<Common::WebChannel>(options);
    }
    DownloadConfig();
}

ADCenter::~ADCenter() {
    // Reset first, so that a statistic still waiting in the queue fails to lock and does not reach
    // the dying hub.
    m_alive.reset();
    // Rules share ownership of the wrappers, so they let go before the wrappers are unloaded.
    for (const auto& rule : rules)
        rule->Clear();
    rules.clear();
    for (const auto& w : ados)
        w->OnUnload();
    ados.clear();
    m_web.reset();
    for (auto& mgr : m_retired)
        mgr->Clear();
    m_retired.clear();
    ADMgrs.clear();
    // The managers go last: their destruction discards the units the wrappers pointed at.
    admgrDic.clear();
}

// Requests the next untried address. Failed and malformed downloads call it again, so the
// addresses are tried in order until one is accepted or the list ends.
void ADCenter::DownloadConfig() {
    if (m_web && curcurindex >= 0 && static_cast<std::size_t>(curcurindex) < cfgurls.size()) {
        const std::string url = cfgurls[static_cast<std::size_t>(curcurindex)];
        // Advanced before the request, so OnDownloaded finds the source one place back: with
        // curcurindex at 0 the request uses address 0, the index becomes 1, and 1 - 1 names
        // address 0 again.
        ++curcurindex;
        webquest = true;
        m_web->Get(url, [this](const std::string& error, const Common::Bytes* data) {
            std::string body;
            // The data may be null, in which case the body stays empty.
            if (data)
                body.assign(data->begin(), data->end());
            OnDownloaded(error, body);
        });
        return;
    }
    webquest = false;
}

void ADCenter::OnDownloaded(const std::string& error, const std::string& body) {
    webquest = false;
    const std::string source = cfgurls[static_cast<std::size_t>(curcurindex - 1)];
    if (!error.empty()) {
        DownloadConfig();
        return;
    }
    // A malformed file at one address is as useless as a failed download: try the next.
    if (!LoadCfgText(body, source))
        DownloadConfig();
}

bool ADCenter::LoadCfgText(std::string_view text, std::string_view source) {
    std::string error;
    // Parsing finishes before LoadCfg touches anything, so a bad file leaves the running rules
    // whole.
    auto cfg = ADCenterConfig::Parse(text, source, error);
    if (!cfg) {
        engine::Log::Error("ADCenter: malformed rule file " + error + "; the current rules stay");
        return false;
    }
    LoadCfg(*cfg);
    return true;
}

bool ADCenter::ReadLocal(std::string& text, std::string& error) const {
    auto file = engine::Assets::Resolve(localpath, engine::TextAsset::AssetExtensions(), error);
    if (!file)
        return false;
    return engine::TextAsset::ReadFile(*file, ADCenterConfig::kMaxBytes, text, error);
}

void ADCenter::InitLocalConfig() {
    // A configuration that was downloaded first wins, and the local file is then not read here.
    if (m_hasCfg)
        return;
    std::string text;
    std::string error;
    ADCenterConfig cfg;
    if (!ReadLocal(text, error)) {
        XDebug::LogError("InitLocalConfig NO File:" + localpath, LogHelper::SYS);
    } else if (auto parsed = ADCenterConfig::Parse(text, localpath, error)) {
        cfg = std::move(*parsed);
    } else {
        engine::Log::Error("ADCenter: malformed rule file " + error + "; no ad is configured");
    }
    // An empty configuration is loaded too. It sets m_hasCfg, so a missing or malformed file is
    // not read again on each request, and requests are answered with "no rule".
    LoadCfg(cfg);
}

// Replaces a configuration already in place, unlike InitLocalConfig, and keeps it when the file
// cannot be read or parsed.
bool ADCenter::ReloadLocalConfig() {
    std::string text;
    std::string error;
    if (!ReadLocal(text, error)) {
        engine::Log::Error("ADCenter: cannot read the rule file " + localpath + ": " + error +
                           "; the current rules stay");
        return false;
    }
    return LoadCfgText(text, localpath);
}

void ADCenter::OnStatistic(ADMgrType type, ADType adtype, const std::string& id, int stage) {
    // Statistics are optional: without a collector the step is dropped.
    if (!__icmgr)
        return;
    __icmgr->SendEvent(engine::Format(OnADStatisticFormat, static_cast<std::int32_t>(type),
                                      static_cast<std::int32_t>(adtype), id, stage),
                       InformationCollection::IcSdkEnum::TESK);
}

std::shared_ptr<ADOuterwear> ADCenter::FindWrapper(const std::string& id, const ADMgr* mgr) const {
    for (const auto& w : ados)
        if (w->ADId() == id && w->admgr == mgr)
            return w;
    return nullptr;
}

ADOuterwear* ADCenter::GetADOByADId(const std::string& id) const {
    for (const auto& w : ados)
        if (w->ADId() == id)
            return w.get();
    return nullptr;
}

std::shared_ptr<ADRule> ADCenter::FindRule(std::int32_t ruleid) const {
    for (const auto& r : rules)
        if (r->Id == ruleid)
            return r;
    return nullptr;
}

ADRule* ADCenter::GetRule(std::int32_t ruleid) const {
    return FindRule(ruleid).get();
}

void ADCenter::DropManager(std::int32_t key) {
    auto it = admgrDic.find(key);
    if (it == admgrDic.end())
        return;
    // Ownership moves to a local before the erase, so the manager outlives its map entry and its
    // raw pointer can be taken out of ADMgrs while it still exists.
    std::unique_ptr<ADMgr> mgr = std::move(it->second.mgr);
    admgrDic.erase(it);
    std::erase(ADMgrs, mgr.get());
    if (m_updating > 0) {
        // It may be the manager whose update is running: discard it once the update is over.
        m_retired.push_back(std::move(mgr));
        return;
    }
    mgr->Clear();
}

// Applies a configuration by mark and sweep. Wrappers and managers are first marked unclaimed, the
// ad entries claim or create them, and what stays unclaimed is dropped. Units named again under
// the same network therefore keep their load state across a reload, while the rules are built
// anew.
void ADCenter::LoadCfg(const ADCenterConfig& cfg) {
    ADCenterConfig copy = cfg; // cfg may be m_cfg itself
    m_cfg = std::move(copy);
    m_hasCfg = true;
    std::map<std::int32_t, std::shared_ptr<ADOuterwear>> adIDic;
    // The id -1 marks a wrapper as unclaimed until an entry below gives it a new one.
    for (const auto& w : ados)
        w->Id = -1;
    for (auto& [key, record] : admgrDic)
        record.state = false;

    for (const auto& entry : m_cfg.ADInfo) {
        const auto key = static_cast<std::int32_t>(entry.ADMgrType);
        auto rec = admgrDic.find(key);
        if (rec == admgrDic.end()) {
            auto mgr = ADMgr::Creat(entry.ADMgrType);
            if (!mgr) {
                // A network without a manager cannot serve this entry; the entries after it can.
                XDebug::LogError("NO ADMgr:" + std::to_string(key), LogHelper::SYS);
                continue;
            }
            // The callback holds a weak handle instead of this, since the posted step may run
            // after the hub is gone.
            std::weak_ptr<ADCenter*> alive = m_alive;
            mgr->OnStatistic = [alive](ADMgrType type, ADType adtype, const std::string& id, int stage) {
                // Steps may be reported on an SDK thread; the hub lives on the main thread.
                MSynchronizationContext::Instance().Post(
                    [alive, type, adtype, id, stage](void*) {
                        if (auto center = alive.lock())
                            (*center)->OnStatistic(type, adtype, id, stage);
                    },
                    nullptr);
            };
            ADMgrs.push_back(mgr.get());
            rec = admgrDic.emplace(key, ADMgrStateStruct{std::move(mgr), false}).first;
        }
        rec->second.state = true;
        ADMgr* mgr = rec->second.mgr.get();

        // A unit survives only under the same network: its manager may be dropped below.
        std::shared_ptr<ADOuterwear> w = FindWrapper(entry.ADId, mgr);
        if (w) {
            // The unit itself is kept, with any ad it has loaded; just the id that rules refer to
            // changes.
            w->Id = entry.Id;
        } else {
            const ADType type = mgr->GetADType(entry.ADId);
            w = MakeADOuterwear(type);
            // No wrapper for this kind of ad means the entry is skipped, and the remaining entries
            // are still handled.
            if (!w) {
                XDebug::LogError("NO AD:" + entry.ADId, LogHelper::SYS);
                continue;
            }
            ADBase* unit = mgr->CreatAD(type, entry.ADId);
            // The manager can refuse a unit; the new wrapper is then discarded before it reaches
            // ados.
            if (!unit) {
                XDebug::LogError("AD be used:" + entry.ADId, LogHelper::SYS);
                continue;
            }
            w->Id = entry.Id;
            w->adcenter = this;
            w->admgr = mgr;
            // The hub and manager pointers are set before Init, so they are in place when the unit
            // is attached.
            w->Init(unit);
            ados.push_back(w);
        }
        // The first wrapper keeps a repeated id: with two different units under id 3, a rule
        // naming 3 gets the earlier one.
        if (!adIDic.emplace(w->Id, w).second)
            XDebug::LogError("adIDic contain:" + std::to_string(w->Id), LogHelper::SYS);
    }

    // Dropped wrappers stay alive until the old rules have let go of them.
    std::vector<std::shared_ptr<ADOuterwear>> dropped;
    for (auto it = ados.begin(); it != ados.end();) {
        if ((*it)->Id == -1) {
            (*it)->OnUnload();
            dropped.push_back(std::move(*it));
            it = ados.erase(it);
        } else {
            ++it;
        }
    }
    std::vector<std::int32_t> unused;
    // Keys are collected first because DropManager erases from admgrDic, which would invalidate
    // the iterator of this loop.
    for (const auto& [key, record] : admgrDic)
        if (!record.state)
            unused.push_back(key);
    // A manager without entries has had its wrappers unloaded just above, so none of them still
    // uses it when it goes.
    for (auto key : unused)
        DropManager(key);

    for (const auto& rule : rules)
        rule->Clear();
    rules.clear();

    for (const auto& entry : m_cfg.RuleInfo) {
        std::vector<std::shared_ptr<ADOuterwear>> list;
        for (auto n : entry.Ads) {
            auto it = adIDic.find(n);
            // Unknown ids are skipped. Duplicates are compared by wrapper, since one unit listed
            // under two entry ids maps to the same wrapper. If 1 and 2 share a unit and 9 is
            // unknown, Ads {1, 9, 2} gives a list of one.
            if (it != adIDic.end() && std::find(list.begin(), list.end(), it->second) == list.end())
                list.push_back(it->second);
        }
        // A rule left without ads is not created, so requests for it are answered with "no rule".
        if (list.empty())
            continue;
        auto rule = std::make_shared<ADRule>();
        rule->loaded = true;
        rule->adcenter = this;
        rule->Id = entry.Id;
        rule->Ads = std::move(list);
        rule->PlayDur = entry.PlayDur;
        rule->OnLoadResult = [this](std::int32_t id, const std::optional<std::string>& e) {
            OnLoadResult(id, e);
        };
        rule->OnPlayResult = [this](std::int32_t id, const std::optional<std::string>& e) {
            OnResult(id, e);
        };
        // Added before Init, so a lookup made while it initialises already finds it.
        rules.push_back(rule);
        rule->Init();
    }
}

void ADCenter::Load(std::int32_t ruleid) {
    InitLocalConfig();
    // The shared pointer keeps the rule alive through the call, even if a callback reloads the
    // configuration and clears the rules.
    if (auto rule = FindRule(ruleid)) {
        rule->Load();
        return;
    }
    // An unknown rule still gets an answer, so the caller is not left waiting; Close has no result
    // and stays silent.
    OnLoadResult(ruleid, std::optional<std::string>("no rule"));
}

void ADCenter::Play(std::int32_t ruleid) {
    InitLocalConfig();
    if (auto rule = FindRule(ruleid)) {
        rule->Play();
        return;
    }
    OnResult(ruleid, std::optional<std::string>("no rule"));
}

void ADCenter::Close(std::int32_t ruleid) {
    InitLocalConfig();
    if (auto rule = FindRule(ruleid))
        rule->Close();
}

// Managers and m_hasCfg stay as they are, so later requests do not read the local file again and
// find no rule until a configuration is loaded anew.
void ADCenter::Clear() {
    // The rules would otherwise keep wrappers whose units are gone.
    for (const auto& rule : rules)
        rule->Clear();
    rules.clear();
    for (const auto& w : ados)
        w->OnUnload();
    ados.clear();
}

void ADCenter::OnUpdate() {
    // While this is above zero, DropManager parks managers in m_retired instead of clearing them.
    ++m_updating;
    // An update may add or drop managers, so the loop walks a copy and skips any pointer that has
    // since left ADMgrs.
    const auto mgrs = ADMgrs;
    for (ADMgr* mgr : mgrs)
        if (std::find(ADMgrs.begin(), ADMgrs.end(), mgr) != ADMgrs.end())
            mgr->OnUpdate();
    // Inside the guarded span as well, because a finished download can lead to LoadCfg and drop
    // managers.
    if (m_web)
        m_web->OnUpdate();
    --m_updating;
    if (m_updating == 0 && !m_retired.empty()) {
        // Moved to a local first, so the loop is undisturbed if clearing a manager changes
        // m_retired.
        auto retired = std::move(m_retired);
        m_retired.clear();
        for (auto& mgr : retired)
            mgr->Clear();
    }
}

} // namespace OrvelBasic::AD
