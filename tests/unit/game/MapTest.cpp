#include "game/base/EndlessSetting.h"
#include "game/base/EventManager.h"
#include "game/base/LevelSetting.h"
#include "game/base/RunState.h"
#include "game/core/GameMain.h"
#include "game/world/CarComponents.h"
#include "game/world/LevelMapCtrl.h"
#include "game/world/MapComponents.h"
#include "game/world/MapCtrl.h"
#include "game/world/PropComponents.h"
#include "game/world/PropCtrl.h"
#include "game/world/RacingMapCtrl.h"
#include "game/world/SpaceCtrl.h"
#include "unit/game/LogCapture.h"
#include "unit/game/NetTestDir.h"

#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "engine/core/Loop.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/StringFormat.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/EdgeCollider2D.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Material.h"
#include "engine/render/RenderComponents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The stream is a temporary, so the file is flushed and closed when the statement ends, before a
// loader can open it.
void WriteFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

/// A scene with the game controller (inactive, so its start-up does not run), the map parent, a
/// physics world and a folder of map templates written by the test.
class MapFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::RegisterPhysicsComponents();
        engine::RegisterRenderComponents();
        RegisterMapComponents();
        // Has to come before the first GameObject::Create, which is not told what scene to use.
        scene.MakeCurrent();
        engine::PhysicsWorld::For(scene).Attach(loop);
        auto* holder = engine::GameObject::Create("GameMain");
        holder->SetActive(false);
        game = holder->AddComponent<GameMain>();
        GameMain::Ins = game;
        game->EndlessSetting = &endless;
        game->LevelSetting = &levels;
        game->RacingSetting = &racing;
        game->MapParent = engine::GameObject::Create("Maps");
        game->CurrMode = GameMain::GameMode::Endless;
        root = halvex_test::FreshTempDir("maps");
        engine::Assets::SetRoot(root);
        ResetStreamer();
    }

    void TearDown() override {
        ResetStreamer();
        MapCtrl::NowTicks = nullptr;
        GameMain::Ins = nullptr;
        engine::Assets::Reset();
        fs::remove_all(root);
    }

    static void ResetStreamer() {
        // The pieces placed and pooled are objects of the scene: destroyed, then the state forgotten.
        MapCtrl::Recycle();
        MapCtrl::Run().pool.ClearAll();
        RunState::Current().Reset();
    }

    /// Writes piece `n` of endless step `step` with its codes, length and extra children.
    void WriteEndlessPiece(int step, int n, int in, int out, float length, const std::string& props = "",
                           const std::string& children = "") {
        // Doubled braces come out as single ones, so just {0} to {4} are holes. `props` and
        // `children` are pasted in as list items and have to bring the commas between them.
        WriteFile(root / engine::Format("AllMaps/Endless/Map{0}/Map{1}.json", step, n),
                  engine::Format(R"({{"name": "p", "tag": "Map", "layer": 8, "components": [)"
                                 R"({{"type": "MapCtrl", "fields": {{"In": {0}, "Out": {1}, "Long": {2},)"
                                 R"( "Prop": [{3}]}}}}], "children": [{4}]}})",
                                 in, out, length, props, children));
    }

    /// A step of `codes` (In, Out) pieces, each 10 long.
    void AddStep(const std::vector<std::pair<int, int>>& codes, int grade, int mapLength) {
        // The folder number must equal the index that the settings entry is about to get, so it is
        // read before the entry is added.
        const int step = static_cast<int>(endless.Endless.size());
        for (std::size_t n = 0; n < codes.size(); ++n) {
            WriteEndlessPiece(step, static_cast<int>(n), codes[n].first, codes[n].second, 10);
        }
        // In order: the number of pieces, the score that must be exceeded to leave the step, and
        // the length of one generated sequence.
        endless.Endless.push_back(
            {static_cast<std::uint16_t>(codes.size()), grade, static_cast<std::uint16_t>(mapLength)});
    }

    // Writes piece `n` of a level or race under `folder`, with `ctrl` as the type name of its
    // controller. The template stands at (5, 7, 3), so a test can see what the loader replaces: x
    // and y are set anew, z is kept.
    void WriteLevelPiece(const std::string& folder, int n, const std::string& ctrl, float length,
                         const std::string& children = "") {
        WriteFile(root / (folder + engine::Format("/Map{0}.json", n)),
                  engine::Format(
                      R"({{"name": "p", "tag": "Map", "layer": 8, "transform": {{"position": [5, 7, 3]}},)"
                      R"( "components": [{{"type": "{0}", "fields": {{"Long": {1}}}}}],)"
                      R"( "children": [{2}]}})",
                      ctrl, length, children));
    }

    static std::vector<std::string> PlacedNames() {
        std::vector<std::string> names;
        for (const auto& m : MapCtrl::Run().CurrMaps) {
            names.push_back(m->gameObject().name());
        }
        return names;
    }

    // Counts placed and pooled pieces together, since a recycled piece is switched off but stays
    // under the map parent. An unchanged count therefore means that no new object was made.
    std::size_t PieceObjects() const { return game->MapParent->children().size(); }

    engine::Scene scene;
    // Initialised from `scene`, so it must be declared after it; it is also destroyed before it.
    engine::Loop loop{scene};
    GameMain* game = nullptr;
    EndlessSetting endless;
    LevelSetting levels;
    RacingSetting racing;
    fs::path root;
};

// ---- Endless streaming ------------------------------------------------------------------------

TEST_F(MapFixture, EveryPlacedPieceEntersNoHigherThanThePreviousLeaves) {
    // Short sequences force many sequence seams; a start piece that leaves high used to seed every
    // new sequence, letting a piece entering at 2 follow one leaving at 0.
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> codes;
        int mapLength;
    };
    const std::vector<Case> cases = {
        {"high start, falling pieces", {{0, 2}, {2, 0}, {1, 0}, {0, 1}, {2, 2}, {1, 1}}, 2},
        {"mixed codes, long sequences", {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 2}, {2, 2}, {2, 1}, {1, 2}}, 12},
        {"one fitting piece only", {{0, 0}, {3, 3}, {4, 0}}, 3},
    };
    for (const auto& c : cases) {
        ResetStreamer();
        endless.Endless.clear();
        fs::remove_all(root / "AllMaps");
        AddStep(c.codes, std::numeric_limits<std::int32_t>::max(), c.mapLength);
        halvex_test::LogCapture log;
        MapCtrl::LoadStartMap(0);
        ASSERT_FALSE(MapCtrl::Run().CurrMaps.empty()) << c.what;
        int prevOut = MapCtrl::Run().CurrMaps.front()->Out;
        float prevEnd = MapCtrl::Run().CurrMaps.front()->Long;
        std::size_t checked = 0;
        for (std::size_t i = 1; i < MapCtrl::Run().CurrMaps.size(); ++i, ++checked) {
            const MapCtrl& p = *MapCtrl::Run().CurrMaps[i];
            EXPECT_LE(p.In, prevOut) << c.what << " at piece " << i;
            EXPECT_FLOAT_EQ(p.transform().Position().x, prevEnd) << c.what;
            prevOut = p.Out;
            prevEnd += p.Long;
        }
        for (int k = 0; k < 60; ++k) {
            scene.clock().time = 1.37 * k; // the tries are seeded from the game time
            const MapCtrl* last = MapCtrl::Run().CurrMaps.back().Get();
            const int lastOut = last->Out;
            MapCtrl::GoNext(1);
            const MapCtrl& p = *MapCtrl::Run().CurrMaps.back();
            EXPECT_LE(p.In, lastOut) << c.what << " step " << k;
            ++checked;
        }
        EXPECT_GT(checked, 60u);
        for (const auto& line : log.TakeTexts()) {
            EXPECT_EQ(line.find("没有满足该出口条件的地图"), std::string::npos) << c.what << ": " << line;
        }
    }
}

TEST_F(MapFixture, SequenceUsesEveryPieceAboutEquallyOften) {
    struct Case {
        int mapNum;
        int mapLength;
        std::map<std::int32_t, int> counts;
    };
    const std::vector<Case> cases = {
        {3, 7, {{0, 3}, {1, 2}, {2, 2}}},
        {4, 4, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}},
    };
    for (const auto& c : cases) {
        ResetStreamer();
        endless.Endless.clear();
        fs::remove_all(root / "AllMaps");
        AddStep(std::vector<std::pair<int, int>>(static_cast<std::size_t>(c.mapNum), {0, 0}), 1000,
                c.mapLength);
        scene.clock().time = 12.34;
        MapCtrl::GetMaps();
        std::map<std::int32_t, int> counts;
        for (std::int32_t key : MapCtrl::Run().Maps) {
            ++counts[key];
        }
        EXPECT_EQ(counts, c.counts) << c.mapNum << "/" << c.mapLength;
        EXPECT_TRUE(MapCtrl::Run().maps.empty());
    }
}

TEST_F(MapFixture, NoFittingPieceIsLoggedAndEndsTheSequence) {
    AddStep({{2, 2}, {3, 1}}, 1000, 6);
    halvex_test::LogCapture log;
    MapCtrl::Run().CurrOut = 0;
    EXPECT_EQ(MapCtrl::GetATrueMap(0, 1), 0);
    EXPECT_TRUE(MapCtrl::Run().Maps.empty());
    MapCtrl::GetMaps(); // must return although nothing ever fits
    EXPECT_TRUE(MapCtrl::Run().Maps.empty());
    const auto lines = log.TakeTexts();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "没有满足该出口条件的地图0"), lines.end());
}

TEST_F(MapFixture, DifficultyStepAdvancesWithTheScoreAndTheLastNeverEnds) {
    AddStep({{0, 0}, {0, 0}}, 100, 4);
    AddStep({{0, 0}, {0, 0}}, 200, 4);
    AddStep({{0, 0}, {0, 0}}, std::numeric_limits<std::int32_t>::max(), 4);
    MapCtrl::LoadStartMap(0);
    struct Step {
        std::int32_t grade;
        std::int32_t diff;
    };
    // At most one step per call; a score equal to the bound does not pass it.
    const std::vector<Step> steps = {{100, 0},
                                     {101, 1},
                                     {100000, 2},
                                     {std::numeric_limits<std::int32_t>::max(), 2},
                                     {std::numeric_limits<std::int32_t>::max(), 2}};
    for (const auto& s : steps) {
        game->CurrGrade = s.grade;
        const std::int32_t before = MapCtrl::Run().CurrDiff;
        MapCtrl::GoNext(1);
        EXPECT_EQ(MapCtrl::Run().CurrDiff, s.diff) << s.grade;
        if (MapCtrl::Run().CurrDiff != before) {
            EXPECT_EQ(game->MapPath, engine::Format("AllMaps/Endless/Map{0}/Map{{0}}", s.diff));
            // The sequence was rebuilt from the new step's folder, and the piece just placed is of it.
            for (std::int32_t key : MapCtrl::Run().Maps) {
                EXPECT_EQ(key / MapCtrl::MapAdj, s.diff);
            }
            EXPECT_EQ(MapCtrl::Run().CurrMaps.back()->gameObject().name().substr(0, 1),
                      std::to_string(s.diff));
        }
    }
}

TEST_F(MapFixture, PiecesFarBehindReturnToThePoolAndAreReused) {
    AddStep({{0, 0}, {0, 0}, {0, 0}}, 1000, 6);
    MapCtrl::LoadStartMap(0); // 1 + 5 placed
    MapCtrl::GoNext(12);      // 18 placed: nothing released yet
    ASSERT_EQ(MapCtrl::Run().CurrMaps.size(), 18u);
    const auto names = PlacedNames();
    std::vector<engine::Ref<engine::GameObject>> oldest;
    for (int i = 0; i < 5; ++i) {
        oldest.emplace_back(&MapCtrl::Run().CurrMaps[static_cast<std::size_t>(i)]->gameObject());
    }
    MapCtrl::GoNext(1); // 19: the five oldest go back
    EXPECT_EQ(MapCtrl::Run().CurrMaps.size(), 14u);
    EXPECT_EQ(MapCtrl::Run().CurrInt, 19);
    for (const auto& o : oldest) {
        ASSERT_TRUE(o);
        EXPECT_FALSE(o->activeSelf());
    }
    for (const auto& n : names) {
        EXPECT_TRUE(n == "0" || n == "1" || n == "2") << n; // the key is the name
    }
    // Reset and start again: every piece comes from the pool, none is made anew.
    const std::size_t objects = PieceObjects();
    MapCtrl::Run().StartIn = 3;
    MapCtrl::Recycle();
    EXPECT_TRUE(MapCtrl::Run().CurrMaps.empty());
    EXPECT_EQ(MapCtrl::Run().CurrInt, 0);
    EXPECT_FLOAT_EQ(MapCtrl::Run().Position, 0);
    EXPECT_EQ(MapCtrl::Run().StartIn, 3); // kept for the car's start height
    for (const auto& child : game->MapParent->children()) {
        EXPECT_FALSE(child->activeSelf());
    }
    MapCtrl::LoadStartMap(0);
    MapCtrl::GoNext(12);
    EXPECT_EQ(PieceObjects(), objects);
    EXPECT_FLOAT_EQ(MapCtrl::Run().CurrMaps.front()->transform().Position().x, 0);
}

TEST_F(MapFixture, PiecesOfStepsLeftBehindLeaveThePool) {
    AddStep({{0, 0}, {0, 0}}, 100, 4);
    AddStep({{0, 0}, {0, 0}}, 200, 4);
    AddStep({{0, 0}, {0, 0}}, std::numeric_limits<std::int32_t>::max(), 4);
    const auto idle = [](std::int32_t step) {
        std::size_t n = 0;
        for (std::int32_t k = 0; k < 2; ++k) {
            if (auto* p = MapCtrl::Run().pool.FindPool(step * MapCtrl::MapAdj + k)) {
                n += p->IdleCount();
            }
        }
        return n;
    };
    MapCtrl::LoadStartMap(0);
    game->CurrGrade = 101;
    MapCtrl::GoNext(13); // 19 placed: the five oldest (step 0) go back
    MapCtrl::GoNext(5);  // 19 again: the rest of step 0 and the oldest of step 1 go back
    ASSERT_EQ(MapCtrl::Run().CurrDiff, 1);
    const std::size_t first = idle(0);
    EXPECT_GT(first, 0u);
    EXPECT_EQ(idle(1), 4u);
    game->CurrGrade = 201;
    MapCtrl::GoNext(1); // step 2: step 1 is over, its idle pieces go
    ASSERT_EQ(MapCtrl::Run().CurrDiff, 2);
    EXPECT_EQ(idle(1), 0u);
    const auto tmpl = engine::AssetType::Of<engine::Template>();
    EXPECT_FALSE(engine::Assets::IsCached(MapCtrl::PiecePath(MapCtrl::MapAdj), tmpl)); // nor its templates
    EXPECT_TRUE(engine::Assets::IsCached(MapCtrl::PiecePath(0), tmpl));
    MapCtrl::Recycle(); // the placed pieces of step 1 are destroyed, not pooled
    EXPECT_GE(idle(0), first);
    EXPECT_EQ(idle(1), 0u);
    EXPECT_GT(idle(2), 0u);
}

TEST_F(MapFixture, TouchStreamsAheadOrEndsTheRun) {
    AddStep({{0, 0}, {1, 0}}, 1000, 4);
    std::vector<std::string> posted;
    auto onInit = EventManager::RegisterEvent(EventKey::INITROTATE,
                                              [&](EventMessageArgs*) { posted.push_back("INITROTATE"); });
    auto onOver = EventManager::RegisterEvent(EventKey::GAMEOVER,
                                              [&](EventMessageArgs*) { posted.push_back("GAMEOVER"); });
    auto* car = engine::GameObject::Create("car");
    auto* body = car->AddComponent<engine::BoxCollider2D>();
    struct Case {
        const char* carTag;
        const char* pieceTag;
        GameMain::GameMode mode;
        std::vector<std::string> events;
        std::size_t placedAfter; // a touch on the piece with MyInt k at CurrInt = k + 4 adds 6
    };
    const std::vector<Case> cases = {
        {"Player", "Map", GameMain::GameMode::Endless, {}, 16},
        {"Die", "Map", GameMain::GameMode::Endless, {"INITROTATE", "GAMEOVER"}, 10},
        {"Die", "Untagged", GameMain::GameMode::Endless, {}, 16},
        {"Player", "Map", GameMain::GameMode::Level, {}, 10},
    };
    for (const auto& c : cases) {
        ResetStreamer();
        posted.clear();
        game->CurrMode = c.mode;
        car->SetTag(c.carTag);
        MapCtrl::LoadStartMap(0);
        MapCtrl::GoNext(4); // 10 placed, CurrInt 10
        MapCtrl& touched = *MapCtrl::Run().CurrMaps[6];
        touched.gameObject().SetTag(c.pieceTag);
        engine::Collider2D& ground = *touched.gameObject().AddComponent<engine::EdgeCollider2D>();
        engine::ComponentCallbacks::CollisionEnter(touched, engine::Collision2D(*body, ground, {}, {}));
        EXPECT_EQ(posted, c.events) << c.carTag << "/" << c.pieceTag;
        EXPECT_EQ(MapCtrl::Run().CurrMaps.size(), c.placedAfter) << c.carTag << "/" << c.pieceTag;
        EXPECT_EQ(MapCtrl::Run().StartIn, touched.In);
        EXPECT_EQ(MapCtrl::Run().CurrMap.Get(), &touched);
        touched.gameObject().SetTag("Map");
    }
    EventManager::UnRegisterEvent(EventKey::INITROTATE, onInit);
    EventManager::UnRegisterEvent(EventKey::GAMEOVER, onOver);
}

TEST_F(MapFixture, OptionalPropsFollowTheirOddsAndRepeatForTheSameClock) {
    constexpr std::int64_t kTicks = 638'000'000'123'456'789;
    MapCtrl::NowTicks = [] { return kTicks; };
    // The draw for prop i: seed (i + ticks) truncated to 32 bits, r uniform in 1..100.
    auto draw = [](std::int64_t i) {
        engine::Random::InitState(static_cast<std::int32_t>(static_cast<std::uint32_t>(i + kTicks)));
        return engine::Random::Range(1, 101);
    };
    const int r1 = draw(1);
    const int r2 = draw(2);
    struct Case {
        int odds;
        bool shown;
    };
    const std::vector<Case> cases = {{0, false}, {r1, true}, {r2 - 1, false}, {100, true}};
    std::string props;
    std::string children;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        props += engine::Format(R"({0}{{"Prop": "P{1}", "Odds": {2}}})", i ? "," : "", i, cases[i].odds);
        children += engine::Format(R"({0}{{"name": "P{1}", "active": {2}}})", i ? "," : "", i,
                                   i % 2 ? "false" : "true");
    }
    WriteEndlessPiece(0, 0, 0, 0, 10, props, children);
    endless.Endless.push_back({1, 1000, 1});
    for (int activation = 0; activation < 3; ++activation) {
        MapCtrl::LoadStartMap(0);
        const engine::GameObject& piece = MapCtrl::Run().CurrMaps.front()->gameObject();
        for (std::size_t i = 0; i < cases.size(); ++i) {
            EXPECT_EQ(piece.children()[i]->activeSelf(), cases[i].shown) << "odds " << cases[i].odds;
        }
        MapCtrl::Recycle();
    }
}

TEST_F(MapFixture, ContinueResumesOnTheTouchedPieceOnlyInTheFirstStep) {
    AddStep({{0, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}, 1000, 5);
    AddStep({{0, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}, 2000, 5);
    struct Case {
        std::int32_t diff;
        std::size_t touchedIndex;
        std::string resumedOn; // empty: the touched piece itself
    };
    for (const Case& c : std::vector<Case>{{0, 3, ""}, {1, 4, "10000"}}) {
        ResetStreamer();
        MapCtrl::Run().CurrDiff = c.diff;
        MapCtrl::LoadStartMap(0);
        MapCtrl::Run().CurrMap = MapCtrl::Run().CurrMaps[c.touchedIndex];
        MapCtrl::Run().StartIn = MapCtrl::Run().CurrMap->In; // as the touch left it
        const std::string touched = MapCtrl::Run().CurrMap->gameObject().name();
        // The game controller's continue: recycle, then start from the number in CurrMap's name.
        MapCtrl::Recycle();
        MapCtrl::LoadStartMap(std::stoi(MapCtrl::Run().CurrMap->gameObject().name()));
        const MapCtrl& first = *MapCtrl::Run().CurrMaps.front();
        EXPECT_EQ(first.gameObject().name(), c.resumedOn.empty() ? touched : c.resumedOn);
        EXPECT_FLOAT_EQ(first.transform().Position().x, 0);
        EXPECT_EQ(first.MyInt, 0);
        // The car is placed from StartIn: it must be the entry of the piece it restarts on, not
        // of the piece touched before (piece 0 of a later step enters lower than that one).
        EXPECT_EQ(MapCtrl::Run().StartIn, first.In) << "step " << c.diff;
    }
}

TEST_F(MapFixture, MissingEndlessTemplateIsLoggedWithItsPath) {
    endless.Endless.push_back({2, 1000, 2});
    halvex_test::LogCapture log;
    MapCtrl::LoadStartMap(0);
    EXPECT_TRUE(MapCtrl::Run().CurrMaps.empty());
    bool named = false;
    for (const auto& line : log.TakeTexts()) {
        named = named || line.find("AllMaps/Endless/Map0/Map0") != std::string::npos;
    }
    EXPECT_TRUE(named);
}

// ---- Level and racing maps --------------------------------------------------------------------

TEST_F(MapFixture, LevelPiecesAreLaidEndToEndAndTornDown) {
    const std::string folder = "AllMaps/Level/Units0/Level0";
    const std::vector<float> lengths = {30, 20, 50};
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        WriteLevelPiece(folder, static_cast<int>(i), "LevelMapCtrl", lengths[i]);
    }
    levels.Units = {{{}, {{3, 2}}}};
    game->MapPath = folder + "/Map{0}";
    LevelMapCtrl::LoadMap();
    ASSERT_EQ(LevelMapCtrl::Run().LevelMaps.size(), 3u);
    const std::vector<float> xs = {0, 30, 50};
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const engine::GameObject& p = *LevelMapCtrl::Run().LevelMaps[i];
        EXPECT_EQ(p.name(), std::to_string(i));
        EXPECT_TRUE(p.activeInHierarchy());
        EXPECT_EQ(p.transform().Position(), (engine::Vec3{xs[i], 0, 3})); // its own z kept
        EXPECT_EQ(p.parent(), game->MapParent.Get());
    }
    EXPECT_FLOAT_EQ(LevelMapCtrl::Run().Position, 100);
    LevelMapCtrl::LoadMap(); // without a teardown a second copy follows the first
    ASSERT_EQ(LevelMapCtrl::Run().LevelMaps.size(), 6u);
    EXPECT_FLOAT_EQ(LevelMapCtrl::Run().LevelMaps[3]->transform().Position().x, 100);
    engine::Ref<engine::GameObject> first = LevelMapCtrl::Run().LevelMaps[0];
    LevelMapCtrl::DestoryMaps();
    EXPECT_TRUE(LevelMapCtrl::Run().LevelMaps.empty());
    EXPECT_FLOAT_EQ(LevelMapCtrl::Run().Position, 0);
    loop.Frame(0.02);
    EXPECT_FALSE(first);
    EXPECT_TRUE(game->MapParent->children().empty());
}

TEST_F(MapFixture, MissingLevelPieceIsReportedAndEndsTheLoading) {
    const std::string folder = "AllMaps/Level/Units1/Level2";
    WriteLevelPiece(folder, 0, "LevelMapCtrl", 40);
    WriteLevelPiece(folder, 2, "LevelMapCtrl", 40);
    levels.Units = {{}, {{}, {{1, 0}, {1, 0}, {3, 0}}}};
    game->CurrUnits = 1;
    game->CurrLevel = 2;
    game->MapPath = folder + "/Map{0}";
    halvex_test::LogCapture log;
    LevelMapCtrl::LoadMap();
    EXPECT_EQ(LevelMapCtrl::Run().LevelMaps.size(), 1u);
    const auto lines = log.TakeTexts();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "未找到地图：" + folder + "/Map1"), lines.end());
}

TEST_F(MapFixture, CrashOnLevelAndRacingPiecesAndTheRacingParts) {
    const std::string level = "AllMaps/Level/Units0/Level0";
    const std::string race = "AllMaps/Racing/Units0/Level0";
    WriteLevelPiece(level, 0, "LevelMapCtrl", 40);
    WriteLevelPiece(
        race, 0, "RacingMapCtrl", 40,
        R"({"name": "Look"}, {"name": "Race", "active": false}, {"name": "Other", "active": false})");
    levels.Units = {{{}, {{1, 4}}}};
    racing.Racing = {{{{1, 4}}}};
    game->MapPath = level + "/Map{0}";
    LevelMapCtrl::LoadMap();
    game->MapPath = race + "/Map{0}";
    RacingMapCtrl::LoadMap();
    loop.Frame(0.02); // Start of the racing piece
    engine::GameObject& racePiece = *RacingMapCtrl::Run().LevelMaps[0];
    EXPECT_TRUE(racePiece.children()[1]->activeSelf());
    EXPECT_FALSE(racePiece.children()[2]->activeSelf());

    std::vector<std::string> posted;
    auto onInit = EventManager::RegisterEvent(EventKey::INITROTATE,
                                              [&](EventMessageArgs*) { posted.push_back("INITROTATE"); });
    auto onOver = EventManager::RegisterEvent(EventKey::GAMEOVER,
                                              [&](EventMessageArgs*) { posted.push_back("GAMEOVER"); });
    auto* car = engine::GameObject::Create("car");
    auto* roof = car->AddComponent<engine::BoxCollider2D>();
    struct Case {
        engine::Component* piece;
        const char* carTag;
        std::vector<std::string> events;
    };
    engine::GameObject& levelPiece = *LevelMapCtrl::Run().LevelMaps[0];
    const std::vector<Case> cases = {
        {levelPiece.GetComponent<LevelMapCtrl>(), "Die", {"GAMEOVER"}},
        {racePiece.GetComponent<RacingMapCtrl>(), "Die", {"INITROTATE", "GAMEOVER"}},
        {levelPiece.GetComponent<LevelMapCtrl>(), "Player", {}},
        {racePiece.GetComponent<RacingMapCtrl>(), "Player", {}},
    };
    for (const auto& c : cases) {
        posted.clear();
        car->SetTag(c.carTag);
        auto* ground = c.piece->gameObject().AddComponent<engine::EdgeCollider2D>();
        engine::ComponentCallbacks::CollisionEnter(*c.piece, engine::Collision2D(*roof, *ground, {}, {}));
        EXPECT_EQ(posted, c.events) << c.piece->TypeName() << " " << c.carTag;
    }
    EventManager::UnRegisterEvent(EventKey::INITROTATE, onInit);
    EventManager::UnRegisterEvent(EventKey::GAMEOVER, onOver);
}

TEST_F(MapFixture, BackdropFollowsEachNewCarAlongXUntilTheRunEnds) {
    auto* space = engine::GameObject::Create("Space");
    space->transform().SetPosition({2, 8, 40});
    auto* follower = space->AddComponent<SpaceCtrl>();
    auto* car = engine::GameObject::Create("car");
    car->transform().SetPosition({-1, 3, 0});
    game->CurrPlayer = car;
    EventManager::PostEvent(EventKey::PLAYERISLOAD);
    car->transform().SetPosition({50, 20, 0});
    loop.Frame(0.02);
    EXPECT_EQ(space->transform().Position(), (engine::Vec3{53, 8, 40}));
    EventManager::PostEvent(EventKey::GAMEOVER);
    car->transform().SetPosition({90, 0, 0});
    loop.Frame(0.02);
    EXPECT_FLOAT_EQ(space->transform().Position().x, 53);
    auto* next = engine::GameObject::Create("car2");
    next->transform().SetPosition({0, 0, 0});
    game->CurrPlayer = next;
    EventManager::PostEvent(EventKey::PLAYERISLOAD); // back to the start place, then following the new car
    EXPECT_EQ(space->transform().Position(), (engine::Vec3{2, 8, 40}));
    next->transform().SetPosition({10, 0, 0});
    loop.Frame(0.02);
    EXPECT_FLOAT_EQ(space->transform().Position().x, 12);
    EXPECT_TRUE(follower->isStart);
    engine::Destroy(space);
    loop.Frame(0.02);
    EXPECT_EQ(EventManager::HandlerCount(EventKey::PLAYERISLOAD), 0u);
}

// ---- The shipped maps -------------------------------------------------------------------------

/// The ground's ends of a loaded piece: its lowest x and the height there, and its highest x and
/// the height there (over all edge colliders on the root).
struct GroundEnds {
    // The limits start far outside the expected ground, so the first point replaces both. Without
    // any points minX stays at 1e9 and fails the checks on where the ground starts.
    float minX = 1e9f, yAtMin = 0, maxX = -1e9f, yAtMax = 0;
};

/// The highest ground at `x` over the piece's edge colliders, or nullopt where there is none.
std::optional<float> GroundAt(const engine::GameObject& piece, float x) {
    std::optional<float> best;
    for (auto* edge : piece.GetComponents<engine::EdgeCollider2D>()) {
        const auto& p = edge->points();
        for (std::size_t i = 1; i < p.size(); ++i) {
            // Only segments that run from left to right count, which also keeps the division below
            // from meeting a width of 0. Both ends belong to a segment, so at a shared point two
            // heights are compared and the higher one wins.
            if (p[i - 1].x <= x && x <= p[i].x && p[i].x > p[i - 1].x) {
                // Straight line between the two points: from (0, 0) to (10, 5), x = 4 gives 0 + 5
                // * 4 / 10 = 2.
                const float y = p[i - 1].y + (p[i].y - p[i - 1].y) * (x - p[i - 1].x) / (p[i].x - p[i - 1].x);
                best = best ? std::max(*best, y) : y;
            }
        }
    }
    return best;
}

// Reads the collider points as stored, without applying a transform. The comparisons are strict,
// so when several points share the outermost x, the first one visited supplies the height.
GroundEnds EndsOf(const engine::GameObject& piece) {
    GroundEnds e;
    for (auto* edge : piece.GetComponents<engine::EdgeCollider2D>()) {
        for (const auto& p : edge->points()) {
            if (p.x < e.minX) {
                e.minX = p.x;
                e.yAtMin = p.y;
            }
            if (p.x > e.maxX) {
                e.maxX = p.x;
                e.yAtMax = p.y;
            }
        }
    }
    return e;
}

std::vector<const PropCtrl*> PropsOf(const engine::GameObject& piece, PropCtrl::PropType type) {
    std::vector<const PropCtrl*> out;
    for (auto* p : piece.GetComponentsInChildren<PropCtrl>(true)) {
        if (p->Type == type) {
            out.push_back(p);
        }
    }
    return out;
}

// Works on the real asset folder, which FindRoot looks up. The component types are registered
// before anything is loaded, since templates refer to them by name.
class ShippedMaps : public ::testing::Test {
protected:
    void SetUp() override {
        engine::RegisterPhysicsComponents();
        engine::RegisterRenderComponents();
        RegisterMapComponents();
        RegisterPropComponents();
        RegisterCarComponents();
        engine::Assets::SetRoot(engine::Assets::FindRoot({}));
        ASSERT_FALSE(engine::Assets::Root().empty());
    }
    void TearDown() override { engine::Assets::Reset(); }

    // Reports a failed load together with its path and the reason from TryLoad, but lets the test
    // go on. Callers get null in that case and need an ASSERT of their own before using the asset.
    template <class T>
    static std::shared_ptr<T> Load(const std::string& path) {
        std::string error;
        auto asset = engine::Assets::TryLoad<T>(path, error);
        EXPECT_TRUE(asset) << path << ": " << error;
        return asset;
    }
};

TEST_F(ShippedMaps, EndlessPiecesLoadAndChainInEveryStep) {
    auto setting = Load<EndlessSetting>("Setting/EndlessSetting");
    ASSERT_TRUE(setting);
    ASSERT_GE(setting->Endless.size(), 5u);
    // The streamer leaves a step only when the score exceeds its bound, so with the largest int
    // here the last step has no end.
    EXPECT_EQ(setting->Endless.back().Grade, std::numeric_limits<std::int32_t>::max());
    EXPECT_FALSE(setting->AddTimeSet.empty());
    for (std::size_t s = 0; s < setting->Endless.size(); ++s) {
        const ::Endless& step = setting->Endless[s];
        EXPECT_GE(step.MapNum, 8) << s;
        if (s + 1 < setting->Endless.size()) {
            // Bounds must rise from step to step; with an equal or lower one, a score that opened
            // the next step would already be enough to leave it.
            EXPECT_LT(step.Grade, setting->Endless[s + 1].Grade) << s;
        }
        // MapNum is a count, so the pieces are numbered 0 to MapNum - 1. A file with the number
        // MapNum itself would be a piece that the streamer does not know about.
        EXPECT_FALSE(engine::Assets::Resolve(engine::Format("AllMaps/Endless/Map{0}/Map{1}", s, step.MapNum),
                                             {".json"}))
            << "a piece beyond MapNum in step " << s;
        std::vector<std::pair<int, int>> codes;
        bool obstacle = false;
        std::set<PropCtrl::PropType> optionalKinds;
        for (int n = 0; n < step.MapNum; ++n) {
            const std::string path = MapCtrl::PiecePath(static_cast<std::int32_t>(s) * MapCtrl::MapAdj + n);
            auto tmpl = Load<engine::Template>(path);
            ASSERT_TRUE(tmpl);
            const engine::GameObject& root = *tmpl->root();
            const auto* map = root.GetComponent<MapCtrl>();
            ASSERT_TRUE(map) << path;
            EXPECT_EQ(root.tag(), "Map") << path;
            EXPECT_EQ(root.layer(), 8) << path;
            EXPECT_GT(map->Long, 50) << path;
            codes.emplace_back(map->In, map->Out);
            // The ground starts under the car's start point at the entry height and ends at Long at
            // the exit height, so the next piece's start lies under this one's end.
            const GroundEnds e = EndsOf(root);
            EXPECT_LE(e.minX, -1.0f) << path;
            // One height code stands for 10 units: a piece with In 1 must have its ground start at
            // y = 10, one with In 0 at y = 0.
            EXPECT_FLOAT_EQ(e.yAtMin, static_cast<float>(map->In * 10)) << path;
            EXPECT_NEAR(e.maxX, map->Long, 1e-3) << path;
            EXPECT_FLOAT_EQ(e.yAtMax, static_cast<float>(map->Out * 10)) << path;
            for (const auto& pc : map->Prop) {
                ASSERT_TRUE(pc.Prop) << path;
                // Draws run from 1 to 100, so 100 already means that the prop is shown each time.
                EXPECT_LE(pc.Odds, 100) << path;
                if (const auto* p = pc.Prop->GetComponent<PropCtrl>()) {
                    // Gathered over all pieces of the step: a kind need not appear in each piece,
                    // but has to turn up somewhere in the step.
                    optionalKinds.insert(p->Type);
                }
            }
            // Props that hide themselves must be redrawn when a pooled piece comes back.
            for (auto type :
                 {PropCtrl::PropType::AddTime, PropCtrl::PropType::Star, PropCtrl::PropType::AddKey}) {
                for (const PropCtrl* p : PropsOf(root, type)) {
                    EXPECT_TRUE(
                        std::any_of(map->Prop.begin(), map->Prop.end(),
                                    [&](const PropCon& c) { return c.Prop.Get() == &p->gameObject(); }))
                        << path << " " << p->gameObject().name();
                }
            }
            // Any Rigidbody2D below a piece's root counts as a moving obstacle.
            obstacle = obstacle || !root.GetComponentsInChildren<engine::Rigidbody2D>(true).empty();
        }
        EXPECT_EQ(codes.front().first, 0) << "piece 0 of step " << s << " must fit exit code 0";
        for (const auto& [in, out] : codes) {
            // The streamer's own rule, In not above Out, applied to each exit in the step. An exit
            // that no piece fits would end the sequence early.
            EXPECT_TRUE(
                std::any_of(codes.begin(), codes.end(), [&](const auto& c) { return c.first <= out; }))
                << "nothing follows exit " << out << " in step " << s;
        }
        // Holds in both directions: the first step must have no obstacle at all, and each later
        // one needs at least one.
        EXPECT_EQ(obstacle, s > 0) << "moving obstacles from the second step on, step " << s;
        for (auto kind :
             {PropCtrl::PropType::SpeedUp, PropCtrl::PropType::AddTime, PropCtrl::PropType::Tip}) {
            EXPECT_TRUE(optionalKinds.contains(kind))
                << "step " << s << " has no optional prop of kind " << static_cast<int>(kind);
        }
    }
}

TEST_F(ShippedMaps, LevelsAndRacesMatchTheirTuningAndCanBeFinished) {
    auto levels = Load<LevelSetting>("Setting/LevelSetting");
    auto racing = Load<RacingSetting>("Setting/RacingSetting");
    ASSERT_TRUE(levels && racing);
    ASSERT_GE(levels->Units.size(), 5u);
    ASSERT_GE(racing->Racing.size(), 2u);
    // Puts levels and races into one form, so that the loop below can check both and differ only
    // where these two flags say so.
    struct Level {
        std::string folder;
        ALevelMap map;
        bool racing;
        bool tutorial;
    };
    std::vector<Level> all;
    for (std::size_t u = 0; u < levels->Units.size(); ++u) {
        EXPECT_GE(levels->Units[u].Levels.size(), 6u);
        EXPECT_FALSE(levels->Units[u].Gifts.empty());
        for (const AGift& g : levels->Units[u].Gifts) {
            // The limit is the number of levels in the unit: with six levels, no gift may ask for
            // more than 6.
            EXPECT_LE(g.NeedStar, levels->Units[u].Levels.size()) << "unit " << u;
        }
        for (std::size_t l = 0; l < levels->Units[u].Levels.size(); ++l) {
            // Only levels 0 to 2 of the first unit are marked as tutorials; these must contain
            // teaching props, and all the others must have none.
            all.push_back({engine::Format(GameMain::ChallengeMapPath, u, l), levels->Units[u].Levels[l],
                           false, u == 0 && l < 3});
        }
    }
    for (std::size_t u = 0; u < racing->Racing.size(); ++u) {
        EXPECT_GE(racing->Racing[u].Levels.size(), 5u);
        for (std::size_t l = 0; l < racing->Racing[u].Levels.size(); ++l) {
            all.push_back(
                {engine::Format(GameMain::RacingMapPath, u, l), racing->Racing[u].Levels[l], true, false});
        }
    }
    for (const Level& level : all) {
        EXPECT_FALSE(
            engine::Assets::Resolve(level.folder + engine::Format("/Map{0}", level.map.MapNum), {".json"}))
            << level.folder << " has more pieces than MapNum";
        int passes = 0, stars = 0, teaching = 0;
        float x = 0;
        for (int n = 0; n < level.map.MapNum; ++n) {
            const std::string path = level.folder + engine::Format("/Map{0}", n);
            auto tmpl = Load<engine::Template>(path);
            ASSERT_TRUE(tmpl);
            const engine::GameObject& root = *tmpl->root();
            EXPECT_EQ(root.tag(), "Map") << path;
            EXPECT_EQ(root.layer(), 8) << path;
            // The two kinds of piece have different controllers, each with its own Long, so the
            // type to ask for depends on where the piece was found.
            const float length = level.racing ? root.GetComponent<RacingMapCtrl>()->Long
                                              : root.GetComponent<LevelMapCtrl>()->Long;
            EXPECT_GT(length, 30) << path;
            const GroundEnds e = EndsOf(root);
            if (n == 0) {
                // The car starts at x = 0 just above the ground, with ground behind it.
                EXPECT_LE(e.minX, -10) << path;
                const auto ground = GroundAt(root, 0);
                ASSERT_TRUE(ground) << path;
                // The ground at the start has to lie below the start height by less than 3: for a
                // height of 4 it must be above 1 and below 4. The car then neither starts inside
                // the ground nor falls far onto it.
                EXPECT_LT(*ground, level.map.StarPosY) << path;
                EXPECT_GT(*ground, level.map.StarPosY - 3.0f) << path;
            } else {
                // Pieces are laid end to end, so x = 0 in this piece is the end of the one before.
                // Ground that began further right would leave a gap there.
                EXPECT_LE(e.minX, 0) << path << " leaves a hole at its start";
            }
            if (level.racing) {
                // The racing controller switches on the child at index 1 when it starts, so that
                // child has to exist and be hidden until then.
                ASSERT_GE(root.children().size(), 2u) << path;
                EXPECT_FALSE(root.children()[1]->activeSelf()) << path << ": the racing parts start hidden";
            }
            passes += static_cast<int>(PropsOf(root, PropCtrl::PropType::Pass).size());
            stars += static_cast<int>(PropsOf(root, PropCtrl::PropType::Star).size());
            teaching += static_cast<int>(PropsOf(root, PropCtrl::PropType::Teaching).size());
            x += length;
        }
        // These are totals over all pieces of a level: one Pass prop, and three stars in a level
        // but none in a race. The pieces may share them out in any way.
        EXPECT_EQ(passes, 1) << level.folder;
        EXPECT_EQ(stars, level.racing ? 0 : 3) << level.folder;
        EXPECT_EQ(teaching > 0, level.tutorial) << level.folder;
        EXPECT_GT(x, 200) << level.folder;
    }
}

TEST_F(ShippedMaps, NoMapFileLiesOutsideTheTuning) {
    // Every file under AllMaps is a piece some tuning entry builds, or the backdrop.
    auto endless = Load<EndlessSetting>("Setting/EndlessSetting");
    auto levels = Load<LevelSetting>("Setting/LevelSetting");
    auto racing = Load<RacingSetting>("Setting/RacingSetting");
    ASSERT_TRUE(endless && levels && racing);
    // The backdrop is the one map file that no tuning entry leads to, so it is entered by hand.
    std::set<std::string> expected = {"AllMaps/Space"};
    for (std::size_t s = 0; s < endless->Endless.size(); ++s) {
        for (int n = 0; n < endless->Endless[s].MapNum; ++n) {
            expected.insert(MapCtrl::PiecePath(static_cast<std::int32_t>(s) * MapCtrl::MapAdj + n));
        }
    }
    for (std::size_t u = 0; u < levels->Units.size(); ++u) {
        for (std::size_t l = 0; l < levels->Units[u].Levels.size(); ++l) {
            for (int n = 0; n < levels->Units[u].Levels[l].MapNum; ++n) {
                expected.insert(engine::Format(GameMain::ChallengeMapPath, u, l) +
                                engine::Format("/Map{0}", n));
            }
        }
    }
    for (std::size_t u = 0; u < racing->Racing.size(); ++u) {
        for (std::size_t l = 0; l < racing->Racing[u].Levels.size(); ++l) {
            for (int n = 0; n < racing->Racing[u].Levels[l].MapNum; ++n) {
                expected.insert(engine::Format(GameMain::RacingMapPath, u, l) + engine::Format("/Map{0}", n));
            }
        }
    }
    std::set<std::string> found;
    const fs::path assets = engine::Assets::Root();
    for (const auto& entry : fs::recursive_directory_iterator(assets / "AllMaps")) {
        if (entry.is_regular_file()) {
            fs::path rel = fs::relative(entry.path(), assets);
            // Brought to the form that the expected names have: relative to the asset root,
            // without extension and with forward slashes. A file AllMaps/Space.json thus becomes
            // "AllMaps/Space".
            found.insert(rel.replace_extension().generic_string());
        }
    }
    // Comparing whole sets finds both errors: a file that no entry uses, and an entry whose file
    // does not exist.
    EXPECT_EQ(found, expected);
}

TEST_F(ShippedMaps, BackdropAndMaterialLoad) {
    auto space = Load<engine::Template>("AllMaps/Space");
    ASSERT_TRUE(space);
    // The follower has to sit on the template's root, as it moves the object it is attached to.
    EXPECT_TRUE(space->root()->GetComponent<SpaceCtrl>());
    auto mat = Load<engine::Material>("Material/Map");
    ASSERT_TRUE(mat);
    EXPECT_TRUE(mat->HasColor("_Color"));
    EXPECT_TRUE(mat->HasColor("_GlowColor"));
}

} // namespace
