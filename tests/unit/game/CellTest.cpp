/*
 * Tests value cells, the records and lists built from them, and the adapter that puts them on the
 * engine's settings store. A cell is bound by Init to a storage and a key, reads its value there
 * and then writes changes through. A record hands its fields to a visitor, which creates the cells
 * and extends the key, so nested values end up as flat entries. The earlier cases run on an
 * in-memory storage that counts writes, deletes and saves; the later ones go through the shared
 * store, which a test must install before use and take out again.
 */
#include "LogCapture.h"
#include "MemoryStorage.h"
#include "game/data/SDefAttribute.h"
#include "game/data/SFloat.h"
#include "game/data/SInt.h"
#include "game/data/SLinkList.h"
#include "game/data/SString.h"
#include "game/data/SStruct.h"
#include "game/data/SettingsStorage.h"

#include "engine/store/SettingsStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

using namespace OrvelBasic::Common;
using halvex_test::LogCapture;
using halvex_test::MemoryStorage;

// The three value cells behave alike; each case drives one kind through the same steps.
struct ValueCase {
    const char* name;
    std::function<void(MemoryStorage&)> run;
};

// Needs a fresh storage, because the counters are compared with totals from zero, and three
// different values, so that each check shows which one the cell holds. V must be the exact type
// the storage keeps, since std::get throws on another.
template <class Cell, class V>
void CheckValueCell(MemoryStorage& storage, V stored, V def, V other) {
    // Put straight into the map, past the write counter, so the zero checked below covers only
    // what the cell does.
    storage.values["k"] = stored;
    Cell cell;
    cell.SetDef(def);
    cell.Init(storage, "k");
    EXPECT_EQ(cell.Value(), stored);
    EXPECT_EQ(storage.writes, 0);

    cell.SetValue(stored); // the value it already holds: no backend write
    EXPECT_EQ(storage.writes, 0);
    cell.SetValue(other);
    EXPECT_EQ(storage.writes, 1);
    EXPECT_EQ(std::get<V>(storage.values.at("k")), other);

    cell.SetDef(stored); // changing the default leaves the value
    EXPECT_EQ(cell.Value(), other);
    cell.SetDef(def);

    cell.Delete();
    EXPECT_FALSE(storage.Has("k"));
    EXPECT_EQ(cell.Value(), def);
    // Reading again shows that the default comes from the missing entry and not just from a reset
    // in memory.
    cell.Read();
    EXPECT_EQ(cell.Value(), def);
    cell.Delete(); // nothing stored: nothing happens
    EXPECT_EQ(cell.Value(), def);

    cell.SetValue(other); // still bound after Delete
    EXPECT_EQ(std::get<V>(storage.values.at("k")), other);
    cell.Save();
    EXPECT_EQ(storage.saves, 1);

    Cell unbound;
    unbound.SetValue(stored);
    unbound.Delete();
    unbound.Save();
    // Two writes in total: one for `other` before Delete and one after it. Setting the value
    // already held and the calls on the unbound cell add none.
    EXPECT_EQ(storage.writes, 2);
}

TEST(ValueCellTest, ReadWriteDeleteAndDefaults) {
    // Arguments are stored, default and other value. The floats are exact in binary, so comparing
    // them with EXPECT_EQ is sound.
    const ValueCase cases[] = {
        {"SInt", [](MemoryStorage& s) { CheckValueCell<SInt, std::int32_t>(s, 7, 5, -3); }},
        {"SFloat", [](MemoryStorage& s) { CheckValueCell<SFloat, float>(s, 1.5f, 0.25f, -2.0f); }},
        {"SString", [](MemoryStorage& s) { CheckValueCell<SString, std::string>(s, "abc", "def", "xyz"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStorage storage;
        c.run(storage);
    }
}

TEST(ValueCellTest, StoredValueOfAnotherKindReadsAsDefault) {
    MemoryStorage storage;
    // Text that looks like a number is not converted: the result is the default 5, not 7.
    storage.values["k"] = std::string("7");
    SInt cell;
    cell.SetDef(5);
    cell.Init(storage, "k");
    EXPECT_EQ(cell.Value(), 5);
}

TEST(ValueCellTest, StringCellComparesByContentAndStoresNullAsAbsence) {
    MemoryStorage storage;
    SString cell;
    cell.Init(storage, "s");
    EXPECT_EQ(cell.Value(), std::nullopt);
    cell.SetValue(std::nullopt);
    // The cell already holds null, so setting null causes neither a write nor a delete.
    EXPECT_EQ(storage.writes + storage.deletes, 0);

    cell.SetValue(std::string(""));
    EXPECT_EQ(std::get<std::string>(storage.values.at("s")), "");
    std::string same = "hello";
    cell.SetValue(same);
    // Builds equal text in a separate string. The writes are "" and the first "hello", so the
    // count stays at 2.
    cell.SetValue(std::string("hel") + "lo");
    EXPECT_EQ(storage.writes, 2);

    cell.SetValue(std::nullopt);
    EXPECT_FALSE(storage.Has("s"));
    SString reloaded;
    reloaded.Init(storage, "s");
    EXPECT_EQ(reloaded.Value(), std::nullopt);
}

struct CarRecord : SStruct {
    std::unique_ptr<SInt> Level;
    std::unique_ptr<SFloat> Speed;

    // The names given here become parts of the storage keys, so renaming one loses touch with
    // values already saved under it.
    void VisitFields(FieldVisitor& v) override {
        v.Field("Level", Level, SDefAttribute(1));
        v.Field("Speed", Speed, SDefAttribute(2.5f));
    }
};

struct PlayerRecord : SStruct {
    std::unique_ptr<SInt> A;
    std::unique_ptr<SString> B;
    // Not a cell: the visitor logs a message for it and leaves its value alone.
    int Plain = 42;
    std::unique_ptr<CarRecord> Car;
    std::unique_ptr<SString> Name;
    std::unique_ptr<SLinkList<SInt>> Items;

    void VisitFields(FieldVisitor& v) override {
        v.Field("A", A, SDefAttribute(3));
        v.Field("B", B);
        v.Field("Plain", Plain);
        v.Field("Car", Car, SDefAttribute(9)); // ignored: only plain value cells take defaults
        v.Field("Name", Name, SDefAttribute("nobody"));
        v.Field("Items", Items);
    }
};

TEST(RecordCellTest, FieldsBecomeCellsUnderNestedKeys) {
    MemoryStorage storage;
    LogCapture log;
    PlayerRecord r;
    r.Init(storage, "R");
    ASSERT_TRUE(r.A && r.B && r.Car && r.Name && r.Items);
    EXPECT_EQ(r.A->Value(), 3);
    EXPECT_EQ(r.B->Value(), std::nullopt);
    EXPECT_EQ(r.Name->Value(), "nobody");
    EXPECT_EQ(r.Car->Level->Value(), 1);
    EXPECT_EQ(r.Car->Speed->Value(), 2.5f);
    // Key parts are joined with underscores: "R", "Car" and "Level" give "R_Car_Level". List
    // elements add their index, as in "R_Items_0" below.
    EXPECT_EQ(r.A->Key(), "R_A");
    EXPECT_EQ(r.B->Key(), "R_B");
    EXPECT_EQ(r.Car->Level->Key(), "R_Car_Level");
    EXPECT_EQ(r.Items->Key(), "R_Items");
    EXPECT_EQ(r.Plain, 42);
    EXPECT_EQ(log.TakeTexts(), std::vector<std::string>{"Plain no suppot!"});

    r.A->SetValue(10);
    r.Car->Level->SetValue(4);
    r.Items->AddLast()->SetValue(8);
    EXPECT_EQ(std::get<std::int32_t>(storage.values.at("R_A")), 10);
    EXPECT_EQ(std::get<std::int32_t>(storage.values.at("R_Car_Level")), 4);
    EXPECT_EQ(std::get<std::int32_t>(storage.values.at("R_Items_0")), 8);

    // A second read makes fresh cells from the storage and reports the plain field again.
    r.Plain = 5;
    r.Init(storage, "R");
    EXPECT_EQ(r.A->Value(), 10);
    EXPECT_EQ(r.Car->Level->Value(), 4);
    ASSERT_EQ(r.Items->Count(), 1);
    EXPECT_EQ(r.Items->First()->Data().Value(), 8);
    EXPECT_EQ(r.Plain, 5);
    EXPECT_EQ(log.TakeTexts(), std::vector<std::string>{"Plain no suppot!"});
}

TEST(RecordCellTest, DeleteRemovesEveryStoredFieldAndKeepsTheCellsBound) {
    MemoryStorage storage;
    PlayerRecord r;
    r.Init(storage, "R");
    r.A->SetValue(10);
    r.B->SetValue(std::string("b"));
    r.Car->Speed->SetValue(9.0f);
    r.Items->AddLast();
    r.Delete();
    // The whole map must be empty, so anything the list stored besides its element has to go too.
    EXPECT_TRUE(storage.values.empty());
    EXPECT_EQ(r.A->Value(), 3);
    EXPECT_EQ(r.Car->Speed->Value(), 2.5f);
    EXPECT_EQ(r.Items->Count(), 0);
    r.A->SetValue(11);
    EXPECT_TRUE(storage.Has("R_A"));

    PlayerRecord unread;
    unread.Delete(); // never bound: nothing to delete, no crash
}

// The shared store of the engine, swapped in for one test and taken out again.
class SettingsStorageTest : public ::testing::Test {
protected:
    // The shared store is a raw pointer to an object local to the test body, which is gone by now;
    // clearing it keeps the next test from reaching it.
    void TearDown() override { engine::SettingsStore::SetShared(nullptr); }
};

TEST_F(SettingsStorageTest, MapsOntoTheSharedStore) {
    auto store = engine::SettingsStore::InMemory();
    engine::SettingsStore::SetShared(store.get());
    SettingsStorage s;
    s.SetInt("i", 4);
    s.SetFloat("f", 0.5f);
    s.SetSrting("t", "");
    EXPECT_EQ(s.GetInt("i", 0), 4);
    EXPECT_EQ(s.GetFloat("f", 0.0f), 0.5f);
    EXPECT_EQ(s.GetSrting("t", std::nullopt), ""); // empty text is not absence
    // An entry of another kind yields the caller's fallback: null here, -1 for the text read as an
    // integer below.
    EXPECT_EQ(s.GetSrting("i", std::nullopt), std::nullopt);
    EXPECT_EQ(s.GetInt("t", -1), -1);
    s.Delete("i");
    s.Delete("absent");
    EXPECT_FALSE(store->HasKey("i"));
    // "f" and "t" remain; deleting the absent key changed nothing.
    EXPECT_EQ(store->Count(), 2u);
    s.Save();
}

TEST_F(SettingsStorageTest, WithoutASharedStoreEveryCallLogsAndDoesNothing) {
    engine::SettingsStore::SetShared(nullptr);
    LogCapture log;
    SettingsStorage s;
    s.SetInt("i", 4);
    EXPECT_EQ(s.GetInt("i", 7), 7);
    EXPECT_EQ(s.GetSrting("t", "d"), "d");
    s.Delete("i");
    s.Save();
    // One line for each of the five calls: SetInt, GetInt, GetSrting, Delete and Save.
    EXPECT_EQ(log.Lines().size(), 5u);
}

TEST_F(SettingsStorageTest, CellsSurviveReopeningTheStoreFile) {
    // The process id keeps test processes running at the same time out of each other's folder.
    auto dir = std::filesystem::temp_directory_path() / ("halvex_cells_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / "settings.db").string();
    {
        auto store = engine::SettingsStore::Open(path);
        engine::SettingsStore::SetShared(store.get());
        SettingsStorage s;
        // Declared after the storage, so it is destroyed first; its cells use that storage for as
        // long as they are bound.
        PlayerRecord r;
        r.Init(s, "P");
        r.A->SetValue(12);
        r.Name->SetValue(std::string("名字"));
        r.Items->AddLast()->SetValue(1);
        // Inserted in front of the 1, so the reloaded order 2, 1 shows that position is saved, not
        // order of insertion.
        r.Items->AddFirst()->SetValue(2);
        r.Save();
        // Must come before the block ends, where the store it points to is destroyed.
        engine::SettingsStore::SetShared(nullptr);
    }
    {
        // The first store is gone, so the values read below can only come from the file.
        auto store = engine::SettingsStore::Open(path);
        engine::SettingsStore::SetShared(store.get());
        SettingsStorage s;
        PlayerRecord r;
        r.Init(s, "P");
        EXPECT_EQ(r.A->Value(), 12);
        EXPECT_EQ(r.Name->Value(), "名字");
        std::vector<int> values;
        r.Items->ForEach([&](SInt& e) {
            values.push_back(e.Value());
            return true;
        });
        EXPECT_EQ(values, (std::vector<int>{2, 1}));
        engine::SettingsStore::SetShared(nullptr);
    }
    std::filesystem::remove_all(dir);
}

} // namespace
