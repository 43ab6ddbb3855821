// The shipped sounds, music loops and country flags: every name the game plays and every
// country the country screen lists must load from the real assets folder.
#include "game/core/GameMain.h"

#include "engine/assets/Assets.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/StringFormat.h"
#include "engine/render/Texture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

enum class Kind { Music, Sound };

struct Clip {
    std::string_view name;
    Kind kind;
};

// Every clip the screens, props and the controller play.
constexpr Clip kClips[] = {
    {"DaTing", Kind::Music},      {"WuJin", Kind::Music},           {"GuanQia", Kind::Music},
    {"JingSu", Kind::Music},      {"a10Button", Kind::Sound},       {"TZGQCX", Kind::Sound},
    {"a3KCTLHKQGQ", Kind::Sound}, {"a12WJDJSLEAV10S", Kind::Sound}, {"a13MSDH", Kind::Sound},
    {"a1SJCQWT", Kind::Sound},    {"a5HDDJ", Kind::Sound},          {"a6CGCG", Kind::Sound},
    {"a7WCRW", Kind::Sound},      {"a8ZSXYTHC", Kind::Sound},       {"a9JXOne", Kind::Sound},
};

// The country screen's continents and their countries; 0 is the country of a player who has
// not chosen one, shown in the hall and in ranking rows.
const std::vector<std::vector<int>> kContinents = {
    {1, 3, 7, 9, 11, 12, 24, 27, 28},
    {4, 6, 13, 14, 15, 16, 17, 18, 19, 21, 22, 23, 26},
    {},
    {2, 5, 10, 20, 29},
    {8, 25},
};
constexpr std::string_view kFlagPath = "Assets/Zandor/Resources/Texture/Country/{0}.png";

class ContentMediaTest : public ::testing::Test {
protected:
    void SetUp() override { engine::Assets::SetRoot(std::filesystem::path(HALVEX_SOURCE_DIR) / "assets"); }
    void TearDown() override { engine::Assets::Reset(); }
};

TEST_F(ContentMediaTest, EveryPlayedClipLoadsWithALengthFitForItsUse) {
    for (const auto& clip : kClips) {
        const auto path = engine::Format(clip.kind == Kind::Music ? GameMain::MusicPath : GameMain::AudioPath,
                                         std::string(clip.name));
        SCOPED_TRACE(path);
        std::string error;
        const auto loaded = engine::Assets::TryLoad<engine::AudioClip>(path, error);
        ASSERT_NE(loaded, nullptr) << error;
        EXPECT_GT(loaded->frequency(), 0);
        if (clip.kind == Kind::Music) {
            // A loop much shorter than this repeats audibly.
            EXPECT_GE(loaded->length(), 8.0);
            EXPECT_LE(loaded->length(), 40.0);
        } else {
            // Effects restart their player when asked again, so a long one would be cut off;
            // the countdown tick is asked for once a second.
            EXPECT_GT(loaded->length(), 0.02);
            EXPECT_LE(loaded->length(), clip.name == "a12WJDJSLEAV10S" ? 0.9 : 3.0);
        }
    }
}

TEST_F(ContentMediaTest, EveryListedCountryAndTheUnchosenOneHaveADistinctFlagOfOneSize) {
    std::vector<int> countries = {0};
    for (const auto& list : kContinents)
        countries.insert(countries.end(), list.begin(), list.end());

    std::set<std::vector<float>> pictures;
    int width = 0;
    int height = 0;
    for (int country : countries) {
        const auto path = engine::Format(kFlagPath, country);
        SCOPED_TRACE(path);
        std::string error;
        const auto flag = engine::Assets::TryLoad<engine::Texture>(path, error);
        ASSERT_NE(flag, nullptr) << error;
        if (width == 0) {
            width = flag->Width();
            height = flag->Height();
        }
        // The screen lays the flags out in one grid of equal cells.
        EXPECT_EQ(flag->Width(), width);
        EXPECT_EQ(flag->Height(), height);
        EXPECT_GT(flag->Width(), flag->Height());
        std::vector<float> samples;
        for (int y = 1; y < 8; ++y) {
            for (int x = 1; x < 8; ++x) {
                const auto c = flag->GetPixel(flag->Width() * x / 8, flag->Height() * y / 8);
                EXPECT_EQ(c.a, 1.0f);
                samples.insert(samples.end(), {c.r, c.g, c.b});
            }
        }
        // Two countries sharing one picture could not be told apart.
        EXPECT_TRUE(pictures.insert(samples).second) << "same picture as an earlier flag";
    }
    EXPECT_EQ(countries.size(), 30u);
}

} // namespace
