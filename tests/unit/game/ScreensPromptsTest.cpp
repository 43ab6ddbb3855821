// The key and teaching-video advertisement prompts, opened through the screen manager from their
// shipped templates, with the stand-in ad network playing the rewarded videos and the maker's
// analytics service on a loopback server.
#include "LogCapture.h"
#include "LoopbackHttp.h"
#include "NetTestDir.h"
#include "ScreenTestKit.h"
#include "game/ads/ADCenter.h"
#include "game/ads/MSynchronizationContext.h"
#include "game/ads/mintegral/ADMgr_Mintegral.h"
#include "game/ads/mintegral/MintegralBridge.h"
#include "game/base/EventManager.h"
#include "game/base/GameSetting.h"
#include "game/base/LevelSetting.h"
#include "game/core/GameMain.h"
#include "game/data/CommonTool.h"
#include "game/data/GameConst.h"
#include "game/data/SeveCtrl.h"
#include "game/net/ICMgr.h"
#include "game/net/IcTeskConfig.h"
#include "game/net/IcTeskMessage.h"
#include "game/screens/ScreenComponents.h"
#include "game/screens/UI_ADSTip.h"
#include "game/screens/UI_ADVideo.h"
#include "game/screens/UI_Tip.h"
#include "game/ui/ScreenDriver.h"
#include "game/ui/UIMgr.h"
#include "game/world/GhostPlayerCtrl.h"
#include "game/world/LocalSeve.h"
#include "game/world/RecordFile.h"
#include "protocol/ByteMap.h"
#include "sdk/AdNetwork.h"

#include "engine/assets/AssetLoader.h"
#include "engine/core/Clock.h"
#include "engine/core/DateTime.h"
#include "engine/core/GameObject.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using InformationCollection::ICMgr;

/// A never-started game controller holding a screen manager over the shipped prompt templates, an
/// in-memory store, small tuning, an ad center over the stand-in network and an analytics hub
/// reporting to a loopback server.
class AdPrompts : public halvex_test::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        UseShipped({"UI_ADSTip", "UI_ADVideo", "UI_Tip"});
        game.ADLoadFileTip = "广告未加载";
        // The tests' key sums rest on these two numbers: a reward adds 2 keys, and the saved key
        // time is rewritten once the total reaches 5, although the total itself isn't capped
        // there.
        game.ADSKey = 2;
        game.MaxKey = 5;
        // Two units of three levels, so the teaching-video test can use unit 1, level 2, the last
        // slot in the table.
        levels.Units.resize(2);
        for (auto& unit : levels.Units) {
            unit.Levels.resize(3);
        }
        // The clock is frozen, so a key time written during a test can be compared exactly with
        // the ticks of GameMain::Now().
        GameMain::NowSource = [] { return *engine::DateTime::FromParts(2026, 3, 4, 5, 6, 7); };
        ASSERT_TRUE(SeveCtrl::Load());

        // The maker's analytics service on a loopback server.
        GameConst::AnalyticsUrl.clear();
        machineDir = halvex_test::FreshTempDir("prompts_machine");
        OrvelBasic::Common::CommonTool::InitMachineID(machineDir);
        auto config = std::make_shared<IC::IcTesk::IcTeskConfig>();
        config->isEnabled = true;
        config->Url = http.Base() + "/analytics";
        hub = engine::GameObject::Create("ICMgr")->AddComponent<ICMgr>();
        hub->Init({config});
        main->ICMgr = hub;

        StartAds(5, hub);

        // Both handlers only count, and they capture the fixture, so TearDown has to unregister
        // them before it is destroyed. The returned handler is kept because unregistering needs
        // it.
        keysOver =
            EventManager::RegisterEvent(EventKey::KEYADSOVER, [this](EventMessageArgs*) { ++keysPaid; });
        videoOver =
            EventManager::RegisterEvent(EventKey::VIDEOADOVER, [this](EventMessageArgs*) { ++videosOver; });
    }
    void TearDown() override {
        EventManager::UnRegisterEvent(EventKey::KEYADSOVER, *keysOver);
        EventManager::UnRegisterEvent(EventKey::VIDEOADOVER, *videoOver);
        ScreenScene::TearDown();
        // The message queue is reached through static calls and isn't tied to the fixture's
        // objects, so it is shut down by hand.
        IC::IcTesk::IcTeskMessage::Shutdown();
        std::filesystem::remove_all(machineDir);
    }

    /// Opens a prompt, lets it slide in and waits until its advertisement is loaded.
    template <class T>
    T* OpenLoaded(const char* name) {
        // The name is the part after "UI_": "ADSTip" opens "UI/UI_ADSTip". A null prompt is
        // reported with EXPECT and returned, because gtest's ASSERT macros can't be used in a
        // function that returns a value; callers must therefore check for null.
        T* prompt = mgr->CreateUIByPath<T>(std::string("UI/UI_") + name);
        EXPECT_NE(prompt, nullptr);
        if (!prompt) {
            return nullptr;
        }
        // A timeout is recorded as a failure, but the prompt is still returned, so a caller may
        // hold one whose advertisement never loaded.
        EXPECT_TRUE(Until([&] { return prompt->Ad.isLoad; }));
        Frames(8);
        return prompt;
    }
    /// Plays the advertisement on screen to its end and waits for `answered`.
    void WatchToEnd(const std::function<bool()>& answered) {
        // The ASSERTs leave only this helper, not the test that called it; a failed step is
        // recorded and the test goes on to its next line.
        ASSERT_TRUE(sdk->GetActiveAd()) << "an advertisement is on screen";
        ASSERT_TRUE(sdk->ReportWatchedToEnd());
        ASSERT_TRUE(Until(answered));
    }
    bool SecondAdOnScreen() const {
        const auto ad = sdk->GetActiveAd();
        return ad && ad->unitId == "halvex_rv_2";
    }
    /// The main keys of the analytics records the service received, in order.
    std::vector<std::string> AnalyticsKeys() {
        // Records are sent asynchronously, so frames are run until none is pending. Reading
        // earlier could miss a record or let it turn up in the next case's share.
        EXPECT_TRUE(halvex_test::PumpUntil([&] { Frames(1, 1.0 / 60); },
                                           [] { return IC::IcTesk::IcTeskMessage::Pending() == 0; }));
        std::vector<std::string> keys;
        // Each request is copied because MapRecv decodes the body in place, which leaves the
        // server's own list as it was received. The result covers every request since the test
        // began, so a caller that wants only new ones must skip those it has seen.
        for (auto r : http.Requests()) {
            halvex::protocol::MapRecv(std::span<char>(r.body));
            keys.push_back(nlohmann::json::parse(r.body)["MainKey"]);
        }
        return keys;
    }
    static bool Has(const std::vector<std::string>& keys, const std::string& key) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    }
    static std::int32_t Keys() { return SeveCtrl::PlayerInfo()[GameInfo::TheKey]; }
    static std::string KeyTime() { return SeveCtrl::PlayerInfoStr()[GameInfoStr::LastKeyTime]; }
    /// Writes the shipped teaching record of (units, level).
    void WriteTeachVideo(int units, int level,
                         const std::optional<std::vector<Tumbrax::AFrameDate>>& frames) {
        // Unit 1, level 2 gives "TeachVideo/1_2.dat" under the assets directory.
        auto file = assetsDir / "TeachVideo" / (std::to_string(units) + "_" + std::to_string(level) + ".dat");
        std::filesystem::create_directories(file.parent_path());
        // Truncating replaces an earlier record. With no value in `frames` the file stays at zero
        // bytes, while an empty vector still writes an encoded run that holds no frames; the two
        // are separate failure cases for the reader.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        if (frames) {
            const auto bytes = RecordFile::Encode(LocalSeve{255, frames});
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
        }
    }

    halvex_test::LoopbackHttp http;
    std::filesystem::path machineDir;
    ICMgr* hub = nullptr;
    std::optional<EventHandler> keysOver, videoOver;
    int keysPaid = 0;
    int videosOver = 0;
};

float Distance(const engine::Transform& a, const engine::Transform& b) {
    // Both points are taken through their parents into world space, since the icon and its targets
    // may hang under different parents and their local positions would not compare. A root's local
    // position is already its world position. Depth is ignored.
    const engine::Vec3 p = a.Parent() ? a.Parent()->TransformPoint(a.LocalPosition()) : a.LocalPosition();
    const engine::Vec3 q = b.Parent() ? b.Parent()->TransformPoint(b.LocalPosition()) : b.LocalPosition();
    return std::hypot(p.x - q.x, p.y - q.y);
}

TEST_F(AdPrompts, KeyPromptPaysKeysAfterTheRewardAndTheSecondAdFollowsOnAnOddCount) {
    const std::string now = std::to_string(GameMain::Now().ticks);
    struct Case {
        const char* name;
        GameMain::GameMode mode;
        std::int32_t keys;
        // Rewards counted before this one. An odd value brings the second advertisement: 1 does, 0
        // and 2 don't.
        std::int32_t rewardsSoFar;
        std::int32_t keysAfter;
        // True when the paid total reaches or passes MaxKey: 3 + 2 = 5 and 4 + 2 = 6 do, 0 + 2 = 2
        // doesn't.
        bool clockRestarts;
        bool secondAd;
        const char* modeEvent; ///< null: none
        bool flyToTarget1;
    };
    const Case cases[] = {
        {"level, empty, even count", GameMain::GameMode::Level, 0, 0, 2, false, false, "ab_power", true},
        {"racing, reaches MaxKey, odd count", GameMain::GameMode::Racing, 3, 1, 5, true, true, "ad_racepower",
         true},
        {"hall, passes MaxKey", GameMain::GameMode::Endless, 4, 2, 6, true, false, nullptr, false},
    };
    // Number of analytics records already checked by earlier cases, as the server's list keeps
    // growing through the loop.
    std::size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeveCtrl::SeveInfo(GameInfo::TheKey, c.keys);
        // "1" is a marker that can't equal the frozen time, so an untouched value is told apart
        // from a rewritten one.
        SeveCtrl::SeveInfoStr(GameInfoStr::LastKeyTime, "1");
        main->CurrMode = c.mode;
        main->AwardADNum = c.rewardsSoFar;
        keysPaid = 0;
        auto* prompt = OpenLoaded<UI_ADSTip>("ADSTip");
        ASSERT_NE(prompt, nullptr);
        EXPECT_EQ(prompt->UIType(), OrvelBasic::UI::UIType::BannerUI);
        EXPECT_EQ(prompt->ADSKey->text(), "2");
        // OpenLoaded waits only for the prompt's own advertisement. The second unit loads
        // separately and must be ready before the press, or it might not follow the first.
        if (c.secondAd) {
            ASSERT_TRUE(
                Until([&] { return sdk->IsReady(halvex::sdk::AdKind::RewardedVideo, "halvex_rv_2"); }));
        }

        ASSERT_TRUE(driver->Press("btn_LookADS"));
        EXPECT_EQ(main->CurrADType, GameMain::ADType::Award);
        if (c.secondAd) {
            WatchToEnd([&] { return SecondAdOnScreen(); });
            EXPECT_EQ(Keys(), c.keys) << "nothing is paid before the second advertisement has answered";
        }
        // This plays the second advertisement when there is one, otherwise the only one. Payment
        // is awaited through the event, not read straight after the report.
        WatchToEnd([&] { return keysPaid == 1; });
        EXPECT_FALSE(sdk->GetActiveAd());
        EXPECT_EQ(prompt->Ad.isCha, c.secondAd);
        EXPECT_EQ(Keys(), c.keysAfter);
        EXPECT_EQ(KeyTime(), c.clockRestarts ? now : "1");
        EXPECT_EQ(keysPaid, 1);
        // The count rises by one per reward, even when two advertisements were watched for it.
        EXPECT_EQ(main->AwardADNum, c.rewardsSoFar + 1);
        EXPECT_EQ(main->CurrADType, GameMain::ADType::None);

        // The key icon flies to the counter of the mode's screen while the panel slides out.
        ASSERT_TRUE(prompt->Target && prompt->Target1);
        ASSERT_TRUE(prompt->TiLiPS->gameObject().activeSelf());
        // Level and racing send the icon to Target1, the hall to Target.
        const engine::Transform& to = c.flyToTarget1 ? *prompt->Target1 : *prompt->Target;
        const engine::Transform& other = c.flyToTarget1 ? *prompt->Target : *prompt->Target1;
        // After 0.3 s the icon needs only to be nearer its own target than the other, so the check
        // doesn't depend on the exact flight curve. It runs before the closing slide ends, while
        // the prompt is still open.
        Frames(3, 0.1);
        EXPECT_LT(Distance(*prompt->TiLiPS, to), Distance(*prompt->TiLiPS, other));
        EXPECT_TRUE(prompt->Closing());
        Frames(5, 0.1);
        EXPECT_FALSE(driver->IsOpen("UI/UI_ADSTip"));

        const auto keys = AnalyticsKeys();
        // Only this case's records are kept; otherwise the "ab_power" of the first case would fail
        // the later ones.
        const std::vector<std::string> fresh(keys.begin() + static_cast<std::ptrdiff_t>(seen), keys.end());
        seen = keys.size();
        EXPECT_EQ(Has(fresh, "ab_rewardtwo_if"), c.secondAd);
        // The null test comes first because a std::string can't be built from a null pointer. For
        // the hall both mode events are expected to be absent.
        EXPECT_EQ(Has(fresh, "ab_power"), c.modeEvent && std::string(c.modeEvent) == "ab_power");
        EXPECT_EQ(Has(fresh, "ad_racepower"), c.modeEvent && std::string(c.modeEvent) == "ad_racepower");
        Frames(1);
    }
}

TEST_F(AdPrompts, KeyPromptWithoutALoadedAdShowsTheTipAndLoadsAgain) {
    halvex::sdk::NetworkSettings s = sdk->Settings();
    s.fillRate = 0;
    sdk->SetSettings(s);
    // The new ad center is made after the fill rate drops to 0, so its loads find nothing.
    NewAdCenter(hub);
    SeveCtrl::SeveInfo(GameInfo::TheKey, 0);
    auto* prompt = mgr->CreateUIByPath<UI_ADSTip>("UI/UI_ADSTip");
    ASSERT_NE(prompt, nullptr);
    // Waiting for the helper to stop matters: isLoad is also false while a load is still running,
    // so checking it alone would prove nothing.
    ASSERT_TRUE(Until([&] { return prompt->Ad.aDPlayHelper && !prompt->Ad.aDPlayHelper->useing; }))
        << "the failed load ends the helper's listening";
    Frames(8);
    EXPECT_FALSE(prompt->Ad.isLoad);

    // Filling is restored before the press, so the load that the press starts can succeed, while
    // the press itself still meets an unloaded advertisement and shows the tip.
    s.fillRate = 1;
    sdk->SetSettings(s);
    ASSERT_TRUE(driver->Press("btn_LookADS"));
    EXPECT_FALSE(sdk->GetActiveAd());
    EXPECT_EQ(main->CurrADType, GameMain::ADType::None);
    // The cast gives null both when no tip is open and when the screen at that path is of another
    // type.
    auto* tip = dynamic_cast<UI_Tip*>(mgr->GetUIByPath("UI/UI_Tip"));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->TipContent, "广告未加载");
    ASSERT_TRUE(Until([&] { return prompt->Ad.isLoad; })) << "the press loads again";
    EXPECT_TRUE(driver->IsOpen("UI/UI_ADSTip"));
    EXPECT_EQ(Keys(), 0);
}

TEST_F(AdPrompts, KeyPromptPaysNothingForAFailedPlayAndClosesByItsBackdrop) {
    SeveCtrl::SeveInfo(GameInfo::TheKey, 1);
    // Level mode is the one that reports "ab_power" on a paid reward, which gives its absence at
    // the end of this test a meaning.
    main->CurrMode = GameMain::GameMode::Level;
    auto* prompt = OpenLoaded<UI_ADSTip>("ADSTip");
    ASSERT_NE(prompt, nullptr);
    ASSERT_TRUE(driver->Press("btn_LookADS"));
    halvex::sdk::NetworkSettings s = sdk->Settings();
    s.fillRate = 0; // the reload after the failure finds nothing
    sdk->SetSettings(s);
    ASSERT_TRUE(sdk->ReportClosed(0.5)); // closed before the end: no reward
    // The advertisement type returning to None marks the failure as handled; the frames after it
    // give a wrongly paid key time to show up.
    ASSERT_TRUE(Until([&] { return main->CurrADType == GameMain::ADType::None; }));
    Frames(5, 0.02);
    EXPECT_FALSE(prompt->Ad.isLoad);
    EXPECT_EQ(Keys(), 1);
    EXPECT_EQ(keysPaid, 0);
    EXPECT_EQ(main->AwardADNum, 0);
    EXPECT_TRUE(driver->IsOpen("UI/UI_ADSTip"));
    EXPECT_FALSE(prompt->TiLiPS->gameObject().activeSelf());

    // The backdrop closes after the closing slide, paying nothing.
    driver->driver().Tap({540, 60});
    EXPECT_TRUE(prompt->Closing());
    Frames(6, 0.1);
    EXPECT_FALSE(driver->IsOpen("UI/UI_ADSTip"));
    EXPECT_EQ(Keys(), 1);
    EXPECT_FALSE(Has(AnalyticsKeys(), "ab_power"));
}

TEST_F(AdPrompts, VideoPromptUnlocksTheTeachingRunAfterTheReward) {
    // The record must be on disk before the reward, which is when it is read, and the current unit
    // and level below pick this file.
    WriteTeachVideo(1, 2, std::vector<Tumbrax::AFrameDate>{{123, -567, 3599}, {250, 100, 900}});
    main->CurrUnits = 1;
    main->CurrLevel = 2;
    main->CurrMode = GameMain::GameMode::Level;
    auto* prompt = OpenLoaded<UI_ADVideo>("ADVideo");
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->UIType(), OrvelBasic::UI::UIType::BannerUI);
    ASSERT_TRUE(driver->Press("btn_LookADS"));
    WatchToEnd([&] { return videosOver == 1; });
    // Stops the test on a wrong size, since the lines below index both frames.
    ASSERT_EQ(GhostPlayerCtrl::Run().Record.size(), 2u);
    EXPECT_NEAR(GhostPlayerCtrl::Run().Record[0].x, 1.23f, 1e-5);
    EXPECT_NEAR(GhostPlayerCtrl::Run().Record[0].y, -5.67f, 1e-5);
    // Positions are stored in hundredths and the angle in tenths: 123 becomes 1.23 and 3599
    // becomes 359.9. The tolerance is wider here because neighbouring floats near 360 are about
    // 3e-5 apart.
    EXPECT_NEAR(GhostPlayerCtrl::Run().Record[0].z, 359.9f, 1e-4);
    EXPECT_NEAR(GhostPlayerCtrl::Run().Record[1].x, 2.5f, 1e-5);
    EXPECT_NEAR(GhostPlayerCtrl::Run().Record[1].z, 90.0f, 1e-4);
    EXPECT_TRUE(SeveCtrl::LookVideos()[1][2]);
    // A neighbouring level of the same unit stays locked, so the unlock touches one slot and not
    // the whole unit.
    EXPECT_FALSE(SeveCtrl::LookVideos()[1][1]);
    EXPECT_EQ(main->AwardADNum, 1);
    EXPECT_TRUE(prompt->Closing());
    Frames(6, 0.1);
    EXPECT_FALSE(driver->IsOpen("UI/UI_ADVideo"));
    // Still one after the slide: closing doesn't raise the event again.
    EXPECT_EQ(videosOver, 1);
}

TEST_F(AdPrompts, VideoPromptWithoutFramesLogsAndUnlocksNothing) {
    struct Case {
        const char* name;
        int level;
        std::optional<std::vector<Tumbrax::AFrameDate>> frames;
    };
    const Case cases[] = {{"empty file", 0, std::nullopt},
                          {"a run without frames", 1, std::vector<Tumbrax::AFrameDate>{}}};
    // One known frame is put in the replay list beforehand, so a failed read that cleared or
    // replaced it with an empty run would show in the size.
    GhostPlayerCtrl::Run().Record = {{7, 7, 7}};
    auto* prompt = OpenLoaded<UI_ADVideo>("ADVideo");
    ASSERT_NE(prompt, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteTeachVideo(0, c.level, c.frames);
        main->CurrUnits = 0;
        main->CurrLevel = static_cast<std::uint8_t>(c.level);
        // The capture lives for one pass of the loop, so the first case's log line can't satisfy
        // the second.
        halvex_test::LogCapture log;
        // The read is called directly, without playing an advertisement. A failure leaves the
        // prompt open, so one prompt serves both cases.
        prompt->GetRecord();
        Frames(10, 0.02);
        const auto lines = log.TakeTexts();
        EXPECT_TRUE(std::find(lines.begin(), lines.end(), "137:读取失败!") != lines.end());
        EXPECT_FALSE(SeveCtrl::LookVideos()[0][static_cast<std::size_t>(c.level)]);
        EXPECT_EQ(videosOver, 0);
        EXPECT_EQ(GhostPlayerCtrl::Run().Record.size(), 1u) << "the replay list is left alone";
        EXPECT_FALSE(prompt->Closing());
        EXPECT_TRUE(driver->IsOpen("UI/UI_ADVideo"));
    }
}

TEST_F(AdPrompts, VideoPromptCloseButtonsRestoreTheTimeScale) {
    for (const char* button : {"btn_Bg", "Mask"}) {
        SCOPED_TRACE(button);
        auto* prompt = mgr->CreateUIByPath<UI_ADVideo>("UI/UI_ADVideo");
        ASSERT_NE(prompt, nullptr);
        Frames(8);
        // The level play screen pauses the game before it offers the video.
        engine::Time::SetTimeScale(0);
        // The mask is hit by a tap at a screen point outside the panel, the other button by its
        // name.
        if (std::string(button) == "Mask") {
            driver->driver().Tap({540, 60});
        } else {
            (void)driver->Press(button); // the panel's content hides at once: the effects tell
        }
        // Checked before any further frame runs, so the time scale must be restored by the press
        // itself and not at the end of the closing slide.
        EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
        EXPECT_TRUE(prompt->Closing());
        Frames(6, 0.1);
        EXPECT_FALSE(driver->IsOpen("UI/UI_ADVideo"));
        EXPECT_EQ(videosOver, 0);
        Frames(1);
    }
}

} // namespace
