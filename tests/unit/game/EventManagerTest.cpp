#include "game/base/EventManager.h"

#include "LogCapture.h"
#include "game/base/EventKey.h"
#include "game/base/EventMessageArgs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Every handler appends "<name>:<event>" here, so a test sees who ran and in what order.
std::vector<std::string> g_calls;

class Listener {
public:
    explicit Listener(std::string name) : m_name(std::move(name)) {}

    void OnEvent(EventMessageArgs* /*args*/) { g_calls.push_back(m_name); }
    void OnOther(EventMessageArgs* /*args*/) { g_calls.push_back(m_name + ".other"); }
    void OnConst(EventMessageArgs* /*args*/) const { g_calls.push_back(m_name + ".const"); }

    // Reads the payload while it is alive and keeps a shared view of it for later.
    void Keep(EventMessageArgs* args) {
        const auto* num = args->GetMessage<std::int16_t>("num");
        seenNum = num ? *num : -1;
        kept.CopyMessage(*args);
    }

    std::int16_t seenNum = 0;
    EventMessageArgs kept;

private:
    std::string m_name;
};

void FreeHandler(EventMessageArgs* /*args*/) {
    g_calls.push_back("free");
}

class EventManagerTest : public ::testing::Test {
protected:
    void SetUp() override { g_calls.clear(); }
};

TEST_F(EventManagerTest, SamePairRegisteredTwiceRunsOnceAndOneUnregistrationDropsTheName) {
    Listener a("a");
    EventManager::RegisterEvent("GAMEOVER", &a, &Listener::OnEvent);
    EventManager::RegisterEvent("GAMEOVER", &a, &Listener::OnEvent);
    EventManager::PostEvent("GAMEOVER");
    EXPECT_EQ(g_calls, std::vector<std::string>{"a"});

    EventManager::UnRegisterEvent("GAMEOVER", &a, &Listener::OnEvent);
    EXPECT_FALSE(EventManager::HasEvent("GAMEOVER"));
    EventManager::PostEvent("GAMEOVER");
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(EventManagerTest, IdentityIsTheObjectAndTheOperation) {
    Listener a("a");
    Listener b("b");
    EventManager::RegisterEvent("ID", &a, &Listener::OnEvent);
    EventManager::RegisterEvent("ID", &b, &Listener::OnEvent); // other object
    EventManager::RegisterEvent("ID", &a, &Listener::OnOther); // other operation
    EventManager::RegisterEvent("ID", &a, &Listener::OnConst); // const operation
    EventManager::RegisterEvent("ID", &FreeHandler);
    EventManager::RegisterEvent("ID", &FreeHandler);
    EXPECT_EQ(EventManager::HandlerCount("ID"), 5u);
    EventManager::PostEvent("ID");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a", "b", "a.other", "a.const", "free"}));

    // Removing one pair leaves the pairs that share only the object or only the operation.
    EventManager::UnRegisterEvent("ID", &a, &Listener::OnEvent);
    EventManager::UnRegisterEvent("ID", &FreeHandler);
    g_calls.clear();
    EventManager::PostEvent("ID");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"b", "a.other", "a.const"}));

    EventManager::UnRegisterEvent("ID", &b, &Listener::OnEvent);
    EventManager::UnRegisterEvent("ID", &a, &Listener::OnOther);
    EventManager::UnRegisterEvent("ID", &a, &Listener::OnConst);
    EXPECT_FALSE(EventManager::HasEvent("ID"));
}

TEST_F(EventManagerTest, EachCallableRegistrationIsItsOwnHandler) {
    auto make = [](std::string name) { return [name](EventMessageArgs*) { g_calls.push_back(name); }; };
    auto lambda = make("l");
    EventHandler first = EventManager::RegisterEvent("CALL", lambda);
    EventHandler second = EventManager::RegisterEvent("CALL", lambda);
    EventManager::RegisterEvent("CALL", first); // a copy of a registered handler is that handler
    EXPECT_EQ(EventManager::HandlerCount("CALL"), 2u);
    EXPECT_FALSE(first == second);

    EventManager::UnRegisterEvent("CALL", first);
    EventManager::PostEvent("CALL");
    EXPECT_EQ(g_calls, std::vector<std::string>{"l"});
    EventManager::UnRegisterEvent("CALL", second);
    EXPECT_FALSE(EventManager::HasEvent("CALL"));
}

TEST_F(EventManagerTest, HandlersRunInRegistrationOrderAndNamesAreExact) {
    Listener a("a");
    Listener b("b");
    Listener c("c");
    EventManager::RegisterEvent("ORDER", &c, &Listener::OnEvent);
    EventManager::RegisterEvent("ORDER", &a, &Listener::OnEvent);
    EventManager::RegisterEvent("ORDER", &b, &Listener::OnEvent);
    EventManager::RegisterEvent("order", &a, &Listener::OnOther);
    EventManager::PostEvent("ORDER");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"c", "a", "b"}));
    g_calls.clear();
    EventManager::PostEvent("Order");
    EXPECT_TRUE(g_calls.empty());

    for (Listener* l : {&a, &b, &c}) {
        EventManager::UnRegisterEvent("ORDER", l, &Listener::OnEvent);
    }
    EventManager::UnRegisterEvent("order", &a, &Listener::OnOther);
}

TEST_F(EventManagerTest, RemovalsDuringAPostTakeEffectAfterIt) {
    Listener later("later");
    EventHandler self = EventHandler::FromCallable(nullptr);
    self = EventManager::RegisterEvent("GAMESTAR", [&](EventMessageArgs*) {
        g_calls.push_back("self");
        EventManager::UnRegisterEvent("GAMESTAR", self);
        EventManager::UnRegisterEvent("GAMESTAR", &later, &Listener::OnEvent);
    });
    EventManager::RegisterEvent("GAMESTAR", &later, &Listener::OnEvent);

    EventManager::PostEvent("GAMESTAR");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"self", "later"}));
    EXPECT_FALSE(EventManager::HasEvent("GAMESTAR"));
    EventManager::PostEvent("GAMESTAR");
    EXPECT_EQ(g_calls.size(), 2u);
}

TEST_F(EventManagerTest, HandlerAddedDuringAPostRunsFromTheNextPost) {
    Listener added("added");
    EventHandler adder = EventManager::RegisterEvent("ADD", [&](EventMessageArgs*) {
        g_calls.push_back("adder");
        EventManager::RegisterEvent("ADD", &added, &Listener::OnEvent);
    });
    EventManager::PostEvent("ADD");
    EXPECT_EQ(g_calls, std::vector<std::string>{"adder"});
    EventManager::PostEvent("ADD");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"adder", "adder", "added"}));

    EventManager::UnRegisterEvent("ADD", adder);
    EventManager::UnRegisterEvent("ADD", &added, &Listener::OnEvent);
}

TEST_F(EventManagerTest, PayloadIsDisposedAfterThePostEvenWithoutListeners) {
    Listener keeper("keeper");
    EventManager::RegisterEvent("ROTATE", &keeper, &Listener::Keep);
    EventMessageArgs args;
    args.AddOrReplaceMessage("num", std::int16_t{3});
    EventManager::PostEvent("ROTATE", &args);
    EXPECT_EQ(keeper.seenNum, 3);
    EXPECT_EQ(args.messages, nullptr);
    EXPECT_FALSE(args.CheckMessage("num"));
    EXPECT_FALSE(keeper.kept.CheckMessage("num")); // the shared map was cleared
    EventManager::UnRegisterEvent("ROTATE", &keeper, &Listener::Keep);

    EventMessageArgs unheard;
    unheard.AddOrReplaceMessage("x", 1);
    EventManager::PostEvent("NOBODY_LISTENS", &unheard);
    EXPECT_EQ(unheard.messages, nullptr);
    EventManager::PostEvent("NOBODY_LISTENS", nullptr);
}

TEST_F(EventManagerTest, HandlerExceptionReachesThePosterAndStopsTheDispatch) {
    Listener after("after");
    EventHandler thrower =
        EventManager::RegisterEvent("THROW", [](EventMessageArgs*) { throw std::runtime_error("boom"); });
    EventManager::RegisterEvent("THROW", &after, &Listener::OnEvent);
    EventMessageArgs args;
    args.AddOrReplaceMessage("k", 1);
    EXPECT_THROW(EventManager::PostEvent("THROW", &args), std::runtime_error);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_TRUE(args.CheckMessage("k"));

    EventManager::UnRegisterEvent("THROW", thrower);
    EventManager::UnRegisterEvent("THROW", &after, &Listener::OnEvent);
}

TEST_F(EventManagerTest, UnregisteringWhatIsAbsentChangesNothingAndEmptyHandlersAreRefused) {
    Listener a("a");
    Listener b("b");
    EventManager::UnRegisterEvent("NEVER", &a, &Listener::OnEvent);
    EXPECT_FALSE(EventManager::HasEvent("NEVER"));
    EventManager::RegisterEvent("KEEP", &a, &Listener::OnEvent);
    EventManager::UnRegisterEvent("KEEP", &b, &Listener::OnEvent);
    EXPECT_EQ(EventManager::HandlerCount("KEEP"), 1u);
    EventManager::UnRegisterEvent("KEEP", &a, &Listener::OnEvent);

    halvex_test::LogCapture log;
    EventManager::RegisterEvent("EMPTY", static_cast<EventHandler::Function>(nullptr));
    EventManager::RegisterEvent("EMPTY", static_cast<Listener*>(nullptr), &Listener::OnEvent);
    EventManager::RegisterEvent("EMPTY", EventHandler::Callable());
    EXPECT_FALSE(EventManager::HasEvent("EMPTY"));
    EXPECT_EQ(log.Lines().size(), 3u);
}

TEST(EventMessageArgsTest, ValuesReadBackOnlyWithTheirStoredType) {
    EventMessageArgs args;
    args.AddOrReplaceMessage("units", std::int32_t{2});
    args.AddOrReplaceMessage("level", std::uint8_t{7});
    args.AddOrReplaceMessage("type", "r&f");
    args.AddOrReplaceMessage("Speed", 1.5f);

    ASSERT_NE(args.GetMessage<std::int32_t>("units"), nullptr);
    EXPECT_EQ(*args.GetMessage<std::int32_t>("units"), 2);
    EXPECT_EQ(args.GetMessage<std::int64_t>("units"), nullptr);
    EXPECT_EQ(*args.GetMessage<std::uint8_t>("level"), 7);
    EXPECT_EQ(args.GetMessage<int>("level"), nullptr);
    ASSERT_NE(args.GetMessage<std::string>("type"), nullptr); // literals are stored as std::string
    EXPECT_EQ(*args.GetMessage<std::string>("type"), "r&f");
    EXPECT_EQ(args.GetMessage("speed"), nullptr); // keys are case-sensitive
    EXPECT_EQ(args.GetMessage("absent"), nullptr);
    args.AddOrReplaceMessage("none", static_cast<const char*>(nullptr));
    EXPECT_TRUE(args.CheckMessage("none"));
    EXPECT_EQ(args.GetMessage<std::string>("none"), nullptr);

    args.AddOrReplaceMessage("units", std::int32_t{5});
    EXPECT_EQ(*args.GetMessage<std::int32_t>("units"), 5);
    args.RemoveMessage("units");
    args.RemoveMessage("units");
    EXPECT_FALSE(args.CheckMessage("units"));
}

TEST(EventMessageArgsTest, CopyMessageSharesTheMapAndDisposeDropsIt) {
    EventMessageArgs first;
    first.AddOrReplaceMessage("a", 1);
    first.AddOrReplaceMessage("b", 2);
    EventMessageArgs copy;
    copy.CopyMessage(first);
    copy.RemoveMessage("a");
    EXPECT_FALSE(first.CheckMessage("a"));
    first.AddOrReplaceMessage("c", 3);
    EXPECT_TRUE(copy.CheckMessage("c"));

    first.Dispose();
    EXPECT_EQ(first.messages, nullptr);
    EXPECT_FALSE(copy.CheckMessage("b"));
    EXPECT_EQ(first.GetMessage<int>("b"), nullptr);
    first.RemoveMessage("b");

    // A disposed payload can be filled again; it starts a map of its own.
    first.AddOrReplaceMessage("d", 4);
    EXPECT_EQ(*first.GetMessage<int>("d"), 4);
    EXPECT_FALSE(copy.CheckMessage("d"));
}

TEST(EventKeyTest, EveryConstantIsItsOwnName) {
#define HALVEX_EXPECT_KEY(name) EXPECT_EQ(EventKey::name, #name)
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

} // namespace
