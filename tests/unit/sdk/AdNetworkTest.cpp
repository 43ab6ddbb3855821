/*
 * Checks the ad network's loads, shows, native views and shutdown through the events it sends to
 * its listeners. The answers come from a worker thread, so a test makes a call, waits until the
 * Recorder holds the expected number of events and then checks them by index. The fixture uses one
 * Recorder for rewarded, interstitial and native units, so the counts run across kinds. Its
 * settings answer without delay and fill each request; a test that needs latency or failures
 * changes a copy of them and sets it before the request.
 */
#include "sdk/AdNetwork.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace halvex::sdk {
namespace {

using namespace std::chrono_literals;

// Generous bound for "eventually": the worker answers in milliseconds.
constexpr auto kWait = 5s;

// One callback in a form common to all kinds of event. `detail` holds the error text of the two
// failure events and stays empty for the others; `converted` can be true only for "closed".
struct Record {
    std::string what;
    std::string unitId;
    std::string detail;
    bool converted = false;
    std::thread::id thread;
};

// Collects events from any thread and lets the test wait for a count of them.
class Recorder : public FullScreenListener, public NativeListener {
public:
    void OnLoaded(const std::string& id) override { Add("loaded", id); }
    void OnLoadFailed(const std::string& id, const std::string& e) override { Add("load failed", id, e); }
    void OnShown(const std::string& id) override { Add("shown", id); }
    void OnShowFailed(const std::string& id, const std::string& e) override { Add("show failed", id, e); }
    void OnClosed(const std::string& id, bool c) override { Add("closed", id, {}, c); }
    void OnClicked(const std::string& id) override { Add("clicked", id); }
    // Takes the lock itself and calls Push, because Add would lock the same non-recursive mutex
    // again. The campaigns are stored before the event is counted, so a test that has waited for
    // "loaded" finds them in place.
    void OnLoaded(const std::string& id, const std::vector<NativeCampaign>& c) override {
        std::lock_guard lock(m_mutex);
        campaigns = c;
        Push(Make("loaded", id));
    }
    void OnImpression(const std::string& id) override { Add("impression", id); }

    // `count` is the total since the Recorder was made, not the number of new events: with two
    // recorded, waiting for the next one means WaitFor(3). Returns true at once if they are
    // already there, and false when kWait runs out.
    bool WaitFor(std::size_t count) {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, kWait, [&] { return m_events.size() >= count; });
    }
    // Returns a copy, so a test can index into it while the worker goes on appending.
    std::vector<Record> Events() {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    // Tests read this without the lock, so wait for the "loaded" event first and have no other
    // native request under way.
    std::vector<NativeCampaign> campaigns;

private:
    static Record Make(std::string what, const std::string& id, std::string detail = {},
                       bool converted = false) {
        Record r;
        r.what = std::move(what);
        r.unitId = id;
        r.detail = std::move(detail);
        r.converted = converted;
        return r;
    }
    void Add(std::string what, const std::string& id, std::string detail = {}, bool converted = false) {
        std::lock_guard lock(m_mutex);
        Push(Make(std::move(what), id, std::move(detail), converted));
    }
    // The caller must hold m_mutex. Push runs inside the callback, so the thread id taken here is
    // that of the delivering thread.
    void Push(Record r) {
        r.thread = std::this_thread::get_id();
        m_events.push_back(std::move(r));
        m_cv.notify_all();
    }
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<Record> m_events;
};

// Makes answers predictable: no delay, every request filled and a fixed seed. The tests compare
// the base URL only as a prefix of image and icon addresses.
NetworkSettings FastSettings() {
    NetworkSettings s;
    s.latencyMs = 0;
    s.fillRate = 1.0;
    s.seed = 42;
    s.campaignBaseUrl = "http://127.0.0.1:1/static/";
    return s;
}

class AdNetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs against a half
        // registered network.
        ASSERT_TRUE(net.Initialize("app", "key"));
        ASSERT_TRUE(net.PreRegister(AdKind::RewardedVideo, {"rv1", "rv2"}));
        ASSERT_TRUE(net.PreRegister(AdKind::Interstitial, {"it1"}));
        ASSERT_TRUE(net.PreRegisterNative({{"nat1", "fb1"}}));
        net.AddListener(AdKind::RewardedVideo, &rec);
        net.AddListener(AdKind::Interstitial, &rec);
        net.AddNativeListener(&rec);
    }
    // Ends deliveries while the recorder is still alive. After a test that has shut the network
    // down itself this is a second call, so Shutdown has to be repeatable.
    void TearDown() override { net.Shutdown(); }

    // Requests a unit and waits for one event beyond those already recorded. It looks at the last
    // event, so no other answer may be pending when it is called. A failed ASSERT leaves only this
    // helper; the calling test goes on.
    void Load(AdKind kind, const std::string& id) {
        const auto before = rec.Events().size();
        net.Request(kind, id);
        ASSERT_TRUE(rec.WaitFor(before + 1));
        ASSERT_EQ(rec.Events().back().what, "loaded");
    }

    Recorder rec; // declared before the network, so it outlives every callback
    AdNetwork net{FastSettings()};
};

TEST(AdNetworkInit, RefusesEmptyIdOrKey) {
    struct Case {
        const char* id;
        const char* key;
        bool ok;
    };
    for (const Case& c :
         {Case{"", "key", false}, Case{"app", "", false}, Case{"", "", false}, Case{"a", "k", true}}) {
        std::vector<std::string> logged;
        NetworkSettings s = FastSettings();
        // The callback keeps a reference to `logged`, which is declared before the network and
        // therefore outlives it.
        s.log = [&](const std::string& t) { logged.push_back(t); };
        AdNetwork net(s);
        EXPECT_EQ(net.Initialize(c.id, c.key), c.ok) << c.id << "/" << c.key;
        EXPECT_EQ(net.IsInitialized(), c.ok);
        // A refusal has to leave a log line, and a successful start has to log nothing.
        EXPECT_EQ(logged.empty(), c.ok);
        EXPECT_EQ(net.PreRegister(AdKind::Interstitial, {"u"}), c.ok);
    }
}

TEST(AdNetworkInit, RequestBeforeInitialiseFails) {
    Recorder rec;
    AdNetwork net(FastSettings());
    net.AddListener(AdKind::Interstitial, &rec);
    net.Request(AdKind::Interstitial, "u");
    // A request made too early is still answered, with a failure event, so a caller waiting for a
    // result is not left hanging.
    ASSERT_TRUE(rec.WaitFor(1));
    EXPECT_EQ(rec.Events()[0].what, "load failed");
    net.Shutdown();
}

TEST_F(AdNetworkTest, EventsArriveOnTheWorkerThreadAndReachEveryListenerOfTheKind) {
    Recorder second;
    net.AddListener(AdKind::RewardedVideo, &second);
    net.Request(AdKind::RewardedVideo, "rv1");
    ASSERT_TRUE(rec.WaitFor(1));
    ASSERT_TRUE(second.WaitFor(1));
    const Record r = rec.Events()[0];
    EXPECT_EQ(r.what, "loaded");
    EXPECT_EQ(r.unitId, "rv1");
    EXPECT_NE(r.thread, std::this_thread::get_id());
    EXPECT_TRUE(net.IsReady(AdKind::RewardedVideo, "rv1"));
    EXPECT_FALSE(net.IsReady(AdKind::RewardedVideo, "rv2"));
    // `second` dies with this body, before TearDown stops the network, so it has to be taken off
    // the list here.
    net.RemoveListener(AdKind::RewardedVideo, &second);
}

TEST(AdNetworkFill, FillRateWithSeedIsDeterministic) {
    // One request per unit, answered in order: the string of outcomes depends only on seed and rate.
    auto run = [](double fill, std::uint64_t seed) {
        Recorder r;
        NetworkSettings s = FastSettings();
        s.fillRate = fill;
        s.seed = seed;
        AdNetwork n(s);
        std::vector<std::string> ids;
        for (int i = 0; i < 40; ++i) {
            // Puts one 'u' in front of the number, so the ids run from u0 to u39.
            ids.push_back(std::to_string(i).insert(0, 1, 'u'));
        }
        n.Initialize("a", "k");
        n.PreRegister(AdKind::Interstitial, ids);
        n.AddListener(AdKind::Interstitial, &r);
        for (const auto& id : ids) {
            n.Request(AdKind::Interstitial, id);
        }
        EXPECT_TRUE(r.WaitFor(ids.size()));
        n.Shutdown();
        std::string outcomes;
        for (const auto& e : r.Events()) {
            // One letter per event: L for a fill, F for "no fill" and ? for any other failure,
            // which the checks below do not allow.
            outcomes += e.what == "loaded" ? 'L' : (e.detail == "no fill" ? 'F' : '?');
        }
        return outcomes;
    };
    // Both runs use seed 7 and must give the same 40 letters. At a rate of 0.5 the string must
    // also contain both outcomes, or the comparison would prove little.
    const std::string half = run(0.5, 7);
    EXPECT_EQ(half, run(0.5, 7));
    EXPECT_NE(half.find('L'), std::string::npos);
    EXPECT_NE(half.find('F'), std::string::npos);
    EXPECT_EQ(half.find('?'), std::string::npos);
    // The ends of the range leave nothing to chance: rate 0 refuses all 40 requests and rate 1
    // fills them all.
    EXPECT_EQ(run(0.0, 7), std::string(40, 'F'));
    EXPECT_EQ(run(1.0, 7), std::string(40, 'L'));
}

TEST_F(AdNetworkTest, LatencyDelaysTheAnswer) {
    NetworkSettings s = net.Settings();
    s.latencyMs = 200;
    net.SetSettings(s);
    net.Request(AdKind::Interstitial, "it1");
    EXPECT_EQ(net.PendingEvents(), 1u); // not answered yet: latency is far above the call's cost
    EXPECT_FALSE(net.IsReady(AdKind::Interstitial, "it1"));
    ASSERT_TRUE(rec.WaitFor(1));
    // The unit must already be ready when its "loaded" event has been seen, so a listener can act
    // on the event.
    EXPECT_TRUE(net.IsReady(AdKind::Interstitial, "it1"));
}

TEST_F(AdNetworkTest, ShownAdIsUsedUp) {
    Load(AdKind::Interstitial, "it1");
    // The events of this test, by index: 0 loaded, 1 shown, 2 closed, 3 show failed.
    net.Show(AdKind::Interstitial, "it1");
    ASSERT_TRUE(rec.WaitFor(2));
    EXPECT_EQ(rec.Events()[1].what, "shown");
    const auto ad = net.GetActiveAd();
    ASSERT_TRUE(ad);
    EXPECT_EQ(ad->kind, AdKind::Interstitial);
    EXPECT_FALSE(ad->title.empty());
    // rfind with start position 0 can match only at the front, so a result of 0 means "starts
    // with".
    EXPECT_EQ(ad->iconUrl.rfind("http://127.0.0.1:1/static/", 0), 0u);
    // Closing at exactly the first permitted second must be accepted.
    EXPECT_TRUE(net.ReportClosed(ad->closableAfterSeconds));
    ASSERT_TRUE(rec.WaitFor(3));
    EXPECT_EQ(rec.Events()[2].what, "closed");
    EXPECT_FALSE(rec.Events()[2].converted);
    // There was no new request since the last show, so nothing is left to display and the show has
    // to fail.
    net.Show(AdKind::Interstitial, "it1");
    ASSERT_TRUE(rec.WaitFor(4));
    EXPECT_EQ(rec.Events()[3].what, "show failed");
    EXPECT_FALSE(net.GetActiveAd());
}

TEST_F(AdNetworkTest, RewardOnlyWhenWatchedToTheEnd) {
    struct Case {
        const char* name;
        double closedAt; // < 0: watched to the end
        bool converted;
    };
    const double duration = net.Settings().videoSeconds;
    // If the video lasts 30 seconds, "early" closes at 15 and earns nothing, while "at end" closes
    // at 30 and converts: the full duration counts as watched.
    for (const Case& c : {Case{"early", duration * 0.5, false}, Case{"at end", duration, true},
                          Case{"watched", -1.0, true}}) {
        Load(AdKind::RewardedVideo, "rv1");
        // Counted after the load, so "shown" lands at index n and "closed" at n + 1, whichever
        // round this is.
        const auto n = rec.Events().size();
        net.Show(AdKind::RewardedVideo, "rv1", "reward", "user");
        ASSERT_TRUE(rec.WaitFor(n + 1));
        const auto ad = net.GetActiveAd();
        ASSERT_TRUE(ad);
        EXPECT_EQ(ad->rewardId, "reward");
        EXPECT_DOUBLE_EQ(ad->durationSeconds, duration);
        // A negative time picks the report for a finished video; any other value is passed on as
        // the moment of closing.
        EXPECT_TRUE(c.closedAt < 0 ? net.ReportWatchedToEnd() : net.ReportClosed(c.closedAt));
        ASSERT_TRUE(rec.WaitFor(n + 2));
        EXPECT_EQ(rec.Events()[n + 1].what, "closed") << c.name;
        EXPECT_EQ(rec.Events()[n + 1].converted, c.converted) << c.name;
    }
}

TEST_F(AdNetworkTest, TestControlsFailShowsAndInstantCompletion) {
    NetworkSettings s = net.Settings();
    s.failShows = true;
    net.SetSettings(s);
    Load(AdKind::RewardedVideo, "rv1");
    net.Show(AdKind::RewardedVideo, "rv1");
    // Two events so far: the load, which failShows leaves alone, and the failed show.
    ASSERT_TRUE(rec.WaitFor(2));
    EXPECT_EQ(rec.Events()[1].what, "show failed");

    s.failShows = false;
    s.instantCompletion = true;
    net.SetSettings(s);
    Load(AdKind::RewardedVideo, "rv1");
    net.Show(AdKind::RewardedVideo, "rv1");
    // The second load is event 3, "shown" is 4 and "closed" is 5. No close is reported here:
    // instantCompletion ends the ad by itself, and as converted.
    ASSERT_TRUE(rec.WaitFor(5));
    EXPECT_EQ(rec.Events()[3].what, "shown");
    EXPECT_EQ(rec.Events()[4].what, "closed");
    EXPECT_TRUE(rec.Events()[4].converted);
    EXPECT_FALSE(net.GetActiveAd());
}

TEST_F(AdNetworkTest, NativeCampaignsAndViews) {
    Load(AdKind::Native, "nat1");
    const auto campaigns = rec.campaigns;
    ASSERT_FALSE(campaigns.empty());
    for (const auto& c : campaigns) {
        EXPECT_EQ(c.imageUrl.rfind("http://127.0.0.1:1/static/", 0), 0u);
        EXPECT_FALSE(c.appName.empty());
    }
    // 999 is not the index of a delivered campaign, so the view is refused.
    EXPECT_FALSE(net.RegisterNativeView("nat1", 0, 0, 1, 1, 999));
    EXPECT_TRUE(net.RegisterNativeView("nat1", 0, 0, 1, 1, campaigns[0].index));
    ASSERT_TRUE(rec.WaitFor(2));
    EXPECT_EQ(rec.Events()[1].what, "impression");
    EXPECT_TRUE(net.UnregisterNativeView("nat1", campaigns[0].index));
    // The first call has already removed the view, so the second finds nothing and returns false.
    EXPECT_FALSE(net.UnregisterNativeView("nat1", campaigns[0].index));
}

TEST_F(AdNetworkTest, NoEventAfterUnregisterOrRemoval) {
    NetworkSettings s = net.Settings();
    // Long enough for both answers to be still queued when the unit and the listener are removed
    // below.
    s.latencyMs = 30;
    net.SetSettings(s);
    net.Request(AdKind::RewardedVideo, "rv1");
    net.Request(AdKind::Interstitial, "it1");
    net.UnregisterUnit(AdKind::RewardedVideo, "rv1");
    net.RemoveListener(AdKind::Interstitial, &rec);
    // A later event on a live unit and listener proves the worker went past the dropped ones.
    net.Request(AdKind::RewardedVideo, "rv2");
    ASSERT_TRUE(rec.WaitFor(1));
    // Twice the latency, so an event that was wrongly kept would have arrived by now.
    std::this_thread::sleep_for(60ms);
    const auto events = rec.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].unitId, "rv2");
    net.Request(AdKind::RewardedVideo, "rv1"); // unknown now
    ASSERT_TRUE(rec.WaitFor(2));
    EXPECT_EQ(rec.Events()[1].what, "load failed");
}

TEST_F(AdNetworkTest, NoEventAfterShutdown) {
    NetworkSettings s = net.Settings();
    s.latencyMs = 20;
    net.SetSettings(s);
    net.Request(AdKind::RewardedVideo, "rv1");
    net.Shutdown();
    EXPECT_EQ(net.PendingEvents(), 0u);
    // After Shutdown a request brings no event at all, unlike one made before Initialize, which is
    // answered with "load failed".
    net.Request(AdKind::RewardedVideo, "rv1");
    // Longer than the 20 ms latency, so the first request's answer would be due within this wait.
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(rec.Events().empty());
    EXPECT_FALSE(net.IsInitialized());
}

// Unregistering while the worker is about to deliver must neither crash nor leak an event.
TEST_F(AdNetworkTest, UnregisterRacingDeliveryIsSafe) {
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(net.PreRegister(AdKind::Interstitial, {"race"}));
        net.Request(AdKind::Interstitial, "race");
        // Every third round offers the worker a chance to run before the unit is withdrawn; the
        // others withdraw it at once. This varies which side wins the race.
        if (i % 3 == 0) {
            std::this_thread::yield();
        }
        net.UnregisterUnit(AdKind::Interstitial, "race");
    }
    // How many answers got through depends on timing, so the number itself is not checked. What
    // matters is that it stops growing once the last unit is gone.
    const auto count = rec.Events().size();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(rec.Events().size(), count);
    EXPECT_EQ(net.PendingEvents(), 0u);
}

// A listener that calls back into the network from an event must not deadlock.
TEST_F(AdNetworkTest, ListenerMayCallBackIn) {
    struct Reentrant : FullScreenListener {
        AdNetwork* net = nullptr;
        Recorder* rec = nullptr;
        // Runs during delivery of the event. Show is called from inside the network's own
        // callback, and the listener then removes itself from the list being served, so neither
        // call may wait for that delivery to finish.
        void OnLoaded(const std::string& id) override {
            net->Show(AdKind::Interstitial, id);
            net->RemoveListener(AdKind::Interstitial, this);
        }
    } reentrant;
    reentrant.net = &net;
    net.AddListener(AdKind::Interstitial, &reentrant);
    net.Request(AdKind::Interstitial, "it1");
    // The recorder hears both events of the kind: the load and the show started by the other
    // listener.
    ASSERT_TRUE(rec.WaitFor(2));
    EXPECT_EQ(rec.Events()[1].what, "shown");
}

TEST_F(AdNetworkTest, EveryShowHasItsOwnIdEvenForTheSameUnit) {
    std::vector<std::uint64_t> ids;
    for (int i = 0; i < 2; ++i) {
        Load(AdKind::Interstitial, "it1");
        const auto n = rec.Events().size();
        net.Show(AdKind::Interstitial, "it1");
        ASSERT_TRUE(rec.WaitFor(n + 1));
        const auto ad = net.GetActiveAd();
        ASSERT_TRUE(ad);
        // Read while the ad is active, since the active ad is gone once it has been closed.
        ids.push_back(ad->showId);
        ASSERT_TRUE(net.ReportClosed(ad->closableAfterSeconds));
        ASSERT_TRUE(rec.WaitFor(n + 2));
    }
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[0], 0u);
}

TEST_F(AdNetworkTest, NativeRegistrationAsksForItsNumberOfCampaignsAndAShownFillIsUsedUp) {
    NativeUnitDef two;
    two.unitId = "nat2";
    two.partnerPlacementId = "fb2";
    // The template asks for 2 campaigns, which is the number the load below has to deliver.
    two.templates = {NativeTemplate{NativeTemplate::kBigImage, 2}};
    ASSERT_TRUE(net.PreRegisterNative({two}));
    EXPECT_TRUE(net.PreRequestNative("nat2", "fb2"));
    EXPECT_FALSE(net.PreRequestNative("nobody", "fb"));
    EXPECT_EQ(net.ListenerCount(AdKind::Native), 1u);
    EXPECT_EQ(net.ListenerCount(AdKind::RewardedVideo), 1u);
    // InterstitialVideo is a kind of its own: the recorder added for Interstitial does not count
    // for it.
    EXPECT_EQ(net.ListenerCount(AdKind::InterstitialVideo), 0u);

    Load(AdKind::Native, "nat2");
    ASSERT_EQ(rec.campaigns.size(), 2u);
    EXPECT_TRUE(net.IsReady(AdKind::Native, "nat2"));
    ASSERT_TRUE(net.RegisterNativeView("nat2", 0, 0, 1, 1, rec.campaigns[0].index));
    EXPECT_FALSE(net.IsReady(AdKind::Native, "nat2")); // on screen: the next request fetches anew
    // The unit is no longer ready, but its registered view still accepts a click.
    EXPECT_TRUE(net.ReportNativeClicked("nat2", rec.campaigns[0].index));
}

// The worker waits for the earliest event while requests keep growing the queue (the sanitizer
// build sees a wait on a moved event).
TEST_F(AdNetworkTest, RequestsArrivingWhileTheWorkerWaitsAreSafe) {
    NetworkSettings s = net.Settings();
    // Well above the 5 ms pause below, so the other 63 requests normally arrive while the worker
    // is still waiting for the first.
    s.latencyMs = 40;
    net.SetSettings(s);
    std::vector<std::string> ids;
    for (int i = 0; i < 64; ++i) {
        std::string id = "q"; // appended, not "q" + ...: GCC 12 warns falsely on that form
        id += std::to_string(i);
        ids.push_back(id);
    }
    ASSERT_TRUE(net.PreRegister(AdKind::Interstitial, ids));
    net.Request(AdKind::Interstitial, ids[0]);
    std::this_thread::sleep_for(5ms); // the worker now waits for the first answer
    for (std::size_t i = 1; i < ids.size(); ++i) {
        net.Request(AdKind::Interstitial, ids[i]);
    }
    // All 64 answers must come; a lost wake-up or a dropped queue entry would leave the count
    // short until the time limit.
    ASSERT_TRUE(rec.WaitFor(ids.size()));
}

} // namespace
} // namespace halvex::sdk
