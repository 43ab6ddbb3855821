#pragma once

#include "game/ads/ADBase.h"
#include "game/ads/ADTypes.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace OrvelBasic::AD {

/// The manager of one network: creates its units by composed class name and drives them.
class ADMgr {
public:
    static constexpr const char* ADCLASSNAMEFORMAT = "OrvelBasic.AD.{0}_{1}";

    virtual ~ADMgr();

    /// A manager for network `type` from the class registry, initialised; null when none exists.
    static std::unique_ptr<ADMgr> Creat(ADMgrType type);
    /// The kind of unit id `id`, or None.
    ADType GetADType(const std::string& id);
    /// A new unit of kind `type` for `id` (empty = any free entry), loading; null when none.
    ADBase* CreatAD(ADType type, const std::string& id);
    /// Per frame: drains the main-thread queue, then unloads marked units and updates the rest.
    void OnUpdate();
    /// Discards every unit.
    virtual void Clear();
    /// Reports a unit step (stage 0..3) to OnStatistic when bound.
    void SendStatistic(int state, ADType adtype, const std::string& id);

    std::function<void(ADMgrType, ADType, const std::string&, int)> OnStatistic;
    ADMgrType m_type = ADMgrType::ADMOB;
    std::vector<std::unique_ptr<ADBase>> adItems;
    std::unique_ptr<ADConfig> adconfig;
    std::optional<std::map<std::string, ADType>> TypeDic;
    std::map<ADType, std::string> ADTypeCache; ///< unit class name per kind, empty = none

protected:
    /// Base: loads the network's built-in unit configuration; networks extend it.
    virtual void OnInit();
};

} // namespace OrvelBasic::AD
