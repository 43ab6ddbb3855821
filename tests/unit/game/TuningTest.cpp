/*
 * Checks the tuning assets read from JSON: that good files load with their values in the right
 * fields, that bad ones are refused with an error naming the faulty field, and that the files in
 * the source tree are consistent. One fixture points the asset root at a temporary folder, where
 * tests write a valid JSON object or a copy with one thing spoiled and then load it by path. The
 * other fixture points the root at the real assets folder and cross-checks tasks, cars, themes,
 * gifts and languages. The asset root is shared state, so both fixtures set it before a test and
 * reset it afterwards.
 */
#include "LogCapture.h"
#include "game/base/CarSetting.h"
#include "game/base/EndlessSetting.h"
#include "game/base/GameSetting.h"
#include "game/base/LanguageSetting.h"
#include "game/base/LevelSetting.h"
#include "game/base/Task.h"

#include "engine/assets/Assets.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using halvex_test::LogCapture;
using nlohmann::json;

namespace {

// Serves both as the root for the shipped checks and as the folder they list, so the files found
// and the files loaded are the same ones.
const fs::path kSourceAssets = fs::path(HALVEX_SOURCE_DIR) / "assets";

/// A main settings object every check accepts.
json GoodGameSetting() {
    // In nlohmann::json a braced list becomes an object only if all its items are two-element
    // lists starting with a string; otherwise it becomes an array. So the outer list is an object,
    // while MapColor and the tips are arrays of strings.
    return {
        {"GradeToGold", 2},
        {"KeepTime", 5},
        {"RotateMode", json::array({{{"time", 0}, {"value", 0}}, {{"time", 1}, {"value", 1}}})},
        {"DistanceToGrade", 5},
        {"StartTime", 30},
        {"MapColor", {"#00E5FF", "#FF2BD680"}},
        {"RotateTips", {"a"}},
        {"FlyTips", {"b"}},
        {"FAndR", {"c"}},
        {"KeyTime", 10},
        {"GiftTime", 30},
        {"GetGoldOdds", 1},
        {"MinGold", 1},
        {"MaxGold", 2},
    };
}

// The values are small but distinct enough to check where they land. TaskID 0 equals the task's
// index and CarGrade has five names, both of which the loader insists on, as the spoiled cases
// further down show.
json GoodLanguage(const std::string& font) {
    return {
        {"CarSetting",
         {{"Players",
           json::array({{{"Rank", 3}, {"ObType", 1}, {"Position", {0, 0.5, 0}}, {"mass", 1.5}}})}}},
        {"GameSetting", GoodGameSetting()},
        {"Tasks",
         {{"AllTask", json::array({{{"TaskID", 0}, {"TaskType", 9}, {"TaskNum", 3}, {"TaskNum1", 500}}})}}},
        {"DefaultFont", font},
        {"CarGrade", {"N", "R", "SR", "E", "UR"}},
    };
}

/// An assets folder of its own, made the root for the test.
class TuningFiles : public ::testing::Test {
protected:
    // The process id and the test name keep tests running in parallel out of each other's folders.
    // The folder is emptied first because a process id can come round again and an aborted run may
    // have left files behind.
    void SetUp() override {
        root = fs::temp_directory_path() / ("halvex-tuning-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "Setting");
        engine::Assets::SetRoot(root);
    }
    // The loaded assets and the root are dropped before the folder is deleted, so the root does
    // not go on naming a folder that is gone.
    void TearDown() override {
        engine::Assets::Reset();
        engine::Assets::SetRoot({});
        fs::remove_all(root);
    }
    // The unnamed stream is destroyed at the end of its statement, which flushes and closes the
    // file before the release. The release matters because some tests write the same name many
    // times, and the next load has to see the new text. Asset paths carry no ".json", while the
    // file name does.
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(root / "Setting" / (name + ".json"), std::ios::binary) << text;
        engine::Assets::Release("Setting/" + name);
    }
    fs::path root;
};

// All the files are written first and then loaded through their own types. The numbers in the JSON
// are compared with enum names, so renumbering an enum fails here.
TEST_F(TuningFiles, EveryTuningAssetLoadsByPath) {
    // The first entry names a font family and the second has an empty path, to cover both outcomes
    // of the font lookup in one load.
    json language = {{"Setting", {GoodLanguage("Font/DejaVu Sans"), GoodLanguage("")}}};
    Write("LanguageSetting", language.dump());
    Write("GameSetting", GoodGameSetting().dump());
    Write(
        "EndlessSetting",
        R"({"Endless": [{"MapNum": 4, "Grade": 100, "MapLength": 8}], "AddTimeSet": [{"AllDistance": 0, "Distance": 300}]})");
    Write(
        "LevelSetting",
        R"({"Units": [{"Gifts": [{"NeedStar": 6, "Type": 1, "NumOrID": 5}], "Levels": [{"MapNum": 3, "StarPosY": 2}]}]})");
    Write("RacingSetting", R"({"Racing": [{"Levels": [{"MapNum": 2, "StarPosY": 1}]}]})");

    auto setting = engine::Assets::Load<LanguageSetting>("Setting/LanguageSetting");
    ASSERT_TRUE(setting);
    // An ASSERT leaves the test at once, which protects the dereference of Of() and the entries
    // read below.
    ASSERT_EQ(setting->Setting.size(), 2u);
    const AllLanguage& zh = *setting->Of(Language::Chinese);
    // The JSON holds Rank 3 and ObType 1, so these two checks pin 3 to Epic and 1 to Task.
    EXPECT_EQ(zh.CarSetting.Players.at(0).Rank, CarGrade::Epic);
    EXPECT_EQ(zh.CarSetting.Players.at(0).ObType, ObtainType::Task);
    EXPECT_FLOAT_EQ(zh.CarSetting.Players.at(0).Position.y, 0.5f);
    EXPECT_EQ(zh.Tasks.AllTask.at(0).TaskType, TaskType::Add_Grade);
    EXPECT_EQ(zh.GameSetting.DistanceToGrade, 5);
    ASSERT_EQ(zh.GameSetting.MapColor.size(), 2u);
    // The second colour has eight hex digits, and the last pair, 80, is 128 of 255, an alpha of
    // about 0.502. One step is about 0.0039, so the tolerance of 0.001 would notice 127 or 129.
    EXPECT_NEAR(zh.GameSetting.MapColor[1].a, 128.0 / 255.0, 1e-3);
    EXPECT_FLOAT_EQ(zh.GameSetting.RotateMode.Evaluate(1), 1);
    EXPECT_EQ(zh.CarGrade.at(4), "UR");
    ASSERT_TRUE(zh.DefaultFont.asset); // no file at the path: the installed family
    // This needs the DejaVu Sans family on the machine that runs the test.
    EXPECT_EQ(zh.DefaultFont.asset->FamilyName(), "DejaVu Sans");
    EXPECT_EQ(setting->Of(Language::English)->DefaultFont.asset, nullptr);
    // Count is the end marker of the enum, not a language, so the lookup must give null instead of
    // an entry.
    EXPECT_EQ(setting->Of(Language::Count), nullptr);

    auto game = engine::Assets::Load<GameSetting>("Setting/GameSetting");
    ASSERT_TRUE(game);
    EXPECT_FLOAT_EQ(game->GradeToGold, 2);
    auto endless = engine::Assets::Load<EndlessSetting>("Setting/EndlessSetting");
    ASSERT_TRUE(endless);
    EXPECT_EQ(endless->AddTimeSet.at(0).Distance, 300u);
    auto levels = engine::Assets::Load<LevelSetting>("Setting/LevelSetting");
    ASSERT_TRUE(levels);
    EXPECT_EQ(levels->Units.at(0).Gifts.at(0).Type, TaskAward::Car);
    auto racing = engine::Assets::Load<RacingSetting>("Setting/RacingSetting");
    ASSERT_TRUE(racing);
    EXPECT_EQ(racing->Racing.at(0).Levels.at(0).MapNum, 2);
}

// The cases cover broken JSON, a wrong top-level type, an unknown key and values out of range. In
// all of them the load gives null and the error text carries both the file name and the expected
// fragment.
TEST_F(TuningFiles, AMalformedFileNamesTheFileAndTheField) {
    struct Case {
        const char* name;
        std::string text;
        std::string field; ///< appears in the error
    };
    // Changes or adds a single key in a good object, so the refusal can only come from that key.
    // For the misspelt name the correct GradeToGold stays in place, which shows that the unknown
    // key itself is refused.
    auto game = [](const std::string& key, const json& value) {
        json j = GoodGameSetting();
        j[key] = value;
        return j.dump();
    };
    // MinGold is 1 in the good object, so a MaxGold of 1 shows that equal bounds are refused too.
    // The bad colour has five hex digits, and its error must give the index within the list.
    const std::vector<Case> cases = {
        {"not JSON", R"({"GradeToGold": )", "malformed JSON"},
        {"not an object", "[1, 2]", "expected a JSON object"},
        {"wrong type", game("GradeToGold", "two"), "\"GradeToGold\""},
        {"misspelt field", game("GradToGold", 2), "\"GradToGold\": not a field"},
        {"divisor of zero", game("GradeToGold", 0), "\"GradeToGold\": must be above 0"},
        {"no theme colour", game("MapColor", json::array()), "\"MapColor\""},
        {"no tips", game("FAndR", json::array()), "\"FAndR\""},
        {"empty gold range", game("MaxGold", 1), "\"MaxGold\""},
        {"bad colour", game("MapColor", {"#00E5F"}), "\"MapColor[0]\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("GameSetting", c.text);
        std::string error;
        // EXPECT rather than ASSERT lets the remaining cases run after a failure, and the trace
        // tells which one failed.
        EXPECT_FALSE(engine::Assets::TryLoad<GameSetting>("Setting/GameSetting", error));
        EXPECT_NE(error.find("GameSetting.json"), std::string::npos) << error;
        EXPECT_NE(error.find(c.field), std::string::npos) << error;
    }
    // Notes for people are allowed next to the fields.
    json noted = GoodGameSetting();
    // Like the misspelt key above, this is no field of the type, yet the file must load.
    noted["_about"] = "written by hand";
    Write("GameSetting", noted.dump());
    std::string error;
    EXPECT_TRUE(engine::Assets::TryLoad<GameSetting>("Setting/GameSetting", error)) << error;
}

// The error must give the whole path from the top of the file to the fault, with list indexes,
// since the same field name occurs once per language.
TEST_F(TuningFiles, ALanguageSetNamesItsFaultyEntry) {
    struct Case {
        const char* name;
        std::function<void(json&)> spoil;
        std::string field;
    };
    // Each function damages one spot in a valid two-language set. Erasing index 1 leaves one
    // language, erasing index 4 leaves four of the five grade names, and TaskID 1 sits at index 0,
    // where only 0 is accepted. The DistanceToGrade case shows that the rules for the main
    // settings also hold when they are nested in a language.
    const std::vector<Case> cases = {
        {"one language", [](json& j) { j["Setting"].erase(1); }, "\"Setting\": needs one entry per language"},
        {"task id off its index", [](json& j) { j["Setting"][1]["Tasks"]["AllTask"][0]["TaskID"] = 1; },
         "\"Setting[1].Tasks.AllTask[0].TaskID\""},
        {"grade names missing", [](json& j) { j["Setting"][0]["CarGrade"].erase(4); },
         "\"Setting[0].CarGrade\""},
        {"no car", [](json& j) { j["Setting"][0]["CarSetting"]["Players"] = json::array(); },
         "\"Setting[0].CarSetting.Players\""},
        {"main settings", [](json& j) { j["Setting"][1]["GameSetting"]["DistanceToGrade"] = 0; },
         "\"Setting[1].GameSetting.DistanceToGrade\""},
        {"a field of the language entry", [](json& j) { j["Setting"][0]["Font"] = "x"; },
         "\"Setting[0].Font\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilt on each pass so that damage from one case does not carry over to the next. Both
        // font paths are empty, which keeps the font lookup out of these cases.
        json j = {{"Setting", {GoodLanguage(""), GoodLanguage("")}}};
        c.spoil(j);
        Write("LanguageSetting", j.dump());
        std::string error;
        EXPECT_FALSE(engine::Assets::TryLoad<LanguageSetting>("Setting/LanguageSetting", error));
        EXPECT_NE(error.find("LanguageSetting.json"), std::string::npos) << error;
        EXPECT_NE(error.find(c.field), std::string::npos) << error;
    }
}

// A font that cannot be found is not an error like the faults above: the asset pointer stays null,
// the rest of the set is usable, and a log line tells where the fault is.
TEST_F(TuningFiles, AMissingFontIsLoggedAndTheSetStillLoads) {
    json j = {{"Setting", {GoodLanguage("Font/No Such Family Anywhere"), GoodLanguage("")}}};
    Write("LanguageSetting", j.dump());
    // Must exist before the load, or the message would be written before anything captures it.
    LogCapture log;
    auto setting = engine::Assets::Load<LanguageSetting>("Setting/LanguageSetting");
    ASSERT_TRUE(setting);
    EXPECT_EQ(setting->Setting[0].DefaultFont.asset, nullptr);
    const auto lines = log.TakeTexts();
    // Exactly one line also proves that the empty font path of the second entry logs nothing.
    // Stopping here on a wrong count protects the indexing below.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("LanguageSetting.json"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("Setting[0].DefaultFont"), std::string::npos) << lines[0];
}

TEST_F(TuningFiles, AnEndlessOrLevelSetWithoutPiecesIsRefused) {
    struct Case {
        std::string file;
        std::string text;
        std::string field;
    };
    // The faulty piece is often the second in its list, so the expected index has to be counted
    // properly: level 0 has MapNum 1 and passes, level 1 has MapNum 0 and is named.
    const std::vector<Case> cases = {
        {"EndlessSetting", R"({"Endless": []})", "\"Endless\""},
        {"EndlessSetting", R"({"Endless": [{"MapNum": 2, "MapLength": 0}]})", "\"Endless[0].MapLength\""},
        {"LevelSetting", R"({"Units": [{"Levels": [{"MapNum": 1}, {"MapNum": 0}]}]})",
         "\"Units[0].Levels[1].MapNum\""},
        {"RacingSetting", R"({"Racing": [{}, {"Levels": [{"MapNum": 0}]}]})",
         "\"Racing[1].Levels[0].MapNum\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Write(c.file, c.text);
        std::string error;
        const std::string path = "Setting/" + c.file;
        // The asset type is a template argument and must be fixed at compile time, so the file
        // name picks the call. Any name other than the first two is loaded as RacingSetting, so a
        // case for a further type needs a branch of its own.
        const bool loaded =
            c.file == "EndlessSetting" ? engine::Assets::TryLoad<EndlessSetting>(path, error) != nullptr
            : c.file == "LevelSetting" ? engine::Assets::TryLoad<LevelSetting>(path, error) != nullptr
                                       : engine::Assets::TryLoad<RacingSetting>(path, error) != nullptr;
        EXPECT_FALSE(loaded);
        EXPECT_NE(error.find(c.field), std::string::npos) << error;
    }
}

/// The tuning the game ships.
class ShippedTuning : public ::testing::Test {
protected:
    // The root is the source tree itself, so tests on this fixture only read, and the teardown
    // deletes no files.
    void SetUp() override { engine::Assets::SetRoot(kSourceAssets); }
    void TearDown() override {
        engine::Assets::Reset();
        engine::Assets::SetRoot({});
    }
};

// Works in both directions: a file without a loader fails at the lookup, and a loader without a
// file fails at the final count.
TEST_F(ShippedTuning, EveryFileLoads) {
    using Loader = std::function<bool(const std::string&, std::string&)>;
    // Hides the differing asset types behind one signature that reports success and fills in the
    // error. A newly shipped JSON file in the folder needs an entry here.
    const std::map<std::string, Loader> loaders = {
        {"LanguageSetting",
         [](const std::string& p, std::string& e) {
             return engine::Assets::TryLoad<LanguageSetting>(p, e) != nullptr;
         }},
        {"EndlessSetting",
         [](const std::string& p, std::string& e) {
             return engine::Assets::TryLoad<EndlessSetting>(p, e) != nullptr;
         }},
        {"LevelSetting",
         [](const std::string& p, std::string& e) {
             return engine::Assets::TryLoad<LevelSetting>(p, e) != nullptr;
         }},
        {"RacingSetting",
         [](const std::string& p, std::string& e) {
             return engine::Assets::TryLoad<RacingSetting>(p, e) != nullptr;
         }},
    };
    std::set<std::string> seen;
    for (const auto& entry : fs::directory_iterator(kSourceAssets / "Setting")) {
        if (entry.path().extension() != ".json") {
            continue;
        }
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        auto it = loaders.find(name);
        ASSERT_NE(it, loaders.end()) << "a tuning file no asset type reads";
        std::string error;
        // Created anew for each file and before its load, so any line caught belongs to that file.
        // A missing font does not fail the load, and only the log would show it.
        LogCapture log;
        EXPECT_TRUE(it->second("Setting/" + name, error)) << error;
        EXPECT_TRUE(log.TakeTexts().empty()); // fonts included
        seen.insert(name);
    }
    // Only names found in the table are inserted, and file names in a folder are unique, so equal
    // sizes mean that all loaders were used.
    EXPECT_EQ(seen.size(), loaders.size()) << "every tuning asset is shipped";
}

TEST_F(ShippedTuning, TheLanguageSetIsComplete) {
    auto setting = engine::Assets::Load<LanguageSetting>("Setting/LanguageSetting");
    ASSERT_TRUE(setting);
    ASSERT_EQ(setting->Setting.size(), 2u);
    const AllLanguage& zh = setting->Setting[0];
    const AllLanguage& en = setting->Setting[1];

    // The Chinese font draws Chinese; the task texts are in their language.
    ASSERT_TRUE(zh.DefaultFont.asset);
    ASSERT_TRUE(en.DefaultFont.asset);
    EXPECT_TRUE(zh.DefaultFont.asset->HasGlyph(U'翻'));
    // The common Chinese characters take three bytes in UTF-8, the first from 0xE4 to 0xE9; U'翻',
    // for instance, is E7 BF BB. Continuation bytes end at 0xBF and cannot match. One such byte is
    // enough, so digits and Latin letters may be mixed in, but an empty text fails. The cast is
    // needed because char may be signed, which would make these bytes negative.
    auto hasChinese = [](const std::string& s) {
        return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xE4; });
    };
    // Stricter than the Chinese check: a single byte outside ASCII, such as one from a curly
    // quote, fails the text.
    auto ascii = [](const std::string& s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    };

    for (const AllLanguage* l : {&zh, &en}) {
        const bool chinese = l == &zh;
        SCOPED_TRACE(chinese ? "Chinese" : "English");
        const GameSetting& g = l->GameSetting;
        EXPECT_GE(g.MapColor.size(), 6u);
        EXPECT_LT(g.GiftTime, 60); // the gift clock counts minutes within the hour
        EXPECT_FLOAT_EQ(g.RotateMode.Evaluate(0), 0);
        EXPECT_FLOAT_EQ(g.RotateMode.Evaluate(1), 1);
        for (const auto* texts : {&g.RotateTips, &g.FlyTips, &g.FAndR}) {
            for (const std::string& t : *texts) {
                EXPECT_TRUE(chinese ? hasChinese(t) : ascii(t)) << t;
            }
        }
        EXPECT_EQ(l->CarGrade.size(), 5u);

        // Collects the distinct task types. The set is ordered, so its first and last elements
        // give the lowest and highest type for the range checks after the loop.
        std::set<TaskType> types;
        const auto& all = l->Tasks.AllTask;
        ASSERT_GE(all.size(), 17u);
        for (std::size_t i = 0; i < all.size(); ++i) {
            const ATask& t = all[i];
            SCOPED_TRACE(t.TaskContent);
            EXPECT_EQ(t.TaskID, static_cast<std::int32_t>(i));
            EXPECT_TRUE(chinese ? hasChinese(t.TaskContent) : ascii(t.TaskContent));
            EXPECT_GE(t.TaskNum, 1);
            types.insert(t.TaskType);
            // What TaskAward means depends on the award type: an amount of gold, an index into the
            // cars, or an index into the map colours.
            switch (t.AwardType) {
            case TaskAward::Gold:
                EXPECT_GT(t.TaskAward, 0);
                break;
            case TaskAward::Car:
                // A negative number turns into a huge one in the cast and fails this bound as
                // well. It has to be an ASSERT because the next check indexes with the value.
                ASSERT_LT(static_cast<std::size_t>(t.TaskAward), l->CarSetting.Players.size());
                EXPECT_EQ(l->CarSetting.Players[static_cast<std::size_t>(t.TaskAward)].ObType,
                          ObtainType::Task);
                break;
            case TaskAward::Theme:
                // Theme 0 is not a valid award. With six colours, for example, 1 to 5 would pass.
                EXPECT_GT(t.TaskAward, 0);
                EXPECT_LT(static_cast<std::size_t>(t.TaskAward), g.MapColor.size());
                break;
            default:
                ADD_FAILURE() << "unknown award";
            }
        }
        EXPECT_EQ(types.size(), 17u) << "every task type is in the list";
        EXPECT_GE(*types.begin(), TaskType::Grade);
        EXPECT_LE(*types.rbegin(), TaskType::Rng_Fly);
        // Every task car can be won from the list.
        for (std::size_t c = 0; c < l->CarSetting.Players.size(); ++c) {
            // The reverse of the award check above: there a car award must point at a task car,
            // here a task car must have an award pointing at it.
            if (l->CarSetting.Players[c].ObType == ObtainType::Task) {
                EXPECT_TRUE(std::any_of(all.begin(), all.end(),
                                        [&](const ATask& t) {
                                            return t.AwardType == TaskAward::Car &&
                                                   t.TaskAward == static_cast<std::int32_t>(c);
                                        }))
                    << "car " << c;
            }
        }
    }

    // The numbers are the same in both languages; only the texts differ.
    ASSERT_EQ(zh.CarSetting.Players.size(), en.CarSetting.Players.size());
    // Equal lengths are required before the loop below uses one index for both lists.
    ASSERT_EQ(zh.Tasks.AllTask.size(), en.Tasks.AllTask.size());
    EXPECT_EQ(zh.GameSetting.MapColor.size(), en.GameSetting.MapColor.size());
    EXPECT_EQ(zh.GameSetting.StartTime, en.GameSetting.StartTime);
    for (std::size_t i = 0; i < zh.Tasks.AllTask.size(); ++i) {
        const ATask& a = zh.Tasks.AllTask[i];
        const ATask& b = en.Tasks.AllTask[i];
        // std::tie compares all six values at once through references. TaskID is left out because
        // it was already checked against the index in both languages.
        EXPECT_EQ(std::tie(a.TaskType, a.TaskNum, a.TaskNum1, a.TaskNum2, a.AwardType, a.TaskAward),
                  std::tie(b.TaskType, b.TaskNum, b.TaskNum1, b.TaskNum2, b.AwardType, b.TaskAward));
        EXPECT_NE(a.TaskContent, b.TaskContent);
    }
}

TEST_F(ShippedTuning, TheCarTablesFollowTheHandlingTable) {
    // The tuning is generated from the handling table: a change there needs the generator run.
    std::ifstream in(fs::path(HALVEX_SOURCE_DIR) / "tools/content/cars.json");
    ASSERT_TRUE(in);
    // The member is copied out of the temporary parse result before that is destroyed.
    const json cars = json::parse(in)["cars"];
    auto setting = engine::Assets::Load<LanguageSetting>("Setting/LanguageSetting");
    ASSERT_TRUE(setting);
    for (const AllLanguage& l : setting->Setting) {
        // With equal counts, a car added to or removed from only one side is noticed.
        ASSERT_EQ(l.CarSetting.Players.size(), cars.size());
        for (const json& c : cars) {
            // The car's number is its index in Players, so the order of the handling file does not
            // matter. An index out of range throws, which GoogleTest reports as a failure.
            const PlyerCar& p = l.CarSetting.Players.at(c["number"].get<std::size_t>());
            SCOPED_TRACE(c["number"].get<int>());
            EXPECT_EQ(static_cast<int>(p.Rank), c["Rank"].get<int>());
            EXPECT_EQ(static_cast<int>(p.ObType), c["ObType"].get<int>());
            EXPECT_FLOAT_EQ(p.mass, c["mass"].get<float>());
            EXPECT_FLOAT_EQ(p.MoveForce, c["MoveForce"].get<float>());
            EXPECT_FLOAT_EQ(p.Drag, c["Drag"].get<float>());
            EXPECT_FLOAT_EQ(p.RotateForce, c["RotateForce"].get<float>());
            // Element 1 of the position array is y, the one component compared here.
            EXPECT_FLOAT_EQ(p.Position.y, c["Position"][1].get<float>());
            EXPECT_FALSE(p.ObContent.empty());
        }
    }
}

TEST_F(ShippedTuning, ChapterGiftsNameExistingCarsAndThemes) {
    auto levels = engine::Assets::Load<LevelSetting>("Setting/LevelSetting");
    auto setting = engine::Assets::Load<LanguageSetting>("Setting/LanguageSetting");
    ASSERT_TRUE(levels);
    ASSERT_TRUE(setting);
    for (const AllLanguage& l : setting->Setting) {
        // Filled afresh for each language, since the gifts are shared but the cars and colours
        // they refer to belong to the language entry.
        std::set<std::size_t> giftCars;
        for (const AUnits& u : levels->Units) {
            for (const AGift& g : u.Gifts) {
                // NumOrID is an index for cars and themes, so it is held to the length of the
                // matching list. Gifts of other types pass without a check.
                if (g.Type == TaskAward::Car) {
                    EXPECT_LT(g.NumOrID, l.CarSetting.Players.size());
                    giftCars.insert(g.NumOrID);
                } else if (g.Type == TaskAward::Theme) {
                    EXPECT_GT(g.NumOrID, 0); // theme 0 is free
                    EXPECT_LT(g.NumOrID, l.GameSetting.MapColor.size());
                }
            }
        }
        // A car won from a box is in some chapter's gifts.
        for (std::size_t c = 0; c < l.CarSetting.Players.size(); ++c) {
            // The reverse direction: a box car that no chapter gives away fails here, just as a
            // task car without a task does in the language check.
            if (l.CarSetting.Players[c].ObType == ObtainType::Box) {
                EXPECT_TRUE(giftCars.count(c)) << "car " << c;
            }
        }
    }
}

} // namespace
