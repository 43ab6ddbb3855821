#include "RenderFixture.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

using test::kBlack;
using test::kRed;

/// A window's render system shows its last picture while nothing changes: a frame is drawn only
/// when its drawing differs, and never while hidden.
class UnchangedFrames : public test::RenderFixture {
protected:
    void SetUp() override {
        test::RenderFixture::SetUp();
        render->SetSkipUnchanged(true);
        AddCamera();
        square = AddSquare({0, 0, 0}, 1.0f, kRed);
    }
    /// Renders once; true when that frame was drawn.
    bool Drawn() {
        std::int64_t before = render->FramesDrawn();
        Draw();
        return render->FramesDrawn() == before + 1;
    }
    engine::PolygonRenderer* square = nullptr;
};

TEST_F(UnchangedFrames, AStillPictureIsDrawnOnceAndEveryKindOfChangeIsDrawn) {
    EXPECT_TRUE(Drawn());
    EXPECT_FALSE(Drawn());
    EXPECT_FALSE(Drawn());
    EXPECT_EQ(graphics->FrameCount(), 1u);
    EXPECT_TRUE(Near(Pixel(kW / 2, kH / 2), kRed));

    struct Change {
        const char* what;
        std::function<void()> make;
        engine::Color centre; // what the middle of the picture shows afterwards
    };
    int overlay = 0;
    const Change changes[] = {
        {"moved",
         [&] {
             square->transform().SetPosition({5, 0, 0});
         },
         kBlack},
        {"moved back",
         [&] {
             square->transform().SetPosition({0, 0, 0});
         },
         kRed},
        {"recoloured", [&] { square->SetColor(test::kGreen); }, test::kGreen},
        {"switched off", [&] { square->SetEnabled(false); }, kBlack},
        {"switched on", [&] { square->SetEnabled(true); }, test::kGreen},
        {"an overlay added",
         [&] {
             overlay = render->AddOverlay([](engine::Graphics& g) {
                 g.FillRect({0, 0, static_cast<float>(kW), static_cast<float>(kH)}, test::kBlue);
             });
         },
         test::kBlue},
        {"the overlay removed", [&] { render->RemoveOverlay(overlay); }, test::kGreen},
        {"the window lost its picture", [&] { render->Invalidate(); }, test::kGreen},
    };
    for (const Change& c : changes) {
        c.make();
        EXPECT_TRUE(Drawn()) << c.what;
        EXPECT_TRUE(Near(Pixel(kW / 2, kH / 2), c.centre)) << c.what;
        EXPECT_FALSE(Drawn()) << c.what << ", then still";
    }
}

TEST_F(UnchangedFrames, AHiddenWindowDrawsNothingAndShowsTheSceneAgainWhenShown) {
    EXPECT_TRUE(Drawn());
    render->SetHidden(true);
    square->transform().SetPosition({5, 0, 0});
    EXPECT_FALSE(Drawn());
    EXPECT_EQ(render->FramesSkipped(), 1);
    render->SetHidden(false);
    EXPECT_TRUE(Drawn());
    EXPECT_TRUE(Near(Pixel(kW / 2, kH / 2), kBlack));
}

// While frames keep changing only some are compared; a picture that comes back to one shown long
// ago must still be drawn, and the still picture after a long movement is the last one.
TEST_F(UnchangedFrames, AfterALongMovementTheLastPictureIsTheOneShown) {
    for (int i = 0; i < 60; ++i) {
        square->transform().SetPosition({i % 2 == 0 ? 0.0f : 5.0f, 0, 0});
        Draw();
        EXPECT_TRUE(Near(Pixel(kW / 2, kH / 2), i % 2 == 0 ? kRed : kBlack)) << "frame " << i;
    }
    int drawn = 0;
    for (int i = 0; i < 20; ++i) {
        drawn += Drawn() ? 1 : 0;
    }
    EXPECT_LE(drawn, 9); // the still picture is found by the next comparison
    EXPECT_TRUE(Near(Pixel(kW / 2, kH / 2), kBlack));
}

TEST_F(UnchangedFrames, AScreenshotAskedForIsTakenFromAStillPicture) {
    EXPECT_TRUE(Drawn());
    auto file =
        std::filesystem::temp_directory_path() / ("halvex_unchanged_" + std::to_string(::getpid()) + ".png");
    graphics->CaptureNextFrame(file);
    EXPECT_TRUE(Drawn());
    EXPECT_TRUE(std::filesystem::exists(file));
    std::filesystem::remove(file);
}

} // namespace
