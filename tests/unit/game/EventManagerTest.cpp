/*
 * Checks the event bus, the payload it carries and the fixed set of event keys. The bus tests
 * register handlers, post an event and compare what the handlers appended to g_calls, which the
 * fixture empties before each test. EventManager is reached through static calls, so a
 * registration is not tied to the fixture, and a test has to unregister its handlers before the
 * listeners they point at go out of scope. The payload tests use EventMessageArgs alone, and the
 * static_asserts near the end stop the build, not a run, if plain text could be used as a key.
 */
#include "game/base/EventManager.h"

#include "LogCapture.h"
#include "game/base/EventKey.h"
#include "game/base/EventMessageArgs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

// Every handler appends "<name>:<event>" here, so a test sees who ran and in what order.
std::vector<std::string> g_calls;

// Logs its own name, with a suffix for the second method and the const one, so a single vector
// tells which object and which operation ran.
class Listener {
public:
    explicit Listener(std::string name) : m_name(std::move(name)) {}

    void OnEvent(EventMessageArgs* /*args*/) { g_calls.push_back(m_name); }
    void OnOther(EventMessageArgs* /*args*/) { g_calls.push_back(m_name + ".other"); }
    // A pointer to a const method has another type than a pointer to a plain one, so registering
    // this also checks that RegisterEvent takes both kinds.
    void OnConst(EventMessageArgs* /*args*/) const { g_calls.push_back(m_name + ".const"); }

    // Reads the payload while it is alive and keeps a shared view of it for later.
    void Keep(EventMessageArgs* args) {
        // The type must be exactly the stored one. The sender puts in a std::int16_t; asking for
        // int would give null and leave -1 in seenNum.
        const auto* num = args->GetMessage<std::int16_t>("num");
        seenNum = num ? *num : -1;
        // Shares the sender's map instead of copying its entries, so what the bus does to the
        // payload after the handler returns can be seen through kept.
        kept.CopyMessage(*args);
    }

    // Starts at 0, so a handler that never ran (0) differs from one that ran without finding a
    // number (-1).
    std::int16_t seenNum = 0;
    EventMessageArgs kept;

private:
    std::string m_name;
};

// Has no object, so the function's address is all that identifies it on the bus.
void FreeHandler(EventMessageArgs* /*args*/) {
    g_calls.push_back("free");
}

class EventManagerTest : public ::testing::Test {
protected:
    // Empties the log only. Handlers left registered by an earlier test would stay on the bus.
    void SetUp() override { g_calls.clear(); }
};

TEST_F(EventManagerTest, SamePairRegisteredTwiceRunsOnceAndOneUnregistrationDropsTheName) {
    Listener a("a");
    EventManager::RegisterEvent(EventKey::GAMEOVER, &a, &Listener::OnEvent);
    // The same object and method are already registered, so this adds nothing and the post below
    // logs one "a", not two.
    EventManager::RegisterEvent(EventKey::GAMEOVER, &a, &Listener::OnEvent);
    EventManager::PostEvent(EventKey::GAMEOVER);
    EXPECT_EQ(g_calls, std::vector<std::string>{"a"});

    // The pair is held once however often it was registered, so one removal takes it off. It was
    // the last handler of the event, so HasEvent turns false.
    EventManager::UnRegisterEvent(EventKey::GAMEOVER, &a, &Listener::OnEvent);
    EXPECT_FALSE(EventManager::HasEvent(EventKey::GAMEOVER));
    EventManager::PostEvent(EventKey::GAMEOVER);
    // Posting an event that has no handlers left does nothing, so the log keeps its single entry.
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(EventManagerTest, IdentityIsTheObjectAndTheOperation) {
    Listener a("a");
    Listener b("b");
    EventManager::RegisterEvent(EventKey::TASK, &a, &Listener::OnEvent);
    EventManager::RegisterEvent(EventKey::TASK, &b, &Listener::OnEvent); // other object
    EventManager::RegisterEvent(EventKey::TASK, &a, &Listener::OnOther); // other operation
    EventManager::RegisterEvent(EventKey::TASK, &a, &Listener::OnConst); // const operation
    EventManager::RegisterEvent(EventKey::TASK, &FreeHandler);
    EventManager::RegisterEvent(EventKey::TASK, &FreeHandler);
    // Six registrations give five handlers: three methods of a, one of b, and FreeHandler once, as
    // its second registration is a duplicate.
    EXPECT_EQ(EventManager::HandlerCount(EventKey::TASK), 5u);
    EventManager::PostEvent(EventKey::TASK);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a", "b", "a.other", "a.const", "free"}));

    // Removing one pair leaves the pairs that share only the object or only the operation.
    EventManager::UnRegisterEvent(EventKey::TASK, &a, &Listener::OnEvent);
    EventManager::UnRegisterEvent(EventKey::TASK, &FreeHandler);
    g_calls.clear();
    EventManager::PostEvent(EventKey::TASK);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"b", "a.other", "a.const"}));

    EventManager::UnRegisterEvent(EventKey::TASK, &b, &Listener::OnEvent);
    EventManager::UnRegisterEvent(EventKey::TASK, &a, &Listener::OnOther);
    EventManager::UnRegisterEvent(EventKey::TASK, &a, &Listener::OnConst);
    EXPECT_FALSE(EventManager::HasEvent(EventKey::TASK));
}

TEST_F(EventManagerTest, EachCallableRegistrationIsItsOwnHandler) {
    // The inner lambda copies name, because the parameter is gone by the time the handler runs.
    auto make = [](std::string name) { return [name](EventMessageArgs*) { g_calls.push_back(name); }; };
    auto lambda = make("l");
    // Lambdas cannot be compared, so each registration of one makes a handler with an identity of
    // its own. The returned EventHandler carries that identity and is what removes it later.
    EventHandler first = EventManager::RegisterEvent(EventKey::SHOW_TIP, lambda);
    EventHandler second = EventManager::RegisterEvent(EventKey::SHOW_TIP, lambda);
    EventManager::RegisterEvent(EventKey::SHOW_TIP, first); // a copy of a registered handler is that handler
    EXPECT_EQ(EventManager::HandlerCount(EventKey::SHOW_TIP), 2u);
    EXPECT_FALSE(first == second);

    EventManager::UnRegisterEvent(EventKey::SHOW_TIP, first);
    EventManager::PostEvent(EventKey::SHOW_TIP);
    // Two handlers were held and first is gone, so one "l" is logged. Had the copy of first been
    // added as a third handler, there would be two.
    EXPECT_EQ(g_calls, std::vector<std::string>{"l"});
    EventManager::UnRegisterEvent(EventKey::SHOW_TIP, second);
    EXPECT_FALSE(EventManager::HasEvent(EventKey::SHOW_TIP));
}

TEST_F(EventManagerTest, HandlersRunInRegistrationOrderAndNamesAreExact) {
    Listener a("a");
    Listener b("b");
    Listener c("c");
    // Registered as c, a, b, which is neither the order of the names nor of the declarations, so
    // the expected log can come from the registration order alone.
    EventManager::RegisterEvent(EventKey::ROTATE, &c, &Listener::OnEvent);
    EventManager::RegisterEvent(EventKey::ROTATE, &a, &Listener::OnEvent);
    EventManager::RegisterEvent(EventKey::ROTATE, &b, &Listener::OnEvent);
    // Names that contain one another are still different events.
    EventManager::RegisterEvent(EventKey::ROTATE_ADD, &a, &Listener::OnOther);
    EventManager::PostEvent(EventKey::ROTATE);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"c", "a", "b"}));
    g_calls.clear();
    // Nothing is registered for this key, yet its name contains ROTATE. Matching by part of a name
    // would log something here.
    EventManager::PostEvent(EventKey::INITROTATE);
    EXPECT_TRUE(g_calls.empty());

    // The handlers point at a, b and c, which are locals, so the bus has to let go of them before
    // the test returns.
    for (Listener* l : {&a, &b, &c}) {
        EventManager::UnRegisterEvent(EventKey::ROTATE, l, &Listener::OnEvent);
    }
    EventManager::UnRegisterEvent(EventKey::ROTATE_ADD, &a, &Listener::OnOther);
}

TEST_F(EventManagerTest, RemovalsDuringAPostTakeEffectAfterIt) {
    Listener later("later");
    // Must exist before the lambda that captures it by reference. The result of RegisterEvent is
    // assigned next, and the lambda reads it only once the event is posted, when it holds the real
    // handler.
    EventHandler self = EventHandler::FromCallable(nullptr);
    self = EventManager::RegisterEvent(EventKey::GAMESTAR, [&](EventMessageArgs*) {
        g_calls.push_back("self");
        EventManager::UnRegisterEvent(EventKey::GAMESTAR, self);
        EventManager::UnRegisterEvent(EventKey::GAMESTAR, &later, &Listener::OnEvent);
    });
    EventManager::RegisterEvent(EventKey::GAMESTAR, &later, &Listener::OnEvent);

    EventManager::PostEvent(EventKey::GAMESTAR);
    // The first handler removes both itself and later while the post is running. The running post
    // still reaches later, and the removals show only afterwards, when HasEvent is false.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"self", "later"}));
    EXPECT_FALSE(EventManager::HasEvent(EventKey::GAMESTAR));
    EventManager::PostEvent(EventKey::GAMESTAR);
    EXPECT_EQ(g_calls.size(), 2u);
}

TEST_F(EventManagerTest, HandlerAddedDuringAPostRunsFromTheNextPost) {
    Listener added("added");
    EventHandler adder = EventManager::RegisterEvent(EventKey::ADDTIME, [&](EventMessageArgs*) {
        g_calls.push_back("adder");
        EventManager::RegisterEvent(EventKey::ADDTIME, &added, &Listener::OnEvent);
    });
    EventManager::PostEvent(EventKey::ADDTIME);
    // The new handler joins the event while this post is under way and is not run by it.
    EXPECT_EQ(g_calls, std::vector<std::string>{"adder"});
    EventManager::PostEvent(EventKey::ADDTIME);
    // In the second post adder registers the same pair again, which adds nothing, and then added
    // runs once. That makes one entry from the first post and two from the second.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"adder", "adder", "added"}));

    EventManager::UnRegisterEvent(EventKey::ADDTIME, adder);
    EventManager::UnRegisterEvent(EventKey::ADDTIME, &added, &Listener::OnEvent);
}

TEST_F(EventManagerTest, PayloadIsDisposedAfterThePostEvenWithoutListeners) {
    Listener keeper("keeper");
    EventManager::RegisterEvent(EventKey::ROTATE, &keeper, &Listener::Keep);
    EventMessageArgs args;
    args.AddOrReplaceMessage("num", std::int16_t{3});
    EventManager::PostEvent(EventKey::ROTATE, &args);
    EXPECT_EQ(keeper.seenNum, 3);
    // PostEvent disposes the caller's payload once the handlers have run, so a handler has to read
    // what it needs during the call, as Keep does with seenNum.
    EXPECT_EQ(args.messages, nullptr);
    EXPECT_FALSE(args.CheckMessage("num"));
    EXPECT_FALSE(keeper.kept.CheckMessage("num")); // the shared map was cleared
    EventManager::UnRegisterEvent(EventKey::ROTATE, &keeper, &Listener::Keep);

    EventMessageArgs unheard;
    unheard.AddOrReplaceMessage("x", 1);
    // This event has no handlers, but the payload is disposed all the same, so a poster can't
    // reuse it after any post that returns normally.
    EventManager::PostEvent(EventKey::DRAWOVER, &unheard);
    EXPECT_EQ(unheard.messages, nullptr);
    // A null payload is accepted, and there is nothing to dispose.
    EventManager::PostEvent(EventKey::DRAWOVER, nullptr);
}

TEST_F(EventManagerTest, HandlerExceptionReachesThePosterAndStopsTheDispatch) {
    Listener after("after");
    EventHandler thrower = EventManager::RegisterEvent(
        EventKey::CHANGEINFO, [](EventMessageArgs*) { throw std::runtime_error("boom"); });
    EventManager::RegisterEvent(EventKey::CHANGEINFO, &after, &Listener::OnEvent);
    EventMessageArgs args;
    args.AddOrReplaceMessage("k", 1);
    // The exception passes through PostEvent to the caller. The handler after the thrower is
    // skipped, and so is the disposal: "k" is still in the payload for whoever catches.
    EXPECT_THROW(EventManager::PostEvent(EventKey::CHANGEINFO, &args), std::runtime_error);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_TRUE(args.CheckMessage("k"));

    EventManager::UnRegisterEvent(EventKey::CHANGEINFO, thrower);
    EventManager::UnRegisterEvent(EventKey::CHANGEINFO, &after, &Listener::OnEvent);
}

TEST_F(EventManagerTest, UnregisteringWhatIsAbsentChangesNothingAndEmptyHandlersAreRefused) {
    Listener a("a");
    Listener b("b");
    EventManager::UnRegisterEvent(EventKey::GRADEBACK, &a, &Listener::OnEvent);
    EXPECT_FALSE(EventManager::HasEvent(EventKey::GRADEBACK));
    EventManager::RegisterEvent(EventKey::LOADOVER, &a, &Listener::OnEvent);
    // Same method but another object, so nothing matches and the handler of a stays.
    EventManager::UnRegisterEvent(EventKey::LOADOVER, &b, &Listener::OnEvent);
    EXPECT_EQ(EventManager::HandlerCount(EventKey::LOADOVER), 1u);
    EventManager::UnRegisterEvent(EventKey::LOADOVER, &a, &Listener::OnEvent);

    // Created just before the refused registrations, so that the line count below covers these
    // three.
    halvex_test::LogCapture log;
    // The casts choose the overload. The three calls pass a null function, a null object with a
    // valid method, and a callable that holds nothing.
    EventManager::RegisterEvent(EventKey::GOLDPS, static_cast<EventHandler::Function>(nullptr));
    EventManager::RegisterEvent(EventKey::GOLDPS, static_cast<Listener*>(nullptr), &Listener::OnEvent);
    EventManager::RegisterEvent(EventKey::GOLDPS, EventHandler::Callable());
    EXPECT_FALSE(EventManager::HasEvent(EventKey::GOLDPS));
    EXPECT_EQ(log.Lines().size(), 3u);
}

TEST(EventMessageArgsTest, ValuesReadBackOnlyWithTheirStoredType) {
    EventMessageArgs args;
    args.AddOrReplaceMessage("units", std::int32_t{2});
    args.AddOrReplaceMessage("level", std::uint8_t{7});
    args.AddOrReplaceMessage("type", "r&f");
    args.AddOrReplaceMessage("Speed", 1.5f);

    // An ASSERT, since the next line dereferences the pointer and must not run when it is null.
    ASSERT_NE(args.GetMessage<std::int32_t>("units"), nullptr);
    EXPECT_EQ(*args.GetMessage<std::int32_t>("units"), 2);
    // A wider type does not match either: 2 stored as 32 bits is not found as 64 bits. Sender and
    // handler have to agree on the exact type.
    EXPECT_EQ(args.GetMessage<std::int64_t>("units"), nullptr);
    EXPECT_EQ(*args.GetMessage<std::uint8_t>("level"), 7);
    EXPECT_EQ(args.GetMessage<int>("level"), nullptr);
    ASSERT_NE(args.GetMessage<std::string>("type"), nullptr); // literals are stored as std::string
    EXPECT_EQ(*args.GetMessage<std::string>("type"), "r&f");
    EXPECT_EQ(args.GetMessage("speed"), nullptr); // keys are case-sensitive
    EXPECT_EQ(args.GetMessage("absent"), nullptr);
    // A null C string still creates the entry, so the key is present, but there is no std::string
    // to read back.
    args.AddOrReplaceMessage("none", static_cast<const char*>(nullptr));
    EXPECT_TRUE(args.CheckMessage("none"));
    EXPECT_EQ(args.GetMessage<std::string>("none"), nullptr);

    args.AddOrReplaceMessage("units", std::int32_t{5});
    EXPECT_EQ(*args.GetMessage<std::int32_t>("units"), 5);
    args.RemoveMessage("units");
    // Removing a key that is already gone is allowed and changes nothing.
    args.RemoveMessage("units");
    EXPECT_FALSE(args.CheckMessage("units"));
}

TEST(EventMessageArgsTest, CopyMessageSharesTheMapAndDisposeDropsIt) {
    EventMessageArgs first;
    first.AddOrReplaceMessage("a", 1);
    first.AddOrReplaceMessage("b", 2);
    EventMessageArgs copy;
    copy.CopyMessage(first);
    // Both objects hold the same map, so a removal through one and an addition through the other
    // are seen on both sides.
    copy.RemoveMessage("a");
    EXPECT_FALSE(first.CheckMessage("a"));
    first.AddOrReplaceMessage("c", 3);
    EXPECT_TRUE(copy.CheckMessage("c"));

    // Clears the shared map and then lets go of it. The copy keeps its map, now empty, while first
    // has none, and reading or removing on first still works.
    first.Dispose();
    EXPECT_EQ(first.messages, nullptr);
    EXPECT_FALSE(copy.CheckMessage("b"));
    EXPECT_EQ(first.GetMessage<int>("b"), nullptr);
    first.RemoveMessage("b");

    // A disposed payload can be filled again; it starts a map of its own.
    first.AddOrReplaceMessage("d", 4);
    EXPECT_EQ(*first.GetMessage<int>("d"), 4);
    // The copy still holds the old map, so the new entry of first does not reach it.
    EXPECT_FALSE(copy.CheckMessage("d"));
}

TEST(EventKeyTest, EveryConstantIsItsOwnName) {
// #name turns the identifier into text, so a key whose text differs from its own name fails. The
// count must be 1: 0 means the key is missing from All, 2 that it is listed twice. A new constant
// is checked here only after it gets its own line.
#define HALVEX_EXPECT_KEY(name)                                                                              \
    EXPECT_EQ(EventKey::name.Text(), #name);                                                                 \
    EXPECT_EQ(std::count(EventKey::All.begin(), EventKey::All.end(), EventKey::name), 1) << #name
    HALVEX_EXPECT_KEY(GAMESTAR);
    HALVEX_EXPECT_KEY(PLAYERISLOAD);
    HALVEX_EXPECT_KEY(GAMEOVER);
    HALVEX_EXPECT_KEY(SUCCESS);
    HALVEX_EXPECT_KEY(REVIVE);
    HALVEX_EXPECT_KEY(RESETGAME);
    HALVEX_EXPECT_KEY(LOOKVIDEOBACK);
    HALVEX_EXPECT_KEY(TEACHVIDEOOVER);
    HALVEX_EXPECT_KEY(SPEED_UP);
    HALVEX_EXPECT_KEY(SPEED);
    HALVEX_EXPECT_KEY(ROTATE);
    HALVEX_EXPECT_KEY(ROTATE_ADD);
    HALVEX_EXPECT_KEY(INITROTATE);
    HALVEX_EXPECT_KEY(SHOW_TIP);
    HALVEX_EXPECT_KEY(TASK);
    HALVEX_EXPECT_KEY(LIGHTSTAR);
    HALVEX_EXPECT_KEY(ADDTIME);
    HALVEX_EXPECT_KEY(TEACHING);
    HALVEX_EXPECT_KEY(KEYADSOVER);
    HALVEX_EXPECT_KEY(VIDEOADOVER);
    HALVEX_EXPECT_KEY(DRAWOVER);
    HALVEX_EXPECT_KEY(GOLDPS);
    HALVEX_EXPECT_KEY(CHANGEINFO);
    HALVEX_EXPECT_KEY(GRADEBACK);
    HALVEX_EXPECT_KEY(LOADOVER);
#undef HALVEX_EXPECT_KEY
}

// A key is made only by naming one of the constants: no text, however spelt, becomes a key, and the
// bus takes nothing else.
template <class K>
concept Postable = requires(K key) {
    // Looked at by the compiler only: the concept holds when this call would compile, and nothing
    // is posted.
    EventManager::PostEvent(key);
};
template <class K>
concept Listenable = requires(K key, EventHandler handler) {
    EventManager::RegisterEvent(key, handler);
    EventManager::UnRegisterEvent(key, handler);
};
static_assert(!std::is_convertible_v<const char*, EventKey>);
// Stricter than the convertible check above, since this one rules out explicit constructors as
// well.
static_assert(!std::is_constructible_v<EventKey, const char*>);
static_assert(!std::is_constructible_v<EventKey, std::string_view>);
static_assert(!std::is_constructible_v<EventKey, std::string>);
static_assert(!std::is_default_constructible_v<EventKey>);
static_assert(Postable<EventKey> && Listenable<EventKey>);
static_assert(!Postable<const char*> && !Postable<std::string_view> && !Postable<std::string>);
static_assert(!Listenable<const char*> && !Listenable<std::string_view> && !Listenable<std::string>);

TEST_F(EventManagerTest, EveryKeyReachesItsOwnHandlersAndNoOther) {
    // Filled in the order of All, so that handlers[i] belongs to All[i] in the removal loop.
    std::vector<EventHandler> handlers;
    for (EventKey key : EventKey::All) {
        handlers.push_back(EventManager::RegisterEvent(
            key, [key](EventMessageArgs*) { g_calls.push_back(std::string(key.Text())); }));
        // Would be 2 at the second of two keys that the bus took for one event. It also fails if
        // an earlier test left a handler behind.
        EXPECT_EQ(EventManager::HandlerCount(key), 1u) << key.Text();
    }
    for (EventKey key : EventKey::All) {
        g_calls.clear();
        EventManager::PostEvent(key);
        EXPECT_EQ(g_calls, std::vector<std::string>{std::string(key.Text())});
    }
    for (std::size_t i = 0; i < EventKey::All.size(); ++i) {
        EventManager::UnRegisterEvent(EventKey::All[i], handlers[i]);
        EXPECT_FALSE(EventManager::HasEvent(EventKey::All[i])) << EventKey::All[i].Text();
    }
}

} // namespace
