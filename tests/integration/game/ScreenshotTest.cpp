// Pictures of the three kinds of run as a player sees them, for people to look at: written only
// when HALVEX_SCREENSHOT_DIR names a folder (skipped otherwise, so the suite stays fast).

#include "GameScenario.h"
#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"
#include "game/screens/UI_LevelPlay.h"
#include "game/ui/ScreenDriver.h"
#include "game/world/PlayerCtrl.h"
#include "game/world/RecordCtrl.h"
#include "game/world/RecordType.h"

#include "engine/platform/App.h"
#include "engine/render/Graphics.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace halvex_test {
namespace {

class Screenshots : public GameScenario {
protected:
    void SetUp() override {
        const char* dir = std::getenv("HALVEX_SCREENSHOT_DIR");
        if (!dir || !*dir) {
            GTEST_SKIP() << "set HALVEX_SCREENSHOT_DIR to write the pictures";
        }
        m_out = dir;
        std::filesystem::create_directories(m_out);
        GameScenario::SetUp();
    }

    /// A phone of `width` x `height` pixels in `language`.
    static Launch Phone(int width, int height, const std::string& language) {
        Launch launch;
        launch.autopilot = true;
        launch.drawWorld = true;
        launch.width = width;
        launch.height = height;
        launch.language = language;
        return launch;
    }

    void Shot(const std::string& name) {
        std::string error;
        EXPECT_TRUE(App().graphics().SaveScreenshot(m_out / (name + ".png"), error)) << error;
    }

    std::filesystem::path m_out;
};

TEST_F(Screenshots, EndlessLevelAndRaceOnTwoPhonesInBothLanguages) {
    // A first race with another car leaves a run the later races meet as their ghost.
    ASSERT_TRUE(Start(Phone(90, 160, "English")));
    ASSERT_TRUE(Frames(2));
    SeveCtrl::SeveInfo(GameInfo::LastCar, 3);
    PostRun(EventKey::GAMESTAR, GameMain::GameMode::Racing, 0, 1);
    ASSERT_TRUE(RunUntilEvent(EventKey::SUCCESS, 6000));
    ASSERT_TRUE(
        RecordCtrl::SeveRecord(RecordType::Target, 0, 1, 3, GameMain::GetArray(PlayerCtrl::Run().CarRecord)));
    SeveCtrl::SeveInfo(GameInfo::LastCar, 0);

    struct Size {
        int w, h;
    };
    struct Run {
        const char* name;
        const char* start; // the program's --start
        int frames;
    };
    const Run runs[] = {
        {"endless", "endless", 900},
        // The first level's sign, a moment after it shows on the tip line.
        {"level_sign", "level:0_0", 15},
        {"race", "racing:0_1", 300},
    };
    for (const Size size : {Size{540, 960}, Size{1080, 2520}}) {
        for (const std::string language : {"Chinese", "English"}) {
            for (const Run& run : runs) {
                const std::string tag = std::string(run.name) + "_" + std::to_string(size.w) + "x" +
                                        std::to_string(size.h) + "_" + language;
                SCOPED_TRACE(tag);
                Launch launch = Phone(size.w, size.h, language);
                launch.start = run.start;
                ASSERT_TRUE(Start(launch));
                if (std::string_view(run.name) == "level_sign") {
                    ASSERT_TRUE(RunUntil(
                        [&] {
                            auto* play = dynamic_cast<UI_LevelPlay*>(Screens().ScreenWith("Tip"));
                            return play && play->Tip && !play->Tip->text().empty();
                        },
                        1200));
                }
                ASSERT_TRUE(Frames(run.frames));
                if (std::string_view(run.name) == "race") {
                    EXPECT_NE(Main().CurrGhostPlayer.Get(), nullptr);
                }
                Shot(tag);
            }
        }
    }
}

} // namespace
} // namespace halvex_test
