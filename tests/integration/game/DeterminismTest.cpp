// A headless run with a fixed frame time is repeatable: the same seed and the same input give the
// same run events in the same frames, each run in a fresh data directory.

#include "GameScenario.h"
#include "game/world/PlayerCtrl.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

#include <algorithm>
#include <ostream>

namespace halvex_test {
namespace {

struct Replay {
    const char* what;
    Launch launch;
    int frames;
    const char* ending; ///< an event the run must reach, so the comparison covers a whole run
};

void PrintTo(const Replay& r, std::ostream* os) {
    *os << r.what;
}

class Determinism : public GameScenario, public ::testing::WithParamInterface<Replay> {
protected:
    struct Outcome {
        std::vector<EventProbe::Event> events;
        engine::Vec3 carAt{};
    };

    Outcome RunOnce(const std::string& subdir) {
        Launch launch = GetParam().launch;
        launch.dataSubdir = subdir;
        Probe().Clear();
        Outcome out;
        if (!Start(launch) || !Frames(GetParam().frames)) {
            ADD_FAILURE() << "the run did not go through";
            return out;
        }
        // The server's replies come in real time, so the events they cause are left out.
        for (const EventProbe::Event& e : Probe().events()) {
            if (e.name != "CHANGEINFO" && e.name != "GRADEBACK") {
                out.events.push_back(e);
            }
        }
        if (engine::GameObject* car = Main().CurrPlayer.Get()) {
            out.carAt = car->transform().Position();
        }
        Stop();
        return out;
    }
};

TEST_P(Determinism, TheSameSeedAndInputGiveTheSameEventsInTheSameFrames) {
    const Outcome first = RunOnce("first");
    const Outcome second = RunOnce("second");
    ASSERT_GT(first.events.size(), 10u)
        << "a run with something happening in it: " << ::testing::PrintToString(first.events);
    EXPECT_TRUE(std::any_of(first.events.begin(), first.events.end(),
                            [](const EventProbe::Event& e) { return e.name == GetParam().ending; }))
        << "the run reaches " << GetParam().ending;
    EXPECT_EQ(first.events, second.events);
    EXPECT_EQ(first.carAt, second.carAt);
}

Launch ScriptedEndless() {
    Launch l;
    l.start = "endless";
    l.saved = {{GameInfo::IsEndlessToo, 1}}; // past the first run's tutorial
    // Once the car has come down on the start piece: hold to drive, let go, hold again; held
    // through the jumps it turns over and crashes sooner or later.
    l.script = "frame 70 touch 0 down 45 80\n"
               "frame 400 touch 0 up\n"
               "frame 430 touch 0 down 45 80\n";
    return l;
}

Launch DrivenLevel() {
    Launch l;
    l.start = "level:0_3";
    l.autopilot = true;
    l.seed = 11;
    return l;
}

INSTANTIATE_TEST_SUITE_P(Runs, Determinism,
                         ::testing::Values(Replay{"ScriptedEndless", ScriptedEndless(), 800, "GAMEOVER"},
                                           Replay{"DrivenLevel", DrivenLevel(), 650, "SUCCESS"}),
                         [](const ::testing::TestParamInfo<Replay>& p) { return p.param.what; });

} // namespace
} // namespace halvex_test
