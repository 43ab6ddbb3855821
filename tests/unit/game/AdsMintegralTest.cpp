/*
 * Drives the Mintegral ad classes against the SDK object of the test fixture: units are created
 * through the manager, frames are run until a condition holds, and events such as a close are
 * injected by hand. An SDK answer waits in a queue for the main thread and reaches a unit's
 * callback when a frame drains it, so a report is followed by Until or Frame before its result is
 * read. Order matters: fill rate, latency and the configuration file have to be set before the
 * manager or request they should affect. Config parsing, the source of the credentials and the
 * removal of listeners are covered too.
 */
#include "game/ads/ADBase.h"
#include "game/ads/mintegral/ADNative_Mintegral.h"
#include "game/ads/mintegral/ADRewardedVideo_Mintegral.h"
#include "game/ads/mintegral/MintegralConfig.h"
#include "game/ads/mintegral/MintegralNativeWindow.h"
#include "unit/game/LogCapture.h"
#include "unit/game/MintegralTestKit.h"

#include "engine/core/GameObject.h"
#include "engine/platform/AppSettings.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

using namespace OrvelBasic::AD;
using halvex::sdk::AdKind;
using halvex_test::LogCapture;
using halvex_test::MintegralScene;
using Load = ADBase::LoadStateTypt;

namespace {

// Matches a part of a single line, so a test can look for the telling words of a log message
// without fixing all of its wording. An empty list gives false.
bool Contains(const std::vector<std::string>& lines, std::string_view part) {
    for (const auto& l : lines) {
        if (l.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Adds one list of play results to the shared scene. Units made through Rewarded all append to it,
// so its order is the order in which answers arrived, whichever unit sent them.
class Mintegral : public MintegralScene {
protected:
    // The cast is unchecked and relies on the manager building this class for a rewarded video. A
    // null unit is recorded as a failure but still returned, because EXPECT does not end the test;
    // the guard only keeps the callback from being written through null.
    ADRewardedVideo_Mintegral* Rewarded(const std::string& id) {
        auto* u = static_cast<ADRewardedVideo_Mintegral*>(mgr->CreatAD(ADType::RewardedVideo, id));
        EXPECT_NE(u, nullptr);
        if (u) {
            u->OnResult = [this](const std::string& e) { results.push_back(e); };
        }
        return u;
    }
    // An empty string stands for success, and a text such as "no play complete" gives the reason
    // why a play did not count.
    std::vector<std::string> results;
};

} // namespace

TEST_F(Mintegral, TheManagerReadsTheUnitDataAndInitialisesTheSdk) {
    MakeManager();
    EXPECT_TRUE(sdk->IsInitialized());
    EXPECT_EQ(mgr->GetADType("halvex_rv_1"), ADType::RewardedVideo);
    EXPECT_EQ(mgr->GetADType("halvex_rv_2"), ADType::RewardedVideo);
    EXPECT_EQ(mgr->GetADType("halvex_iv_1"), ADType::InterstitialVideo);
    EXPECT_EQ(mgr->GetADType("halvex_int_1"), ADType::Interstitial);
    EXPECT_EQ(mgr->GetADType("halvex_native_1"), ADType::Native);
    // An id that is in none of the lists maps to None; asking for it is not an error.
    EXPECT_EQ(mgr->GetADType("unknown"), ADType::None);
    EXPECT_EQ(mgr->CreatAD(ADType::Banner, ""), nullptr); // no banner class for this network
    // Every kind was pre-registered: each unit's first request is filled.
    std::vector<ADBase*> units;
    for (auto [type, id] :
         std::vector<std::pair<ADType, std::string>>{{ADType::RewardedVideo, "halvex_rv_1"},
                                                     {ADType::InterstitialVideo, "halvex_iv_1"},
                                                     {ADType::Interstitial, "halvex_int_1"},
                                                     {ADType::Native, "halvex_native_1"}}) {
        units.push_back(mgr->CreatAD(type, id));
        ASSERT_NE(units.back(), nullptr) << id;
    }
    // One wait covers all four units, so they may fill in any order and in different frames. A
    // single unit that cannot play yet keeps the wait going.
    EXPECT_TRUE(Until([&] {
        for (auto* u : units) {
            if (!u->CanPlay()) {
                return false;
            }
        }
        return true;
    }));
    // The indexes 0 and 3 follow the order of the table above. Reordering it would make these
    // unchecked casts wrong.
    auto* rv = static_cast<ADRewardedVideo_Mintegral*>(units[0]);
    EXPECT_EQ(rv->rewardId, "continue");
    // Only the length of the user id is fixed here, not its content.
    EXPECT_EQ(rv->userId.size(), 32u);
    EXPECT_EQ(static_cast<ADNative_Mintegral*>(units[3])->fbId, "fb_native");
}

TEST_F(Mintegral, ConfigLoadingErrorsNameTheMemberAndLeaveTheNetworkOff) {
    struct Case {
        const char* name;
        const char* json;
        const char* error;
    };
    // Builds 65 entries, u0 to u64, each with a valid and distinct id, so the length of the list
    // is the only thing left to refuse. It stays in a named string because the table below stores
    // just a pointer to its characters.
    const std::string many = [] {
        std::string s = R"({"InterstitialInfo": [)";
        for (int i = 0; i < 65; ++i) {
            // The comma goes before each entry except the first, which keeps the text valid JSON.
            s += (i ? "," : "") + std::string(R"({"adUnitId": "u)") + std::to_string(i) + "\"}";
        }
        return s + "]}";
    }();
    // Each text parses as JSON, since parse would throw otherwise; it is the shape that is
    // refused. The message has to lead to the spot: for the empty id it must contain
    // NativeInfo[0].adUnitId, which gives the list, the index and the member.
    for (const Case& c : {
             Case{"not an object", "[1, 2]", "expected a JSON object"},
             Case{"wrong type", R"({"AppID": 5})", "AppID"},
             Case{"list expected", R"({"RewardedVideoInfo": {"adUnitId": "a"}})", "RewardedVideoInfo"},
             Case{"empty id", R"({"NativeInfo": [{"adUnitId": "", "fbId": "f"}]})", "NativeInfo[0].adUnitId"},
             Case{"id with a space", R"({"InterstitialInfo": [{"adUnitId": "a b"}]})",
                  "InterstitialInfo[0].adUnitId"},
             Case{"one id, two kinds",
                  R"({"RewardedVideoInfo": [{"adUnitId": "x"}], "InterstitialInfo": [{"adUnitId": "x"}]})",
                  "listed twice"},
             Case{"too many units", many.c_str(), "InterstitialInfo"},
         }) {
        std::string error;
        EXPECT_FALSE(MintegralConfig::FromJson(nlohmann::json::parse(c.json), "cfg", error)) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        // With position 0, rfind can match only at the very start, so this checks that the message
        // begins with the source name passed in, "cfg".
        EXPECT_EQ(error.rfind("cfg", 0), 0u) << c.name << ": " << error;
    }
    // Unknown members are only warned about.
    LogCapture log;
    std::string error;
    auto cfg =
        MintegralConfig::FromJson(nlohmann::json::parse(R"({"AppID": "a", "Colour": 3})"), "cfg", error);
    ASSERT_TRUE(cfg) << error;
    EXPECT_TRUE(Contains(log.TakeTexts(), "Colour"));
    // The two empty answers differ: a kind this network has no list for gives null, while a known
    // kind that the JSON leaves out gives an empty list. A caller has to test for null before it
    // walks the list.
    EXPECT_EQ(cfg->GetADInfo(ADType::Banner), nullptr);
    EXPECT_TRUE(cfg->GetADInfo(ADType::Native)->empty());

    // A malformed or missing asset: no SDK start, every id of the network is None.
    for (const char* text : std::initializer_list<const char*>{"{ \"AppID\": ", nullptr}) {
        // The null entry is the pass with the missing file, and the cut-off JSON text is the
        // malformed one. Both must end in the same state and the same log line.
        if (text) {
            WriteConfig(text);
        } else {
            std::filesystem::remove(assetsDir / "MintegralConfig_Android.json");
            engine::Assets::Reset();
        }
        MakeManager();
        EXPECT_FALSE(sdk->IsInitialized());
        EXPECT_EQ(mgr->GetADType("halvex_rv_1"), ADType::None);
        // An empty id leaves the choice of unit to the manager, and without a configuration there
        // is nothing to choose from.
        EXPECT_EQ(mgr->CreatAD(ADType::RewardedVideo, ""), nullptr);
        EXPECT_TRUE(Contains(log.TakeTexts(), "Mintegral: no unit configuration: MintegralConfig_Android"));
        // The manager is dropped inside the loop, so the second pass builds a new one that has to
        // read the configuration again.
        mgr.reset();
    }
}

TEST_F(Mintegral, TheApplicationIdAndKeyComeFromTheSettingsBeforeTheUnitData) {
    engine::AppOptions options;
    std::string error;
    const std::vector<std::string_view> args{"--ad-app-id", "from-flag"};
    ASSERT_TRUE(engine::ParseAppOptions(args, options, error, engine::AppSettings::Flags())) << error;
    // Replaces the process environment with a single known variable, so nothing set on the machine
    // that runs the test can change the outcome.
    auto env = [](std::string_view name) -> std::optional<std::string> {
        if (name == "HALVEX_AD_APP_KEY") {
            return std::string("from-env");
        }
        return std::nullopt;
    };
    const auto settings =
        engine::AppSettings::Load(options, assetsDir, engine::AppSettings::StandardKeys(), env);
    MintegralBridge::ApplySettings(settings);
    // The id comes from the command line and the key from the environment. Both win over the two
    // arguments, which are used only as a fallback.
    EXPECT_EQ(MintegralBridge::Credentials("cfg-id", "cfg-key"),
              std::make_pair(std::string("from-flag"), std::string("from-env")));
    // Empty credentials count as not set, so the fallback arguments come back unchanged. The
    // bridge keeps its values in static state, so this also clears what ApplySettings stored
    // before the managers below are made.
    MintegralBridge::SetCredentials({}, "");
    EXPECT_EQ(MintegralBridge::Credentials("cfg-id", "cfg-key"),
              std::make_pair(std::string("cfg-id"), std::string("cfg-key")));
    std::string why;
    EXPECT_FALSE(engine::AppSettings::ValidateAdCredential("has space", why));
    // A run of 129 plain letters is refused for its length alone.
    EXPECT_FALSE(engine::AppSettings::ValidateAdCredential(std::string(129, 'k'), why));

    // Unit data without an id: the settings' id starts the SDK; without either it stays off.
    WriteConfig(R"({"AppKey": "k", "RewardedVideoInfo": [{"adUnitId": "halvex_rv_1"}]})");
    LogCapture log;
    MakeManager();
    EXPECT_FALSE(sdk->IsInitialized());
    EXPECT_TRUE(Contains(log.TakeTexts(), "refused the application id and key"));
    mgr.reset();
    // Only the id is given here. The key stays empty, while the unit data written above still has
    // its own.
    MintegralBridge::SetCredentials("from-settings", "");
    MakeManager();
    EXPECT_TRUE(sdk->IsInitialized());
}

TEST_F(Mintegral, RewardedVideoClosedEarlyIsNoPlayCompleteAndReloadsHalfASecondOfGameTimeLater) {
    MakeManager();
    auto* u = Rewarded("halvex_rv_1");
    ASSERT_TRUE(Until([&] { return u->CanPlay(); }));
    u->Play();
    EXPECT_TRUE(u->IsPlaying());
    const auto ad = sdk->GetActiveAd();
    ASSERT_TRUE(ad);
    // The reward and user ids have to travel from the unit to the SDK along with the show.
    EXPECT_EQ(ad->rewardId, "continue");
    EXPECT_EQ(ad->userId, u->userId);
    ASSERT_TRUE(sdk->ReportClosed(1.0));
    // The wait uses steps of 0.001 s so that it spends next to nothing of the reload delay, which
    // is measured below.
    ASSERT_TRUE(Until([&] { return !results.empty(); }, 0.001));
    EXPECT_EQ(results, (std::vector<std::string>{"no play complete"}));
    EXPECT_FALSE(u->IsPlaying());

    // Reload after 0.5 s of game time: a zero time scale holds it, real time does not count.
    engine::Time::SetTimeScale(0);
    // Ten frames of 0.2 s make 2 s of real time, four times the delay, yet no reload may start
    // while the time scale is zero.
    for (int i = 0; i < 10; ++i) {
        Frame(0.2);
    }
    EXPECT_EQ(u->loadstate, Load::NoFile);
    engine::Time::SetTimeScale(1);
    // Four frames of 0.1 s add 0.4 s of game time, still short of 0.5 s, so the unit must not have
    // asked for a new ad yet.
    for (int i = 0; i < 4; ++i) {
        Frame(0.1);
    }
    EXPECT_EQ(u->loadstate, Load::NoFile);
    ASSERT_TRUE(Until([&] { return u->CanPlay(); }, 0.1));

    // Watched to the end: success.
    u->Play();
    ASSERT_TRUE(sdk->ReportWatchedToEnd());
    // Waits for the second entry, since the one from the early close is still in the list and a
    // test for "not empty" would pass at once.
    ASSERT_TRUE(Until([&] { return results.size() == 2; }, 0.001));
    EXPECT_EQ(results.back(), "");
}

// Until is avoided after the report because it runs frames itself and would hide the moment at
// which the answer is delivered.
TEST_F(Mintegral, AResultPostedOnTheSdkThreadArrivesInTheNextFrame) {
    MakeManager();
    auto* u = Rewarded("halvex_rv_1");
    ASSERT_TRUE(Until([&] { return u->CanPlay(); }));
    auto& probe = Probe(); // hears each event after the unit's receiver
    u->Play();
    ASSERT_TRUE(sdk->ReportWatchedToEnd());
    ASSERT_TRUE(probe.WaitFor(2)); // shown, closed: both handed to the main thread by now
    // The pause gives an answer that wrongly skips the queue time to show up. No frame runs
    // meanwhile, so both checks below must still see the ad playing without a result.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(u->IsPlaying());
    Frame();
    EXPECT_EQ(results, (std::vector<std::string>{""}));
}

TEST_F(Mintegral, EventsReachOnlyTheirOwnUnit) {
    halvex::sdk::NetworkSettings s = sdk->Settings();
    // The fill rate goes to 0 before the manager exists, so the first load of both units is
    // certain to fail.
    s.fillRate = 0;
    sdk->SetSettings(s);
    MakeManager();
    auto* one = Rewarded("halvex_rv_1");
    auto* two = Rewarded("halvex_rv_2");
    std::vector<std::string> failures;
    // Both units report into one list, as the wait needs only the number of answers and their
    // text.
    one->OnLoadOverCall = two->OnLoadOverCall = [&](ADBase*, const std::string& e) { failures.push_back(e); };
    ASSERT_TRUE(Until([&] { return failures.size() == 2; }));
    EXPECT_EQ(failures, (std::vector<std::string>{"no fill", "no fill"}));
    s.fillRate = 1;
    sdk->SetSettings(s);
    // Only this unit asks again. The other listens to the same kind of event and must tell that
    // the answer carries another unit's id.
    one->Load();
    ASSERT_TRUE(Until([&] { return one->CanPlay(); }));
    // A few more frames give a misdirected event time to reach the second unit before its state is
    // checked.
    for (int i = 0; i < 5; ++i) {
        Frame();
    }
    EXPECT_EQ(two->loadstate, Load::NoFile); // the SDK's loaded event was the other unit's

    // Two units listen; unloading one leaves none of its receivers behind.
    EXPECT_EQ(sdk->ListenerCount(AdKind::RewardedVideo), 2u);
    two->Unload();
    // Unload is completed by the next frame, so the listeners are counted after it.
    Frame();
    EXPECT_EQ(sdk->ListenerCount(AdKind::RewardedVideo), 1u);
    // Destroying the manager takes the remaining receivers with it at once; no further frame is
    // needed.
    mgr.reset();
    EXPECT_EQ(sdk->ListenerCount(AdKind::RewardedVideo), 0u);
    EXPECT_EQ(sdk->ListenerCount(AdKind::Native), 0u);
}

TEST_F(Mintegral, NoSdkEventReachesADiscardedUnit) {
    // The answer is still in the SDK when the unit goes.
    halvex::sdk::NetworkSettings s = sdk->Settings();
    // With 100 ms of latency the answer is still inside the SDK when the unit is unloaded. The 150
    // ms sleep outlasts it, and the three frames after that would deliver it if a receiver were
    // left.
    s.latencyMs = 100;
    sdk->SetSettings(s);
    MakeManager();
    bool called = false;
    auto* u = Rewarded("halvex_rv_1");
    u->OnLoadOverCall = [&](ADBase*, const std::string&) { called = true; };
    u->Unload();
    Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    for (int i = 0; i < 3; ++i) {
        Frame();
    }
    EXPECT_FALSE(called);

    // The answer is already queued for the main thread when the unit goes.
    s.latencyMs = 0;
    sdk->SetSettings(s);
    // The same id can be handed out again because the earlier unit was unloaded and frames have
    // run since. The old pointer must not be used after this.
    u = Rewarded("halvex_rv_1");
    ASSERT_TRUE(Until([&] { return u->CanPlay(); }));
    auto& probe = Probe();
    u->Play();
    ASSERT_TRUE(sdk->ReportClosed(0.5));
    ASSERT_TRUE(probe.WaitFor(2)); // shown and closed, both queued for the unit
    mgr->Clear();                  // the unit is destroyed here
    // Drains the queue directly, without a frame or the manager. Whatever was queued for the
    // destroyed unit has to end here without touching it.
    MSynchronizationContext::Instance().Update();
    EXPECT_TRUE(results.empty()); // its close would have answered "no play complete"
}

TEST_F(Mintegral, ShowFailureReportsShowFail) {
    MakeManager();
    auto* u = Rewarded("halvex_rv_1");
    ASSERT_TRUE(Until([&] { return u->CanPlay(); }));
    // Failing shows are switched on after the fill has arrived, because Play does nothing on a
    // unit that is not loaded and would never reach the SDK.
    halvex::sdk::NetworkSettings s = sdk->Settings();
    s.failShows = true;
    sdk->SetSettings(s);
    u->Play();
    ASSERT_TRUE(Until([&] { return !results.empty(); }));
    EXPECT_EQ(results, (std::vector<std::string>{"ShowFail"}));
}

TEST_F(Mintegral, NativeRefreshesInPlaceAtMostEveryTenSeconds) {
    MakeManager();
    auto* u = static_cast<ADNative_Mintegral*>(mgr->CreatAD(ADType::Native, "halvex_native_1"));
    ASSERT_NE(u, nullptr);
    // The window is there as soon as the unit is created but stays switched off until the first
    // show.
    MintegralNativeWindow* window = u->window.Get();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->gameObject().activeSelf());
    // This local list hides the fixture's member of the same name, which stays empty in this test.
    std::vector<std::string> results;
    u->OnResult = [&](const std::string& e) { results.push_back(e); };
    ASSERT_TRUE(Until([&] { return u->CanPlay(); }));
    ASSERT_TRUE(u->campaign);

    u->Play(); // the native ad reports its show inside the call
    EXPECT_EQ(results, (std::vector<std::string>{""}));
    EXPECT_TRUE(window->gameObject().activeSelf());
    EXPECT_EQ(window->txt_name->text(), u->campaign->appName);
    EXPECT_EQ(window->txt_btn->text(), u->campaign->adCall);
    // The index is saved because the refresh below replaces the campaign in the unit.
    const int firstIndex = u->campaign->index;
    EXPECT_TRUE(sdk->ReportNativeClicked("halvex_native_1", firstIndex)); // its view is registered

    // The first frame after the show fetches the next fill; it replaces the shown one in place.
    ASSERT_TRUE(Until([&] { return results.size() == 2; }, 0.001));
    // Taken right after the refresh, and the wait ran in steps of 0.001 s, so the ten seconds are
    // measured from close to the real moment.
    const float refreshedAt = engine::Time::RealtimeSinceStartup();
    EXPECT_EQ(window->txt_name->text(), u->campaign->appName);
    EXPECT_EQ(window->txt_des->text(), u->campaign->appDesc);
    EXPECT_TRUE(sdk->ReportNativeClicked("halvex_native_1", u->campaign->index));
    // The next fill may have the same index as the first. Only when they differ can a refused
    // click prove that the old view is no longer registered.
    if (u->campaign->index != firstIndex) {
        EXPECT_FALSE(sdk->ReportNativeClicked("halvex_native_1", firstIndex)); // the old view went
    }

    // No fetch for ten seconds of real time, then the next one.
    while (engine::Time::RealtimeSinceStartup() < refreshedAt + 9.5f) {
        // The loop condition lets a step begin only before 9.5 s, so a step of 0.5 s ends before
        // the tenth second and no fetch may have started by then.
        Frame(0.5);
        ASSERT_EQ(u->loadstate, Load::NoFile);
    }
    ASSERT_TRUE(Until([&] { return results.size() == 3; }, 0.25));
    EXPECT_GE(engine::Time::RealtimeSinceStartup(), refreshedAt + 10.0f);

    // Closing: the view goes, the window is switched off and back at the top of the scene.
    const int shown = u->campaign->index;
    u->Close();
    EXPECT_FALSE(u->IsPlaying());
    EXPECT_FALSE(window->gameObject().activeSelf());
    EXPECT_FALSE(sdk->ReportNativeClicked("halvex_native_1", shown));
    // Three shows gave three results; closing a native ad adds none of its own.
    EXPECT_EQ(results.size(), 3u);

    // Unloading destroys the window at the end of the frame.
    const engine::Ref<MintegralNativeWindow> ref = u->window;
    // The reference was copied out of the unit first, since the unit itself is gone after the next
    // frame. Unlike a raw pointer, it turns false once the window is destroyed.
    u->Unload();
    Frame(); // unloaded
    EXPECT_TRUE(mgr->adItems.empty());
    Frame(); // destroyed at the end of the frame
    EXPECT_FALSE(ref);
}

TEST_F(Mintegral, ANativeFillWithoutCampaignsIsNoFile) {
    MakeManager();
    auto* u = static_cast<ADNative_Mintegral*>(mgr->CreatAD(ADType::Native, "halvex_native_1"));
    ASSERT_NE(u, nullptr);
    std::vector<std::string> loads;
    u->OnLoadOverCall = [&](ADBase*, const std::string& e) { loads.push_back(e); };
    // Lets a normal fill succeed first, so the direct call below has to turn a loaded unit back:
    // its state drops to NoFile and the load callback runs again, this time with an error.
    ASSERT_TRUE(Until([&] { return !loads.empty(); }));
    EXPECT_EQ(loads.back(), "");
    u->OnCampaigns({}); // the SDK never sends an empty fill itself
    EXPECT_EQ(loads.back(), "no file");
    EXPECT_EQ(u->loadstate, Load::NoFile);
}
