/*
 * Checks the data layer by feeding small inputs through it: a two-level map, records saved to and
 * read from XML, configuration objects loaded from asset files, and static helpers for hashes,
 * random picks, geometry, textures and device ids. Records describe themselves through
 * VisitFields, so one function serves both writing and reading. The configuration tests write real
 * files to a temporary directory, point the static asset root at it, and reset both afterwards.
 * Several results live in static state (load counters, the machine id, the formatted addresses),
 * so the order of calls inside a test matters.
 */
#include "LogCapture.h"
#include "NetTestDir.h"
#include "game/data/CommonTool.h"
#include "game/data/ConfigMgr.h"
#include "game/data/GameConst.h"
#include "game/data/MultiKeyDictionary.h"
#include "game/data/XmlTool.h"

#include "engine/assets/AssetLoader.h"
#include "engine/assets/Assets.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Random.h"
#include "engine/render/Texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using OrvelBasic::Common::CfgAttribute;
using OrvelBasic::Common::CommonTool;
using OrvelBasic::Common::ConfigMgr;
using OrvelBasic::Common::MultiKeyDictionary;
using OrvelBasic::Common::XmlTool;

namespace {

std::filesystem::path FreshDir(const std::string& name) {
    return halvex_test::FreshTempDir("data_" + name);
}

// Parent folders are created first because an output stream does not create them. Binary mode
// keeps the bytes as given, and an existing file is truncated, which the reload test relies on.
// The stream is a temporary, so the text is flushed and closed before the next statement reads it.
void WriteFile(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

TEST(MultiKeyDictionary, IndexingCreatesTheInnerMapAndContainsKeyNeedsBothLevels) {
    MultiKeyDictionary<int, std::string, int> d;
    EXPECT_FALSE(d.ContainsKey(1, "a"));
    EXPECT_EQ(d.Count(), 0u); // asking creates nothing
    d[1]["a"] = 5;
    // Indexing alone is enough to create outer key 2 with an empty inner map, which is why
    // ContainsKey(2) holds below while ContainsKey(2, "a") does not.
    d[2];
    EXPECT_TRUE(d.ContainsKey(1, "a"));
    EXPECT_FALSE(d.ContainsKey(1, "b"));
    EXPECT_FALSE(d.ContainsKey(2, "a"));
    EXPECT_TRUE(d.ContainsKey(2));
    ASSERT_NE(d.Find(1, "a"), nullptr);
    EXPECT_EQ(*d.Find(1, "a"), 5);
    EXPECT_TRUE(d.Remove(1, "a"));
    EXPECT_FALSE(d.ContainsKey(1, "a"));
    // Count counts outer keys. Removing the last entry under 1 leaves its empty inner map in
    // place, so keys 1 and 2 both remain.
    EXPECT_EQ(d.Count(), 2u);
}

struct Part {
    std::string name;
    float size = 0;
    void VisitFields(engine::FieldVisitor& v) {
        engine::Field(v, "name", name);
        engine::Field(v, "size", size);
    }
    bool operator==(const Part&) const = default;
};

// Mixes the field kinds the XML code must handle: numbers, a flag, text, a list of numbers, a
// nested record, a list of records and a vector. The defaulted equality compares all members, so a
// new member that a test sets but VisitFields omits makes the round trip fail.
struct Machine {
    std::int32_t id = 0;
    float speed = 0;
    bool on = false;
    std::string label;
    std::vector<std::int32_t> gears;
    Part main;
    std::vector<Part> parts;
    engine::Vec2 at;
    void VisitFields(engine::FieldVisitor& v) {
        engine::Field(v, "id", id);
        engine::Field(v, "speed", speed);
        engine::Field(v, "on", on);
        engine::Field(v, "label", label);
        engine::Field(v, "gears", gears);
        engine::Field(v, "main", main);
        engine::Field(v, "parts", parts);
        engine::Field(v, "at", at);
    }
    bool operator==(const Machine&) const = default;
};

TEST(XmlTool, RecordsRoundTripThroughTheirXmlText) {
    Machine m;
    m.id = -7;
    // 0.1f has no exact binary form. The text must still be the short "0.1", not a longer
    // expansion, and must parse back to the same float because the final comparison is exact.
    m.speed = 0.1f;
    m.on = true;
    // The angle bracket, ampersand and quotes have meaning in XML, so this label survives only if
    // writing escapes them and reading undoes it.
    m.label = "a < b & \"c\"";
    m.gears = {1, 2, 3};
    m.main = {"engine", 2.5f};
    m.parts = {{"wheel", 1}, {"seat", 0.5f}};
    m.at = {1.5f, -2};
    auto xml = XmlTool::SaveToXml(&m);
    ASSERT_TRUE(xml);
    EXPECT_NE(xml->find("<Machine>"), std::string::npos) << *xml;
    EXPECT_NE(xml->find("<speed>0.1</speed>"), std::string::npos) << *xml;
    std::string error;
    auto back = XmlTool::LoadFromXml<Machine>(*xml, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, m);

    // The second argument replaces the type name as the root element.
    auto named = XmlTool::SaveToXml(&m, "Config");
    ASSERT_TRUE(named);
    EXPECT_NE(named->find("<Config>"), std::string::npos);
    // A null pointer carries no type to deduce, hence the explicit template argument. The result
    // is empty rather than an empty document.
    EXPECT_FALSE(XmlTool::SaveToXml<Machine>(nullptr));
}

TEST(XmlTool, ReadingKeepsMissingFieldsIgnoresUnknownOnesAndRefusesBadText) {
    std::string error;
    auto m = XmlTool::LoadFromXml<Machine>("<Machine><label>x</label><other>1</other></Machine>", error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->label, "x");
    EXPECT_EQ(m->id, 0);
    EXPECT_TRUE(m->gears.empty());

    EXPECT_FALSE(XmlTool::LoadFromXml<Machine>("", error));
    // One input per kind of failure: a closing tag that does not match, a word where a number
    // belongs, a word that is no boolean, and text without any element.
    for (const char* bad : {"<Machine><id>1</Machine>", "<Machine><id>one</id></Machine>",
                            "<Machine><on>maybe</on></Machine>", "not xml"}) {
        // Cleared on each pass so that a message left by the previous input cannot satisfy the
        // check below.
        error.clear();
        EXPECT_FALSE(XmlTool::LoadFromXml<Machine>(bad, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

// Configuration classes for the loader, counting how often their files are read.
struct XmlCfg {
    static constexpr CfgAttribute Cfg{"Config/XmlCfg.xml"};
    // Static because a reload builds a new object; a member counter would start again with it.
    // SetUp sets it back to zero for each test.
    static inline int inits = 0;
    static inline bool otherFileHeld = false;
    std::int32_t level = 0;
    void VisitFields(engine::FieldVisitor& v) { engine::Field(v, "level", level); }
    // Runs as part of loading, after which the manager hands out the object. JsonCfg has no such
    // method and still loads, so Init is optional. The cache query records whether the other
    // class's file is held at exactly this moment, which cannot be seen from outside the load.
    void Init() {
        ++inits;
        otherFileHeld =
            engine::Assets::IsCached("Config/JsonCfg.json", engine::AssetType::Of<engine::TextAsset>());
    }
};
struct JsonCfg {
    static constexpr CfgAttribute Cfg{"Config/JsonCfg.json"};
    std::string title;
    std::vector<std::int32_t> steps;
    void VisitFields(engine::FieldVisitor& v) {
        engine::Field(v, "title", title);
        engine::Field(v, "steps", steps);
    }
};
// The path ends in neither .xml nor .json and no such file is written. The default of 3, unlike
// zero, shows that the object was really default-constructed.
struct PlainCfg {
    static constexpr CfgAttribute Cfg{"Config/Nothing"};
    std::int32_t value = 3;
    void VisitFields(engine::FieldVisitor& v) { engine::Field(v, "value", value); }
};
struct BrokenCfg {
    static constexpr CfgAttribute Cfg{"Config/Broken.json"};
    std::int32_t value = 0;
    void VisitFields(engine::FieldVisitor& v) { engine::Field(v, "value", value); }
};
// Has no Cfg member at all, so the manager has no path to load from and must report that instead.
struct NoCfg {
    std::int32_t value = 0;
    void VisitFields(engine::FieldVisitor& v) { engine::Field(v, "value", value); }
};

class ConfigMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = FreshDir("cfg");
        WriteFile(root / "Config/XmlCfg.xml", "<XmlCfg><level>4</level></XmlCfg>");
        WriteFile(root / "Config/JsonCfg.json", R"({"title":"t","steps":[1,2]})");
        WriteFile(root / "Config/Broken.json", R"({"value":)");
        engine::Assets::SetRoot(root);
        XmlCfg::inits = 0;
    }
    void TearDown() override {
        // The asset root and cache are static and would outlast the fixture, so they are reset
        // before the directory they refer to is deleted.
        engine::Assets::Reset();
        std::filesystem::remove_all(root);
    }

    std::filesystem::path root;
    engine::AssetLoader loader;
};

TEST_F(ConfigMgrTest, GetLoadsOnceAndReloadReplacesTheCachedObject) {
    ConfigMgr mgr(loader);
    auto first = mgr.Get<XmlCfg>();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->level, 4);
    EXPECT_EQ(mgr.Get<XmlCfg>(), first);
    EXPECT_EQ(XmlCfg::inits, 1);
    // Released right after the load.
    EXPECT_FALSE(engine::Assets::IsCached("Config/XmlCfg.xml", engine::AssetType::Of<engine::TextAsset>()));

    WriteFile(root / "Config/XmlCfg.xml", "<XmlCfg><level>9</level></XmlCfg>");
    // Passing true skips the cached object and reads the file again, so the level goes from 4 to 9
    // and Init runs a second time.
    auto reloaded = mgr.Get<XmlCfg>(true);
    ASSERT_TRUE(reloaded);
    EXPECT_NE(reloaded, first);
    EXPECT_EQ(reloaded->level, 9);
    EXPECT_EQ(XmlCfg::inits, 2);

    // After removal the next Get finds nothing cached and loads from disk, which brings the count
    // to 3.
    mgr.Remove<XmlCfg>();
    EXPECT_EQ(mgr.Get<XmlCfg>()->level, 9);
    EXPECT_EQ(XmlCfg::inits, 3);

    auto json = mgr.Get<JsonCfg>();
    ASSERT_TRUE(json);
    EXPECT_EQ(json->title, "t");
    EXPECT_EQ(json->steps, (std::vector<std::int32_t>{1, 2}));
    auto plain = mgr.Get<PlainCfg>();
    ASSERT_TRUE(plain); // other endings: a default object
    EXPECT_EQ(plain->value, 3);
}

TEST_F(ConfigMgrTest, PreloadsReleaseTheirHandlesOnlyOnceAllAreLoaded) {
    // The order matters: JsonCfg comes first so that its file has already been loaded when
    // XmlCfg::Init looks for it.
    const ConfigMgr::Preload preloads[] = {ConfigMgr::PreloadOf<JsonCfg>(), ConfigMgr::PreloadOf<XmlCfg>()};
    ConfigMgr mgr(loader, preloads);
    EXPECT_TRUE(XmlCfg::otherFileHeld); // the first class's file was still held while the second loaded
    EXPECT_FALSE(engine::Assets::IsCached("Config/JsonCfg.json", engine::AssetType::Of<engine::TextAsset>()));
    EXPECT_EQ(XmlCfg::inits, 1);
    // Preloading happened in the constructor, so this call is served from the cache and Init does
    // not run again.
    mgr.Get<XmlCfg>();
    EXPECT_EQ(XmlCfg::inits, 1);
}

TEST_F(ConfigMgrTest, ClassesWithoutAFileOrWithABrokenOneGiveNothing) {
    ConfigMgr mgr(loader);
    halvex_test::LogCapture log;
    EXPECT_EQ(mgr.Get<NoCfg>(), nullptr);
    EXPECT_EQ(mgr.Get<BrokenCfg>(), nullptr);
    const auto texts = log.TakeTexts();
    ASSERT_FALSE(texts.empty());
    // The class without a path was requested first, so its message leads; the last message must
    // name the file that failed to parse.
    EXPECT_EQ(texts[0], "NoCfg no CfgAttribute");
    EXPECT_NE(texts.back().find("Broken.json"), std::string::npos);
}

TEST(CommonTool, Md5TextOfKnownInputs) {
    // Sixteen digest bytes become 32 lowercase digits. Small bytes need their leading zero: the
    // second byte for "abc" is 01, and printing it as "1" would shorten the text.
    EXPECT_EQ(CommonTool::GetMD5String(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(CommonTool::GetMD5String("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(CommonTool, ByteToStringDecodesAsciiAndTrimsPathCharacters) {
    // With trimming, the zero byte and '<' go from the front, and the newline and '|' from the
    // back. Byte 200 lies outside ASCII and becomes '?', which leaves "a?b".
    const std::vector<std::uint8_t> bytes = {0, '<', 'a', 200, 'b', '|', '\n'};
    EXPECT_EQ(CommonTool::ByteToString(bytes, true), "a?b");
    // The explicit length of 7 is needed because the text starts with a zero byte, which would
    // otherwise end the literal at once.
    EXPECT_EQ(CommonTool::ByteToString(bytes, false), std::string("\0<a?b|\n", 7));
}

TEST(CommonTool, RandomNumsAreDistinctAndCoverTheRange) {
    engine::Random::InitState(11);
    // With two arguments the range starts at 0 and the first argument is its exclusive end.
    // Drawing 5 of 5 must give every value once, in random order, hence the sort.
    auto all = CommonTool::RandomNums(5, 5);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<std::int32_t>{0, 1, 2, 3, 4}));

    auto some = CommonTool::RandomNums(100, 110, 6);
    EXPECT_EQ(std::set<std::int32_t>(some.begin(), some.end()).size(), 6u);
    for (auto n : some) {
        EXPECT_GE(n, 100);
        EXPECT_LT(n, 110);
    }
    // The width of this range is 4294967295, which overflows a signed 32-bit integer, so the
    // arithmetic inside has to be wider or unsigned.
    auto wide = CommonTool::RandomNums(INT32_MIN, INT32_MAX, 3);
    EXPECT_EQ(std::set<std::int32_t>(wide.begin(), wide.end()).size(), 3u);

    halvex_test::LogCapture log;
    EXPECT_EQ(CommonTool::RandomNums(3, 10).size(), 3u); // more than the range holds: cut, logged
    EXPECT_FALSE(log.Lines().empty());
    EXPECT_TRUE(CommonTool::RandomNums(5, 5, 2).empty());
}

TEST(CommonTool, RandomNumArrFollowsTheWeights) {
    engine::Random::InitState(5);
    // The weights sum to 4, so 40000 draws should give about 30000 for index 1 and 10000 for index
    // 2, a ratio of 3. The fixed seed makes the counts repeatable, and index 0 has no weight to be
    // drawn with.
    const std::int32_t weights[] = {0, 3, 1};
    int counts[3] = {};
    for (int i = 0; i < 40000; ++i) {
        ++counts[CommonTool::RandomNumArr(weights)];
    }
    EXPECT_EQ(counts[0], 0);
    const double ratio = static_cast<double>(counts[1]) / counts[2];
    EXPECT_GT(ratio, 2.7);
    EXPECT_LT(ratio, 3.3);
    EXPECT_EQ(CommonTool::RandomNumArr({}), -1);
    const std::int32_t zeros[] = {0, 0};
    EXPECT_EQ(CommonTool::RandomNumArr(zeros), 1); // no weight anywhere: the last index
}

TEST(CommonTool, PointOfLineAndPlane) {
    // The arguments are a point and direction for the line, then a normal and point for the plane.
    // The height gap is 5 and the direction climbs 2 per step, so 2.5 steps reach (1, 2, 5); the
    // direction need not have unit length.
    auto p = CommonTool::PointOfLineAndPlane({1, 2, 0}, {0, 0, 2}, {0, 0, 1}, {0, 0, 5});
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, (engine::Vec3{1, 2, 5}));
    // A line parallel to the plane, and below it a zero direction, both have a zero dot product
    // with the normal, so there is no single crossing point to return.
    EXPECT_FALSE(CommonTool::PointOfLineAndPlane({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 5}));
    EXPECT_FALSE(CommonTool::PointOfLineAndPlane({0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 5}));
}

TEST(CommonTool, ScaleTexureSamplesBilinearly) {
    auto src = engine::Texture::Create(2, 1);
    src->SetPixel(0, 0, engine::Color::Black());
    src->SetPixel(1, 0, engine::Color::White());
    EXPECT_EQ(CommonTool::ScaleTexure(src, 2, 1), src);
    // Column x samples at x / 4, which is texel position x / 2 - 0.5. That gives -0.5 (held at the
    // edge), 0, 0.5 and 1, hence red values 0, 0, 0.5 and 1.
    auto big = CommonTool::ScaleTexure(src, 4, 1);
    ASSERT_TRUE(big);
    ASSERT_EQ(big->Width(), 4);
    // Samples at u = 0, 0.25, 0.5, 0.75 of a black-to-white pair: flat, then rising.
    std::vector<float> reds;
    for (int x = 0; x < 4; ++x) {
        reds.push_back(big->GetPixel(x, 0).r);
    }
    EXPECT_NEAR(reds[0], 0, 0.01);
    EXPECT_NEAR(reds[1], 0, 0.01);
    EXPECT_NEAR(reds[2], 0.5, 0.01);
    EXPECT_NEAR(reds[3], 1, 0.01);
    EXPECT_EQ(CommonTool::ScaleTexure(nullptr, 4, 4), nullptr);
    EXPECT_EQ(CommonTool::ScaleTexure(src, 0, 4), nullptr);
}

TEST(MachineId, StableForAnInstallationAndNeverAHardwareSerial) {
    const auto dir = FreshDir("machine");
    // Sets the static id that GetMachineID returns, so it must run first; calling it again with
    // another directory replaces the id.
    ASSERT_TRUE(CommonTool::InitMachineID(dir));
    const std::string id = CommonTool::GetMachineID();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);

    // A later run reads the same identifier back.
    std::string error;
    auto device = CommonTool::LoadDeviceId(dir, error);
    ASSERT_TRUE(device) << error;
    EXPECT_EQ(CommonTool::GetMD5String(*device), id);
    ASSERT_TRUE(CommonTool::InitMachineID(dir));
    EXPECT_EQ(CommonTool::GetMachineID(), id);

    // Another installation gets another one.
    const auto other = FreshDir("machine_other");
    ASSERT_TRUE(CommonTool::InitMachineID(other));
    EXPECT_NE(CommonTool::GetMachineID(), id);

    // Neither the identifier nor the id comes from the machine's own serials.
    for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id", "/sys/class/dmi/id/product_uuid",
                             "/sys/class/dmi/id/product_serial"}) {
        std::string serial;
        // These files may be absent or unreadable on the host. Such entries are skipped, so the
        // loop compares just what it can read.
        if (!engine::TextAsset::ReadFile(file, 4096, serial, error)) {
            continue;
        }
        // A trailing newline or space would make the serial differ from the identifier even if
        // both came from the same source.
        while (!serial.empty() && (serial.back() == '\n' || serial.back() == ' ')) {
            serial.pop_back();
        }
        EXPECT_NE(*device, serial) << file;
        EXPECT_NE(id, CommonTool::GetMD5String(serial)) << file;
    }
    std::filesystem::remove_all(dir);
    std::filesystem::remove_all(other);
}

TEST(MachineId, AMalformedIdentifierFileIsReplaced) {
    const auto dir = FreshDir("machine_bad");
    WriteFile(dir / std::string(CommonTool::kDeviceIdFile), "not an id");
    std::string error;
    auto device = CommonTool::LoadDeviceId(dir, error);
    ASSERT_TRUE(device) << error;
    EXPECT_EQ(device->size(), 32u);
    // Getting the same value twice shows that the replacement was written to disk, not just
    // generated in memory.
    auto again = CommonTool::LoadDeviceId(dir, error);
    EXPECT_EQ(again, device);
    std::filesystem::remove_all(dir);
}

TEST(GameConst, RuleFileAddressesAreFormattedOnce) {
    // The host must be set before the first ADCfgUrl call in the process, because that call fixes
    // the addresses and later changes to the host have no effect.
    GameConst::ConfigHost = "http://cfg.example:1";
    const auto& urls = GameConst::ADCfgUrl();
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0], "http://cfg.example:1/Config/4/1/ADRuleCfg_Android.json");
    GameConst::ConfigHost = "changed";
    EXPECT_EQ(GameConst::ADCfgUrl()[0], urls[0]);
}

} // namespace
