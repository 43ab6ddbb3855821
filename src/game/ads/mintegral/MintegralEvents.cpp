/*
 * Brings SDK events from the worker thread to one unit on the main thread. A receiver subscribes
 * to the current network, and its overrides pass each event to a MintegralRelay, which filters by
 * unit id and queues an action. Relay and queued actions share a small target object; clearing its
 * unit pointer cancels whatever is still waiting. Subscribing and unsubscribing belong to the main
 * thread.
 */
#include "game/ads/mintegral/MintegralEvents.h"

#include "game/ads/MSynchronizationContext.h"
#include "game/ads/mintegral/MintegralBridge.h"

namespace OrvelBasic::AD {

MintegralRelay::MintegralRelay(ADBase& unit, std::string unitId) : m_target(std::make_shared<Target>()) {
    m_target->unit = &unit;
    m_target->id = std::move(unitId);
}

MintegralRelay::~MintegralRelay() {
    Detach();
}

// Runs on the SDK's thread, so it reads only the target's fixed id; the unit pointer is left to
// the queued action on the main thread.
void MintegralRelay::Post(const std::string& unitId, std::function<void(ADBase&)> action) const {
    if (unitId != m_target->id) {
        return;
    }
    // The action holds the target, not the unit: a unit detached before the next frame is skipped.
    MSynchronizationContext::Instance().Post(
        [target = m_target, action = std::move(action)](void*) {
            if (target->unit) {
                action(*target->unit);
            }
        },
        nullptr);
}

void MintegralRelay::Detach() {
    m_target->unit = nullptr;
}

std::string MintegralLoadError(const std::string& error) {
    return error.empty() ? std::string("load failed") : error;
}

MintegralFullScreenEvents::MintegralFullScreenEvents(ADBase& unit, std::string unitId, Closed onClosed)
    : m_relay(unit, std::move(unitId)), m_onClosed(std::move(onClosed)) {}

MintegralFullScreenEvents::~MintegralFullScreenEvents() {
    Unsubscribe();
}

void MintegralFullScreenEvents::Subscribe(halvex::sdk::AdKind kind) {
    if (m_network) {
        return; // subscribed once for the unit's life
    }
    m_network = &MintegralBridge::SDK();
    m_kind = kind;
    m_network->AddListener(kind, this);
}

void MintegralFullScreenEvents::Unsubscribe() {
    // After RemoveListener returns the SDK never calls this receiver again; the detach covers
    // the events already queued for the main thread.
    if (m_network && MintegralBridge::HasSDK() && m_network == &MintegralBridge::SDK()) {
        m_network->RemoveListener(m_kind, this);
    }
    // Cleared so that a second call, such as the destructor's after an explicit one, skips the
    // removal.
    m_network = nullptr;
    m_relay.Detach();
}

void MintegralFullScreenEvents::OnLoaded(const std::string& unitId) {
    // An empty text means success to OnLoadOver, which is why the failure path goes through
    // MintegralLoadError.
    m_relay.Post(unitId, [](ADBase& u) { u.OnLoadOver({}); });
}

void MintegralFullScreenEvents::OnLoadFailed(const std::string& unitId, const std::string& error) {
    m_relay.Post(unitId, [e = MintegralLoadError(error)](ADBase& u) { u.OnLoadOver(e); });
}

void MintegralFullScreenEvents::OnShown(const std::string& unitId) {
    m_relay.Post(unitId, [](ADBase& u) { u.OnShow(); });
}

void MintegralFullScreenEvents::OnShowFailed(const std::string& unitId, const std::string& error) {
    (void)error; // the unit reports "ShowFail", whatever the SDK said
    m_relay.Post(unitId, [](ADBase& u) { u.OnShowFail({}); });
}

void MintegralFullScreenEvents::OnClosed(const std::string& unitId, bool converted) {
    // The action captures this, which holds because the destructor detaches the relay: a close
    // queued for a destroyed receiver is skipped before m_onClosed is touched.
    m_relay.Post(unitId, [this, converted](ADBase& u) { m_onClosed(u, converted); });
}

MintegralNativeEvents::MintegralNativeEvents(ADBase& unit, std::string unitId, Loaded onLoaded)
    : m_relay(unit, std::move(unitId)), m_onLoaded(std::move(onLoaded)) {}

MintegralNativeEvents::~MintegralNativeEvents() {
    Unsubscribe();
}

void MintegralNativeEvents::Subscribe() {
    if (m_network) {
        return;
    }
    m_network = &MintegralBridge::SDK();
    m_network->AddNativeListener(this);
}

void MintegralNativeEvents::Unsubscribe() {
    // The same guard as for full-screen units: a network that is gone or replaced is left alone.
    if (m_network && MintegralBridge::HasSDK() && m_network == &MintegralBridge::SDK()) {
        m_network->RemoveNativeListener(this);
    }
    m_network = nullptr;
    m_relay.Detach();
}

void MintegralNativeEvents::OnLoaded(const std::string& unitId,
                                     const std::vector<halvex::sdk::NativeCampaign>& campaigns) {
    // The campaigns are copied into the action, since it runs in a later frame, after this call
    // and its reference argument have ended.
    m_relay.Post(unitId, [this, campaigns](ADBase& u) { m_onLoaded(u, campaigns); });
}

void MintegralNativeEvents::OnLoadFailed(const std::string& unitId, const std::string& error) {
    m_relay.Post(unitId, [e = MintegralLoadError(error)](ADBase& u) { u.OnLoadOver(e); });
}

} // namespace OrvelBasic::AD
