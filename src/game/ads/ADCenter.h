#pragma once

#include "game/ads/ADCenterConfig.h"
#include "game/ads/ADOuterwear.h"
#include "game/ads/ADRule.h"
#include "game/ads/ADTypes.h"
#include "game/common/Delegate.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Transform;
}
namespace InformationCollection {
class ICMgr;
}
namespace OrvelBasic::Common {
class WebChannel;
}

namespace OrvelBasic::AD {

class ADMgr;

/// The game's front of advertising: loads and plays ads by rule number. It reads the rule file
/// (the built-in one, or a downloaded one when addresses are given), makes the network managers
/// and one wrapper per configured unit, builds the rules, and answers every request through
/// OnLoadResult / OnResult with (rule id, error), nullopt meaning success. Unit life-cycle steps
/// become analytics events. One per game, created, driven (OnUpdate once per frame) and destroyed
/// on the main thread; the analytics hub must outlive it.
class ADCenter {
public:
    static constexpr std::string_view LocalCfg = "ADRuleCfg_Android";
    static constexpr std::string_view OnADStatisticFormat = "A--D--S+{0}+{1}+{2}+{3}";
    /// Seconds a rule-file download may take.
    static constexpr double kDownloadTimeout = 10;

    using ResultEvent = OrvelBasic::Common::Delegate<std::int32_t, const std::optional<std::string>&>;

    /// A manager of one network and whether the configuration being loaded uses it.
    struct ADMgrStateStruct {
        std::unique_ptr<ADMgr> mgr;
        bool state = false;
    };

    /// Keeps the rule-file addresses (tried in order; may be empty) and the analytics hub (may be
    /// null), and starts the first download when there are addresses.
    explicit ADCenter(std::vector<std::string> urls = {}, InformationCollection::ICMgr* icmgr = nullptr);
    /// Unsubscribes the rules, unloads every unit and destroys the managers.
    ~ADCenter();
    ADCenter(const ADCenter&) = delete;
    ADCenter& operator=(const ADCenter&) = delete;

    /// Loads rule `ruleid`; answers through OnLoadResult ("no rule" when there is none), at once
    /// when a unit is already loaded.
    void Load(std::int32_t ruleid);
    /// Plays rule `ruleid`; answers through OnResult ("no rule", "ADRule is playing",
    /// "ADRule In CD" and "ADRule no load" at once, else when the ad ends).
    void Play(std::int32_t ruleid);
    /// Closes the rule's current native or banner ad; no result.
    void Close(std::int32_t ruleid);
    /// Per frame: drives the managers (which hand SDK answers to the main thread), then a
    /// finished download.
    void OnUpdate();

    /// Installs a configuration: keeps the units still configured (with their state), unloads
    /// the others, drops unused managers and rebuilds every rule idle.
    void LoadCfg(const ADCenterConfig& cfg);
    /// Parses a rule file and installs it; on a malformed file logs "<source>: <reason>" as an
    /// error, keeps the current configuration and returns false.
    bool LoadCfgText(std::string_view text, std::string_view source);
    /// Re-reads the built-in rule file from the assets folder and installs it; false (logged)
    /// when it is missing or malformed, the current configuration staying.
    bool ReloadLocalConfig();
    /// Installs the built-in rule file unless a configuration is installed; a missing file
    /// ("InitLocalConfig NO File:") or a malformed one installs an empty configuration.
    void InitLocalConfig();

    /// The first wrapper whose unit id is `id`, or null.
    ADOuterwear* GetADOByADId(const std::string& id) const;
    /// The rule numbered `ruleid`, or null.
    ADRule* GetRule(std::int32_t ruleid) const;
    /// Unloads every unit and forgets the wrappers and the rules that used them (every rule
    /// then answers "no rule" until the next LoadCfg).
    void Clear();

    /// True once a configuration is installed.
    bool HasConfig() const { return m_hasCfg; }
    /// The configuration installed last.
    const ADCenterConfig& Config() const { return m_cfg; }
    /// A handle that expires when the center is destroyed, for listeners that may outlive it.
    std::weak_ptr<ADCenter*> AliveHandle() const { return m_alive; }

    ResultEvent OnResult;     ///< play results
    ResultEvent OnLoadResult; ///< load results
    /// Parent of native ad windows; null places them at the top level of the scene.
    engine::Transform* DataParent = nullptr;

    // Read-only outside the center.
    std::vector<ADMgr*> ADMgrs;                        ///< live managers, in creation order
    std::map<std::int32_t, ADMgrStateStruct> admgrDic; ///< manager per network number
    std::vector<std::shared_ptr<ADOuterwear>> ados;    ///< live unit wrappers
    std::vector<std::shared_ptr<ADRule>> rules;        ///< live rules, in rule-file order
    std::vector<std::string> cfgurls;                  ///< rule-file addresses, tried in order
    std::string localpath;                             ///< the built-in rule file's name
    std::int32_t curcurindex = 0;                      ///< index of the next address to try
    bool webquest = false;                             ///< a download is in flight
    InformationCollection::ICMgr* __icmgr = nullptr;   ///< receiver of the statistics events; may be null

private:
    std::shared_ptr<ADRule> FindRule(std::int32_t ruleid) const;
    std::shared_ptr<ADOuterwear> FindWrapper(const std::string& id, const ADMgr* mgr) const;
    void DownloadConfig();
    void OnDownloaded(const std::string& error, const std::string& body);
    void OnStatistic(ADMgrType type, ADType adtype, const std::string& id, int stage);
    bool ReadLocal(std::string& text, std::string& error) const;
    void DropManager(std::int32_t key);

    ADCenterConfig m_cfg;
    bool m_hasCfg = false;
    std::unique_ptr<OrvelBasic::Common::WebChannel> m_web;
    /// Managers dropped while they were being updated; cleared and destroyed after the update.
    std::vector<std::unique_ptr<ADMgr>> m_retired;
    int m_updating = 0;
    /// Held weakly by callbacks handed to other threads, to tell whether the center still exists.
    std::shared_ptr<ADCenter*> m_alive = std::make_shared<ADCenter*>(this);
};

} // namespace OrvelBasic::AD
