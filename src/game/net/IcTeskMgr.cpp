/*
 * Forwards the adapter's analytics calls to the static IcTeskMessage and keeps no state of its
 * own. Init supplies the type number and address, so it belongs before the first event.
 */
#include "game/net/IcTeskMgr.h"

#include "game/data/GameConst.h"
#include "game/net/IcTeskMessage.h"

#include "engine/core/Log.h"

namespace IC::IcTesk {

IcTeskMgr::~IcTeskMgr() {
    // The queue is static, so destroying an adapter ends sending for the whole program until
    // another Init.
    IcTeskMessage::Shutdown();
}

void IcTeskMgr::Init(const InformationCollection::ICConfigBase& iCConfigBase) {
    // The pointer cast gives null on a mismatch instead of throwing.
    const auto* config = dynamic_cast<const IcTeskConfig*>(&iCConfigBase);
    if (!config) {
        engine::Log::Error("IcTeskMgr: the configuration asset is not an IcTeskConfig");
        return;
    }
    IcTeskMessage::Init(config->TypeID,
                        GameConst::AnalyticsUrl.empty() ? config->Url : GameConst::AnalyticsUrl);
}

void IcTeskMgr::SendEvent(const std::string& key) {
    IcTeskMessage::Send(key, "", {});
}

void IcTeskMgr::SendEvent(const std::string& key, const std::string& value) {
    // The key is used twice: ("level", "3") gives main key "level" and Dic {"level": "3"}.
    IcTeskMessage::Send(key, "", {{key, value}});
}

void IcTeskMgr::SendEvent(const std::string& eventName, const std::map<std::string, std::string>& dict) {
    IcTeskMessage::Send(eventName, "", dict);
}

void IcTeskMgr::OnUpdate() {
    IcTeskMessage::OnUpdate();
}

} // namespace IC::IcTesk
