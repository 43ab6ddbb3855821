/*
 * Runs the general ad classes on an invented network without an SDK. The fixture registers its own
 * factories, the manager builds units from the configuration, and the units' inner hooks merely
 * count; the tests then play the SDK's part by calling OnLoadOver, OnShow or OnClose. Frames moves
 * the clock first and updates the manager second, which drives reload delays, timeouts and posted
 * results. The registry is global, so the factories must be removed after each test.
 */
#include "game/ads/ADClassRegistry.h"
#include "game/ads/ADMgr.h"

#include "engine/core/Loop.h"
#include "engine/core/Scene.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace OrvelBasic::AD;

namespace {

// A fake network registered under the Union name: its units count SDK calls.
struct FakeConfig : ADConfig {
    // Owns the entries, while lists holds plain pointers to them. Growing this vector moves the
    // unique pointers but not the entries, so those pointers stay valid.
    std::vector<std::unique_ptr<ADStruct>> owned;
    std::map<ADType, std::vector<ADStruct*>> lists;
    void Add(ADType t, const std::string& id) {
        owned.push_back(std::make_unique<ADStruct>());
        owned.back()->adUnitId = id;
        lists[t].push_back(owned.back().get());
    }
    // Gives null, not an empty list, for a kind that was never added.
    std::vector<ADStruct*>* GetADInfo(ADType t) override {
        auto it = lists.find(t);
        return it == lists.end() ? nullptr : &it->second;
    }
};

struct FakeMgr : ADMgr {
    void OnInit() override {
        ADMgr::OnInit();
        auto cfg = std::make_unique<FakeConfig>();
        cfg->Add(ADType::RewardedVideo, "rv1");
        cfg->Add(ADType::Native, "nat1");
        cfg->Add(ADType::Banner, "ban1"); // no unit class registered for banners
        adconfig = std::move(cfg);
    }
};

// Lives in the fixture and is shared by all units of a test, so the counts go on when a unit is
// replaced.
struct Calls {
    int loads = 0;
    int plays = 0;
};

// Overrides only the two hooks that would reach an SDK, so the state handling under test is that
// of the real base class. The pointer must be set before the first load, as the hooks write
// through it unchecked.
template <class Kind>
struct FakeUnit : Kind {
    Calls* calls = nullptr;
    void __LoadInner() override { ++calls->loads; }
    void __PlayInner() override { ++calls->plays; }
};

class AdsUnit : public ::testing::Test {
protected:
    void SetUp() override {
        scene.MakeCurrent();
        // Registration comes before Creat, which needs the manager's factory to build anything.
        ADClassRegistry::RegisterMgr("OrvelBasic.AD.ADMgr_Union", [] { return std::make_unique<FakeMgr>(); });
        ADClassRegistry::RegisterUnit("OrvelBasic.AD.ADRewardedVideo_Union", [this] {
            auto u = std::make_unique<FakeUnit<ADRewardedVideo>>();
            u->calls = &calls;
            return u;
        });
        ADClassRegistry::RegisterUnit("OrvelBasic.AD.ADNative_Union", [this] {
            auto u = std::make_unique<FakeUnit<ADNative>>();
            u->calls = &calls;
            return u;
        });
        mgr = ADMgr::Creat(ADMgrType::Union);
        ASSERT_TRUE(mgr);
        mgr->OnStatistic = [this](ADMgrType, ADType, const std::string&, int stage) {
            stages.push_back(stage);
        };
    }
    void TearDown() override {
        // The manager and its units go first, then the factories. The unit factories capture this
        // fixture, so leaving them registered would keep a pointer to a destroyed object.
        mgr.reset();
        for (auto* n : {"OrvelBasic.AD.ADMgr_Union", "OrvelBasic.AD.ADRewardedVideo_Union",
                        "OrvelBasic.AD.ADNative_Union"})
            ADClassRegistry::Unregister(n);
    }
    void Frames(int n, double dt) {
        // Runs one manager update per frame, so a delay is checked at each step and not just once
        // at the end.
        for (int i = 0; i < n; ++i) {
            loop.RunFrames(1, dt);
            mgr->OnUpdate();
        }
    }
    engine::Scene scene;
    engine::Loop loop{scene};
    Calls calls;
    std::unique_ptr<ADMgr> mgr;
    std::vector<int> stages;
};

} // namespace

TEST_F(AdsUnit, RegistryKindsAndMissingClasses) {
    EXPECT_FALSE(ADMgr::Creat(ADMgrType::ADMOB)); // no manager class
    EXPECT_EQ(mgr->GetADType("rv1"), ADType::RewardedVideo);
    EXPECT_EQ(mgr->GetADType("ban1"), ADType::Banner);
    EXPECT_EQ(mgr->GetADType("nope"), ADType::None);
    EXPECT_EQ(mgr->CreatAD(ADType::Banner, "ban1"), nullptr); // no unit class
    // With an empty id the manager picks an entry of that kind, here the only one.
    ADBase* u = mgr->CreatAD(ADType::RewardedVideo, "");
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->Id(), "rv1");
    EXPECT_EQ(mgr->CreatAD(ADType::RewardedVideo, "rv1"), nullptr); // entry used
    u->Unload();
    mgr->OnUpdate();
    EXPECT_TRUE(mgr->adItems.empty());
    EXPECT_NE(mgr->CreatAD(ADType::RewardedVideo, "rv1"), nullptr); // entry freed by the unload
}

TEST_F(AdsUnit, RewardedVideoLifeCycle) {
    auto* u = static_cast<ADRewardedVideo*>(mgr->CreatAD(ADType::RewardedVideo, "rv1"));
    ASSERT_NE(u, nullptr);
    std::vector<std::string> loads;
    std::vector<std::optional<std::string>> results;
    u->OnLoadOverCall = [&](ADBase*, const std::string& e) { loads.push_back(e); };
    u->OnResult = [&](const std::string& e) { results.emplace_back(e); };
    // Creating the unit has already started its first load.
    EXPECT_EQ(calls.loads, 1);
    EXPECT_EQ(u->loadstate, ADBase::LoadStateTypt::Loading);
    u->Play(); // not loaded: nothing
    EXPECT_EQ(calls.plays, 0);

    u->OnLoadOver({});
    EXPECT_EQ(loads, (std::vector<std::string>{""}));
    u->Load(); // loaded: answers at once without the SDK
    EXPECT_EQ(loads.size(), 2u);
    EXPECT_EQ(calls.loads, 1);

    u->Play();
    EXPECT_TRUE(u->IsPlaying());
    // Playing uses up the fill, so the state is NoFile while the ad is still on screen.
    EXPECT_EQ(u->loadstate, ADBase::LoadStateTypt::NoFile);
    u->OnClose(); // closed early
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(*results[0], "no play complete");

    // Reload after 0.5 s of game time, not real time: scale 0 holds it.
    engine::Time::SetTimeScale(0);
    // Twenty frames of 0.1 s make 2 s of real time but no game time.
    Frames(20, 0.1);
    EXPECT_EQ(calls.loads, 1);
    engine::Time::SetTimeScale(1);
    // 0.4 s is short of the delay; the next two frames bring it to 0.6 s and start the second
    // load.
    Frames(4, 0.1);
    EXPECT_EQ(calls.loads, 1);
    Frames(2, 0.1);
    EXPECT_EQ(calls.loads, 2);

    // Watched to the end: success and stage 3.
    u->OnLoadOver({});
    u->Play();
    // Must come before OnClose, which picks its answer by it: the same close without it gave "no
    // play complete" above.
    u->PlayResult(true);
    u->OnClose();
    EXPECT_EQ(*results.back(), "");
    // Both rounds record 0, 1 and 2; only the one watched to the end adds 3.
    EXPECT_EQ(stages, (std::vector<int>{0, 1, 2, 0, 1, 2, 3}));
    // The flag is cleared again, so the next play does not start out as already watched.
    EXPECT_FALSE(u->_complete);
}

TEST_F(AdsUnit, ShowFailAndLoadTimeout) {
    auto* u = mgr->CreatAD(ADType::RewardedVideo, "rv1");
    std::vector<std::string> results;
    int loadAnswers = 0;
    u->OnResult = [&](const std::string& e) { results.push_back(e); };
    u->OnLoadOverCall = [&](ADBase*, const std::string&) { ++loadAnswers; };
    // A stuck load is abandoned after 600 s of real time, silently.
    engine::Time::SetTimeScale(0);
    // 599 s is still within the limit, and the next frame of 2 s makes 601 s and passes it. The
    // time scale is zero, so only real time can have counted.
    Frames(1, 599);
    EXPECT_EQ(u->loadstate, ADBase::LoadStateTypt::Loading);
    Frames(1, 2);
    EXPECT_EQ(u->loadstate, ADBase::LoadStateTypt::NoFile);
    EXPECT_EQ(loadAnswers, 0);
    engine::Time::SetTimeScale(1);
    u->Load();
    u->OnLoadOver({});
    u->Play();
    // An empty reason is replaced by "ShowFail", while a given one is passed on unchanged.
    u->OnShowFail({});
    u->OnShowFail("sdk says no");
    EXPECT_EQ(results, (std::vector<std::string>{"ShowFail", "sdk says no"}));
}

TEST_F(AdsUnit, NativeRefreshesAtMostEveryInterval) {
    auto* u = static_cast<ADNative*>(mgr->CreatAD(ADType::Native, "nat1"));
    int results = 0;
    // Adds 1 for a success, which is an empty string, and 0 for an error.
    u->OnResult = [&](const std::string& e) { results += e.empty(); };
    u->OnLoadOver({});
    u->Play();
    u->OnShow();
    EXPECT_EQ(results, 1);
    Frames(1, 0.1); // first frame after the show fetches the next creative
    EXPECT_EQ(calls.loads, 2);
    u->OnLoadOver({}); // arrives while shown: replaces it in place
    EXPECT_EQ(calls.plays, 2);
    u->OnShow();
    EXPECT_EQ(results, 2);
    // Nine frames of 1 s stay inside the interval; two more make 11 s and the third load starts.
    Frames(9, 1.0);
    EXPECT_EQ(calls.loads, 2); // within 10 s of real time
    Frames(2, 1.0);
    EXPECT_EQ(calls.loads, 3);
}

TEST_F(AdsUnit, WorkerResultArrivesInNextManagerUpdate) {
    auto* u = mgr->CreatAD(ADType::RewardedVideo, "rv1");
    std::vector<std::string> results;
    std::thread::id mainId = std::this_thread::get_id(), seenOn;
    u->OnResult = [&](const std::string& e) {
        results.push_back(e);
        seenOn = std::this_thread::get_id();
    };
    mgr->OnUpdate(); // the hand-off exists on the main thread
    // The main thread waits in join meanwhile, so the unit is never used by two threads at once.
    std::thread sdk([u] {
        u->OnLoadOver({});
        u->Play();
        u->OnShowFail("late");
    });
    sdk.join();
    EXPECT_TRUE(results.empty());
    mgr->OnUpdate();
    EXPECT_EQ(results, (std::vector<std::string>{"late"}));
    EXPECT_EQ(seenOn, mainId);
}

TEST_F(AdsUnit, PostedResultOutlivesDiscardedUnit) {
    auto* u = mgr->CreatAD(ADType::RewardedVideo, "rv1");
    int results = 0;
    u->OnResult = [&](const std::string&) { ++results; };
    std::thread sdk([u] { u->OnShowFail("x"); });
    sdk.join();
    mgr->Clear(); // the unit is gone before the queue drains
    EXPECT_TRUE(mgr->adItems.empty());
    // A result that the unit has already posted is still delivered after the unit is destroyed, so
    // the queued work must carry the callback itself and not reach for it through the unit.
    mgr->OnUpdate();
    EXPECT_EQ(results, 1);
}
