// The run state: parts made on first use, all dropped by one Reset, one state per game made
// current by its owner, and parts whose destructors still use the run state while they go.

#include "game/base/RunState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Chain {
    int placed = 0;
    std::vector<int> keys;
};

struct Prize {
    std::string kind = "gold";
};

/// Records its end, and uses the run state from its destructor as a closing channel logs.
struct Closing {
    static inline int closed = 0;
    ~Closing() {
        ++closed;
        RunState::Current().Get<Prize>().kind = "left by a closing part";
    }
};

TEST(RunState, PartsAreMadeOnFirstUseAndForgottenByOneReset) {
    RunState state;
    state.Get<Chain>().placed = 3;
    state.Get<Chain>().keys = {1, 2};
    state.Get<Prize>().kind = "car";
    EXPECT_EQ(&state.Get<Chain>(), &state.Get<Chain>()) << "one part of a type";
    EXPECT_EQ(state.Get<Chain>().placed, 3);

    state.Reset();
    EXPECT_EQ(state.Get<Chain>().placed, 0);
    EXPECT_TRUE(state.Get<Chain>().keys.empty());
    EXPECT_EQ(state.Get<Prize>().kind, "gold");
}

TEST(RunState, EachOwnerMakesItsOwnStateCurrentAndTheStandaloneOneComesBack) {
    RunState::Current().Reset();
    RunState::Current().Get<Chain>().placed = 1; // a component used without a game
    {
        RunState first;
        RunState::MakeCurrent(&first);
        EXPECT_EQ(&RunState::Current(), &first);
        EXPECT_EQ(RunState::Current().Get<Chain>().placed, 0) << "a game starts from fresh parts";
        RunState::Current().Get<Chain>().placed = 7;
    }
    EXPECT_EQ(RunState::Current().Get<Chain>().placed, 1) << "the standalone state again";
    {
        RunState second;
        RunState::MakeCurrent(&second);
        EXPECT_EQ(RunState::Current().Get<Chain>().placed, 0) << "nothing of the first game";
        RunState::MakeCurrent(nullptr);
    }
    RunState::Current().Reset();
}

TEST(RunState, APartMayUseTheRunStateWhileItIsDropped) {
    RunState state;
    RunState::MakeCurrent(&state);
    Closing::closed = 0;
    state.Get<Closing>();
    state.Reset();
    EXPECT_EQ(Closing::closed, 1);
    // What the destructor wrote went into a fresh part, which this Reset did not drop.
    EXPECT_EQ(state.Get<Prize>().kind, "left by a closing part");
    state.Reset();
    EXPECT_EQ(state.Get<Prize>().kind, "gold");
    RunState::MakeCurrent(nullptr);
}

} // namespace
