#pragma once

#include "game/ads/ADBase.h"
#include "sdk/AdNetwork.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace OrvelBasic::AD {

/// Carries one unit's SDK events to the main thread. The SDK calls its receivers on its worker
/// thread; each event of the unit's own id becomes an action posted through
/// MSynchronizationContext, run in the next frame's manager update, and only while the unit is
/// attached. Events of other units of the same kind are ignored (the SDK raises every event of a
/// kind to every receiver of that kind).
class MintegralRelay {
public:
    /// Relays to `unit`, whose id must not change while attached.
    MintegralRelay(ADBase& unit, std::string unitId);
    ~MintegralRelay();
    MintegralRelay(const MintegralRelay&) = delete;
    MintegralRelay& operator=(const MintegralRelay&) = delete;

    /// Any thread: queues `action` for the unit when `unitId` is the unit's.
    void Post(const std::string& unitId, std::function<void(ADBase&)> action) const;
    /// Main thread: no action queued before or after runs any more.
    void Detach();

private:
    struct Target {
        ADBase* unit = nullptr; ///< read and cleared on the main thread only
        std::string id;         ///< fixed at construction, read on any thread
    };
    std::shared_ptr<Target> m_target;
};

/// The receiver of a full-screen unit (rewarded video, interstitial video, interstitial):
/// loaded → OnLoadOver(success), load failed → OnLoadOver(error), shown → OnShow(), show failed →
/// OnShowFail() with no text (so the result is "ShowFail"), closed → `onClosed(converted)`.
class MintegralFullScreenEvents : public halvex::sdk::FullScreenListener {
public:
    using Closed = std::function<void(ADBase& unit, bool converted)>;

    MintegralFullScreenEvents(ADBase& unit, std::string unitId, Closed onClosed);
    /// Unsubscribes.
    ~MintegralFullScreenEvents() override;
    MintegralFullScreenEvents(const MintegralFullScreenEvents&) = delete;
    MintegralFullScreenEvents& operator=(const MintegralFullScreenEvents&) = delete;

    /// Subscribes to the SDK's events of `kind` (once; later calls do nothing).
    void Subscribe(halvex::sdk::AdKind kind);
    /// Unsubscribes from the kind it subscribed to and detaches for good: afterwards nothing
    /// reaches the unit.
    void Unsubscribe();

    void OnLoaded(const std::string& unitId) override;
    void OnLoadFailed(const std::string& unitId, const std::string& error) override;
    void OnShown(const std::string& unitId) override;
    void OnShowFailed(const std::string& unitId, const std::string& error) override;
    void OnClosed(const std::string& unitId, bool converted) override;

private:
    MintegralRelay m_relay;
    Closed m_onClosed;
    halvex::sdk::AdNetwork* m_network = nullptr;
    halvex::sdk::AdKind m_kind = halvex::sdk::AdKind::RewardedVideo;
};

/// The receiver of a native unit: loaded → `onLoaded(campaigns)`, load failed → OnLoadOver(error);
/// impressions are ignored.
class MintegralNativeEvents : public halvex::sdk::NativeListener {
public:
    using Loaded = std::function<void(ADBase& unit, const std::vector<halvex::sdk::NativeCampaign>&)>;

    MintegralNativeEvents(ADBase& unit, std::string unitId, Loaded onLoaded);
    /// Unsubscribes.
    ~MintegralNativeEvents() override;
    MintegralNativeEvents(const MintegralNativeEvents&) = delete;
    MintegralNativeEvents& operator=(const MintegralNativeEvents&) = delete;

    /// Subscribes to the SDK's native events (once; later calls do nothing).
    void Subscribe();
    /// Unsubscribes and detaches: afterwards nothing reaches the unit.
    void Unsubscribe();

    void OnLoaded(const std::string& unitId,
                  const std::vector<halvex::sdk::NativeCampaign>& campaigns) override;
    void OnLoadFailed(const std::string& unitId, const std::string& error) override;
    void OnImpression(const std::string& unitId) override { (void)unitId; }

private:
    MintegralRelay m_relay;
    Loaded m_onLoaded;
    halvex::sdk::AdNetwork* m_network = nullptr;
};

/// A load failure text that is never empty (an empty one would read as success).
std::string MintegralLoadError(const std::string& error);

} // namespace OrvelBasic::AD
