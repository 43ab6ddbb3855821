/*
 * Checks a linked list that persists itself, using an in-memory key store. Each table case applies
 * a sequence of operations to a list bound under "L"; the list's order, the exact set of stored
 * keys and a second list loaded from the same storage must then agree. The number at the end of an
 * element's key identifies it throughout, tying order, links and values together. Separate tests
 * cover hand-written storage, walks with callbacks, record elements and a list that was never
 * bound.
 */
#include "game/data/SLinkList.h"

#include "LogCapture.h"
#include "MemoryStorage.h"
#include "game/data/SInt.h"
#include "game/data/SStruct.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace OrvelBasic::Common;
using halvex_test::LogCapture;
using halvex_test::MemoryStorage;
using List = SLinkList<SInt>;
using Ids = std::vector<int>;

// The value the tests give element `id` (never 0, so setting it always writes).
int ValueOf(int id) {
    // Ids 0 and 3 give 10 and 40. Since values differ per id, a value ending up under the wrong
    // element shows after a reload.
    return 10 * (id + 1);
}

int IdOf(const SInt& e) {
    // Reads the digits after the last underscore, so "L_12" gives 12. The key must end in a
    // number, otherwise std::stoi throws.
    return std::stoi(e.Key().substr(e.Key().rfind('_') + 1));
}

// For ids that are in the list at that step: the result is dereferenced whatever the expectation
// says. Remove does its own lookup because a missing id is a valid case there.
SInt& Element(List& list, int id) {
    SInt* e = list.Find([&](const SInt& x) { return IdOf(x) == id; });
    EXPECT_NE(e, nullptr) << "no element " << id;
    return *e;
}

// The order read forwards, checked against the order read backwards through the previous links.
Ids Order(const List& list) {
    Ids forward;
    for (SInt* e : list.ToList()) {
        forward.push_back(IdOf(*e));
    }
    // Walking from the last node while inserting at the front yields first-to-last order, so both
    // vectors compare directly.
    Ids backward;
    for (auto* n = list.Last(); n; n = n->Previous()) {
        backward.insert(backward.begin(), IdOf(n->Data()));
    }
    EXPECT_EQ(forward, backward) << "previous links disagree with next links";
    EXPECT_EQ(static_cast<int>(forward.size()), list.Count());
    return forward;
}

// Every key a list with this order and id counter must store, and nothing else.
std::map<std::string, MemoryStorage::Value, std::less<>> ExpectedStorage(const Ids& order, int maxId) {
    std::map<std::string, MemoryStorage::Value, std::less<>> keys;
    // The counter is expected even for an empty order: removing the only element leaves L_MaxId =
    // 1 and no other key.
    keys["L_MaxId"] = maxId;
    if (!order.empty()) {
        keys["L_Origin"] = "L_" + std::to_string(order.front());
    }
    // Order {2, 0} gives L_2 = 30 with L_2_n = "L_0", and L_0 = 10 with L_0_p = "L_2". The first
    // element has no _p key and the last no _n key, so a leftover link at either end fails the
    // comparison.
    for (std::size_t i = 0; i < order.size(); ++i) {
        std::string k = "L_" + std::to_string(order[i]);
        keys[k] = ValueOf(order[i]);
        if (i + 1 < order.size()) {
            keys[k + "_n"] = "L_" + std::to_string(order[i + 1]);
        }
        if (i > 0) {
            keys[k + "_p"] = "L_" + std::to_string(order[i - 1]);
        }
    }
    return keys;
}

// The meaning of a and b depends on the kind: a is a count for the two adds and an element id for
// Remove, MoveTo and Switch; b is the target index for MoveTo and the second id for Switch. Delete
// uses neither.
struct Op {
    enum Kind { AddLast, AddFirst, Remove, MoveTo, Switch, Delete } kind;
    int a = 0;
    int b = 0;
};

void AddNew(List& list, bool atEnd) {
    SInt* e = atEnd ? list.AddLast() : list.AddFirst();
    ASSERT_NE(e, nullptr);
    // The list picks the id, so the value is derived from the key the new element received.
    e->SetValue(ValueOf(IdOf(*e)));
}

void Apply(List& list, MemoryStorage& storage, const Op& op) {
    switch (op.kind) {
    case Op::AddLast:
    case Op::AddFirst:
        // An add without a count has a = 0 and still adds one element.
        for (int i = 0; i < std::max(op.a, 1); ++i) {
            AddNew(list, op.kind == Op::AddLast);
        }
        break;
    case Op::Remove:
        if (SInt* e = list.Find([&](const SInt& x) { return IdOf(x) == op.a; })) {
            list.Remove(*e);
        } else {
            SInt stranger; // an element of no list, under a key the list does not hold
            stranger.Init(storage, "L_" + std::to_string(op.a));
            list.Remove(stranger);
        }
        break;
    case Op::MoveTo:
        // The index refers to the order before the move, and the element lands in front of the one
        // found there: moving 0 to index 2 in {0, 1, 2} gives {1, 0, 2}. Index 3 or -1 leaves that
        // list as it was.
        list.MoveTo(Element(list, op.a), op.b);
        break;
    case Op::Switch:
        list.Switch(Element(list, op.a), Element(list, op.b));
        break;
    case Op::Delete:
        list.Delete();
        break;
    }
}

// One row of the table. maxId is the number of adds since the start or the last Delete, because
// removing an element never gives its id back.
struct ListCase {
    const char* name;
    std::vector<Op> ops;
    Ids order;
    int maxId;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// raw bytes.
void PrintTo(const ListCase& c, std::ostream* os) {
    *os << c.name;
}

class SLinkListReloadTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(SLinkListReloadTest, StoredKeysDescribeTheListAndReloadGivesTheSameOrder) {
    const ListCase& c = GetParam();
    MemoryStorage storage;
    List list;
    list.Init(storage, "L");
    for (const Op& op : c.ops) {
        Apply(list, storage, op);
    }
    EXPECT_EQ(Order(list), c.order);

    auto expected = ExpectedStorage(c.order, c.maxId);
    // Reads the last operation, so a case needs at least one. DeleteThenAdd ends in an add and
    // therefore keeps its keys, with the counter restarted at 1.
    if (c.ops.back().kind == Op::Delete) {
        expected.clear(); // Delete leaves no key at all, the id counter included
    }
    EXPECT_EQ(storage.values, expected);

    // The first list is still alive here, so whatever the second one reads was written during the
    // operations, not on destruction.
    List reloaded;
    reloaded.Init(storage, "L");
    EXPECT_EQ(Order(reloaded), c.order);
    for (SInt* e : reloaded.ToList()) {
        EXPECT_EQ(e->Value(), ValueOf(IdOf(*e)));
    }
}

using K = Op::Kind;
// Mixed, traced: {0,1,2,3} becomes {3,1,2,0} by the switch, {3,2,0} by the removal, {0,3,2} by the
// move, {4,0,3,2} by the add and {2,0,3,4} by the last switch. Five adds make the counter 5.
const ListCase kListCases[] = {
    {"TwoAddLast", {{K::AddLast, 2}}, {0, 1}, 2},
    {"AddFirstOnEmpty", {{K::AddFirst, 1}}, {0}, 1},
    {"AddFirstTwice", {{K::AddFirst, 2}}, {1, 0}, 2},
    {"RemoveFirst", {{K::AddLast, 3}, {K::Remove, 0}}, {1, 2}, 3},
    {"RemoveMiddle", {{K::AddLast, 3}, {K::Remove, 1}}, {0, 2}, 3},
    {"RemoveLast", {{K::AddLast, 3}, {K::Remove, 2}}, {0, 1}, 3},
    {"RemoveOnly", {{K::AddLast, 1}, {K::Remove, 0}}, {}, 1},
    {"RemoveStranger", {{K::AddLast, 2}, {K::Remove, 7}}, {0, 1}, 2},
    {"RemoveThenAddFirst", {{K::AddLast, 2}, {K::Remove, 0}, {K::AddFirst, 1}}, {2, 1}, 3},
    {"IdsNotReusedAfterRemove", {{K::AddLast, 2}, {K::Remove, 1}, {K::AddLast, 1}}, {0, 2}, 3},
    {"SwitchEnds", {{K::AddLast, 3}, {K::Switch, 0, 2}}, {2, 1, 0}, 3},
    {"SwitchEndsReversed", {{K::AddLast, 3}, {K::Switch, 2, 0}}, {2, 1, 0}, 3},
    {"SwitchAdjacentAtFront", {{K::AddLast, 3}, {K::Switch, 0, 1}}, {1, 0, 2}, 3},
    {"SwitchAdjacentGivenBackwards", {{K::AddLast, 3}, {K::Switch, 1, 0}}, {1, 0, 2}, 3},
    {"SwitchAdjacentAtEnd", {{K::AddLast, 3}, {K::Switch, 1, 2}}, {0, 2, 1}, 3},
    {"SwitchPair", {{K::AddLast, 2}, {K::Switch, 0, 1}}, {1, 0}, 2},
    {"SwitchOneApart", {{K::AddLast, 4}, {K::Switch, 0, 2}}, {2, 1, 0, 3}, 4},
    {"SwitchInner", {{K::AddLast, 4}, {K::Switch, 3, 1}}, {0, 3, 2, 1}, 4},
    {"SwitchSame", {{K::AddLast, 2}, {K::Switch, 1, 1}}, {0, 1}, 2},
    {"MoveLastToFront", {{K::AddLast, 3}, {K::MoveTo, 2, 0}}, {2, 0, 1}, 3},
    {"MoveFirstBeforeLast", {{K::AddLast, 3}, {K::MoveTo, 0, 2}}, {1, 0, 2}, 3},
    {"MoveBeforeItsNext", {{K::AddLast, 3}, {K::MoveTo, 1, 2}}, {0, 1, 2}, 3},
    {"MoveLastIntoMiddle", {{K::AddLast, 3}, {K::MoveTo, 2, 1}}, {0, 2, 1}, 3},
    {"MoveIndexPastEnd", {{K::AddLast, 3}, {K::MoveTo, 0, 3}}, {0, 1, 2}, 3},
    {"MoveIndexNegative", {{K::AddLast, 3}, {K::MoveTo, 2, -1}}, {0, 1, 2}, 3},
    {"MoveOntoItself", {{K::AddLast, 3}, {K::MoveTo, 1, 1}}, {0, 1, 2}, 3},
    {"Delete", {{K::AddLast, 3}, {K::Delete}}, {}, 0},
    {"DeleteThenAdd", {{K::AddLast, 3}, {K::Delete}, {K::AddLast, 1}}, {0}, 1},
    {"Mixed",
     {{K::AddLast, 4},
      {K::Switch, 0, 3},
      {K::Remove, 1},
      {K::MoveTo, 0, 0},
      {K::AddFirst, 1},
      {K::Switch, 4, 2}},
     {2, 0, 3, 4},
     5},
};

// The case name becomes part of the test name, so it must be unique in the table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Operations, SLinkListReloadTest, ::testing::ValuesIn(kListCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(SLinkListTest, TwoAddLastStoreTheDocumentedKeys) {
    MemoryStorage storage;
    List list;
    list.Init(storage, "L");
    list.AddLast();
    list.AddLast();
    EXPECT_EQ(std::get<std::string>(storage.values.at("L_Origin")), "L_0");
    EXPECT_EQ(std::get<std::int32_t>(storage.values.at("L_MaxId")), 2);
    EXPECT_EQ(std::get<std::string>(storage.values.at("L_0_n")), "L_1");
    EXPECT_EQ(std::get<std::string>(storage.values.at("L_1_p")), "L_0");
    // Neither element was given a value, so L_0 and L_1 have no key of their own; the four entries
    // are the ones read above.
    EXPECT_EQ(storage.values.size(), 4u);
}

TEST(SLinkListTest, LinkToAKeyWithoutValueLoadsAsDefaultElement) {
    MemoryStorage storage;
    // L_0 links to L_9, which has no entry at all. The link alone makes it an element, with value
    // 0.
    storage.values = {{"L_Origin", std::string("L_0")}, {"L_0", 4}, {"L_0_n", std::string("L_9")}};
    List list;
    list.Init(storage, "L");
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetNode(1)->Key(), "L_9");
    EXPECT_EQ(list.GetNode(1)->Data().Value(), 0);
    EXPECT_EQ(list.GetNode(2), nullptr);
}

TEST(SLinkListTest, LoopInStoredLinksStopsLoadingAndIsCut) {
    MemoryStorage storage;
    // The links run 0, 1 and back to 0. Loading must keep each element once, log one line and
    // remove the stored link that closes the loop.
    storage.values = {{"L_Origin", std::string("L_0")},
                      {"L_0_n", std::string("L_1")},
                      {"L_1_n", std::string("L_0")},
                      {"L_MaxId", 2}};
    LogCapture log;
    List list;
    list.Init(storage, "L");
    EXPECT_EQ(Order(list), (Ids{0, 1}));
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_FALSE(storage.Has("L_1_n"));
    // The cut end must work as a normal tail: the new element takes id 2 from the stored counter
    // and follows element 1.
    list.AddLast();
    EXPECT_EQ(Order(list), (Ids{0, 1, 2}));
}

TEST(SLinkListTest, FindGetNodeAndForEachFollowTheOrder) {
    MemoryStorage storage;
    List list;
    list.Init(storage, "L");
    for (int i = 0; i < 4; ++i) {
        // Values are 0, 1, 4 and 9, so the first one above 3 belongs to id 2.
        list.AddLast()->SetValue(i * i);
    }
    EXPECT_EQ(list.Find([](const SInt& e) { return e.Value() > 3; })->Key(), "L_2");
    EXPECT_EQ(list.Find([](const SInt& e) { return e.Value() > 100; }), nullptr);
    EXPECT_EQ(list.GetNode(3)->Key(), "L_3");
    EXPECT_EQ(list.FindNode(*list.ToList()[1]), list.GetNode(1));

    std::vector<int> seen;
    list.ForEach([&](SInt& e) {
        seen.push_back(e.Value());
        // Returning false ends the walk after the current element: 0 continues, 1 is still
        // recorded and stops it.
        return e.Value() < 1;
    });
    EXPECT_EQ(seen, (std::vector<int>{0, 1}));

    // Removing the element in hand while walking is allowed.
    list.ForEach([&](SInt& e) {
        // Values 1 and 9 are odd, so this removes ids 1 and 3, covering both an inner element and
        // the last one.
        if (e.Value() % 2 == 1) {
            list.Remove(e);
        }
        return true;
    });
    EXPECT_EQ(Order(list), (Ids{0, 2}));
}

struct Slot : SStruct {
    std::unique_ptr<SInt> Gold;
    // Gold is stored under the element's key plus "_Gold" and reads 1 until something is stored.
    void VisitFields(FieldVisitor& v) override { v.Field("Gold", Gold, SDefAttribute(1)); }
};

TEST(SLinkListTest, RecordElementsStoreTheirFieldsUnderTheElementKey) {
    MemoryStorage storage;
    SLinkList<Slot> list;
    list.Init(storage, "S");
    list.AddLast()->Gold->SetValue(5);
    list.AddLast();
    EXPECT_EQ(std::get<std::int32_t>(storage.values.at("S_0_Gold")), 5);

    SLinkList<Slot> reloaded;
    reloaded.Init(storage, "S");
    ASSERT_EQ(reloaded.Count(), 2);
    EXPECT_EQ(reloaded.First()->Data().Gold->Value(), 5);
    // The second record never set Gold, so it reloads as the declared default 1, not 0.
    EXPECT_EQ(reloaded.Last()->Data().Gold->Value(), 1);
    reloaded.Remove(reloaded.First()->Data());
    EXPECT_FALSE(storage.Has("S_0_Gold"));
    reloaded.Delete();
    EXPECT_TRUE(storage.values.empty());
}

// Without Init there is no storage to write to: each add returns null and logs one line, and
// Delete must cope with the same state.
TEST(SLinkListTest, UnboundListRefusesNewElements) {
    LogCapture log;
    List list;
    EXPECT_EQ(list.AddLast(), nullptr);
    EXPECT_EQ(list.AddFirst(), nullptr);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(log.Lines().size(), 2u);
    list.Delete();
}

} // namespace
