/*
 * Checks how a listener list behaves when it is invoked, changed and copied. Each test builds its
 * own list, registers lambdas that capture locals by reference, and compares the recorded calls or
 * counters after Invoke returns. Two of the tests change the list from inside a running callback,
 * one of them through a nested Invoke.
 */
#include "engine/tween/EventList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::EventList;

namespace {

TEST(EventListTest, InvokesInOrderAndRemovesById) {
    EventList list;
    std::vector<std::string> calls;
    list.AddListener([&] { calls.push_back("a"); });
    auto b = list.AddListener([&] { calls.push_back("b"); });
    list.AddListener([&] { calls.push_back("c"); });
    list.Invoke();
    EXPECT_TRUE(list.RemoveListener(b));
    EXPECT_FALSE(list.RemoveListener(b));
    list.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "c", "a", "c"}));
    EXPECT_EQ(list.ListenerCount(), 2u);
    // A null callback is not stored and yields id 0 instead of a usable one.
    EXPECT_EQ(list.AddListener(nullptr), 0u);
    EXPECT_EQ(list.ListenerCount(), 2u);
}

TEST(EventListTest, ChangesDuringInvokeTakeEffectAsDocumented) {
    EventList list;
    std::vector<std::string> calls;
    EventList::ListenerId later = 0;
    EventList::ListenerId self = 0;
    self = list.AddListener([&] {
        calls.push_back("self");
        list.RemoveListener(self); // removes itself while running: its captures must survive the call
        list.RemoveListener(later);
        list.AddListener([&] { calls.push_back("added"); });
    });
    // In the first pass this listener is removed before its turn, so it never runs, while the one
    // added meanwhile waits for the second pass.
    later = list.AddListener([&] { calls.push_back("later"); });
    list.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"self"}));
    list.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "added"}));
    EXPECT_EQ(list.ListenerCount(), 1u);
}

TEST(EventListTest, NestedInvokeAndClearDuringInvoke) {
    EventList list;
    int outer = 0, inner = 0;
    list.AddListener([&] {
        if (++outer == 1) {
            list.Invoke(); // re-entrant: runs the whole list once more
        }
    });
    list.AddListener([&] {
        ++inner;
        list.RemoveAllListeners();
    });
    // The nested pass raises outer to 2 and inner to 1, then empties the list.
    list.Invoke();
    EXPECT_EQ(outer, 2);
    EXPECT_EQ(inner, 1); // cleared inside the nested call: the outer pass skips it
    EXPECT_TRUE(list.Empty());
}

TEST(EventListTest, CopyLeavesRuntimeListenersBehind) {
    EventList list;
    int calls = 0;
    list.AddListener([&] { ++calls; });
    EventList copy(list);
    copy.Invoke();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(copy.Empty());
    list.Invoke();
    EXPECT_EQ(calls, 1);
}

} // namespace
