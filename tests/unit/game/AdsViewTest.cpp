/*
 * Plays ads through the manager and checks what the full-screen view shows and how taps on it
 * travel back. The view picks up a started ad in a following frame, a press on its button goes to
 * the SDK, and the unit's result arrives some frames later, so the tests run frames between each
 * action and its check. One test loads real pictures from a local game server, and the last uses
 * the picture loader alone, where Update delivers the answers.
 */
#include "game/ads/ADBase.h"
#include "game/ads/mintegral/ADNative_Mintegral.h"
#include "game/ads/view/AdPictureLoader.h"
#include "game/ads/view/FullScreenAdView.h"
#include "server/GameServer.h"
#include "unit/game/MintegralTestKit.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/UIDriver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace OrvelBasic::AD;
using halvex::sdk::AdKind;

namespace {

// The view over a running manager: units of each full-screen kind, played and closed by taps.
class AdView : public halvex_test::MintegralScene {
protected:
    void SetUp() override {
        MintegralScene::SetUp();
        MakeManager();
        // The view is only looked up here, not created, so the manager has to be made first.
        view = scene.FindObjectOfType<FullScreenAdView>();
        ASSERT_NE(view, nullptr);
    }
    // Hands back a unit that already has its fill. The result callback is attached before the
    // wait, so no answer can slip past the list.
    ADBase* Ready(ADType type, const std::string& id) {
        ADBase* u = mgr->CreatAD(type, id);
        EXPECT_NE(u, nullptr);
        if (!u) {
            return nullptr;
        }
        u->OnResult = [this](const std::string& e) { results.push_back(e); };
        EXPECT_TRUE(Until([&] { return u->CanPlay(); }));
        return u;
    }
    void Seconds(double s, double dt = 0.25) {
        // Runs whole steps: 1.25 s at 0.25 s makes five frames. The small tolerance keeps rounding
        // in the sum from adding one more.
        for (double t = 0; t < s - 1e-9; t += dt) {
            Frame(dt);
        }
    }
    FullScreenAdView* view = nullptr;
    engine::UIDriver ui{scene};
    std::vector<std::string> results;
};

} // namespace

TEST_F(AdView, DrawsAboveEveryScreenOnlyWhileAnAdShows) {
    auto* canvas = view->gameObject().GetComponent<engine::Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->sortingOrder(), FullScreenAdView::kSortingOrder);
    EXPECT_GT(FullScreenAdView::kSortingOrder, 600);   // the highest screen layer
    EXPECT_EQ(&FullScreenAdView::Ensure(scene), view); // one per scene
    Frame();
    EXPECT_FALSE(view->Showing());
    EXPECT_EQ(ui.Find("btn_Close"), nullptr);
}

TEST_F(AdView, RewardedVideoCountsDownAndClosedEarlyIsNoPlayComplete) {
    ADBase* u = Ready(ADType::RewardedVideo, "halvex_rv_1");
    u->Play();
    Frame();
    ASSERT_TRUE(view->Showing());
    EXPECT_EQ(view->Ad()->kind, AdKind::RewardedVideo);
    EXPECT_EQ(view->CountdownText(), "3");
    EXPECT_TRUE(view->CloseVisible()); // a rewarded video may be left at any time
    // About 1.75 s of the three are left by now, and the text reads 2, not 1.
    Seconds(1.25);
    EXPECT_EQ(view->CountdownText(), "2");
    ASSERT_TRUE(ui.Press("btn_Close"));
    ASSERT_TRUE(Until([&] { return !results.empty(); }, 0.001));
    EXPECT_EQ(results, (std::vector<std::string>{"no play complete"}));
    EXPECT_FALSE(view->Showing());
    EXPECT_EQ(ui.Find("btn_Close"), nullptr);
}

TEST_F(AdView, RewardedVideoWatchedToTheEndEarnsTheReward) {
    ADBase* u = Ready(ADType::RewardedVideo, "halvex_rv_1");
    u->Play();
    Frame();
    // 3.5 s outlasts the three seconds that the countdown starts from.
    Seconds(3.5);
    EXPECT_EQ(view->CountdownText(), ""); // the dial is gone once the video is over
    bool rewardShown = false;
    // Looks for the tick in any visible text, so the words around it may change.
    for (const auto& text : ui.VisibleTexts()) {
        rewardShown |= text.find("✓") != std::string::npos;
    }
    EXPECT_TRUE(rewardShown);
    ASSERT_TRUE(ui.Press("btn_Close"));
    ASSERT_TRUE(Until([&] { return !results.empty(); }, 0.001));
    EXPECT_EQ(results, (std::vector<std::string>{""}));
}

TEST_F(AdView, InterstitialsCloseOnlyAfterTheirDelay) {
    for (auto [type, id] : std::vector<std::pair<ADType, std::string>>{
             {ADType::Interstitial, "halvex_int_1"}, {ADType::InterstitialVideo, "halvex_iv_1"}}) {
        // Both kinds run in one test body, so the answer of the first must not satisfy the wait of
        // the second.
        results.clear();
        ADBase* u = Ready(type, id);
        u->Play();
        Frame();
        ASSERT_TRUE(view->Showing()) << id;
        EXPECT_FALSE(view->CloseVisible()) << id;
        // The view itself refuses to close early; hiding the button is not the only barrier.
        EXPECT_FALSE(view->PressClose()) << id;
        EXPECT_EQ(ui.Find("btn_Close"), nullptr) << id;
        // A still picture counts the wait for the close button, a video its own length.
        EXPECT_EQ(view->CountdownText(), type == ADType::Interstitial ? "2" : "3") << id;
        // Past the delay of both kinds. The video started from 3 and is not over yet, but its
        // close button must be there already.
        Seconds(2.25);
        EXPECT_TRUE(view->CloseVisible()) << id;
        ASSERT_TRUE(ui.Press("btn_Close")) << id;
        ASSERT_TRUE(Until([&] { return !results.empty(); }, 0.001)) << id;
        // Leaving an interstitial before its end still counts as a success, unlike a rewarded
        // video.
        EXPECT_EQ(results, (std::vector<std::string>{""})) << id;
    }
}

TEST_F(AdView, TheCallToActionIsReportedToTheSdk) {
    ADBase* u = Ready(ADType::Interstitial, "halvex_int_1");
    auto& probe = Probe();
    u->Play();
    Frame();
    // Waiting for the show first makes sure that the second event counted below is the click.
    ASSERT_TRUE(probe.WaitFor(1)); // shown
    ASSERT_TRUE(ui.Press("btn_Action"));
    EXPECT_TRUE(probe.WaitFor(2)); // clicked
    EXPECT_TRUE(view->Showing());  // a click does not close the ad
}

TEST_F(AdView, PicturesComeFromTheGameServersStaticFiles) {
    halvex::server::ServerConfig config;
    config.staticMounts = {{"/static/ads/", (engine::Assets::FindRoot({}) / "ads").string()}};
    // The shipped pictures, whatever folder the fixture's assets are in.
    std::string error;
    auto server = halvex::server::GameServer::Start(config, error);
    ASSERT_TRUE(server) << error;
    halvex::sdk::NetworkSettings s = sdk->Settings();
    // The base address has to be in the settings before the units are created, since their
    // campaigns take the picture addresses from it.
    s.campaignBaseUrl = server->BaseUrl() + "/static/";
    sdk->SetSettings(s);

    // Full screen: the cover fills the video frame, the icon its place.
    ADBase* u = Ready(ADType::RewardedVideo, "halvex_rv_1");
    u->Play();
    // Gives null when the path or the image component is not there, so the wait below can poll it
    // safely in each frame.
    auto image = [&](std::string_view path) {
        engine::Transform* t = view->transform().Find(path);
        return t ? t->gameObject().GetComponent<engine::Image>() : nullptr;
    };
    ASSERT_TRUE(Until(
        [&] {
            auto* cover = image("Panel/Video/Cover");
            auto* icon = image("Panel/Card/IconBack/Icon");
            return cover && icon && cover->enabled() && icon->enabled() && cover->sprite() && icon->sprite();
        },
        0.001));
    // The two widths differ, 1200 for the cover and 256 for the icon, so swapped pictures would be
    // noticed.
    EXPECT_EQ(image("Panel/Video/Cover")->sprite()->texture()->Width(), 1200);
    EXPECT_EQ(image("Panel/Card/IconBack/Icon")->sprite()->texture()->Width(), 256);
    ASSERT_TRUE(view->PressClose());

    // Native: the window's pictures arrive after its texts.
    auto* native = static_cast<ADNative_Mintegral*>(mgr->CreatAD(ADType::Native, "halvex_native_1"));
    ASSERT_NE(native, nullptr);
    ASSERT_TRUE(Until([&] { return native->CanPlay(); }));
    native->Play();
    MintegralNativeWindow* w = native->window.Get();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(Until([&] { return w->img_cover->sprite() && w->img_icon->sprite(); }, 0.001));
    EXPECT_EQ(w->img_cover->sprite()->texture()->Width(), 1200);
    EXPECT_EQ(w->img_icon->sprite()->pivot().x, 0.5f);
    native->Close();
    // The manager and its units go while the server is still running, and the server is stopped
    // last.
    mgr.reset();
    server->Stop();
}

TEST(AdPictureLoaderTest, RefusesWhatIsNotAPngAndAddressesThatAreNotHttp) {
    std::string error;
    EXPECT_FALSE(AdPictureLoader::Decode("GIF89a....", error));
    // Begins with the complete PNG signature, so a look at the first bytes is not enough and the
    // decoding itself has to fail.
    EXPECT_FALSE(AdPictureLoader::Decode("\x89PNG\r\n\x1a\n but broken", error));
    EXPECT_FALSE(error.empty());
    AdPictureLoader loader;
    int calls = 0;
    bool gotNull = false;
    // A refused address still gets exactly one answer, a null texture.
    loader.Fetch("file:///etc/passwd", [&](std::shared_ptr<engine::Texture> t) {
        ++calls;
        gotNull = !t;
    });
    const auto cancelled = loader.Fetch("ads/icon.png", [&](std::shared_ptr<engine::Texture>) { ++calls; });
    // Cancelled before the first Update, so its callback must never run: calls ends at 1, not 2.
    loader.Cancel(cancelled);
    EXPECT_EQ(calls, 0); // never inside the call
    loader.Update();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(gotNull);
}
