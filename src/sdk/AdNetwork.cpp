/*
 * Simulates an ad network in process, answering load, show and click calls from a small built-in
 * campaign table and a seeded random generator. Public calls change state under m_state and queue
 * an Event with a due time instead of calling listeners directly. A worker thread, or a browser
 * timer under Emscripten, takes the earliest due event and hands it to the listeners with
 * m_dispatch held and m_state released. Where both locks are needed, m_dispatch is taken first.
 * Units must be registered after Initialize and before they can load, and Shutdown drops whatever
 * is still queued.
 */
#include "sdk/AdNetwork.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/eventloop.h>
#endif

#include <algorithm>
#include <array>
#include <type_traits>

namespace halvex::sdk {

namespace {

// Static text of one campaign. Picture paths stay relative here because the base URL is a runtime
// setting, prepended when an ad or a native fill is built.
struct CampaignSource {
    const char* name;
    const char* desc;
    const char* call;
    const char* icon; // relative to the campaign base URL
    const char* cover;
};

// Made-up campaigns; pictures are served by the game's own static files.
constexpr std::array<CampaignSource, 4> kCampaigns{{
    {"Tile Tumble", "Match falling tiles before the board fills up.", "Install", "ads/tile_icon.png",
     "ads/tile_cover.png"},
    {"Orbit Garden", "Grow a garden on a tiny spinning planet.", "Play now", "ads/orbit_icon.png",
     "ads/orbit_cover.png"},
    {"Harbor Hop", "Hop between boats and collect the catch.", "Install", "ads/harbor_icon.png",
     "ads/harbor_cover.png"},
    {"Pixel Chef", "Cook pixel dishes for impatient guests.", "Get it", "ads/chef_icon.png",
     "ads/chef_cover.png"},
}};

// Campaigns one native fill may hold at most (a registration asks for its own number).
constexpr int kMaxCampaignsPerFill = 10;

const char* KindName(AdKind kind) {
    switch (kind) {
    case AdKind::RewardedVideo:
        return "rewarded video";
    case AdKind::InterstitialVideo:
        return "interstitial video";
    case AdKind::Interstitial:
        return "interstitial";
    case AdKind::Native:
        return "native";
    }
    // Reached only for a value outside the enumerators. Keeping it out of the switch, without a
    // default label, lets compilers warn when a new kind is not handled.
    return "unknown";
}

} // namespace

// The seed is read from m_settings because the parameter has already been moved from, so
// m_settings must be declared before m_rng in the class.
AdNetwork::AdNetwork(NetworkSettings settings) : m_settings(std::move(settings)), m_rng(m_settings.seed) {
#ifdef __EMSCRIPTEN__
    // A page has one thread: a browser timer delivers the due events between its frames.
    m_pageTimer = emscripten_set_interval([](void* self) { static_cast<AdNetwork*>(self)->DeliverDue(); },
                                          kPageTimerMs, this);
#else
    // Started in the body, when every member is already constructed, since the loop uses the locks
    // and the queue at once.
    m_worker = std::thread([this] { WorkerLoop(); });
#endif
}

// The worker uses this object's members, so it has to be stopped and joined before they are
// destroyed. Destroying a std::thread that is still joinable would terminate the program.
AdNetwork::~AdNetwork() {
    Shutdown();
}

// Both strings are only checked for being non-empty. After Shutdown this keeps returning false,
// because no method here clears m_stopping.
bool AdNetwork::Initialize(const std::string& appId, const std::string& appKey) {
    std::lock_guard lock(m_state);
    if (m_stopping) {
        return false;
    }
    if (appId.empty() || appKey.empty()) {
        Log("initialise refused: empty application id or key");
        return false;
    }
    m_initialized = true;
    return true;
}

bool AdNetwork::IsInitialized() const {
    std::lock_guard lock(m_state);
    return m_initialized && !m_stopping;
}

// True means the list was processed, not that each id was added: empty ids and duplicates,
// including repeats within the list, are skipped.
bool AdNetwork::PreRegister(AdKind kind, const std::vector<std::string>& unitIds) {
    // Native ids are forwarded before the lock is taken, because PreRegisterNative locks m_state
    // itself.
    if (kind == AdKind::Native) {
        std::vector<NativeUnitDef> defs;
        for (const auto& id : unitIds) {
            defs.push_back({id, {}});
        }
        return PreRegisterNative(defs);
    }
    std::lock_guard lock(m_state);
    if (!m_initialized || m_stopping) {
        Log("pre-register refused: not initialised");
        return false;
    }
    for (const auto& id : unitIds) {
        if (id.empty() || m_units.count({kind, id}) != 0) {
            continue; // an already registered unit keeps its state
        }
        // Each registration gets a fresh generation number, which Deliver compares to recognise
        // events that belong to an earlier registration of the same id.
        m_units[{kind, id}].generation = m_nextGeneration++;
    }
    return true;
}

bool AdNetwork::PreRegisterNative(const std::vector<NativeUnitDef>& units) {
    std::lock_guard lock(m_state);
    if (!m_initialized || m_stopping) {
        Log("pre-register refused: not initialised");
        return false;
    }
    for (const auto& def : units) {
        if (def.unitId.empty() || m_units.count({AdKind::Native, def.unitId}) != 0) {
            continue;
        }
        Unit& unit = m_units[{AdKind::Native, def.unitId}];
        unit.generation = m_nextGeneration++;
        unit.partnerPlacementId = def.partnerPlacementId;
        unit.category = std::string(kDefaultCategory);
        if (!def.templates.empty()) {
            // Only the first template counts. An adsNum of 0 becomes 1 and 25 becomes 10;
            // PickCampaigns then limits the result again to the size of the campaign table.
            // Without templates the Unit default stays.
            unit.campaignsPerFill =
                static_cast<std::size_t>(std::clamp(def.templates.front().adsNum, 1, kMaxCampaignsPerFill));
        }
    }
    return true;
}

// Only stores the placement and category on a registered unit. It starts no load and posts no
// event; Request does that.
bool AdNetwork::PreRequestNative(const std::string& unitId, const std::string& partnerPlacementId,
                                 const std::string& category) {
    std::lock_guard lock(m_state);
    auto it = m_units.find({AdKind::Native, unitId});
    if (m_stopping || it == m_units.end()) {
        return false;
    }
    it->second.partnerPlacementId = partnerPlacementId;
    it->second.category = category;
    return true;
}

// Removes the unit together with its queued events and its showing ad. The ad disappears without a
// Closed event. A caller must not hold a lock that a listener may be waiting for, since this call
// waits for the running dispatch.
void AdNetwork::UnregisterUnit(AdKind kind, const std::string& unitId) {
    // Taking the dispatch lock waits for an event being raised right now to finish.
    std::lock_guard dispatch(m_dispatch);
    std::lock_guard lock(m_state);
    m_units.erase({kind, unitId});
    std::erase_if(m_queue, [&](const Event& e) { return e.kind == kind && e.unitId == unitId; });
    if (m_active && m_active->kind == kind && m_active->unitId == unitId) {
        m_active.reset();
    }
}

// Native ads have their own listener interface and list, so that kind is ignored here, as is null.
// Adding a listener twice keeps one entry, so it hears an event once. One added during a dispatch
// first hears the next event, because Deliver works on a copy of the list.
void AdNetwork::AddListener(AdKind kind, FullScreenListener* listener) {
    if (listener == nullptr || kind == AdKind::Native) {
        return;
    }
    std::lock_guard lock(m_state);
    auto& list = m_listeners[kind];
    if (std::find(list.begin(), list.end(), listener) == list.end()) {
        list.push_back(listener);
    }
}

void AdNetwork::RemoveListener(AdKind kind, FullScreenListener* listener) {
    // Waits for a dispatch running on another thread, so once this returns that thread is no
    // longer inside the listener and its owner may destroy it.
    std::lock_guard dispatch(m_dispatch);
    std::lock_guard lock(m_state);
    std::erase(m_listeners[kind], listener);
}

void AdNetwork::AddNativeListener(NativeListener* listener) {
    if (listener == nullptr) {
        return;
    }
    std::lock_guard lock(m_state);
    if (std::find(m_nativeListeners.begin(), m_nativeListeners.end(), listener) == m_nativeListeners.end()) {
        m_nativeListeners.push_back(listener);
    }
}

void AdNetwork::RemoveNativeListener(NativeListener* listener) {
    std::lock_guard dispatch(m_dispatch);
    std::lock_guard lock(m_state);
    std::erase(m_nativeListeners, listener);
}

// The answer arrives as a Loaded or LoadFailed event, even for an unknown unit or before
// Initialize. The outcome is drawn here, but unit.loaded changes only when the event is delivered.
void AdNetwork::Request(AdKind kind, const std::string& unitId) {
    std::lock_guard lock(m_state);
    if (m_stopping) {
        return;
    }
    Event event;
    event.kind = kind;
    event.unitId = unitId;
    auto it = m_units.find({kind, unitId});
    if (!m_initialized || it == m_units.end()) {
        // No generation is set, as there is no unit to match; Deliver skips its unit check for
        // generation 0.
        event.type = EventType::LoadFailed;
        event.error = m_initialized ? "unknown unit" : "not initialised";
        Post(std::move(event), 0);
        return;
    }
    Unit& unit = it->second;
    event.generation = unit.generation;
    if (unit.loaded) {
        event.type = EventType::Loaded; // already holds a fill: answer again at once
        event.campaigns = unit.campaigns;
        Post(std::move(event), 0);
        return;
    }
    // The draw lies in [0, 1), so a fillRate of 1.0 fills every request and 0.0 fills none. With
    // 0.25, a draw of 0.2 fills and 0.25 does not.
    const bool filled = std::uniform_real_distribution<double>(0.0, 1.0)(m_rng) < m_settings.fillRate;
    if (filled) {
        event.type = EventType::Loaded;
        if (kind == AdKind::Native) {
            event.campaigns = PickCampaigns(unit.campaignsPerFill);
        }
    } else {
        event.type = EventType::LoadFailed;
        event.error = "no fill";
    }
    unit.pending = true;
    // A negative latency counts as 0; otherwise the due time would lie in the past and the event
    // would overtake ones already queued.
    Post(std::move(event), std::max(0, m_settings.latencyMs));
}

// Turns true when the Loaded event is delivered, not when Request is called. Deliver sets the flag
// before calling listeners, so OnLoaded can already call Show.
bool AdNetwork::IsReady(AdKind kind, const std::string& unitId) const {
    std::lock_guard lock(m_state);
    auto it = m_units.find({kind, unitId});
    return it != m_units.end() && it->second.loaded;
}

// Checks run in order: no fill, another ad on screen, forced failure. Being refused because
// another ad is showing leaves the fill intact for a later try. Each outcome is reported by an
// event.
void AdNetwork::Show(AdKind kind, const std::string& unitId, const std::string& rewardId,
                     const std::string& userId) {
    std::lock_guard lock(m_state);
    if (m_stopping || kind == AdKind::Native) {
        return; // native ads are shown by registering their view
    }
    Event event = UnitEvent(kind, unitId, EventType::ShowFailed);
    auto it = m_units.find({kind, unitId});
    if (it == m_units.end() || !it->second.loaded) {
        event.error = "not loaded";
    } else if (m_active) {
        event.error = "another ad is showing";
    } else if (m_settings.failShows) {
        event.error = "show failed";
        it->second.loaded = false; // a failed show still spends the fill, as networks do
    } else {
        it->second.loaded = false;
        // Shares m_rng with the fill draws, so the same seed and the same sequence of calls give
        // the same campaigns.
        const auto& source =
            kCampaigns[std::uniform_int_distribution<std::size_t>(0, kCampaigns.size() - 1)(m_rng)];
        ActiveAd ad;
        ad.showId = m_nextShowId++;
        ad.kind = kind;
        ad.unitId = unitId;
        ad.rewardId = rewardId;
        ad.userId = userId;
        ad.title = source.name;
        ad.description = source.desc;
        ad.callToAction = source.call;
        ad.iconUrl = m_settings.campaignBaseUrl + source.icon;
        ad.imageUrl = m_settings.campaignBaseUrl + source.cover;
        const bool video = kind != AdKind::Interstitial;
        // A plain interstitial has no running time, so its duration is 0.
        ad.durationSeconds = video ? m_settings.videoSeconds : 0.0;
        ad.closableAfterSeconds = kind == AdKind::RewardedVideo ? 0.0 : m_settings.closableAfterSeconds;
        event.type = EventType::Shown;
        // Queues Shown and Closed together and leaves m_active empty, so GetActiveAd never sees
        // this ad. Both have no delay; the sequence number keeps Shown first even if their times
        // are equal.
        if (m_settings.instantCompletion) {
            Post(event, 0);
            Event closed = event;
            closed.type = EventType::Closed;
            closed.converted = true;
            Post(std::move(closed), 0);
            return;
        }
        // The ad is visible through GetActiveAd from here on, possibly before listeners receive
        // Shown.
        m_active = std::move(ad);
    }
    Post(std::move(event), 0);
}

bool AdNetwork::RegisterNativeView(const std::string& unitId, int left, int top, int width, int height,
                                   int campaignIndex) {
    (void)left, (void)top, (void)width, (void)height; // the game draws the view; only its campaign matters
    std::lock_guard lock(m_state);
    if (m_stopping) {
        return false;
    }
    auto it = m_units.find({AdKind::Native, unitId});
    if (it == m_units.end()) {
        return false;
    }
    Unit& unit = it->second;
    // The index must belong to the unit's latest delivered fill. A unit that has not received one
    // has no campaigns, so registration returns false.
    const bool known = std::any_of(unit.campaigns.begin(), unit.campaigns.end(),
                                   [&](const NativeCampaign& c) { return c.index == campaignIndex; });
    if (!known) {
        return false;
    }
    if (std::find(unit.visibleViews.begin(), unit.visibleViews.end(), campaignIndex) ==
        unit.visibleViews.end()) {
        unit.visibleViews.push_back(campaignIndex);
    }
    // unit.campaigns is kept, so the other campaigns of the same fill can still be registered
    // after IsReady has turned false.
    unit.loaded = false; // the fill is on screen: the next request fetches fresh campaigns
    Post(UnitEvent(AdKind::Native, unitId, EventType::Impression), 0);
    return true;
}

bool AdNetwork::UnregisterNativeView(const std::string& unitId, int campaignIndex) {
    std::lock_guard lock(m_state);
    auto it = m_units.find({AdKind::Native, unitId});
    if (it == m_units.end()) {
        return false;
    }
    return std::erase(it->second.visibleViews, campaignIndex) > 0;
}

// A click counts only while a view of that campaign is registered; after UnregisterNativeView it
// returns false and posts nothing.
bool AdNetwork::ReportNativeClicked(const std::string& unitId, int campaignIndex) {
    std::lock_guard lock(m_state);
    auto it = m_units.find({AdKind::Native, unitId});
    if (m_stopping || it == m_units.end()) {
        return false;
    }
    const auto& views = it->second.visibleViews;
    if (std::find(views.begin(), views.end(), campaignIndex) == views.end()) {
        return false;
    }
    Post(UnitEvent(AdKind::Native, unitId, EventType::Clicked), 0);
    return true;
}

std::optional<ActiveAd> AdNetwork::GetActiveAd() const {
    std::lock_guard lock(m_state);
    return m_active;
}

bool AdNetwork::ReportClosed(double seconds) {
    return CloseActive(seconds);
}

// Call with m_state held, as it reads m_units. For an unknown unit the generation keeps the Event
// default.
AdNetwork::Event AdNetwork::UnitEvent(AdKind kind, const std::string& unitId, EventType type) const {
    Event event;
    event.kind = kind;
    event.unitId = unitId;
    event.type = type;
    if (auto it = m_units.find({kind, unitId}); it != m_units.end()) {
        event.generation = it->second.generation;
    }
    return event;
}

// No time is passed, which CloseActive treats as having reached the end.
bool AdNetwork::ReportWatchedToEnd() {
    return CloseActive(std::nullopt);
}

// Without a showing ad it returns false, so a second close report posts no second event. For a
// 15-second rewarded video, 14.9 seconds does not convert and 15 does.
bool AdNetwork::CloseActive(std::optional<double> seconds) {
    std::lock_guard lock(m_state);
    if (!m_active) {
        return false;
    }
    Event event = UnitEvent(m_active->kind, m_active->unitId, EventType::Closed);
    // Only a rewarded video earns, and only when it ran to its end.
    event.converted =
        m_active->kind == AdKind::RewardedVideo && (!seconds || *seconds >= m_active->durationSeconds);
    // Must follow UnitEvent and the conversion test, which both read from the ad being cleared
    // here.
    m_active.reset();
    Post(std::move(event), 0);
    return true;
}

bool AdNetwork::ReportClicked() {
    std::lock_guard lock(m_state);
    if (!m_active) {
        return false;
    }
    Post(UnitEvent(m_active->kind, m_active->unitId, EventType::Clicked), 0);
    return true;
}

// May be called repeatedly, and the destructor calls it again. Taking m_dispatch first lets a
// running event finish; queued ones are dropped without reaching listeners.
void AdNetwork::Shutdown() {
    {
        std::lock_guard dispatch(m_dispatch);
        std::lock_guard lock(m_state);
        m_stopping = true;
        m_initialized = false;
        m_queue.clear();
        m_active.reset();
    }
    // Wakes the worker, which may be waiting on an empty queue or a distant due time, so that it
    // sees m_stopping and leaves its loop.
    m_wake.notify_all();
#ifdef __EMSCRIPTEN__
    if (m_pageTimer != 0) {
        emscripten_clear_interval(m_pageTimer);
        m_pageTimer = 0;
    }
#endif
    // A listener may call this on the worker thread itself, and a thread cannot join itself.
    if (m_worker.joinable() && m_worker.get_id() != std::this_thread::get_id()) {
        m_worker.join();
    }
}

NetworkSettings AdNetwork::Settings() const {
    std::lock_guard lock(m_state);
    return m_settings;
}

void AdNetwork::SetSettings(const NetworkSettings& settings) {
    std::lock_guard lock(m_state);
    // Reseeding only on a changed seed lets other settings change without restarting the random
    // sequence.
    if (settings.seed != m_settings.seed) {
        m_rng.seed(settings.seed);
    }
    m_settings = settings;
    // A fillRate of 1.7 is stored as 1.0 and -0.5 as 0.0. Events already queued keep the outcome
    // and due time they were given.
    m_settings.fillRate = std::clamp(m_settings.fillRate, 0.0, 1.0);
}

// Counts events whose due time has not come yet as well as those ready for delivery.
std::size_t AdNetwork::PendingEvents() const {
    std::lock_guard lock(m_state);
    return m_queue.size();
}

std::size_t AdNetwork::ListenerCount(AdKind kind) const {
    std::lock_guard lock(m_state);
    if (kind == AdKind::Native) {
        return m_nativeListeners.size();
    }
    auto it = m_listeners.find(kind);
    return it == m_listeners.end() ? 0 : it->second.size();
}

// Call with m_state held. The notification makes a sleeping worker look again, as the new event
// may be due before the one it is waiting for.
void AdNetwork::Post(Event event, int delayMs) {
    event.due = Clock::now() + std::chrono::milliseconds(delayMs);
    event.seq = m_nextSeq++;
    m_queue.push_back(std::move(event));
    m_wake.notify_all();
}

// Takes consecutive table entries from a random start and wraps around, so a fill has no repeats.
// With 4 campaigns, a start of 3 and a count of 3 gives 3, 0, 1; a count of 10 gives all 4. The
// index reported is the table position, not the position in the fill. Call with m_state held, as
// it uses m_rng.
std::vector<NativeCampaign> AdNetwork::PickCampaigns(std::size_t count) {
    const std::size_t first = std::uniform_int_distribution<std::size_t>(0, kCampaigns.size() - 1)(m_rng);
    std::vector<NativeCampaign> out;
    for (std::size_t i = 0; i < std::min(count, kCampaigns.size()); ++i) {
        const std::size_t n = (first + i) % kCampaigns.size();
        const auto& source = kCampaigns[n];
        out.push_back({static_cast<int>(n), source.name, source.desc, source.call,
                       m_settings.campaignBaseUrl + source.icon, m_settings.campaignBaseUrl + source.cover});
    }
    return out;
}

// Call with m_state held and a non-empty queue; for an empty one the result is end() and must not
// be dereferenced.
std::vector<AdNetwork::Event>::iterator AdNetwork::Earliest() {
    // Earliest due first; equal times keep the order of posting.
    return std::min_element(m_queue.begin(), m_queue.end(), [](const Event& a, const Event& b) {
        return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
}

void AdNetwork::WorkerLoop() {
    std::unique_lock lock(m_state);
    while (!m_stopping) {
        if (m_queue.empty()) {
            m_wake.wait(lock);
            continue;
        }
        auto next = Earliest();
        if (next->due > Clock::now()) {
            // A copy: the queue may grow (and move its events) while the lock is released.
            const Clock::time_point due = next->due;
            // Returns at the due time, on a notification or spuriously, so the loop picks the
            // earliest event again. A click posted with no delay thus goes ahead of a load still
            // waiting for its latency.
            m_wake.wait_until(lock, due);
            continue;
        }
        // The event is remembered by number because iterators into the queue may become invalid
        // once the lock is released.
        const std::uint64_t seq = next->seq;
        // m_state must be free before DeliverPosted takes m_dispatch. Holding it would reverse the
        // lock order and could deadlock with UnregisterUnit.
        lock.unlock();
        DeliverPosted(seq);
        lock.lock();
    }
}

// Timer counterpart of WorkerLoop that never waits. It repeats until nothing is due, so an event a
// listener posts without delay is normally delivered in the same pass.
void AdNetwork::DeliverDue() {
    for (;;) {
        std::uint64_t seq = 0;
        {
            std::lock_guard lock(m_state);
            if (m_stopping || m_queue.empty() || Earliest()->due > Clock::now()) {
                return;
            }
            seq = Earliest()->seq;
        }
        DeliverPosted(seq);
    }
}

void AdNetwork::DeliverPosted(std::uint64_t seq) {
    // Dispatch lock first, then state, the same order as the removal calls use.
    std::lock_guard dispatch(m_dispatch);
    std::unique_lock lock(m_state);
    auto it = std::find_if(m_queue.begin(), m_queue.end(), [&](const Event& e) { return e.seq == seq; });
    // The event may have been dropped meanwhile (unit unregistered, shutdown).
    if (it != m_queue.end() && !m_stopping) {
        Event event = std::move(*it);
        // Removed before listeners run, so a listener that calls PendingEvents no longer counts
        // the event being delivered.
        m_queue.erase(it);
        lock.unlock();
        Deliver(event);
    }
}

void AdNetwork::Deliver(Event& event) {
    // Runs with m_dispatch held and m_state free, so listeners may call back in.
    std::vector<FullScreenListener*> listeners;
    std::vector<NativeListener*> nativeListeners;
    {
        std::lock_guard lock(m_state);
        if (m_stopping) {
            return;
        }
        // An event stamped with generation 3 is dropped if its unit is gone or now carries
        // generation 7; generation 0 skips the check and the state update.
        if (event.generation != 0) {
            auto it = m_units.find({event.kind, event.unitId});
            if (it == m_units.end() || it->second.generation != event.generation) {
                return; // the unit was unregistered (and maybe registered again) since
            }
            Unit& unit = it->second;
            // Unit state is updated before listeners are called, so a listener that queries the
            // unit sees the result it is being told about.
            if (event.type == EventType::Loaded) {
                unit.loaded = true;
                unit.campaigns = event.campaigns;
                unit.pending = false;
            } else if (event.type == EventType::LoadFailed) {
                unit.pending = false;
            }
        }
        if (event.type == EventType::LoadFailed || event.type == EventType::ShowFailed) {
            Log(std::string(KindName(event.kind)) + " " + event.unitId + ": " + event.error);
        }
        if (event.kind == AdKind::Native) {
            // Copies the list so that listeners can add or remove entries during the calls without
            // invalidating the loops below.
            nativeListeners = m_nativeListeners;
        } else {
            listeners = m_listeners[event.kind];
        }
    }
    // A listener removed by an earlier listener of this same event is skipped.
    auto stillListening = [&](auto* listener) {
        // Locked only for the lookup, so the callback that follows runs without m_state. The
        // pointer is compared and not dereferenced, as a removed listener may already be
        // destroyed.
        std::lock_guard lock(m_state);
        if constexpr (std::is_same_v<decltype(listener), NativeListener*>) {
            return std::find(m_nativeListeners.begin(), m_nativeListeners.end(), listener) !=
                   m_nativeListeners.end();
        } else {
            const auto& list = m_listeners[event.kind];
            return std::find(list.begin(), list.end(), listener) != list.end();
        }
    };
    for (auto* l : listeners) {
        if (!stillListening(l)) {
            continue;
        }
        switch (event.type) {
        case EventType::Loaded:
            l->OnLoaded(event.unitId);
            break;
        case EventType::LoadFailed:
            l->OnLoadFailed(event.unitId, event.error);
            break;
        case EventType::Shown:
            l->OnShown(event.unitId);
            break;
        case EventType::ShowFailed:
            l->OnShowFailed(event.unitId, event.error);
            break;
        case EventType::Closed:
            l->OnClosed(event.unitId, event.converted);
            break;
        case EventType::Clicked:
            l->OnClicked(event.unitId);
            break;
        // Impressions are posted only for native views, so the full-screen interface has no call
        // for them.
        case EventType::Impression:
            break;
        }
    }
    for (auto* l : nativeListeners) {
        if (!stillListening(l)) {
            continue;
        }
        switch (event.type) {
        case EventType::Loaded:
            l->OnLoaded(event.unitId, event.campaigns);
            break;
        case EventType::LoadFailed:
            l->OnLoadFailed(event.unitId, event.error);
            break;
        case EventType::Impression:
            l->OnImpression(event.unitId);
            break;
        case EventType::Clicked:
            l->OnClicked(event.unitId);
            break;
        // Shown, ShowFailed and Closed do not occur for native units, because Show returns early
        // for that kind.
        default:
            break;
        }
    }
}

// The callers here hold m_state, so the log callback must not call back into this object. Without
// a callback the text is dropped.
void AdNetwork::Log(const std::string& text) const {
    if (m_settings.log) {
        m_settings.log(text);
    }
}

} // namespace halvex::sdk
