/*
 * Tests the life of a recorded run: its byte format, its files on disk, the loading of teaching
 * runs, the ghost that replays it, and the tutorial overlay that pauses the game. The codec tests
 * compare against a stream assembled by hand, and the file tests use that same stream as their
 * reference. The scene tests advance a loop by hand, one 0.02 s physics step per frame, so
 * positions and event times can be worked out exactly. Much of the state is global (data folder,
 * asset root, run state, GameMain::Ins, time scale), so the fixtures set it before each test and
 * put it back afterwards.
 */
#include "LogCapture.h"
#include "NetTestDir.h"
#include "game/base/EventManager.h"
#include "game/base/RunState.h"
#include "game/core/GameMain.h"
#include "game/world/CarComponents.h"
#include "game/world/GhostPlayerCtrl.h"
#include "game/world/RecordComponents.h"
#include "game/world/RecordCtrl.h"
#include "game/world/RecordFile.h"
#include "game/world/Teaching.h"
#include "game/world/WheelCtrl.h"
#include "protocol/Nrbf.h"

#include "engine/assets/Assets.h"
#include "engine/core/Clock.h"
#include "engine/core/Loop.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/Button.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Frames = std::vector<Tumbrax::AFrameDate>;
using Bytes = std::vector<std::uint8_t>;

// ---- record files --------------------------------------------------------------------------------

/// Little-endian pieces of a stream, written independently of the codec.
struct Golden {
    // The appenders return the object itself, so a record can be written as one chain in stream
    // order.
    Bytes b;
    Golden& U8(std::uint8_t v) {
        b.push_back(v);
        return *this;
    }
    // Going through the unsigned type keeps the two's complement bits: -567 is 0xFDC9 and is
    // written as C9 FD.
    Golden& I16(std::int16_t v) {
        const auto u = static_cast<std::uint16_t>(v);
        return U8(static_cast<std::uint8_t>(u)).U8(static_cast<std::uint8_t>(u >> 8));
    }
    // Low byte first: 300 gives 2C 01 00 00.
    Golden& I32(std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i) {
            U8(static_cast<std::uint8_t>(u >> (8 * i)));
        }
        return *this;
    }
    // The format stores lengths in groups of seven bits, so a length of 128 or more would need a
    // second byte. The longest string here, the library name, has 62.
    Golden& Lps(std::string_view s) { // strings below 128 bytes: one length byte
        U8(static_cast<std::uint8_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
};

// Two frames, because the stream describes the frame class with the first one and the second
// merely refers back to it. The values cover both signs and the largest angle, 3599.
const LocalSeve kSeve{3, Frames{{123, -567, 3599}, {-1, 0, 7}}};

/// The file of kSeve, byte for byte.
Bytes GoldenFile() {
    // Object numbers tie the records together: 1 is the run, 3 its frame array, 4 and 5 the
    // frames. Number 2 is the library that the class records name.
    Golden g;
    g.U8(0x00).I32(1).I32(-1).I32(1).I32(0); // header: root object 1, header id -1, version 1.0
    g.U8(0x0C).I32(2).Lps("Tumbrax, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null"); // library 2
    g.U8(0x05).I32(1).Lps("Tumbrax.GameShadowRequestList"); // class record of object 1
    g.I32(5).Lps("Rank").Lps("Chapter").Lps("Level").Lps("CarID").Lps("by");
    g.U8(0).U8(0).U8(0).U8(0).U8(4);                    // four primitives, then a class
    g.U8(8).U8(8).U8(8).U8(8);                          // Int32 x 4
    g.Lps("Tumbrax.AFrameDate[]").I32(2);               // the class of `by`, in library 2
    g.I32(2);                                           // the record's library
    g.I32(0).I32(0).I32(0);                             // Rank, Chapter, Level: unused
    g.I32(3);                                           // CarID: car 3
    g.U8(0x09).I32(3);                                  // by: reference to object 3
    g.U8(0x07).I32(3).U8(0).I32(1).I32(2);              // BinaryArray 3: single, rank 1, 2 elements
    g.U8(4).Lps("Tumbrax.AFrameDate").I32(2);           // of class AFrameDate
    g.U8(0x09).I32(4).U8(0x09).I32(5);                  // elements: objects 4 and 5
    g.U8(0x05).I32(4).Lps("Tumbrax.AFrameDate").I32(3); // object 4 with its class record
    g.Lps("X").Lps("Y").Lps("R").U8(0).U8(0).U8(0).U8(7).U8(7).U8(7).I32(2); // three Int16
    g.I16(123).I16(-567).I16(3599);                                          // X, Y, R
    g.U8(0x01).I32(5).I32(4).I16(-1).I16(0).I16(7);                          // object 5, class of object 4
    g.U8(0x0B);                                                              // end
    return g.b;
}

constexpr std::size_t kCarIdOffset = 202; // where CarID's four bytes start in GoldenFile()

// The temporary stream closes at the end of the statement, so the bytes are on file before the
// caller reads them. Existing content is replaced.
void WriteBytes(const fs::path& file, const Bytes& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A failed read is reported as a test failure but does not stop the caller.
Bytes ReadBytes(const fs::path& file) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(RecordFile::Read(file, bytes, error)) << error;
    return bytes;
}

TEST(RecordFileCodec, GoldenFileRoundTripsByteExact) {
    const Bytes golden = GoldenFile();
    // Guards the offset that the corrupt-stream test patches. If the layout above changes, this
    // fails first instead of the patches landing on some other field.
    ASSERT_EQ(golden[kCarIdOffset], 3);
    EXPECT_EQ(RecordFile::Encode(kSeve), golden);
    LocalSeve read;
    std::string error;
    ASSERT_TRUE(RecordFile::Decode(golden, read, error)) << error;
    EXPECT_EQ(read, kSeve);
}

// An absent frame list and an empty one are different values and must stay so through the file.
TEST(RecordFileCodec, ValuesAtTheirLimitsRoundTrip) {
    Frames many;
    // At ten steps of 0.02 s per sample, 3000 samples last 600 s. The largest x is 2999 * 7 =
    // 20993, which still fits an int16.
    for (int i = 0; i < 3000; ++i) { // a ten-minute race
        many.push_back({static_cast<std::int16_t>(i * 7), static_cast<std::int16_t>(-i), 3599});
    }
    const std::vector<LocalSeve> cases = {
        {0, std::nullopt}, // a run without frames
        {255, Frames{}},   // the teaching car, an empty run
        {7, Frames{{-32768, 32767, 0}, {32767, -32768, -1}}},
        {1, many},
    };
    for (const LocalSeve& c : cases) {
        // Filled beforehand, so a decoder that leaves a field untouched shows up. For the first
        // case it has to clear the frames, not just skip them.
        LocalSeve read{9, Frames{{1, 1, 1}}};
        std::string error;
        ASSERT_TRUE(RecordFile::Decode(RecordFile::Encode(c), read, error)) << error;
        EXPECT_EQ(read, c) << int(c.carId);
    }
}

TEST(RecordFileCodec, TruncatedAndCorruptStreamsAreRejected) {
    const Bytes golden = GoldenFile();
    // Rejection means three things together: a false result, a reason in error, and an output that
    // still holds what the caller had put there.
    auto rejected = [](const Bytes& bytes) {
        LocalSeve out = kSeve;
        std::string error;
        const bool ok = RecordFile::Decode(bytes, out, error);
        EXPECT_EQ(out, kSeve) << "a failed read leaves its output alone";
        return !ok && !error.empty();
    };
    // Tries every proper prefix, from the empty stream up to the one that lacks just the end
    // record.
    for (std::size_t n = 0; n < golden.size(); ++n) {
        EXPECT_TRUE(rejected(Bytes(golden.begin(), golden.begin() + static_cast<std::ptrdiff_t>(n)))) << n;
    }
    struct Case {
        const char* what;
        Bytes bytes;
    };
    Bytes trailing = golden;
    trailing.push_back(0);
    Bytes bigCar = golden;
    // 0x2C + 0x01 * 256 = 300, a valid Int32 but more than the one-byte car number can hold.
    bigCar[kCarIdOffset] = 0x2C; // 300
    bigCar[kCarIdOffset + 1] = 0x01;
    Bytes negativeCar = golden;
    // Sets the sign bit of the little-endian Int32, whose highest byte comes last.
    negativeCar[kCarIdOffset + 3] = 0x80;
    Bytes renamed = golden;
    // The class name starts at byte 91, after its length byte, so byte 95 is the r of Tumbrax.
    // Flipping 0x20 makes it an R, which shows that the name is compared with regard to case.
    renamed[95] ^= 0x20; // a letter of the class name
    const std::vector<Case> cases = {
        {"a byte after the end", trailing},
        {"car 300", bigCar},
        {"a negative car", negativeCar},
        {"another class name", renamed},
        {"another record class", halvex::protocol::WriteNrbf(Tumbrax::GameShadow{})},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o'}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(rejected(c.bytes)) << c.what;
    }
}

TEST(RecordFileCodec, EveryFlippedByteFailsCleanlyOrReadsBackConsistently) {
    // The deterministic cousin of the fuzz target: no input may crash or leak the reader.
    const Bytes golden = GoldenFile();
    for (std::size_t i = 0; i < golden.size(); ++i) {
        // The masks flip the lowest bit, the highest bit and the whole byte. A changed value can
        // still form a valid file: car 3 with its lowest bit flipped is car 2.
        for (std::uint8_t mask : {std::uint8_t{0x01}, std::uint8_t{0x80}, std::uint8_t{0xFF}}) {
            Bytes bytes = golden;
            bytes[i] ^= mask;
            LocalSeve read;
            std::string error;
            // An accepted stream need not encode back to the same bytes, so the check is on
            // values: what was read must survive another encode and decode.
            if (RecordFile::Decode(bytes, read, error)) {
                LocalSeve again;
                ASSERT_TRUE(RecordFile::Decode(RecordFile::Encode(read), again, error)) << i;
                EXPECT_EQ(again, read) << i;
            } else {
                EXPECT_FALSE(error.empty()) << i;
            }
        }
    }
}

// Gives each test an empty data folder and captures the log, since most failures in RecordCtrl are
// visible just as a return value and a line of text.
class RecordFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = halvex_test::FreshTempDir("records");
        RecordCtrl::SetDataDir(dir);
    }
    void TearDown() override {
        // The folder is static in RecordCtrl, so it is reset before the directory goes away. The
        // error_code overload keeps a failed clean-up from throwing.
        RecordCtrl::SetDataDir({});
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    fs::path dir;
    halvex_test::LogCapture log;
};

TEST_F(RecordFiles, EachTypeHasItsOwnFilePerLevel) {
    struct Case {
        RecordType type;
        std::int32_t units, level;
        std::string path; // below the data directory
    };
    // The pairs 3_12 and 12_3 would expose swapped units and level, and 0_0 under both types would
    // expose a shared folder.
    const std::vector<Case> cases = {
        {RecordType::MyMax, 0, 0, "/MyRecord/0_0.dat"},
        {RecordType::Target, 0, 0, "/TargetRecord/0_0.dat"},
        {RecordType::MyMax, 3, 12, "/MyRecord/3_12.dat"},
        {RecordType::Target, 12, 3, "/TargetRecord/12_3.dat"},
    };
    // Each file gets its own car number, in the header value and in its frame. The second loop
    // starts once the files are all written, so a file overwritten by a later case brings back the
    // wrong number.
    std::uint8_t car = 0;
    for (const Case& c : cases) {
        const fs::path file = RecordCtrl::RecordPath(c.type, c.units, c.level);
        EXPECT_EQ(file, fs::path(dir.string() + c.path));
        ASSERT_TRUE(RecordCtrl::SeveRecord(c.type, c.units, c.level, car, Frames{{car, 0, 0}}));
        EXPECT_TRUE(fs::is_regular_file(file)) << c.path;
        ++car;
    }
    car = 0;
    for (const Case& c : cases) { // nothing overwrote another type's or level's file
        EXPECT_EQ(RecordCtrl::GetRecord(c.type, c.units, c.level), (LocalSeve{car, Frames{{car, 0, 0}}}));
        ++car;
    }
    // Teaching runs have no place in the data folder. Their path is relative to the asset root
    // instead.
    EXPECT_TRUE(RecordCtrl::RecordPath(RecordType::TeachVideo, 0, 0).empty());
    EXPECT_EQ(RecordCtrl::TeachVideoPath(2, 5), "TeachVideo/2_5.dat");
}

TEST_F(RecordFiles, SavedFileIsTheGoldenStreamAndAPoseKeepsItsHundredths) {
    ASSERT_TRUE(RecordCtrl::SeveRecord(RecordType::MyMax, 1, 2, 3, kSeve.af));
    // Saved under units 1 and level 2, yet equal to a stream whose Chapter and Level are 0: the
    // path alone tells which level a run belongs to.
    EXPECT_EQ(ReadBytes(RecordCtrl::RecordPath(RecordType::MyMax, 1, 2)), GoldenFile());
    // Writing goes through a neighbouring .tmp file, which must be gone after a successful save.
    EXPECT_FALSE(fs::exists(RecordCtrl::RecordPath(RecordType::MyMax, 1, 2).string() + ".tmp"));

    // (1.234, -5.678, 359.99) is stored as (123, -567, 3599) and comes back as (1.23, -5.67, 359.9).
    const Frames frames = GameMain::GetArray({{1.234f, -5.678f, 359.99f}});
    ASSERT_TRUE(RecordCtrl::SeveRecord(RecordType::Target, 0, 0, 5, frames));
    const LocalSeve read = RecordCtrl::GetRecord(RecordType::Target, 0, 0);
    ASSERT_TRUE(read.af.has_value());
    // Positions are scaled by 100 and the angle by 10, then cut toward zero. Rounding would give
    // -568 and 3600 here, the latter a full turn.
    EXPECT_EQ(*read.af, (Frames{{123, -567, 3599}}));
    const auto poses = GameMain::GetRecord(*read.af);
    EXPECT_FLOAT_EQ(poses[0].x, 1.23f);
    EXPECT_FLOAT_EQ(poses[0].y, -5.67f);
    EXPECT_FLOAT_EQ(poses[0].z, 359.9f);

    // A newer run replaces the file.
    ASSERT_TRUE(RecordCtrl::SeveRecord(RecordType::Target, 0, 0, 6, std::nullopt));
    // A run without frames is still a stored record and keeps its car number.
    EXPECT_EQ(RecordCtrl::GetRecord(RecordType::Target, 0, 0), (LocalSeve{6, std::nullopt}));
    EXPECT_TRUE(log.TakeTexts().empty());
}

TEST_F(RecordFiles, OnlyMyMaxAndTargetAreWritten) {
    // The save is refused and the load gives a default record; each of the two logs the same line.
    EXPECT_FALSE(RecordCtrl::SeveRecord(RecordType::TeachVideo, 0, 0, 255, kSeve.af));
    EXPECT_EQ(RecordCtrl::GetRecord(RecordType::TeachVideo, 0, 0), LocalSeve{});
    EXPECT_EQ(log.TakeTexts(),
              (std::vector<std::string>{"错误：其他类型  TeachVideo", "错误：其他类型  TeachVideo"}));
    // Cut to one byte, 256 would come back as car 0 and -1 as car 255, the number of the teaching
    // ghost.
    for (std::int32_t car : {256, -1}) { // a byte on disk would bring back another car
        EXPECT_FALSE(RecordCtrl::SeveRecord(RecordType::MyMax, 0, 0, car, kSeve.af));
    }
    EXPECT_EQ(log.TakeTexts().size(), 2u);
    EXPECT_TRUE(fs::is_empty(dir)) << "nothing was written";
}

TEST_F(RecordFiles, UnreadableFilesGiveNoRecordAndStayAsTheyWere) {
    const fs::path file = RecordCtrl::RecordPath(RecordType::Target, 2, 1);
    const Bytes golden = GoldenFile();
    struct Case {
        const char* what;
        std::optional<Bytes> content; // nullopt: no file at all
    };
    const std::vector<Case> cases = {
        {"never stored", std::nullopt},
        {"empty", Bytes{}},
        {"truncated", Bytes(golden.begin(), golden.end() - 1)},
        {"garbage", Bytes(300, 0xAB)},
    };
    for (const Case& c : cases) {
        // Starts each case without a file, so that "never stored" tests a missing one. Removing a
        // file that does not exist is no error.
        fs::remove(file);
        if (c.content) {
            WriteBytes(file, *c.content);
        }
        EXPECT_EQ(RecordCtrl::GetRecord(RecordType::Target, 2, 1), LocalSeve{}) << c.what;
        const auto lines = log.TakeTexts();
        ASSERT_EQ(lines.size(), 2u) << c.what; // the reason, then the notice
        // The first line has to name the file, or the log would not tell which record is damaged.
        EXPECT_NE(lines[0].find(file.string()), std::string::npos) << lines[0];
        EXPECT_EQ(lines[1], "未获得相应记录");
        if (c.content) {
            EXPECT_EQ(ReadBytes(file), *c.content) << c.what << ": a read never alters the file";
        }
    }

    fs::remove(file);
    // The path exists but cannot be read as a file. The directory is empty, so the remove below
    // can delete it.
    fs::create_directories(file); // a folder where the file should be
    EXPECT_EQ(RecordCtrl::GetRecord(RecordType::Target, 2, 1), LocalSeve{});
    fs::remove(file);
    WriteBytes(file, {});
    // One byte over the limit that the reader accepts.
    fs::resize_file(file, RecordFile::kMaxBytes + 1);
    EXPECT_EQ(RecordCtrl::GetRecord(RecordType::Target, 2, 1), LocalSeve{});
    // Two failed loads, each with its reason and its notice.
    EXPECT_EQ(log.TakeTexts().size(), 4u);
}

TEST_F(RecordFiles, FailedWriteKeepsThePreviousRun) {
    ASSERT_TRUE(RecordCtrl::SeveRecord(RecordType::MyMax, 0, 1, 3, kSeve.af));
    const fs::path file = RecordCtrl::RecordPath(RecordType::MyMax, 0, 1);
    // A directory under the temporary name makes the save fail before it reaches the real file,
    // which is why the older run is still whole.
    fs::create_directories(file.string() + ".tmp"); // the temporary file cannot be created
    EXPECT_FALSE(RecordCtrl::SeveRecord(RecordType::MyMax, 0, 1, 4, Frames{{9, 9, 9}}));
    EXPECT_EQ(log.TakeTexts().size(), 1u);
    EXPECT_EQ(RecordCtrl::GetRecord(RecordType::MyMax, 0, 1), kSeve);
}

TEST_F(RecordFiles, GreateFolderMakesTheThreeFoldersAndSaysWhenItCannot) {
    ASSERT_TRUE(RecordCtrl::GreateFolder());
    ASSERT_TRUE(RecordCtrl::GreateFolder()); // again: they exist
    for (const char* folder : {"MyRecord", "TargetRecord", "TeachVideo"}) {
        EXPECT_TRUE(fs::is_directory(dir / folder)) << folder;
    }
    const fs::path blocked = dir / "blocked";
    WriteBytes(blocked, {1});
    RecordCtrl::SetDataDir(blocked); // a file, not a folder
    EXPECT_FALSE(RecordCtrl::GreateFolder());
    // One line per folder: a failure on the first does not stop the attempts at the other two.
    EXPECT_EQ(log.TakeTexts().size(), 3u);
    EXPECT_FALSE(RecordCtrl::SeveRecord(RecordType::MyMax, 0, 0, 1, kSeve.af));
    EXPECT_EQ(log.TakeTexts().size(), 1u);
}

// ---- scenes: teaching records, ghosts, tutorial steps -------------------------------------------

/// Hosts routines.
class Host : public engine::Component {
    ENGINE_COMPONENT(Host)
};

// Shared by the suites below, some through a plain alias that just gives the tests another suite
// name. It has no physics world being stepped; a test that needs one attaches it itself.
class WorldScene : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterRecordComponents();
        scene.MakeCurrent();
        // Loads make progress in Assets::Update, so without this hook a routine waiting for a file
        // would not move on during Step.
        loop.AddInputHook([] { engine::Assets::Update(); });
        assets = halvex_test::FreshTempDir("record_assets");
        engine::Assets::SetRoot(assets);
        // The ghost tests keep their record and start depth in global run state, so each test
        // begins and ends with a reset.
        RunState::Current().Reset();
        engine::Time::SetTimeScale(1);
    }
    void TearDown() override {
        engine::Assets::Reset();
        RunState::Current().Reset();
        std::error_code ec;
        fs::remove_all(assets, ec);
    }

    // Each frame lasts exactly one physics step, so for the tests below the number of frames is
    // also the number of steps.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            loop.Frame(0.02);
        }
    }

    engine::Scene scene;
    engine::Loop loop{scene};
    fs::path assets;
    halvex_test::LogCapture log;
};

using TeachVideoLoad = WorldScene;

TEST_F(TeachVideoLoad, HandsTheShippedRunOverInALaterFrame) {
    struct Case {
        const char* what;
        std::optional<Bytes> file;
        bool called;
        std::optional<Frames> frames;
        std::string logPrefix; // "" for none
    };
    const Bytes golden = GoldenFile();
    // An empty file counts as a run without frames and is handed over, while a missing or corrupt
    // one leaves the callback uncalled and is told apart by its log prefix.
    const std::vector<Case> cases = {
        {"a run", golden, true, kSeve.af, ""},
        {"an empty file", Bytes{}, true, std::nullopt, ""},
        {"no file", std::nullopt, false, std::nullopt, "170: "},
        {"a corrupt file", Bytes(golden.begin(), golden.begin() + 40), false, std::nullopt, "189: "},
    };
    auto* host = engine::GameObject::Create("host")->AddComponent<Host>();
    std::int32_t level = 0;
    for (const Case& c : cases) {
        if (c.file) {
            WriteBytes(assets / RecordCtrl::TeachVideoPath(1, level), *c.file);
        }
        int calls = 0;
        std::optional<Frames> got;
        // The callback writes to locals of this loop turn, so the load has to finish within the
        // three frames stepped below.
        host->StartRoutine(RecordCtrl::LoadTeachVideo(1, level, [&](std::optional<Frames> frames) {
            ++calls;
            got = std::move(frames);
        }));
        EXPECT_EQ(calls, 0) << c.what << ": waits for the load";
        Step(3);
        EXPECT_EQ(calls, c.called ? 1 : 0) << c.what;
        EXPECT_EQ(got, c.frames) << c.what;
        bool logged = false;
        for (const auto& line : log.TakeTexts()) {
            logged = logged || (!c.logPrefix.empty() && line.rfind(c.logPrefix, 0) == 0);
        }
        EXPECT_EQ(logged, !c.logPrefix.empty()) << c.what;
        // The raw file must not stay in the asset cache once the load has ended, whether it
        // succeeded or not.
        EXPECT_FALSE(
            engine::Assets::IsCached(RecordCtrl::TeachVideoPath(1, level), engine::AssetType::Any()));
        // A new level means a new path, so no case can be answered by an earlier one's file.
        ++level;
    }
}

using Ghost = WorldScene;

// A ghost takes its place as soon as the component is added, so the depth is set first, and the
// caller must have filled Run().Record before this.
GhostPlayerCtrl* MakeGhost(std::int32_t z) {
    GhostPlayerCtrl::Run().startZPos = z;
    return engine::GameObject::Create("ghost")->AddComponent<GhostPlayerCtrl>();
}

float TurnOf(const engine::Transform& t) {
    return t.EulerAngles().z;
}

TEST_F(Ghost, ReplaysEachSegmentInTenStepsFromTwoUnitsAbove) {
    // The start is (0, 2). Toward (1, 0) each step moves by (0.1, -0.2), toward (3, 2) by (0.2,
    // 0.2). That gives (0.1, 1.8) after one step, (1, 0) after ten and (2, 1) after fifteen.
    GhostPlayerCtrl::Run().Record = {{0, 0, 0}, {1, 0, 90}, {3, 2, 180}};
    GhostPlayerCtrl* ghost = MakeGhost(10);
    const engine::Transform& t = ghost->transform();
    struct Case {
        int steps; // physics steps run so far
        float x, y, turn;
    };
    // The turn closes 10 % of the remaining angle per step: 90 (1 - 0.9^10) after ten steps.
    const std::vector<Case> cases = {
        {0, 0, 2, 0},         {1, 0.1f, 1.8f, 9},   {5, 0.5f, 1, 36.856f}, {10, 1, 0, 58.619f},
        {15, 2, 1, 108.326f}, {20, 3, 2, 137.677f}, {25, 4, 3, 155.009f}, // past the last sample it keeps its
                                                                          // last movement
    };
    // The count runs on across the rows, since they all watch the same ghost.
    int steps = 0;
    for (const Case& c : cases) {
        for (; steps < c.steps; ++steps) {
            Step();
            // The expected values hold only if a frame runs neither zero nor two physics steps.
            ASSERT_EQ(loop.LastFixedSteps(), 1);
        }
        EXPECT_NEAR(t.Position().x, c.x, 1e-4) << c.steps;
        EXPECT_NEAR(t.Position().y, c.y, 1e-4) << c.steps;
        EXPECT_FLOAT_EQ(t.Position().z, 10) << c.steps;
        EXPECT_NEAR(TurnOf(t), c.turn, 0.05) << c.steps;
    }
    // The index moves on with every ten steps: 1 during steps 1 to 10, 2 up to step 20, then 3,
    // which is already past the last of the three samples (0 to 2).
    EXPECT_EQ(ghost->fram, 25);
    EXPECT_EQ(ghost->index, 3);
}

TEST_F(Ghost, OneSampleRunStaysAndEndsInItsSixtyFirstStep) {
    // With one sample there is no segment to follow, so the ghost hovers at (4, -1 + 2) until its
    // time is up. The replay ends in step 10 * (samples + 5) + 1: 61 for one sample, 81 for three.
    GhostPlayerCtrl::Run().Record = {{4, -1, 30}};
    // The reference turns empty when the object is destroyed, so it can be tested safely after the
    // ghost is gone, where a raw pointer would dangle.
    engine::Ref<engine::GameObject> ghost(&MakeGhost(0)->gameObject());
    int overAtStep = 0;
    int step = 0;
    // Notes the loop's current step, so the test learns when the event came and not merely that it
    // did.
    const EventHandler over =
        EventManager::RegisterEvent(EventKey::TEACHVIDEOOVER, [&](EventMessageArgs*) { overAtStep = step; });
    for (step = 1; step <= 61; ++step) {
        ASSERT_TRUE(ghost) << step;
        EXPECT_EQ(ghost->transform().Position(), (engine::Vec3{4, 1, 0})) << step;
        EXPECT_EQ(overAtStep, 0) << step;
        Step();
    }
    EXPECT_EQ(overAtStep, 61);
    EXPECT_FALSE(ghost);
    Step(20);
    EXPECT_EQ(overAtStep, 61) << "posted once";
    // An ended ghost must have taken its own handlers off the bus, or a later event would reach a
    // destroyed object.
    for (EventKey key : {EventKey::SUCCESS, EventKey::GAMEOVER, EventKey::REVIVE}) {
        EXPECT_FALSE(EventManager::HasEvent(key)) << key.Text();
    }
    EventManager::UnRegisterEvent(EventKey::TEACHVIDEOOVER, over);
}

TEST_F(Ghost, GoesOnTheRunEventsAndAReviveStartsANewOneFromTheFirstSample) {
    GhostPlayerCtrl::Run().Record = {{0, 0, 0}, {5, 0, 0}};
    for (EventKey event : {EventKey::SUCCESS, EventKey::GAMEOVER, EventKey::REVIVE}) {
        engine::Ref<engine::GameObject> ghost(&MakeGhost(10)->gameObject());
        // Lets the ghost get under way first, so the event interrupts a running replay.
        Step(4);
        EventManager::PostEvent(event);
        // The object disappears during the next frame, not inside the post, so the reference is
        // checked after a step.
        Step();
        EXPECT_FALSE(ghost) << event.Text();
        for (EventKey key : {EventKey::SUCCESS, EventKey::GAMEOVER, EventKey::REVIVE}) {
            EXPECT_FALSE(EventManager::HasEvent(key)) << event.Text() << " left " << key.Text();
        }
    }

    // As the game controller does: its "REVIVE" handler, registered first, makes the next ghost.
    engine::Ref<GhostPlayerCtrl> next;
    const EventHandler revive =
        EventManager::RegisterEvent(EventKey::REVIVE, [&](EventMessageArgs*) { next = MakeGhost(10); });
    // Created after the handler above, so on the post the new ghost is made before the old one
    // reacts. The new ghost registers for REVIVE in the middle of that same post and must not be
    // ended by it.
    engine::Ref<engine::GameObject> old(&MakeGhost(10)->gameObject());
    Step(7);
    EventManager::PostEvent(EventKey::REVIVE);
    Step();
    EXPECT_FALSE(old);
    ASSERT_TRUE(next);
    // Exactly one step into a fresh replay: from (0, 2) toward (5, 0) it has moved by (0.5, -0.2).
    EXPECT_EQ(next->index, 1);
    EXPECT_EQ(next->fram, 1);
    EXPECT_NEAR(next->transform().Position().x, 0.5f, 1e-5);
    EXPECT_NEAR(next->transform().Position().y, 1.8f, 1e-5);
    EXPECT_EQ(EventManager::HandlerCount(EventKey::REVIVE), 2u); // the controller and the new ghost
    EventManager::UnRegisterEvent(EventKey::REVIVE, revive);
    // Ends the ghost directly, so that it leaves no handlers on the bus for the next test.
    next->Die(nullptr);
    Step();
}

TEST_F(Ghost, CreatePlayerInstantiatesTheCarsTemplateAtItsDepth) {
    fs::create_directories(assets / "PlayerGhost");
    // Writes small templates whose ID field repeats the number in the file name, so the test can
    // tell which file was instantiated.
    for (int car : {3, 255}) {
        std::ofstream(assets / "PlayerGhost" / ("Player" + std::to_string(car) + ".json"))
            << R"({ "name": "Ghost", "components": [ { "type": "GhostPlayerCtrl", "fields": { "ID": )" << car
            << " } } ] }";
    }
    GhostPlayerCtrl::Run().Record = {{2, 3, 45}};
    struct Case {
        std::int32_t car, depth;
    };
    for (const Case& c : {Case{3, 10}, Case{255, 0}}) { // the racing ghost, the teaching ghost
        engine::GameObject* object = GhostPlayerCtrl::CreatePlayer(c.car, c.depth);
        ASSERT_NE(object, nullptr) << c.car;
        auto* ghost = object->GetComponent<GhostPlayerCtrl>();
        ASSERT_NE(ghost, nullptr);
        EXPECT_EQ(ghost->ID, c.car);
        EXPECT_EQ(GhostPlayerCtrl::Run().startZPos, c.depth);
        // Placed at once, without a step: the first sample (2, 3) raised by two units, at the
        // depth passed in.
        EXPECT_EQ(object->transform().Position(), (engine::Vec3{2, 5, static_cast<float>(c.depth)}));
        EXPECT_NEAR(TurnOf(object->transform()), 45, 1e-3);
        ghost->Die(nullptr);
    }
    // There is no template file for car 6, so the result is null and something is logged.
    EXPECT_EQ(GhostPlayerCtrl::CreatePlayer(6, 10), nullptr);
    EXPECT_FALSE(log.TakeTexts().empty());
    Step();
}

TEST_F(Ghost, ShippedGhostsFollowTheirRecordOnAPhysicsWorld) {
    engine::RegisterPhysicsComponents();
    engine::RegisterRenderComponents();
    RegisterCarComponents();
    // Replaces the temporary folder from SetUp, because this test needs the real ghost templates.
    // The component types they use are registered above, before anything is instantiated.
    engine::Assets::SetRoot(engine::Assets::FindRoot({}));
    engine::PhysicsWorld& world = engine::PhysicsWorld::For(scene);
    world.SetGravity({0, -9.8f});
    SetupCarLayers(world);
    // The physics world must actually step here; otherwise gravity and collisions could not push a
    // ghost off its path.
    loop.AddPhysicsHook([&world](float dt) { world.Step(dt); });
    GhostPlayerCtrl::Run().Record = {{0, 1, 0}, {2, 1, 0}, {4, 1, 0}};
    int overs = 0;
    const EventHandler over =
        EventManager::RegisterEvent(EventKey::TEACHVIDEOOVER, [&](EventMessageArgs*) { ++overs; });
    for (std::int32_t car = 0; car <= 8; ++car) {
        // Turns 0 to 8 into the numbers 0 to 7 and 255.
        const std::int32_t number = car == 8 ? 255 : car; // every racing ghost and the teaching ghost
        engine::GameObject* object = GhostPlayerCtrl::CreatePlayer(number, number == 255 ? 0 : 10);
        ASSERT_NE(object, nullptr) << number;
        ASSERT_EQ(object->GetComponent<GhostPlayerCtrl>()->ID, number);
        engine::Ref<engine::GameObject> ghost(object);
        // Ten steps bring it from (0, 3) to (2, 1) and ten more to (4, 1), the last sample.
        Step(20); // neither gravity nor its own body moves it off the record
        EXPECT_NEAR(object->transform().Position().x, 4, 1e-3) << number;
        EXPECT_NEAR(object->transform().Position().y, 1, 1e-3) << number;
        Step(61); // ends 5 samples after the last: in step 81
        EXPECT_FALSE(ghost) << number;
        // The counter covers the whole loop, so each ghost must add exactly one event.
        EXPECT_EQ(overs, car + 1) << number;
    }
    EventManager::UnRegisterEvent(EventKey::TEACHVIDEOOVER, over);
}

// The callbacks are invoked directly, so the contacts come in a known order and no simulation is
// needed.
TEST_F(Ghost, FirstContactBouncesTheBodyAndContactsAreCounted) {
    GhostPlayerCtrl::Run().Record = {{0, 0, 0}};
    GhostPlayerCtrl* ghost = MakeGhost(10);
    engine::GameObject* body = engine::GameObject::Create("body");
    auto* wheel = body->AddComponent<WheelCtrl>();
    ghost->m_Body = wheel;
    auto* self = ghost->gameObject().AddComponent<engine::BoxCollider2D>();
    auto* ground = engine::GameObject::Create("ground")->AddComponent<engine::BoxCollider2D>();
    const engine::Collision2D contact(*ground, *self, {}, {});

    engine::ComponentCallbacks::CollisionEnter(*ghost, contact);
    EXPECT_TRUE(wheel->isShake);
    // Cleared by hand so that a second bounce would be noticed.
    wheel->isShake = false;
    engine::ComponentCallbacks::CollisionEnter(*ghost, contact); // a second contact: no new bounce
    EXPECT_FALSE(wheel->isShake);
    EXPECT_EQ(ghost->collNum, 2);
    engine::ComponentCallbacks::CollisionExit(*ghost, contact);
    engine::ComponentCallbacks::CollisionExit(*ghost, contact);
    EXPECT_EQ(ghost->collNum, 0);
    // The count had returned to zero, so this is a first contact again and bounces the body once
    // more.
    engine::ComponentCallbacks::CollisionEnter(*ghost, contact);
    EXPECT_TRUE(wheel->isShake);

    ghost->m_Body = nullptr; // a ghost without a body part counts contacts only
    engine::ComponentCallbacks::CollisionExit(*ghost, contact);
    engine::ComponentCallbacks::CollisionEnter(*ghost, contact);
    EXPECT_EQ(ghost->collNum, 1);
}

// Builds the overlay by hand: three pages with a button each, a mask, and an Act that counts its
// calls. Everything stays inactive until a test opens it, so the lists are complete before
// Teaching runs for the first time.
class Tutorial : public WorldScene {
protected:
    void SetUp() override {
        WorldScene::SetUp();
        engine::GameObject* holder = engine::GameObject::Create("GameMain");
        holder->SetActive(false); // its start-up does not run
        GameMain::Ins = holder->AddComponent<GameMain>();
        GameMain::Ins->CurrState = GameMain::GameState::Play;

        overlay = engine::GameObject::Create("Teach");
        overlay->SetActive(false);
        teaching = overlay->AddComponent<Teaching>();
        for (int i = 0; i < 3; ++i) {
            auto page = engine::GameObject::CreateDetached("Page" + std::to_string(i));
            page->SetActive(false);
            // The button is taken before its object is moved into the page. Moving a unique_ptr
            // hands over ownership and leaves the object where it is, so the pointer stays valid.
            auto next = engine::GameObject::CreateDetached("btn_Next");
            auto* button = next->AddComponent<engine::Button>();
            page->AddChild(std::move(next));
            teaching->Teachs.emplace_back(overlay->AddChild(std::move(page)));
            teaching->ClickNextButtons.emplace_back(button);
        }
        auto mask = engine::GameObject::CreateDetached("Mask");
        mask->SetActive(false);
        teaching->Mask = overlay->AddChild(std::move(mask));
        teaching->Act = [this] { ++acts; };
    }
    void TearDown() override {
        GameMain::Ins = nullptr;
        // A test may end while a step has time frozen, and the scale is global, so it goes back to
        // 1 for the next test.
        engine::Time::SetTimeScale(1);
        WorldScene::TearDown();
    }

    /// The one page shown, or -1.
    int ShownPage() const {
        int shown = -1;
        for (int i = 0; i < 3; ++i) {
            // Goes through all three pages instead of stopping at the first, so that two visible
            // pages are reported.
            if (teaching->Teachs[static_cast<std::size_t>(i)]->activeSelf()) {
                EXPECT_EQ(shown, -1) << "two pages at once";
                shown = i;
            }
        }
        return shown;
    }

    enum class Op { Open, Teach, Click, ClickNext, PressNext, Crash };
    struct Expect {
        Op op;
        int page;
        bool mask;
        bool paused; // state Pause and time scale 0, else Play (Stop after Crash) and 1
        int acts;
    };

    // Applies the steps in order and compares the full visible state after each. The overlay, its
    // position in the pages and the Act count carry over between steps, and also into a second
    // call.
    void Run(const std::vector<Expect>& steps) {
        int n = 0;
        for (const Expect& e : steps) {
            switch (e.op) {
            case Op::Open:
                overlay->SetActive(true);
                Step(); // first run: Next registered, Init
                break;
            case Op::Teach:
                EventManager::PostEvent(EventKey::TEACHING);
                break;
            case Op::Click:
                teaching->Click();
                break;
            case Op::ClickNext:
                teaching->ClickNext();
                break;
            case Op::PressNext:
                // Without a visible page the index would be -1, and the cast would turn it into a
                // huge number. A failed assertion returns from this method, which is why it has to
                // return void.
                ASSERT_GE(ShownPage(), 0);
                teaching->ClickNextButtons[static_cast<std::size_t>(ShownPage())]->Press();
                break;
            case Op::Crash:
                // Stands for a run that ended while the tutorial was still around; just the state
                // is changed, no event is posted.
                GameMain::Ins->CurrState = GameMain::GameState::Stop;
                break;
            }
            ++n;
            EXPECT_EQ(ShownPage(), e.page) << "step " << n;
            EXPECT_EQ(teaching->Mask->activeSelf(), e.mask) << "step " << n;
            EXPECT_EQ(engine::Time::TimeScale(), e.paused ? 0.0f : 1.0f) << "step " << n;
            if (e.paused) {
                EXPECT_EQ(GameMain::Ins->CurrState, GameMain::GameState::Pause) << "step " << n;
            } else {
                // Play and Stop are both acceptable here. Tests that care which one it is check
                // the state after the run.
                EXPECT_NE(GameMain::Ins->CurrState, GameMain::GameState::Pause) << "step " << n;
            }
            EXPECT_EQ(acts, e.acts) << "step " << n;
        }
    }

    engine::GameObject* overlay = nullptr;
    Teaching* teaching = nullptr;
    int acts = 0;
};

TEST_F(Tutorial, PropsPauseOnTheNextStepAndClosingAStepResumes) {
    // Opening shows page 0 without a pause, while the TEACHING event shows the next page and
    // freezes time. Paging keeps the freeze, closing lifts it. After page 2 there is nothing left
    // to show, so the last event calls Act and the game goes on.
    Run({
        {Op::Open, 0, true, false, 0},
        {Op::Click, -1, false, false, 0},
        {Op::Teach, 1, true, true, 0},
        {Op::ClickNext, 2, true, true, 0},
        {Op::Click, -1, false, false, 0},
        {Op::Teach, -1, false, false, 1}, // past the last step: Act, and no frozen mask
    });
    EXPECT_EQ(GameMain::Ins->CurrState, GameMain::GameState::Play);
}

TEST_F(Tutorial, PagingThroughEndsWithActAndAnEndedRunStaysEnded) {
    // The event moves on to page 2 even though page 1 is still open, and adds the pause. Leaving
    // page 2 then closes the overlay, resumes and calls Act.
    Run({
        {Op::Open, 0, true, false, 0},
        {Op::PressNext, 1, true, false, 0},
        {Op::Teach, 2, true, true, 0},
        {Op::PressNext, -1, false, false, 1},
    });
    Run({
        {Op::Crash, -1, false, false, 1},
        {Op::ClickNext, -1, false, false, 2},
    });
    // Paging past the end calls Act again but must not put a stopped run back into Play.
    EXPECT_EQ(GameMain::Ins->CurrState, GameMain::GameState::Stop);
}

TEST_F(Tutorial, LevelTutorialStartsAtTheLevelsPage) {
    teaching->IsLevel = true;
    // The level number is the page index, so level 2 opens the last of the pages 0 to 2 and one
    // click on Next is already past the end.
    GameMain::Ins->CurrLevel = 2;
    Run({{Op::Open, 2, true, false, 0}, {Op::ClickNext, -1, false, false, 1}});
    GameMain::Ins->CurrLevel = 7; // no page for this level: nothing blocks the play area
    // Called directly, because the overlay has been opened and its first run is over.
    teaching->Init();
    EXPECT_EQ(ShownPage(), -1);
    EXPECT_FALSE(teaching->Mask->activeSelf());
}

TEST_F(Tutorial, DestroyedOverlayStopsListening) {
    Run({{Op::Open, 0, true, false, 0}});
    EXPECT_EQ(EventManager::HandlerCount(EventKey::TEACHING), 1u);
    // The object goes away during the following step, and its handler has to go with it.
    engine::Destroy(overlay);
    Step();
    EXPECT_FALSE(EventManager::HasEvent(EventKey::TEACHING));
    // With a handler left behind, this post would show a page and set the time scale to 0.
    EventManager::PostEvent(EventKey::TEACHING);
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
}

} // namespace
