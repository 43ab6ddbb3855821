#pragma once

#include "game/net/IcSdkEnum.h"

#include <map>
#include <string>

namespace InformationCollection {

class ICConfigBase;

/// One analytics service adapter of the hub.
class ICMgrBase {
public:
    virtual ~ICMgrBase() = default;
    /// The adapter's single flag.
    virtual IcSdkEnum GetIcSdkEnum() const = 0;
    /// Configures the adapter from its asset.
    virtual void Init(const ICConfigBase& iCConfigBase) = 0;
    virtual void SendEvent(const std::string& key) = 0;
    virtual void SendEvent(const std::string& key, const std::string& value) = 0;
    virtual void SendEvent(const std::string& eventName, const std::map<std::string, std::string>& dict) = 0;
    /// Purchase event; nothing unless overridden.
    virtual void BuyEvent(const std::string& commodityName, float price, CurrencyEnum currencyEnum) {
        (void)commodityName;
        (void)price;
        (void)currencyEnum;
    }
    /// Per frame; nothing unless overridden.
    virtual void OnUpdate() {}
    /// At app quit; nothing unless overridden.
    virtual void Close() {}
    /// The app was paused (true) or resumed; nothing unless overridden.
    virtual void OnAppPause(bool pauseStatus) { (void)pauseStatus; }
};

} // namespace InformationCollection
