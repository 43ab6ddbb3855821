#pragma once

#include "game/net/ICConfigBase.h"
#include "game/net/ICMgrBase.h"
#include "game/net/IcSdkEnum.h"

#include "engine/core/Component.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace InformationCollection {

/// The analytics hub: passes every event to the adapters it is addressed to, in creation order.
/// Adapters come from the enabled configuration assets at Init, so switching one takes effect at
/// the next start. Per frame it pumps the adapters, and forwards pause and quit. One instance,
/// on its own scene object; main thread only.
class ICMgr : public engine::Component {
    ENGINE_COMPONENT(ICMgr)

public:
    /// The folder of configuration assets under the assets root.
    static constexpr std::string_view kConfigFolder = "InformationCollection";

    /// What the filter passes on.
    struct FunctionStruct {
        IcSdkEnum icSdkEnum = IcSdkEnum::All;
        std::string key;
        std::string value;
        std::string eventName;
        std::map<std::string, std::string> dict;
        std::string commodityName;
        float price = 0;
        CurrencyEnum currencyEnum = CurrencyEnum::USD;
    };
    enum class FunctionStructEnum : std::int32_t {
        SendEvent_KEY = 0,
        SendEvent_KEY_VALUE = 1,
        SendEvent_DICT = 2,
        BuyEvent = 3,
    };

    ICMgr() = default;
    ICMgr(const ICMgr& other) : engine::Component(other) {}
    ~ICMgr() override;

    /// The instance: made on the first call on an object "ICMgr" of the current scene and
    /// initialised from the configuration assets; null (logged) without a current scene.
    static ICMgr* Creat();
    /// The instance, or null.
    static ICMgr* Ins() { return s_ins; }

    /// Loads every configuration asset of kConfigFolder (files by name order) and makes the
    /// adapters of the enabled ones.
    void Init();
    /// Makes the adapters of the enabled assets of `configs`, in order; an asset naming no known
    /// adapter yields none (logged).
    void Init(const std::vector<std::shared_ptr<ICConfigBase>>& configs);
    /// Reads the configuration assets in `folder`; files that do not parse are logged and skipped.
    static std::vector<std::shared_ptr<ICConfigBase>> LoadConfigs(const std::filesystem::path& folder);
    /// The adapter of the full class name `icMgrPath`, or null.
    static std::unique_ptr<ICMgrBase> CreateAdapter(std::string_view icMgrPath);

    void SendEvent(const std::string& key, IcSdkEnum icSdkEnum = IcSdkEnum::All);
    void SendEvent(const std::string& key, const std::string& value, IcSdkEnum icSdkEnum = IcSdkEnum::All);
    void SendEvent(const std::string& eventName, const std::map<std::string, std::string>& dict,
                   IcSdkEnum icSdkEnum = IcSdkEnum::All);
    void BuyEvent(const std::string& commodityName, float price, IcSdkEnum icSdkEnum = IcSdkEnum::All,
                  CurrencyEnum currencyEnum = CurrencyEnum::USD);
    /// Calls the operation `kind` of every adapter that `functionStruct` is addressed to.
    void FiltrationSdk(const FunctionStruct& functionStruct, FunctionStructEnum kind);
    /// Closes every adapter.
    void Close();

    /// The adapters, in creation order.
    const std::vector<std::unique_ptr<ICMgrBase>>& ICBases() const { return m_icBases; }

protected:
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    std::vector<std::unique_ptr<ICMgrBase>> m_icBases;
    bool m_closed = false;
    static inline ICMgr* s_ins = nullptr;
};

} // namespace InformationCollection
