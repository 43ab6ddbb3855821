/*
 * Drives the ad center through fake networks and units, with the test code playing the part of the
 * SDK. The fixture registers factories under class names; a rule text installed in the center
 * makes it build managers and units from them, and each unit made enters itself in the shared Sdk
 * record. Tests then finish loads and plays by calling OnLoadOver, PlayResult or OnClose on those
 * live units, and compare the center's answers, collected in `loads` and `plays`, with the counts
 * of SDK calls. Answers given on another thread reach the lists when Frames runs. The center has
 * to go before the Sdk record and the registered factories, because its units refer to both.
 */
#include "LogCapture.h"
#include "LoopbackHttp.h"
#include "NetTestDir.h"
#include "game/ads/ADCenter.h"
#include "game/ads/ADClassRegistry.h"
#include "game/ads/ADMgr.h"
#include "game/ads/ADPlayHelper.h"
#include "game/ads/MSynchronizationContext.h"
#include "game/common/LogHelper.h"
#include "game/common/XDebug.h"
#include "game/core/GameMain.h"
#include "game/data/CommonTool.h"
#include "game/data/GameConst.h"
#include "game/net/ICMgr.h"
#include "game/net/IcTeskConfig.h"
#include "game/net/IcTeskMessage.h"
#include "game/screens/RewardedAd.h"
#include "protocol/ByteMap.h"

#include "engine/assets/Assets.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Loop.h"
#include "engine/core/Scene.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace OrvelBasic::AD;
using halvex_test::LogCapture;
using Result = std::pair<std::int32_t, std::optional<std::string>>;
using Results = std::vector<Result>;

namespace {

// The empty optional: an answer without an error text means success, so {0, kOk} reads as "rule 0
// succeeded".
const std::optional<std::string> kOk;

// What the fake SDK saw, by unit id.
struct Sdk {
    // How often each unit id reached the SDK hooks. The counts outlive units and centers, so a
    // test that compares absolute numbers across several centers must clear them itself. They are
    // not the answers to the game, which the fixture keeps in its own `plays` and `loads`.
    std::map<std::string, int> loads, plays, unloads;
    // Non-owning pointers, entered in __OnLoadBefore and removed by the unit's destructor, so a
    // missing id shows that the unit has been destroyed.
    std::map<std::string, ADBase*> live;
    // When set, a native unit calls OnShow from inside its play hook, so success arrives before
    // the show call has returned.
    bool nativeShowsDuringPlay = false;
};

// `lists` holds raw pointers into the structs that `owned` keeps. Each struct has its own
// allocation, so the pointers stay valid while `owned` grows.
struct FakeConfig : ADConfig {
    std::vector<std::unique_ptr<ADStruct>> owned;
    std::map<ADType, std::vector<ADStruct*>> lists;
    std::vector<ADStruct*>* GetADInfo(ADType t) override {
        // A type without units yields null rather than an empty list. For Union that is the answer
        // for types missing from its unit table.
        auto it = lists.find(t);
        return it == lists.end() ? nullptr : &it->second;
    }
};

// A network whose unit configuration is given by the test.
struct FakeMgr : ADMgr {
    std::vector<std::pair<ADType, std::string>> units;
    // The base initialisation runs first and adconfig is assigned last, so the test's units are
    // what remains in place afterwards.
    void OnInit() override {
        ADMgr::OnInit();
        auto cfg = std::make_unique<FakeConfig>();
        for (const auto& [type, id] : units) {
            cfg->owned.push_back(std::make_unique<ADConfig::ADStruct>());
            cfg->owned.back()->adUnitId = id;
            // Units of one type keep the order of the test's table, so u_rv1 comes before u_rv2 in
            // the rewarded list.
            cfg->lists[type].push_back(cfg->owned.back().get());
        }
        adconfig = std::move(cfg);
    }
};

// Derives from the real unit class, so load and play states are the real ones and just the hooks
// towards the SDK are replaced. A load or play stays open until the test reports its end, apart
// from the native case in __PlayInner.
template <class Kind>
struct FakeUnit : Kind {
    Sdk* sdk = nullptr;
    std::string id;
    ~FakeUnit() override {
        auto it = sdk->live.find(id);
        // A new unit with the same id can register before the old one is destroyed, as when a unit
        // moves to another network. Erasing without comparing the pointer would then remove the
        // newcomer's entry.
        if (it != sdk->live.end() && it->second == this)
            sdk->live.erase(it);
    }
    void __OnLoadBefore() override {
        // The id is copied here so that the later hooks and the destructor can use it as a key
        // without asking the base class again.
        id = this->Id();
        sdk->live[id] = this;
    }
    // Counted first, then passed on, because the base class still has its own unloading to do.
    void __OnUnLoad() override {
        ++sdk->unloads[id];
        Kind::__OnUnLoad();
    }
    // Starts nothing: the unit stays in its loading state until a test calls OnLoadOver on it.
    void __LoadInner() override { ++sdk->loads[id]; }
    void __PlayInner() override {
        ++sdk->plays[id];
        // The call is compiled for native kinds alone, since the template is also instantiated for
        // rewarded and interstitial units, for which this way of succeeding is not meant.
        if constexpr (std::is_base_of_v<ADNative, Kind>)
            if (sdk->nativeShowsDuringPlay)
                this->OnShow();
    }
};

constexpr const char* kUnionMgr = "OrvelBasic.AD.ADMgr_Union";
constexpr const char* kOrvelMgr = "OrvelBasic.AD.ADMgr_ADOrvel";
// The names TearDown unregisters. A class registered in SetUp must be listed here too, or its
// factory would stay in the registry holding a pointer to a destroyed fixture.
const std::vector<std::string> kClasses = {kUnionMgr,
                                           kOrvelMgr,
                                           "OrvelBasic.AD.ADRewardedVideo_Union",
                                           "OrvelBasic.AD.ADInterstitial_Union",
                                           "OrvelBasic.AD.ADNative_Union",
                                           "OrvelBasic.AD.ADRewardedVideo_ADOrvel"};

// Two fake networks: Union (3) and ADOrvel (4). Union has no interstitial-video unit class, so
// its entry "u_iv1" can never be made. The fixture drives real time through the scene's loop.
class AdsCenter : public ::testing::Test {
protected:
    void SetUp() override {
        scene.MakeCurrent();
        MSynchronizationContext::Instance(); // the hand-off's main thread is this one
        // The asset root is global, so the old one is kept for TearDown. The temporary directory
        // starts without a rule file, and a test that wants one writes it with WriteAsset.
        m_oldRoot = engine::Assets::Root();
        assetDir = halvex_test::FreshTempDir("adcenter_assets");
        engine::Assets::SetRoot(assetDir);
        // Makes a factory from a unit table. The table is captured by value, so the factory can
        // run again for a later center and give each new manager its own copy.
        auto mgr = [this](std::vector<std::pair<ADType, std::string>> units) {
            return [this, units] {
                auto m = std::make_unique<FakeMgr>();
                m->units = units;
                return m;
            };
        };
        ADClassRegistry::RegisterMgr(kUnionMgr, mgr({{ADType::RewardedVideo, "u_rv1"},
                                                     {ADType::RewardedVideo, "u_rv2"},
                                                     {ADType::InterstitialVideo, "u_iv1"},
                                                     {ADType::Interstitial, "u_int1"},
                                                     {ADType::Native, "u_nat1"}}));
        // u_rv1 is offered by both networks on purpose: a reload can then move the same unit id
        // from Union to ADOrvel.
        ADClassRegistry::RegisterMgr(
            kOrvelMgr, mgr({{ADType::RewardedVideo, "o_rv1"}, {ADType::RewardedVideo, "u_rv1"}}));
        Unit<ADRewardedVideo>("OrvelBasic.AD.ADRewardedVideo_Union");
        Unit<ADInterstitial>("OrvelBasic.AD.ADInterstitial_Union");
        Unit<ADNative>("OrvelBasic.AD.ADNative_Union");
        Unit<ADRewardedVideo>("OrvelBasic.AD.ADRewardedVideo_ADOrvel");
        NewCenter();
    }
    void TearDown() override {
        // First, while the Sdk record, the answer lists and the registered classes still exist:
        // destroying the center destroys units, whose destructors look themselves up in sdk.live.
        center.reset();
        for (const auto& n : kClasses)
            ADClassRegistry::Unregister(n);
        XDebug::SetLogActive(0);
        // Time scale is global state. The cool-down test leaves it at 0, which would stop game
        // time for the tests after it.
        engine::Time::SetTimeScale(1);
        engine::Assets::SetRoot(m_oldRoot);
        std::filesystem::remove_all(assetDir);
    }

    template <class Kind>
    void Unit(const std::string& name) {
        ADClassRegistry::RegisterUnit(name, [this] {
            auto u = std::make_unique<FakeUnit<Kind>>();
            // Set straight after construction because the hooks and even the destructor
            // dereference it. The factory captures the fixture, so it may be used just as long as
            // the fixture lives.
            u->sdk = &sdk;
            return u;
        });
    }
    void NewCenter(std::vector<std::string> urls = {}, InformationCollection::ICMgr* hub = nullptr) {
        // The old center goes before the lists are cleared, so anything it answers while shutting
        // down is not taken for an answer of the new one. Counts in `sdk` are left as they are.
        center.reset();
        plays.clear();
        loads.clear();
        center = std::make_unique<ADCenter>(std::move(urls), hub);
        // Attached before the caller gets the center back, so the fixture's listeners come ahead
        // of those that a test or a play helper adds later.
        center->OnResult +=
            [this](std::int32_t id, const std::optional<std::string>& e) { plays.emplace_back(id, e); };
        center->OnLoadResult +=
            [this](std::int32_t id, const std::optional<std::string>& e) { loads.emplace_back(id, e); };
    }
    // A failed ASSERT in a helper leaves the helper, not the test: the failure is recorded and the
    // test body runs on with the rules it had before.
    void Install(const std::string& text) { ASSERT_TRUE(center->LoadCfgText(text, "test")); }
    ADBase* U(const std::string& id) {
        auto it = sdk.live.find(id);
        // Null for a unit that was not made or is already destroyed. Loaded and Rewarded
        // dereference the result, so they need a live unit.
        return it == sdk.live.end() ? nullptr : it->second;
    }
    // Reports a load that ended without an error. Install has already started the units, so this
    // may come before a rule asks for the load.
    void Loaded(const std::string& id) { U(id)->OnLoadOver({}); }
    void Rewarded(const std::string& id, bool complete) {
        // The cast is right for rewarded video ids alone. The result goes in before the close,
        // because the close ends the play and the center's answer depends on whether the reward
        // was earned.
        static_cast<ADRewardedVideo*>(U(id))->PlayResult(complete);
        U(id)->OnClose();
    }
    void Frames(int n, double realSeconds) {
        for (int i = 0; i < n; ++i) {
            // The loop's frame runs before the center's own update. `realSeconds` is the length of
            // one frame, so Frames(29, 1.0) stands for 29 seconds of real time; game time also
            // depends on the time scale.
            loop.Frame(realSeconds);
            center->OnUpdate();
        }
    }
    void WriteAsset(const std::string& name, const std::string& text) {
        // The stream is a temporary that closes at the end of the statement, so the whole text is
        // on disk before the center reads it. Writing the same name again replaces the old
        // content.
        std::ofstream(assetDir / name) << text;
    }

    // Members are destroyed in reverse order, so `loop`, which refers to the scene, goes before
    // it, and `center` before `sdk`. `plays` and `loads` would go before `center`, which is one
    // reason why TearDown resets the center explicitly.
    engine::Scene scene;
    engine::Loop loop{scene};
    std::filesystem::path assetDir;
    Sdk sdk;
    std::unique_ptr<ADCenter> center;
    Results plays, loads;

private:
    std::filesystem::path m_oldRoot;
};

// Union units for rules 0 (u_rv1) and 1 (u_rv2), rule 2 (u_int1), rule 3 (u_nat1).
const std::string kFourRules = R"({
    "ADInfo": [ {"Id": 0, "ADMgrType": 3, "ADId": "u_rv1"}, {"Id": 1, "ADMgrType": 3, "ADId": "u_rv2"},
                {"Id": 2, "ADMgrType": 3, "ADId": "u_int1"}, {"Id": 3, "ADMgrType": 3, "ADId": "u_nat1"} ],
    "RuleInfo": [ {"Id": 0, "Ads": [0]}, {"Id": 1, "Ads": [1]}, {"Id": 2, "Ads": [2], "PlayDur": 30},
                  {"Id": 3, "Ads": [3]} ]
})";

} // namespace

TEST_F(AdsCenter, RefusalsAndRealTimeCoolDown) {
    Install(R"({"ADInfo": [{"Id": 0, "ADMgrType": 3, "ADId": "u_int1"}],
                "RuleInfo": [{"Id": 2, "Ads": [0], "PlayDur": 30}, {"Id": 5, "Ads": [42]}]})");
    center->Play(7);
    center->Load(5); // a rule whose units are all unlisted does not exist
    EXPECT_EQ(plays, (Results{{7, "no rule"}}));
    EXPECT_EQ(loads, (Results{{5, "no rule"}}));

    center->Play(2); // the unit is still loading
    center->Load(2);
    // Still the one answer from rule 5: a Load on a unit that is busy loading waits for the result
    // instead of answering at once.
    EXPECT_EQ(loads.size(), 1u);
    Loaded("u_int1");
    center->Play(2);
    // Refused at once, while the first play is answered at the close. That is why "ADRule is
    // playing" stands before the success in the expected list.
    center->Play(2);
    EXPECT_EQ(sdk.plays["u_int1"], 1);
    U("u_int1")->OnClose(); // the interstitial ends: success
    EXPECT_EQ(loads, (Results{{5, "no rule"}, {2, kOk}}));
    EXPECT_EQ(plays, (Results{{7, "no rule"}, {2, "ADRule no load"}, {2, "ADRule is playing"}, {2, kOk}}));

    // The cool-down runs on real time: a paused game does not hold it, and it starts with the
    // play, so an ad that has already closed does not shorten it.
    plays.clear();
    center->Load(2);
    Loaded("u_int1");
    engine::Time::SetTimeScale(0);
    // PlayDur is 30: after 29 frames of one second the rule still refuses, and the two further
    // frames below make 31, so it plays again.
    Frames(29, 1.0);
    center->Play(2);
    EXPECT_EQ(plays, (Results{{2, "ADRule In CD"}}));
    Frames(2, 1.0);
    center->Play(2);
    EXPECT_EQ(sdk.plays["u_int1"], 2);
    EXPECT_EQ(plays.size(), 1u); // the play answers when the ad ends
}

TEST_F(AdsCenter, LoadCycleFirstSuccessWins) {
    struct Answer {
        const char* unit;
        const char* error;
    };
    struct Case {
        const char* name;
        std::vector<Answer> answers;
        Results expected;
        const char* winner; // null: none
    };
    // The cycle covers two units and ends with the first success or once both have failed. The
    // last row tells units from failures: counting "x" and "y" as two of two would answer "y"
    // before u_rv2 had a chance.
    const std::vector<Case> cases = {
        {"first fails, second succeeds", {{"u_rv1", "a down"}, {"u_rv2", ""}}, {{0, kOk}}, "u_rv2"},
        {"a later success of the same cycle is ignored", {{"u_rv2", ""}, {"u_rv1", ""}}, {{0, kOk}}, "u_rv2"},
        {"all fail: the last error", {{"u_rv1", "a down"}, {"u_rv2", "b down"}}, {{0, "b down"}}, nullptr},
        {"a unit failing twice does not end the cycle",
         {{"u_rv1", "x"}, {"u_rv1", "y"}, {"u_rv2", ""}},
         {{0, kOk}},
         "u_rv2"},
    };
    const std::string cfg = R"({"ADInfo": [{"Id": 1, "ADMgrType": 3, "ADId": "u_rv1"},
                                           {"Id": 2, "ADMgrType": 3, "ADId": "u_rv2"}],
                                "RuleInfo": [{"Id": 0, "Ads": [1, 2]}]})";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new center for each row brings fresh units and empty answer lists. The SDK counts
        // survive it, hence the clearing of sdk.plays at the end of the loop.
        NewCenter();
        Install(cfg);
        center->Load(0);
        for (const auto& a : c.answers)
            U(a.unit)->OnLoadOver(a.error);
        EXPECT_EQ(loads, c.expected);
        auto* rule = center->GetRule(0);
        ASSERT_NE(rule, nullptr);
        if (c.winner) {
            ASSERT_NE(rule->cur, nullptr);
            EXPECT_EQ(rule->cur->ADId(), c.winner);
            center->Play(0);
            EXPECT_EQ(sdk.plays[c.winner], 1);
        } else {
            EXPECT_EQ(rule->cur, nullptr);
            center->Play(0);
            EXPECT_EQ(plays, (Results{{0, "ADRule no load"}}));
        }
        sdk.plays.clear();
    }

    // Both ready at once: the first listed wins, answered before Load returns, without the SDK.
    NewCenter();
    Install(cfg);
    Loaded("u_rv1");
    Loaded("u_rv2");
    // The total is taken after the loads that Install started, so an equal total after Load shows
    // that no further SDK load was made.
    const int sdkLoads = sdk.loads["u_rv1"] + sdk.loads["u_rv2"];
    center->Load(0);
    EXPECT_EQ(loads, (Results{{0, kOk}}));
    EXPECT_EQ(center->GetRule(0)->cur->ADId(), "u_rv1");
    EXPECT_EQ(sdk.loads["u_rv1"] + sdk.loads["u_rv2"], sdkLoads);
}

TEST_F(AdsCenter, UnitsSharedByRulesAnswerEachRule) {
    Install(R"({"ADInfo": [{"Id": 0, "ADMgrType": 3, "ADId": "u_rv1"}],
                "RuleInfo": [{"Id": 0, "Ads": [0]}, {"Id": 1, "Ads": [0]}]})");
    center->Load(0);
    center->Load(1);
    Loaded("u_rv1");
    // One report from the shared unit answers both waiting rules, in the order in which they
    // asked.
    EXPECT_EQ(loads, (Results{{0, kOk}, {1, kOk}}));
    center->Play(0);
    // Rule 1's winner is on screen for rule 0: it refuses instead of playing nothing and then
    // taking rule 0's result for its own.
    center->Play(1);
    Rewarded("u_rv1", true);
    // Rule 1's refusal comes first because it is immediate, while rule 0 is answered when its ad
    // closes.
    EXPECT_EQ(plays, (Results{{1, "ADRule no load"}, {0, kOk}}));
    center->Play(1); // told of the play: idle
    EXPECT_EQ(plays.back(), (Result{1, "ADRule no load"}));
}

TEST_F(AdsCenter, ReloadKeepsConfiguredUnitsAndDropsTheRest) {
    Install(
        R"({"ADInfo": [{"Id": 0, "ADMgrType": 3, "ADId": "u_rv1"}, {"Id": 1, "ADMgrType": 3, "ADId": "u_int1"},
                           {"Id": 2, "ADMgrType": 4, "ADId": "o_rv1"}],
                "RuleInfo": [{"Id": 0, "Ads": [0]}, {"Id": 1, "Ads": [1]}, {"Id": 2, "Ads": [2]}]})");
    ASSERT_EQ(center->ADMgrs.size(), 2u);
    center->Load(0);
    Loaded("u_rv1");
    // The wrapper and the unit inside it are remembered by address, so the checks after the reload
    // can tell a kept object from an equal one made anew.
    ADOuterwear* kept = center->GetADOByADId("u_rv1");
    ADBase* keptUnit = U("u_rv1");
    center->Load(1);
    Loaded("u_int1");
    center->Play(1);
    // The dropped interstitial closes on an SDK thread just before the reload: its result is
    // queued for the next frame, when neither the unit nor its rule exist any more.
    std::thread sdkThread([u = U("u_int1")] { u->OnClose(); });
    // Joining before the reload fixes the order: the close has been reported and its result waits
    // in the queue when the new rules are installed. The lists are cleared next, so a late
    // delivery would show up in `plays`.
    sdkThread.join();
    plays.clear();
    loads.clear();

    Install(
        R"({"ADInfo": [{"Id": 5, "ADMgrType": 3, "ADId": "u_rv1"}, {"Id": 6, "ADMgrType": 3, "ADId": "u_rv2"}],
                "RuleInfo": [{"Id": 0, "Ads": [5]}, {"Id": 3, "Ads": [6]}]})");
    EXPECT_EQ(center->GetADOByADId("u_rv1"), kept);
    // Units are matched by ADId, not by the entry's number: u_rv1 was entry 0 and is now entry 5,
    // yet the same wrapper stays and takes the new number.
    EXPECT_EQ(kept->Id, 5);
    EXPECT_EQ(kept->ADPlayer, keptUnit);
    EXPECT_TRUE(kept->CanPlay());
    EXPECT_EQ(center->GetADOByADId("u_int1"), nullptr);
    // The network no entry uses any more is cleared and removed at once.
    ASSERT_EQ(center->ADMgrs.size(), 1u);
    EXPECT_EQ(center->ADMgrs[0]->m_type, ADMgrType::Union);
    EXPECT_EQ(center->admgrDic.count(4), 0u);
    EXPECT_EQ(sdk.unloads["o_rv1"], 1);
    EXPECT_EQ(U("o_rv1"), nullptr);
    // The dropped unit of a kept network goes on the manager's next frame.
    EXPECT_NE(U("u_int1"), nullptr);
    Frames(1, 0.1);
    EXPECT_EQ(sdk.unloads["u_int1"], 1);
    EXPECT_EQ(U("u_int1"), nullptr);
    // The frame has run the queue, and the close of the dropped interstitial produced no answer
    // for a rule that no longer exists.
    EXPECT_TRUE(plays.empty());

    // Rules start idle; the kept unit is still loaded and answers at once, without the SDK.
    center->Play(0);
    center->Load(0);
    center->Play(1);
    EXPECT_EQ(plays, (Results{{0, "ADRule no load"}, {1, "no rule"}}));
    EXPECT_EQ(loads, (Results{{0, kOk}}));
    // Still the single load from the first installation: neither the reload nor the second Load(0)
    // went to the SDK.
    EXPECT_EQ(sdk.loads["u_rv1"], 1);
    EXPECT_EQ(sdk.unloads["u_rv1"], 0);
    center->Load(3);
    EXPECT_EQ(U("u_rv2")->loadstate, ADBase::LoadStateTypt::Loading);
}

TEST_F(AdsCenter, AUnitMovedToAnotherNetworkIsMadeAnew) {
    Install(
        R"({"ADInfo": [{"Id": 0, "ADMgrType": 3, "ADId": "u_rv1"}], "RuleInfo": [{"Id": 0, "Ads": [0]}]})");
    Loaded("u_rv1");
    // The old network is cleared by this reload: its unit must not be kept under the same id.
    Install(
        R"({"ADInfo": [{"Id": 0, "ADMgrType": 4, "ADId": "u_rv1"}], "RuleInfo": [{"Id": 0, "Ads": [0]}]})");
    ASSERT_EQ(center->ADMgrs.size(), 1u);
    EXPECT_EQ(center->ADMgrs[0]->m_type, ADMgrType::ADOrvel);
    ADOuterwear* w = center->GetADOByADId("u_rv1");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->admgr, center->ADMgrs[0]);
    // Wrapper and unit must both point at the new manager; a leftover pointer in either would lead
    // to the manager that was just removed.
    EXPECT_EQ(w->ADPlayer->m_mgr, center->ADMgrs[0]);
    center->Load(0);
    // The lookup finds the ADOrvel unit now, as the one registered last under this id.
    Loaded("u_rv1");
    center->Play(0);
    Rewarded("u_rv1", true);
    EXPECT_EQ(loads, (Results{{0, kOk}}));
    EXPECT_EQ(plays, (Results{{0, kOk}}));
}

TEST_F(AdsCenter, UnservableEntriesAreLoggedAndSkipped) {
    // The channel needs a name and must be active for its lines to appear; the name is the "[sys]"
    // prefix in the expected texts.
    XDebug::AddKeyInfo(LogHelper::SYS, "sys");
    XDebug::SetLogActive(LogHelper::SYS);
    LogCapture log;
    Install(
        R"({"ADInfo": [{"Id": 0, "ADMgrType": 0, "ADId": "m_x"}, {"Id": 1, "ADMgrType": 3, "ADId": "u_rv1"},
                           {"Id": 2, "ADMgrType": 3, "ADId": "nope"}, {"Id": 3, "ADMgrType": 3, "ADId": "u_iv1"},
                           {"Id": 1, "ADMgrType": 3, "ADId": "u_rv2"}],
                "RuleInfo": [{"Id": 0, "Ads": [0]}, {"Id": 1, "Ads": [1]}, {"Id": 2, "Ads": [2, 3]}]})");
    // One line for each skipped or repeated entry, in file order: network 0 has no manager, "nope"
    // is not in Union's table, u_iv1 is in the table but has no unit class, and the number 1 is
    // used twice.
    EXPECT_EQ(log.TakeTexts(), (std::vector<std::string>{"[sys]NO ADMgr:0", "[sys]NO AD:nope",
                                                         "[sys]AD be used:u_iv1", "[sys]adIDic contain:1"}));
    // Entries after the one of a network without a manager are still set up.
    EXPECT_NE(center->GetADOByADId("u_rv1"), nullptr);
    // The repeated number does not stop the second unit from being made; it is reachable by ADId,
    // while entry number 1 keeps pointing to u_rv1.
    EXPECT_NE(center->GetADOByADId("u_rv2"), nullptr);
    center->Play(0);
    // Both units of rule 2 failed to be set up, so the rule is left out altogether, just like rule
    // 0.
    center->Play(2);
    EXPECT_EQ(plays, (Results{{0, "no rule"}, {2, "no rule"}}));
    center->Load(1); // the first entry numbered 1 serves it
    Loaded("u_rv2");
    EXPECT_TRUE(loads.empty());
    Loaded("u_rv1");
    EXPECT_EQ(loads, (Results{{1, kOk}}));
}

TEST_F(AdsCenter, MalformedRuleFileIsRefusedAndTheRulesStay) {
    Install(kFourRules);
    // Kept by address: finding the same object after a refused text proves that the rules were
    // left alone, not rebuilt with equal content.
    ADRule* rule0 = center->GetRule(0);
    struct Case {
        const char* text;
        const char* reason;
    };
    // Reasons are matched as parts of the logged line, and the cut-off text is checked for its
    // source name alone. 4294967298 is 2^32 + 2: cut down to 32 bits it would pass as network 2,
    // so the range has to be checked before narrowing.
    const std::vector<Case> cases = {
        {R"({"ADInfo": [)", "test"},
        {R"([])", "test: root: expected an object"},
        {R"({"ADInfo": {}})", "test: ADInfo: expected an array"},
        {R"({"ADInfo": [7]})", "test: ADInfo[0]: expected an object"},
        {R"({"ADInfo": [{"Id": "zero"}]})", "test: ADInfo[0].Id: expected an integer"},
        {R"({"ADInfo": [{"Id": 1, "ADMgrType": 4294967298}]})",
         "test: ADInfo[0].ADMgrType: out of the 32-bit range"},
        {R"({"ADInfo": [{"ADId": 5}]})", "test: ADInfo[0].ADId: expected a string"},
        {R"({"RuleInfo": [{"Id": 0, "PlayDur": -1}]})", "test: RuleInfo[0].PlayDur"},
        {R"({"RuleInfo": [{"Id": 0, "PlayDur": "30"}]})", "test: RuleInfo[0].PlayDur"},
        {R"({"RuleInfo": [{"Id": 0, "Ads": [1, "2"]}]})", "test: RuleInfo[0].Ads[1]: expected an integer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        LogCapture log;
        EXPECT_FALSE(center->LoadCfgText(c.text, "test"));
        const auto lines = log.Lines();
        // One refused text gives one error line. The ASSERT also protects the access to lines[0]
        // below.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, engine::LogLevel::Error);
        EXPECT_NE(lines[0].text.find(c.reason), std::string::npos) << lines[0].text;
        EXPECT_EQ(center->GetRule(0), rule0);
        EXPECT_EQ(center->rules.size(), 4u);
    }

    // The built-in file re-read at run time: refused while malformed, installed once mended.
    WriteAsset("ADRuleCfg_Android.json", R"({"RuleInfo": [{"Id": 9, "Ads": [true]}]})");
    EXPECT_FALSE(center->ReloadLocalConfig());
    EXPECT_EQ(center->GetRule(0), rule0);
    WriteAsset("ADRuleCfg_Android.json", R"({"ADInfo": [{"Id": 1, "ADMgrType": 3, "ADId": "u_rv1"}],
                                            "RuleInfo": [{"Id": 9, "Ads": [1]}], "Comment": "ignored"})");
    // The unknown "Comment" member does not make the file malformed. The new rules replace the old
    // set as a whole, so rule 0 is gone and rule 9 is there.
    EXPECT_TRUE(center->ReloadLocalConfig());
    EXPECT_EQ(center->GetRule(0), nullptr);
    EXPECT_NE(center->GetRule(9), nullptr);
    EXPECT_EQ(center->GetADOByADId("u_int1"), nullptr);
}

TEST_F(AdsCenter, BuiltInRuleFileIsInstalledOnFirstUse) {
    // Missing: logged on the SYS channel, an empty configuration.
    XDebug::AddKeyInfo(LogHelper::SYS, "sys");
    XDebug::SetLogActive(LogHelper::SYS);
    {
        LogCapture log;
        center->Play(0);
        EXPECT_EQ(log.TakeTexts(),
                  (std::vector<std::string>{"[sys]InitLocalConfig NO File:ADRuleCfg_Android"}));
        // A missing file still counts as a configuration, an empty one, so the request is answered
        // with "no rule" instead of being left open.
        EXPECT_TRUE(center->HasConfig());
        EXPECT_EQ(plays, (Results{{0, "no rule"}}));
    }
    // Present: read by the first request, and only then.
    WriteAsset("ADRuleCfg_Android.json", kFourRules);
    NewCenter();
    EXPECT_FALSE(center->HasConfig());
    center->Load(0);
    EXPECT_EQ(center->rules.size(), 4u);
    Loaded("u_rv1");
    EXPECT_EQ(loads, (Results{{0, kOk}}));
}

TEST(AdsCenterConfig, ShippedRuleFileServesTheGamesRulesThroughMintegral) {
    // Looks up the real asset root. This test does not use the fixture, so no temporary directory
    // stands in its place.
    auto root = engine::Assets::FindRoot({});
    ASSERT_FALSE(root.empty());
    std::string text, error;
    ASSERT_TRUE(engine::TextAsset::ReadFile(root / "ADRuleCfg_Android.json", 1 << 20, text, error)) << error;
    auto cfg = ADCenterConfig::Parse(text, "ADRuleCfg_Android", error);
    ASSERT_TRUE(cfg) << error;
    std::map<std::int32_t, std::string> units;
    for (const auto& ad : cfg->ADInfo) {
        EXPECT_EQ(ad.ADMgrType, ADMgrType::Mintegral);
        units[ad.Id] = ad.ADId;
    }
    std::map<std::int32_t, std::string> served;
    for (const auto& rule : cfg->RuleInfo) {
        // With exactly one unit for each rule, Ads[0] describes the rule completely and a plain
        // map from rule to unit is enough for the comparison.
        ASSERT_EQ(rule.Ads.size(), 1u);
        // at() throws when a rule names an entry that ADInfo does not list, so a dangling number
        // fails the test instead of adding an empty name.
        served[rule.Id] = units.at(rule.Ads[0]);
    }
    EXPECT_EQ(served, (std::map<std::int32_t, std::string>{
                          {0, "halvex_rv_1"}, {1, "halvex_rv_2"}, {2, "halvex_iv_1"}, {3, "halvex_int_1"}}));
}

TEST_F(AdsCenter, LoadAnswerFromAnSdkThreadArrivesOnTheMainThread) {
    Install(kFourRules);
    center->Load(0);
    std::thread::id seenOn;
    center->OnLoadResult +=
        [&](std::int32_t, const std::optional<std::string>&) { seenOn = std::this_thread::get_id(); };
    // The unit is looked up on the main thread, in the capture, so the worker touches the unit but
    // not the fixture's map.
    std::thread sdkThread([u = U("u_rv1")] { u->OnLoadOver({}); });
    sdkThread.join();
    // The worker has finished, yet nothing has been answered: the result waits until the frame
    // below runs on the main thread.
    EXPECT_TRUE(loads.empty());
    Frames(1, 0.02);
    EXPECT_EQ(loads, (Results{{0, kOk}}));
    EXPECT_EQ(seenOn, std::this_thread::get_id());
}

TEST_F(AdsCenter, ARuleFileInstalledFromAnAnswerDuringTheFrameIsSafe) {
    Install(kFourRules);
    center->Load(0);
    int reloads = 0;
    center->OnLoadResult += [&](std::int32_t, const std::optional<std::string>&) {
        ++reloads;
        // An empty object is a valid text with no units and no rules, so the reload succeeds and
        // leaves nothing configured.
        EXPECT_TRUE(center->LoadCfgText("{}", "empty")); // drops the manager whose frame runs now
    };
    std::thread sdkThread([u = U("u_rv1")] { u->OnLoadOver({}); });
    sdkThread.join();
    Frames(1, 0.02);
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(center->ADMgrs.empty());
    EXPECT_TRUE(sdk.live.empty()); // discarded once the frame's update was over
    EXPECT_EQ(sdk.unloads["u_rv1"], 1);
}

TEST_F(AdsCenter, NativeAdGoesUnderDataParentAndCloses) {
    Install(kFourRules);
    engine::Transform* parent = &engine::GameObject::Create("AdParent")->transform();
    center->DataParent = parent;
    center->Load(3);
    Loaded("u_nat1");
    center->Play(3);
    auto* native = static_cast<ADNative*>(U("u_nat1"));
    EXPECT_EQ(native->windowParent, parent);
    native->OnShow(); // shown after the show call: the rule keeps playing until closed
    // For a native ad the play is answered when the ad is shown, not when it closes, so the rule
    // can be answered and still be playing.
    EXPECT_EQ(plays, (Results{{3, kOk}}));
    center->Play(3);
    EXPECT_EQ(plays.back(), (Result{3, "ADRule is playing"}));
    center->Close(3);
    EXPECT_FALSE(native->IsPlaying());
    center->Play(3);
    // The closed ad has been used up, so the rule needs a new load before it can play again.
    EXPECT_EQ(plays.back(), (Result{3, "ADRule no load"}));

    // A success reported inside the show call ends the play at once.
    sdk.nativeShowsDuringPlay = true;
    // 30 frames of 0.1 s are 3 s of game time, well past the 0.5 s delay.
    Frames(30, 0.1); // the close reloads the unit after 0.5 s of game time
    center->Load(3);
    Loaded("u_nat1");
    plays.clear();
    center->Play(3);
    EXPECT_EQ(plays, (Results{{3, kOk}}));
    EXPECT_EQ(center->GetRule(3)->isPlaying, false);
}

namespace {

// Rules 0 and 1 through an ADPlayHelper; OnCheck answers `check` and records what it was asked.
struct HelperRun {
    std::vector<std::optional<std::string>> onLoad, onPlay;
    std::vector<std::int32_t> asked;
};

} // namespace

TEST_F(AdsCenter, PlayHelperChainsFollowUpRulesThroughOnCheck) {
    enum class Main { Rewarded, Unfinished, ShowFail };
    enum class Second { NotLoaded, Rewarded, Unfinished };
    struct Case {
        const char* name;
        Main main;
        bool check;
        Second second;
        std::optional<std::string> expected;
        // Whether u_rv2 is expected to reach the SDK, as opposed to being refused or not tried.
        bool secondPlays;
    };
    // The reported result is that of the main rule: in the last two rows the follow-up fails or is
    // not loaded, and the helper still reports success. OnCheck is consulted only after a rewarded
    // main play.
    const std::vector<Case> cases = {
        {"main fails to show", Main::ShowFail, true, Second::Rewarded, "ShowFail", false},
        {"main closed early", Main::Unfinished, true, Second::Rewarded, "no play complete", false},
        {"main succeeds, OnCheck says no", Main::Rewarded, false, Second::Rewarded, kOk, false},
        {"main succeeds, second succeeds", Main::Rewarded, true, Second::Rewarded, kOk, true},
        {"main succeeds, second fails", Main::Rewarded, true, Second::Unfinished, kOk, true},
        {"main succeeds, second not loaded", Main::Rewarded, true, Second::NotLoaded, kOk, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sdk.plays.clear();
        NewCenter();
        Install(kFourRules);
        HelperRun run;
        // Declared after `run`, so the helper is destroyed before the record its callbacks write
        // to, and before the next row replaces the center.
        ADPlayHelper helper(center.get(), {0, 1});
        helper.OnLoad = [&](const std::optional<std::string>& e) { run.onLoad.push_back(e); };
        helper.OnPlay = [&](const std::optional<std::string>& e) { run.onPlay.push_back(e); };
        helper.OnCheck = [&](std::int32_t i) {
            run.asked.push_back(i);
            return c.check;
        };
        helper.Load();
        Loaded("u_rv1");
        if (c.second != Second::NotLoaded)
            Loaded("u_rv2");
        EXPECT_EQ(run.onLoad, (std::vector<std::optional<std::string>>{kOk})); // the main rule's only
        helper.Play();
        if (c.main == Main::ShowFail)
            U("u_rv1")->OnShowFail({});
        else
            Rewarded("u_rv1", c.main == Main::Rewarded);
        EXPECT_EQ(run.asked,
                  c.main == Main::Rewarded ? std::vector<std::int32_t>{1} : std::vector<std::int32_t>{});
        // operator[] adds a missing id with the value 0, so a unit that was not played compares
        // equal to 0.
        EXPECT_EQ(sdk.plays["u_rv2"], c.secondPlays ? 1 : 0);
        if (c.secondPlays) {
            EXPECT_TRUE(run.onPlay.empty()); // reported once the follow-up has answered
            Rewarded("u_rv2", c.second == Second::Rewarded);
        }
        EXPECT_EQ(run.onPlay, (std::vector<std::optional<std::string>>{c.expected}));
        // Finished: released, so a later play is not reported until it is loaded again.
        EXPECT_FALSE(helper.useing);
        Frames(10, 0.1);
        center->Load(0);
        Loaded("u_rv1");
        helper.Play();
        Rewarded("u_rv1", true);
        EXPECT_EQ(plays.back(), (Result{0, kOk}));
        // The fixture's own listener heard this second play, but the helper's count stays at one,
        // which shows that it had stopped listening.
        EXPECT_EQ(run.onPlay.size(), 1u);
    }
}

TEST_F(AdsCenter, PlayHelperSkipsRulesOnCheckRefusesAndIgnoresOthersPlays) {
    Install(kFourRules);
    std::vector<std::optional<std::string>> aPlay, bPlay, aLoad;
    std::vector<std::int32_t> asked;
    ADPlayHelper a(center.get(), {0, 1, 2});
    a.OnPlay = [&](const std::optional<std::string>& e) { aPlay.push_back(e); };
    // Refuses the first follow-up and accepts the second, so the chain must pass over u_rv2 and go
    // on to u_int1.
    a.OnCheck = [&](std::int32_t i) {
        asked.push_back(i);
        return i == 2;
    };
    ADPlayHelper b(center.get(), {0, 1});
    b.OnPlay = [&](const std::optional<std::string>& e) { bPlay.push_back(e); };
    a.Load();
    b.Load();
    Loaded("u_rv1");
    Loaded("u_int1");
    a.Play();
    Rewarded("u_rv1", true);
    EXPECT_EQ(asked, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(sdk.plays["u_int1"], 1);
    U("u_int1")->OnClose();
    EXPECT_EQ(aPlay, (std::vector<std::optional<std::string>>{kOk}));
    // Both helpers share the main rule and hear the same center; a result counts only for the
    // helper that started the play.
    EXPECT_TRUE(bPlay.empty()); // b started nothing
    EXPECT_TRUE(b.useing);

    // A failed load of the main rule releases the helper.
    b.Release();
    NewCenter();
    Install(kFourRules);
    ADPlayHelper c(center.get(), {0, 1});
    c.OnLoad = [&](const std::optional<std::string>& e) { aLoad.push_back(e); };
    c.Load();
    // The first id in the helper's list is its main rule, so the failure of rule 1 neither reaches
    // OnLoad nor releases the helper.
    U("u_rv2")->OnLoadOver("rule 1 down"); // not the main rule: not reported
    U("u_rv1")->OnLoadOver("no fill");
    EXPECT_EQ(aLoad, (std::vector<std::optional<std::string>>{"no fill"}));
    EXPECT_FALSE(c.useing);
}

TEST_F(AdsCenter, StatisticsOfUnitStepsGoToTheMakersService) {
    halvex_test::LoopbackHttp http;
    auto machineDir = halvex_test::FreshTempDir("adcenter_machine");
    OrvelBasic::Common::CommonTool::InitMachineID(machineDir);
    GameConst::AnalyticsUrl.clear();
    auto config = std::make_shared<IC::IcTesk::IcTeskConfig>();
    config->isEnabled = true;
    config->Url = http.Base() + "/analytics";
    auto* hub = engine::GameObject::Create("ICMgr")->AddComponent<InformationCollection::ICMgr>();
    hub->Init({config});

    NewCenter({}, hub);
    Install(kFourRules); // every unit starts loading: stage 0
    center->Load(0);
    Loaded("u_rv1");
    center->Play(0);
    Rewarded("u_rv1", true);
    // Messages are sent while frames run, so the loop is driven until none is pending; the
    // requests can then be read as a complete list.
    ASSERT_TRUE(halvex_test::PumpUntil([&] { loop.Frame(1.0 / 60); },
                                       [] { return IC::IcTesk::IcTeskMessage::Pending() == 0; }));
    std::vector<std::string> keys;
    for (auto r : http.Requests()) {
        // The bodies arrive byte-mapped, and the mapping is undone in place before the JSON is
        // parsed. The loop variable is a copy, so the server's record is not changed.
        halvex::protocol::MapRecv(std::span<char>(r.body));
        keys.push_back(nlohmann::json::parse(r.body)["MainKey"]);
    }
    // The last number is the stage. Installing gives 0 for the four units in file order; then
    // Loaded, Play and Rewarded take u_rv1 through 1, 2 and 3. Load(0) adds no line, because the
    // unit is already loading.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"GameLogin", "A--D--S+3+1+u_rv1+0", "A--D--S+3+1+u_rv2+0",
                                        "A--D--S+3+3+u_int1+0", "A--D--S+3+4+u_nat1+0", "A--D--S+3+1+u_rv1+1",
                                        "A--D--S+3+1+u_rv1+2", "A--D--S+3+1+u_rv1+3"}));
    // Let go of the connections to the loopback server before it stops.
    center.reset();
    // After the center is gone, so no unit can queue another message once the sender has been shut
    // down.
    IC::IcTesk::IcTeskMessage::Shutdown();
    std::filesystem::remove_all(machineDir);
}

TEST_F(AdsCenter, DownloadedRuleFileReplacesTheBuiltInOne) {
    halvex_test::LoopbackHttp http;
    // One address for each outcome: a missing file, valid JSON that is not a valid rule file, and
    // a good one. The first two must make the center go on to the next address.
    http.SetHandler([](const httplib::Request& req, httplib::Response& res) {
        if (req.path == "/bad.json")
            res.set_content(R"({"RuleInfo": 5})", "application/json");
        else if (req.path == "/good.json")
            res.set_content(R"({"ADInfo": [{"Id": 1, "ADMgrType": 3, "ADId": "u_int1"}],
                                "RuleInfo": [{"Id": 8, "Ads": [1]}]})",
                            "application/json");
        else
            res.status = 404;
    });
    WriteAsset("ADRuleCfg_Android.json", kFourRules);
    LogCapture log;
    NewCenter({http.Base() + "/missing.json", http.Base() + "/bad.json", http.Base() + "/good.json"});
    EXPECT_TRUE(center->webquest);
    ASSERT_TRUE(halvex_test::PumpUntil([&] { Frames(1, 0.02); }, [&] { return !center->webquest; }));
    // Indexes 0, 1 and 2 have been tried, so the index stands one past the last address.
    EXPECT_EQ(center->curcurindex, 3);
    center->Load(8); // the downloaded rules: the built-in file is not read
    // The built-in file on disk holds four rules, so a count of one shows that the downloaded set
    // is in use.
    EXPECT_EQ(center->rules.size(), 1u);
    EXPECT_EQ(loads, (Results{}));
    Loaded("u_int1");
    EXPECT_EQ(loads, (Results{{8, kOk}}));
    bool refused = false;
    // Other lines may have been logged during the download, so the expected refusal is searched
    // for instead of comparing the whole log.
    for (const auto& t : log.TakeTexts())
        refused |= t.find("bad.json: RuleInfo: expected an array") != std::string::npos;
    EXPECT_TRUE(refused);
    const auto requests = http.Requests();
    // One request for each address: a failed download is not repeated.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "GET");
    center.reset(); // its connection goes before the server stops
}

namespace {

// A game controller that was never started, holding the fixture's center, for RewardedAd.
struct ControllerWithCenter {
    explicit ControllerWithCenter(ADCenter* center) {
        holder = engine::GameObject::CreateDetached("GameMain");
        // Made inactive before the component is added, so the controller exists without being
        // started. It just borrows the center, which the fixture goes on owning.
        holder->SetActive(false);
        main = holder->AddComponent<GameMain>();
        main->ADCenter = center;
        GameMain::Ins = main;
    }
    ~ControllerWithCenter() {
        // The global pointer is cleared first, so nothing can reach the controller while it is
        // being destroyed.
        GameMain::Ins = nullptr;
        holder.reset();
    }
    // The object stands for the global Ins; with a copy around, the first one destroyed would
    // clear the pointer for the other.
    ControllerWithCenter(const ControllerWithCenter&) = delete;
    ControllerWithCenter& operator=(const ControllerWithCenter&) = delete;

    std::unique_ptr<engine::GameObject> holder;
    GameMain* main = nullptr;
};

} // namespace

TEST_F(AdsCenter, RewardedAdReArmedWhileTheCenterAnswersItsPlayStillPlaysTheSecondAdvertisement) {
    Install(kFourRules);
    ControllerWithCenter game(center.get());
    RewardedAd ad;
    int rewards = 0;
    int continues = 0;
    bool endless = true;
    ad.OnReward = [&] { ++rewards; };
    // Like the endless screen: a listener of the center itself, heard before the offer's helper,
    // pays the continue on rule 0 and re-arms the offer right there.
    center->OnResult += [&](std::int32_t id, const std::optional<std::string>& e) {
        // Acts on a successful answer of rule 0 during an award play and ignores the rest, such as
        // the answer of rule 1 that follows from the replaced helper.
        if (!endless || id != 0 || e || game.main->CurrADType != GameMain::ADType::Award) {
            return;
        }
        ++continues;
        ++game.main->AwardADNum;
        game.main->CurrADType = GameMain::ADType::None;
        ad.Enable();
    };
    ad.Enable();
    Loaded("u_rv1");
    Loaded("u_rv2");
    ASSERT_TRUE(ad.isLoad);
    ad.Look();
    ASSERT_EQ(game.main->CurrADType, GameMain::ADType::Award);
    // Used for comparison alone. The first helper is still in its play sequence when it is
    // replaced, so it stays alive and the new one cannot have the same address.
    const ADPlayHelper* first = ad.aDPlayHelper.get();

    Rewarded("u_rv1", true);
    EXPECT_EQ(continues, 1);
    EXPECT_NE(ad.aDPlayHelper.get(), first) << "a new helper took over";
    EXPECT_TRUE(ad.aDPlayHelper->useing);
    EXPECT_TRUE(ad.isCha) << "the first paid reward asks for the second advertisement";
    EXPECT_EQ(sdk.plays["u_rv2"], 1) << "the replaced helper goes on to rule 1";
    Rewarded("u_rv2", true);
    EXPECT_EQ(rewards, 0) << "the continue was paid by the listener, not twice";

    // The replaced helper is done and silent: the next play is the new helper's alone. Its
    // payout re-arms the offer from inside the helper's own callback.
    endless = false;
    ad.OnReward = [&] {
        ++rewards;
        ad.Enable();
    };
    Loaded("u_rv1");
    EXPECT_TRUE(ad.isLoad) << "the new helper hears the reload";
    game.main->AwardADNum = 2; // even: no second advertisement
    ad.Look();
    ASSERT_EQ(game.main->CurrADType, GameMain::ADType::Award);
    Rewarded("u_rv1", true);
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(game.main->AwardADNum, 3);
    // Unchanged from the first half: with an even count of 2 at the start of the play, the payout
    // raises it to 3 and no follow-up ad is shown.
    EXPECT_EQ(sdk.plays["u_rv2"], 1);
    ASSERT_TRUE(ad.aDPlayHelper);
    EXPECT_TRUE(ad.aDPlayHelper->useing) << "re-armed from its own payout";
    ad.Disable();
    EXPECT_FALSE(ad.aDPlayHelper);
}

TEST_F(AdsCenter, RewardedAdRefusedAtOnceLeavesNoAdvertisementMarkedAsPlaying) {
    Install(kFourRules);
    ControllerWithCenter game(center.get());
    RewardedAd ad;
    int failures = 0;
    ad.OnFailed = [&] { ++failures; };
    ad.Enable();
    // Believed loaded, but the center has nothing to show: it answers the play at once.
    ad.isLoad = true;
    ad.Look();
    EXPECT_EQ(failures, 1);
    // The refusal comes back while Look is still running, so the playing mark must not be set, or
    // left set, after that answer.
    EXPECT_EQ(game.main->CurrADType, GameMain::ADType::None)
        << "a mark left set freezes the continue offer and stops the timed interstitial";
    EXPECT_FALSE(ad.isLoad);
}

TEST_F(AdsCenter, OffersAndLinksThatOutliveTheirCenterReleaseWithoutTouchingIt) {
    Install(kFourRules);
    ControllerWithCenter game(center.get());
    // Held by pointer so that the test can destroy the offer at a chosen moment, after its center.
    auto ad = std::make_unique<RewardedAd>();
    ad->Enable();
    Loaded("u_rv1");
    Loaded("u_rv2");
    ad->Look();
    // A replaced helper still in its play sequence, and a current one listening.
    game.main->CurrADType = GameMain::ADType::None;
    ad->Enable();
    ASSERT_TRUE(ad->aDPlayHelper && ad->aDPlayHelper->useing);
    int heard = 0;
    ADCenterLink link(center.get());
    ASSERT_TRUE(link.Listen([&](std::int32_t, const std::optional<std::string>&) { ++heard; },
                            [&](std::int32_t, const std::optional<std::string>&) { ++heard; }));
    // A link accepts one pair of listeners; a second Listen is turned down and leaves the first
    // pair in place, as the count below shows.
    EXPECT_FALSE(link.Listen(nullptr, nullptr)) << "once";
    center->Load(7); // no such rule: answered at once
    EXPECT_EQ(heard, 1);

    // Shutdown order of the game controller: the center goes before the screens.
    game.main->ADCenter = nullptr;
    center.reset();
    // Helper and link both read null once the center is gone, which is what lets the calls below
    // do nothing instead of following an old pointer.
    EXPECT_EQ(ad->aDPlayHelper->Center(), nullptr);
    EXPECT_EQ(link.Center(), nullptr);
    EXPECT_FALSE(link.Listening());
    ad->aDPlayHelper->Play(); // nothing to play on
    link.Stop();
    ad.reset();  // releases both helpers; the sanitizer builds catch any touch of the center
    NewCenter(); // for the fixture's tear-down
}
