#pragma once

#include "game/net/ICMgrBase.h"
#include "game/net/IcTeskConfig.h"

#include <map>
#include <string>

namespace IC::IcTesk {

/// The adapter of the maker's analytics service: every event becomes a record of
/// IcTeskMessage with the event name as main key.
class IcTeskMgr : public InformationCollection::ICMgrBase {
public:
    ~IcTeskMgr() override;
    InformationCollection::IcSdkEnum GetIcSdkEnum() const override {
        return InformationCollection::IcSdkEnum::TESK;
    }
    /// IcTeskMessage::Init with the asset's type number and address (the setting's when set).
    void Init(const InformationCollection::ICConfigBase& iCConfigBase) override;
    /// (key, "", {}).
    void SendEvent(const std::string& key) override;
    /// (key, "", {key: value}).
    void SendEvent(const std::string& key, const std::string& value) override;
    /// (eventName, "", dict).
    void SendEvent(const std::string& eventName, const std::map<std::string, std::string>& dict) override;
    /// Pumps the record in flight.
    void OnUpdate() override;
};

} // namespace IC::IcTesk
