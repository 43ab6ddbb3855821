#pragma once

#include "sdk/AdTypes.h"
#include "sdk/FullScreenListener.h"
#include "sdk/NativeListener.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace halvex::sdk {

/// The stand-in ad network. Calls may come from any thread; every event is raised on the
/// network's own worker thread. A listener may call back into the network from an event,
/// except `Shutdown` (which joins that thread).
class AdNetwork {
public:
    /// The category a native request asks for unless told otherwise.
    static constexpr std::string_view kDefaultCategory = "all";

    /// Starts the worker thread with these settings.
    explicit AdNetwork(NetworkSettings settings = {});
    /// Shuts down (see `Shutdown`).
    ~AdNetwork();
    AdNetwork(const AdNetwork&) = delete;
    AdNetwork& operator=(const AdNetwork&) = delete;

    /// Initialises with the application id and key; false (and a log line) when either is empty.
    bool Initialize(const std::string& appId, const std::string& appKey);
    /// True after a successful `Initialize` and before `Shutdown`.
    bool IsInitialized() const;

    /// Registers full-screen units of one kind (not `Native`); false when not initialised.
    bool PreRegister(AdKind kind, const std::vector<std::string>& unitIds);
    /// Registers native units; false when not initialised.
    bool PreRegisterNative(const std::vector<NativeUnitDef>& units);
    /// Sets the partner placement id and category a registered native unit's requests carry (the
    /// templates stay those it was registered with); raises no event; false for an unknown unit.
    bool PreRequestNative(const std::string& unitId, const std::string& partnerPlacementId,
                          const std::string& category = std::string(kDefaultCategory));
    /// Forgets a unit: its pending events are dropped and none is raised for it after return.
    void UnregisterUnit(AdKind kind, const std::string& unitId);

    /// Adds a receiver of every event of a full-screen kind; the network does not own it.
    void AddListener(AdKind kind, FullScreenListener* listener);
    /// Removes it; after return it is never called again.
    void RemoveListener(AdKind kind, FullScreenListener* listener);
    /// Adds a receiver of every native event; the network does not own it.
    void AddNativeListener(NativeListener* listener);
    /// Removes it; after return it is never called again.
    void RemoveNativeListener(NativeListener* listener);

    /// Requests an ad for the unit; answers with loaded or load failed after the latency.
    void Request(AdKind kind, const std::string& unitId);
    /// True when the unit holds a loaded, unused ad.
    bool IsReady(AdKind kind, const std::string& unitId) const;
    /// Shows a full-screen unit's loaded ad (using it up); answers shown or show failed.
    void Show(AdKind kind, const std::string& unitId, const std::string& rewardId = {},
              const std::string& userId = {});

    /// Marks a campaign of the unit's last fill visible (raises an impression) and uses the fill
    /// up, so the next request fetches fresh campaigns; false for an unknown unit or index.
    bool RegisterNativeView(const std::string& unitId, int left, int top, int width, int height,
                            int campaignIndex);
    /// Marks the campaign's view gone; false when it was not registered.
    bool UnregisterNativeView(const std::string& unitId, int campaignIndex);
    /// Reports a press on a visible native campaign (raises clicked); false when not visible.
    bool ReportNativeClicked(const std::string& unitId, int campaignIndex);

    /// The full-screen ad on screen now, for the game to draw.
    std::optional<ActiveAd> GetActiveAd() const;
    /// The player closed the ad `seconds` after it started; rewarded only at or past its duration.
    bool ReportClosed(double seconds);
    /// The video played to its end and was closed: closed with the reward.
    bool ReportWatchedToEnd();
    /// The player pressed the call to action of the ad on screen.
    bool ReportClicked();

    /// Stops the worker and drops every pending event; idempotent; no event is raised after return.
    void Shutdown();

    /// Test API: the current settings.
    NetworkSettings Settings() const;
    /// Test API: replaces the settings; a changed seed re-seeds the fill decisions.
    void SetSettings(const NetworkSettings& settings);
    /// Test API: number of events waiting to be raised.
    std::size_t PendingEvents() const;
    /// Test API: receivers added for a kind (native receivers for `Native`).
    std::size_t ListenerCount(AdKind kind) const;

private:
    using Clock = std::chrono::steady_clock;
    using UnitKey = std::pair<AdKind, std::string>;

    enum class EventType { Loaded, LoadFailed, Shown, ShowFailed, Closed, Clicked, Impression };

    struct Unit {
        std::uint64_t generation = 0;
        std::string partnerPlacementId;
        std::string category;
        std::size_t campaignsPerFill = 3;
        bool loaded = false;
        bool pending = false; // a request is in flight
        std::vector<NativeCampaign> campaigns;
        std::vector<int> visibleViews;
    };

    struct Event {
        Clock::time_point due;
        std::uint64_t seq = 0;
        AdKind kind = AdKind::RewardedVideo;
        std::string unitId;
        std::uint64_t generation = 0; // 0: raised for an unknown unit, delivered while not shut down
        EventType type = EventType::Loaded;
        std::string error;
        bool converted = false;
        std::vector<NativeCampaign> campaigns;
    };

    /// An event for a unit, carrying its current generation (0 for an unknown unit).
    Event UnitEvent(AdKind kind, const std::string& unitId, EventType type) const; // caller holds m_state
    void Post(Event event, int delayMs);                                           // caller holds m_state
    std::vector<Event>::iterator Earliest(); // the next event due; caller holds m_state, queue not empty
    void WorkerLoop();
    /// Delivers every event due now on the caller's thread (the page's timer; no worker there).
    void DeliverDue();
    void DeliverPosted(std::uint64_t seq); // the posted event `seq`, unless dropped; caller holds nothing
    void Deliver(Event& event);
    void Log(const std::string& text) const;                      // caller holds m_state
    std::vector<NativeCampaign> PickCampaigns(std::size_t count); // caller holds m_state
    bool CloseActive(std::optional<double> seconds); // nullopt: watched to the end; caller holds nothing

    mutable std::recursive_mutex m_dispatch; // held while listeners run; taken before m_state
    mutable std::mutex m_state;
    std::condition_variable m_wake;
    NetworkSettings m_settings;
    std::mt19937_64 m_rng;
    bool m_initialized = false;
    bool m_stopping = false;
    std::uint64_t m_nextGeneration = 1;
    std::uint64_t m_nextSeq = 0;
    std::uint64_t m_nextShowId = 1;
    std::map<UnitKey, Unit> m_units;
    std::vector<Event> m_queue;
    std::map<AdKind, std::vector<FullScreenListener*>> m_listeners;
    std::vector<NativeListener*> m_nativeListeners;
    std::optional<ActiveAd> m_active;
    std::thread m_worker;
    static constexpr double kPageTimerMs = 15; // how often the page's timer delivers
    long m_pageTimer = 0;                      // the page's timer (no worker thread there)
};

} // namespace halvex::sdk
