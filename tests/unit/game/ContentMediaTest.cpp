// The shipped sounds, music loops, country flags and reward pictures: every name the game plays,
// every country the country screen lists and every prize the award pop-up shows must load from
// the real assets folder.
#include "game/base/LanguageSetting.h"
#include "game/core/GameMain.h"
#include "game/screens/UI_Award.h"

#include "engine/assets/Assets.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/StringFormat.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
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

// The award pop-up's rectangles the pictures fill (its template): the prize picture, the theme
// tile and the title ribbon, whose middle stays free for the title label.
struct PictureKind {
    std::string_view what;
    int width;
    int height;
    bool seeThrough; ///< drawn over the prize tile, so the corners must let it show
};
constexpr PictureKind kCoin{"coin", 380, 380, true};
constexpr PictureKind kRibbon{"ribbon", 780, 170, true};
constexpr PictureKind kCar{"car", 380, 380, true};
constexpr PictureKind kTheme{"theme", 560, 560, false};

/// Loads `path` as the pop-up does and checks its size and corners; the samples of its inside
/// (colour of a 7 x 7 grid) go to `samples`. Null when it does not load.
std::shared_ptr<engine::Sprite> LoadPicture(const std::string& path, const PictureKind& kind,
                                            std::vector<float>& samples) {
    SCOPED_TRACE(path);
    samples.clear();
    std::string error;
    auto sprite = engine::Assets::TryLoad<engine::Sprite>(path, error);
    EXPECT_NE(sprite, nullptr) << error;
    if (!sprite) {
        return nullptr;
    }
    const auto& texture = *sprite->texture();
    EXPECT_EQ(sprite->rect().w, kind.width) << kind.what;
    EXPECT_EQ(sprite->rect().h, kind.height) << kind.what;
    const int w = texture.Width();
    const int h = texture.Height();
    for (auto [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}}) {
        const float alpha = texture.GetPixel(x, y).a;
        if (kind.seeThrough) {
            EXPECT_LT(alpha, 0.05f) << kind.what << " corner " << x << "," << y;
        } else {
            EXPECT_EQ(alpha, 1.0f) << kind.what << " corner " << x << "," << y;
        }
    }
    // Something is drawn: the middle of every picture is solid.
    EXPECT_GT(texture.GetPixel(w / 2, h / 2).a, 0.9f) << kind.what;
    for (int y = 1; y < 8; ++y) {
        for (int x = 1; x < 8; ++x) {
            const auto c = texture.GetPixel(w * x / 8, h * y / 8);
            samples.insert(samples.end(), {c.r, c.g, c.b, c.a});
        }
    }
    return sprite;
}

TEST_F(ContentMediaTest, EveryPrizeOfTheShippedTuningHasItsPictureAtThePopUpsSize) {
    auto tuning = engine::Assets::Load<LanguageSetting>("Setting/LanguageSetting");
    ASSERT_NE(tuning, nullptr);
    std::vector<float> samples;

    EXPECT_NE(LoadPicture(std::string(UI_Award::GoldPath), kCoin, samples), nullptr);

    // One ribbon per award kind (gift box, task, chapter gift) and language; the kinds differ.
    for (int language = 0; language < 2; ++language) {
        std::set<std::vector<float>> kinds;
        for (int kind = 0; kind < 3; ++kind) {
            LoadPicture(engine::Format(UI_Award::AwardLogoPath, kind + 3 * language), kRibbon, samples);
            EXPECT_TRUE(kinds.insert(samples).second) << "ribbon " << kind << " looks like an earlier one";
        }
    }

    // Every car and theme either language's tuning can pay out, each its own picture.
    ASSERT_FALSE(tuning->Setting.empty());
    std::size_t cars = 0;
    std::size_t themes = 0;
    for (const auto& language : tuning->Setting) {
        cars = std::max(cars, language.CarSetting.Players.size());
        themes = std::max(themes, language.GameSetting.MapColor.size());
    }
    EXPECT_GT(cars, 0u);
    EXPECT_GT(themes, 0u);
    std::set<std::vector<float>> seen;
    for (std::size_t id = 0; id < cars; ++id) {
        LoadPicture(engine::Format(UI_Award::CarPath, id), kCar, samples);
        EXPECT_TRUE(seen.insert(samples).second) << "car " << id << " looks like an earlier car";
    }
    seen.clear();
    for (std::size_t id = 0; id < themes; ++id) {
        LoadPicture(engine::Format(UI_Award::ThemePath, id), kTheme, samples);
        EXPECT_TRUE(seen.insert(samples).second) << "theme " << id << " looks like an earlier theme";
    }
}

} // namespace
