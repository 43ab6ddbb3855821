#pragma once

#include "game/ads/ADMgr.h"
#include "game/ads/MSynchronizationContext.h"
#include "game/ads/mintegral/ADMgr_Mintegral.h"
#include "game/ads/mintegral/MintegralBridge.h"
#include "sdk/AdNetwork.h"

#include "engine/assets/Assets.h"
#include "engine/core/Loop.h"
#include "engine/core/Scene.h"
#include "engine/render/Screen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <vector>

namespace halvex_test {

/// The unit data of these tests: the rule file's four units and one native unit.
inline constexpr std::string_view kMintegralConfig = R"({
    "AppID": "118245", "AppKey": "test-key",
    "RewardedVideoInfo": [ { "adUnitId": "halvex_rv_1", "awardId": "continue" },
                           { "adUnitId": "halvex_rv_2", "awardId": "bonus" } ],
    "InterstitialVideoInfo": [ { "adUnitId": "halvex_iv_1" } ],
    "InterstitialInfo": [ { "adUnitId": "halvex_int_1" } ],
    "NativeInfo": [ { "adUnitId": "halvex_native_1", "fbId": "fb_native" } ] })";

/// Counts the SDK's events. Added after a unit subscribed, it hears each event after the unit's
/// receiver did, so once it has seen an event the unit's hand-off is queued.
class SdkProbe : public halvex::sdk::FullScreenListener, public halvex::sdk::NativeListener {
public:
    void OnLoaded(const std::string&) override { Add(); }
    void OnLoadFailed(const std::string&, const std::string&) override { Add(); }
    void OnShown(const std::string&) override { Add(); }
    void OnShowFailed(const std::string&, const std::string&) override { Add(); }
    void OnClosed(const std::string&, bool) override { Add(); }
    void OnClicked(const std::string&) override { Add(); }
    void OnLoaded(const std::string&, const std::vector<halvex::sdk::NativeCampaign>&) override { Add(); }
    void OnImpression(const std::string&) override { Add(); }

    /// Waits until `count` events have been heard (at most five seconds).
    bool WaitFor(std::size_t count) {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::seconds(5), [&] { return m_count >= count; });
    }
    std::size_t Count() {
        std::lock_guard lock(m_mutex);
        return m_count;
    }

private:
    void Add() {
        std::lock_guard lock(m_mutex);
        ++m_count;
        m_cv.notify_all();
    }
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::size_t m_count = 0;
};

/// A scene with a frame loop, a private assets folder holding the unit data and the native
/// window template, and a fresh stand-in SDK answering without latency.
class MintegralScene : public ::testing::Test {
protected:
    void SetUp() override {
        OrvelBasic::AD::RegisterMintegralClasses();
        OrvelBasic::AD::MSynchronizationContext::Instance().Update();
        scene.MakeCurrent();
        engine::Screen::SetSize(1080, 1920);
        const auto shipped = engine::Assets::FindRoot({});
        static int serial = 0;
        assetsDir = std::filesystem::temp_directory_path() /
                    ("halvex-mtg-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::filesystem::create_directories(assetsDir);
        std::filesystem::copy_file(shipped / "MintegralNativeWindow.json",
                                   assetsDir / "MintegralNativeWindow.json");
        WriteConfig(kMintegralConfig);
        engine::Assets::SetRoot(assetsDir);
        halvex::sdk::NetworkSettings settings;
        settings.latencyMs = 0;
        settings.seed = 5;
        settings.videoSeconds = 3;
        settings.closableAfterSeconds = 2;
        sdk = &OrvelBasic::AD::MintegralBridge::Reset(settings);
    }
    void TearDown() override {
        mgr.reset();
        for (auto* p : probes) {
            RemoveProbe(*p);
        }
        OrvelBasic::AD::MintegralBridge::Shutdown();
        OrvelBasic::AD::MintegralBridge::SetCredentials({}, {});
        OrvelBasic::AD::MSynchronizationContext::Instance().Update();
        engine::Time::SetTimeScale(1);
        engine::Assets::Reset();
        std::error_code ec;
        std::filesystem::remove_all(assetsDir, ec);
    }

    void WriteConfig(std::string_view json) {
        std::ofstream(assetsDir / "MintegralConfig_Android.json", std::ios::trunc) << json;
        engine::Assets::Reset();
    }
    void MakeManager() {
        mgr = OrvelBasic::AD::ADMgr::Creat(OrvelBasic::AD::ADMgrType::Mintegral);
        ASSERT_TRUE(mgr);
    }
    /// Adds a probe for every kind; it hears events after the receivers added before it.
    SdkProbe& Probe() {
        auto& p = *ownedProbes.emplace_back(std::make_unique<SdkProbe>());
        for (auto kind : {halvex::sdk::AdKind::RewardedVideo, halvex::sdk::AdKind::InterstitialVideo,
                          halvex::sdk::AdKind::Interstitial}) {
            sdk->AddListener(kind, &p);
        }
        sdk->AddNativeListener(&p);
        probes.push_back(&p);
        return p;
    }
    void RemoveProbe(SdkProbe& p) {
        if (!OrvelBasic::AD::MintegralBridge::HasSDK()) {
            return;
        }
        for (auto kind : {halvex::sdk::AdKind::RewardedVideo, halvex::sdk::AdKind::InterstitialVideo,
                          halvex::sdk::AdKind::Interstitial}) {
            sdk->RemoveListener(kind, &p);
        }
        sdk->RemoveNativeListener(&p);
    }

    /// One frame of `dt` seconds, then the manager's update (as the center does it).
    void Frame(double dt = 0.02) {
        loop.RunFrames(1, dt);
        if (mgr) {
            mgr->OnUpdate();
        }
    }
    /// Frames until `done` holds (false after five seconds of waiting for the SDK).
    bool Until(const std::function<bool()>& done, double dt = 0.02) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            Frame(dt);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    engine::Scene scene;
    engine::Loop loop{scene};
    std::filesystem::path assetsDir;
    halvex::sdk::AdNetwork* sdk = nullptr;
    std::unique_ptr<OrvelBasic::AD::ADMgr> mgr;
    std::vector<std::unique_ptr<SdkProbe>> ownedProbes;
    std::vector<SdkProbe*> probes;
};

} // namespace halvex_test
