/*
 * Checks scripted input: steps with a frame number or a time, parsed from text or built in code,
 * that are played into Input. A script either attaches to a Loop, which then feeds it each frame,
 * or is fed by hand with Feed after Input::BeginFrame. Results are read back through Input, so its
 * rules apply too: an ending touch is listed for one more frame, and y is flipped. The rest covers
 * refused scripts, where the message must name the line and the reason, and a script destroyed
 * before its loop runs.
 */
#include "engine/input/ScriptedInput.h"

#include "engine/core/Loop.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using engine::Input;
using engine::Key;
using engine::PointerPhase;
using engine::ScriptedInput;
using engine::ScriptMoment;

namespace {

class ScriptedInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        Input::Reset();
        Input::SetScreenSize(540, 960);
        scene.MakeCurrent();
    }
    void TearDown() override { Input::Reset(); }

    // Uses EXPECT because gtest's ASSERT macros work only in functions that return void. The
    // result can therefore be null, and the caller has to check it.
    std::unique_ptr<ScriptedInput> Parse(std::string_view text) {
        std::string error;
        auto script = ScriptedInput::Parse(text, error, "run.txt");
        EXPECT_TRUE(script) << error;
        return script;
    }

    // Runs `frames` frames of `dt` seconds and records touchCount() after each frame's input.
    std::vector<int> Run(int frames, double dt) {
        std::vector<int> counts;
        for (int i = 0; i < frames; ++i) {
            loop.Frame(dt);
            counts.push_back(Input::touchCount());
        }
        return counts;
    }

    engine::Scene scene;
    engine::Loop loop{scene};
};

TEST_F(ScriptedInputTest, ScriptDrivesTouchesByFrameAndByTime) {
    auto script = Parse(R"(# the car drives from frame 3 to frame 5
frame 3 touch 0 down 270 480
frame 5 touch 0 up
time 0.6 key space down      # real time: frame 6 at 0.1 s a frame
time 0.8 key space up
)");
    ASSERT_TRUE(script);
    ASSERT_EQ(script->steps().size(), 4u);
    EXPECT_EQ(script->steps()[2].line, 4);
    script->Attach(loop);

    std::vector<PointerPhase> phases;
    std::vector<int> counts;
    // After frame f the clock stands at f * 0.1 s, so time 0.6 falls in frame 6 and 0.8 in frame
    // 8.
    for (int f = 1; f <= 9; ++f) {
        loop.Frame(0.1);
        counts.push_back(Input::touchCount());
        // Stationary stands in for "no touch"; counts tells the two apart.
        phases.push_back(Input::touchCount() ? Input::GetTouch(0).phase : PointerPhase::Stationary);
        if (f == 3) {
            // The point is the centre of the 540 x 960 window, so flipping y leaves it unchanged:
            // 960 - 480 = 480.
            EXPECT_EQ(Input::GetTouch(0).position, (engine::Vec2{270, 480}));
        }
        if (f == 6) {
            EXPECT_TRUE(Input::GetKeyDown(Key::Space));
        }
    }
    // A touch that ends is still listed in its last frame.
    EXPECT_EQ(counts, (std::vector<int>{0, 0, 1, 1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(phases[2], PointerPhase::Began);
    EXPECT_EQ(phases[3], PointerPhase::Stationary);
    EXPECT_EQ(phases[4], PointerPhase::Ended);
    EXPECT_EQ(phases[5], PointerPhase::Began); // the space bar's touch
    EXPECT_EQ(phases[7], PointerPhase::Ended);
    EXPECT_TRUE(script->Finished());
}

// Each row: steps built in code and the touch count they give over frames 1..6.
TEST_F(ScriptedInputTest, ScriptedStepsTable) {
    using F = ScriptMoment;
    struct Row {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*build)(ScriptedInput&);
        std::vector<int> counts;
    };
    // A touch counts from its down step through the frame of its up step: down at 2 and up at 4
    // gives frames 2, 3 and 4. With both at 2, Input holds the release back, so frames 2 and 3
    // count.
    const std::vector<Row> rows = {
        {"hold",
         [](ScriptedInput& s) { s.TouchDown(F::AtFrame(2), 0, 1, 1).TouchUp(F::AtFrame(4), 0); },
         {0, 1, 1, 1, 0, 0}},
        {"tap in one frame lasts two",
         [](ScriptedInput& s) { s.TouchDown(F::AtFrame(2), 0, 1, 1).TouchUp(F::AtFrame(2), 0); },
         {0, 1, 1, 0, 0, 0}},
        {"two fingers",
         [](ScriptedInput& s) {
             s.TouchDown(F::AtFrame(1), 0, 1, 1).TouchDown(F::AtFrame(2), 1, 2, 2).TouchUp(F::AtFrame(3), 0);
             s.TouchUp(F::AtFrame(5), 1);
         },
         {1, 2, 2, 1, 1, 0}},
        {"mouse and space",
         [](ScriptedInput& s) {
             // Frame and time steps can be mixed. At 0.1 s a frame, 0.2 is frame 2 and 0.4 is
             // frame 4.
             s.MouseDown(F::AtFrame(1), 5, 5).KeyDown(F::AtTime(0.2), Key::Space).MouseUp(F::AtFrame(3));
             s.KeyUp(F::AtTime(0.4), Key::Space);
         },
         {1, 2, 2, 1, 0, 0}},
        {"a time falls in the first frame that reaches it",
         [](ScriptedInput& s) { s.TouchDown(F::AtTime(0.05), 0, 1, 1).TouchUp(F::AtTime(0.31), 0); },
         {1, 1, 1, 1, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Input is shared while scene and loop are new for each row, so touches left by the row
        // before have to be cleared.
        Input::Reset();
        engine::Scene s;
        engine::Loop l{s};
        ScriptedInput script;
        row.build(script);
        script.Attach(l);
        std::vector<int> counts;
        for (int i = 0; i < 6; ++i) {
            l.Frame(0.1);
            counts.push_back(Input::touchCount());
        }
        EXPECT_EQ(counts, row.counts);
        // The row's own scene is about to be destroyed, so the fixture's scene is made the current
        // one again.
        scene.MakeCurrent();
    }
}

TEST_F(ScriptedInputTest, ParsesEveryDevice) {
    std::string error;
    auto script = ScriptedInput::Parse(R"(
frame 1 touch 2 down 10 20
frame 1 touch 2 move 11.5 21
frame 2 touch 2 cancel
frame 3 touch 3 tap 5 5
frame 4 mouse move 7 8
frame 4 mouse tap 7 8
frame 5 key BackSpace press
frame 6 text "hé \"q\" \\ #not a comment"   # a comment
)",
                                       error);
    ASSERT_TRUE(script) << error;
    const auto& steps = script->steps();
    // Nine lines give eleven steps less the two that hold no step of their own: a tap or a key
    // press expands to a down and an up.
    ASSERT_EQ(steps.size(), 11u);
    EXPECT_EQ(steps[1].phase, PointerPhase::Moved);
    EXPECT_FLOAT_EQ(steps[1].x, 11.5f);
    EXPECT_EQ(steps[2].phase, PointerPhase::Canceled);
    EXPECT_FALSE(steps[2].hasPosition);
    EXPECT_EQ(steps[4].phase, PointerPhase::Ended); // the tap's up
    EXPECT_EQ(steps[5].pointerId, engine::kMousePointerId);
    EXPECT_EQ(steps[8].key, Key::Backspace);
    EXPECT_TRUE(steps[8].down);
    EXPECT_FALSE(steps[9].down);
    // The # inside the quotes is text, the one after them starts a comment, and the escapes become
    // a plain quote and backslash.
    EXPECT_EQ(steps[10].text, "hé \"q\" \\ #not a comment");

    // Fed by hand: the cancel and the typed text reach Input.
    Input::BeginFrame();
    script->Feed(1, 0);
    Input::BeginFrame();
    script->Feed(2, 0);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, PointerPhase::Canceled);
    // The cancel carries no position, so the touch stays where the move in frame 1 put it.
    EXPECT_EQ(Input::GetTouch(0).position, (engine::Vec2{11.5f, 960 - 21.0f})); // the last scripted spot
    for (int f = 3; f <= 6; ++f) {
        Input::BeginFrame();
        script->Feed(f, 0);
    }
    EXPECT_EQ(Input::inputString(), "hé \"q\" \\ #not a comment");
    EXPECT_TRUE(script->Finished());
    script->Rewind();
    EXPECT_FALSE(script->Finished());
}

TEST_F(ScriptedInputTest, BadLinesNameTheLineAndTheReason) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Line numbers include blank lines, as in the "tuch" case. Order is checked for frames and
    // times separately: frame 1 may follow time 2, but time 1.5 may not.
    const std::vector<Case> cases = {
        {"frame 1 touch 0 down 1 1\nframe x touch 0 up", "run.txt:2: frame 'x' is not a whole number"},
        {"at 3 touch 0 down 1 1", "run.txt:1: a step starts with 'frame N' or 'time S', not 'at'"},
        {"frame 0 touch 0 down 1 1", "run.txt:1: frame 0 is out of range"},
        {"time -1 key space down", "run.txt:1: time -1 is out of range"},
        {"time nan key space down", "run.txt:1: time"},
        {"frame 2", "run.txt:1: missing device"},
        {"\n\nframe 2 tuch 0 down 1 1", "run.txt:3: unknown device 'tuch'"},
        {"frame 2 touch 32 down 1 1", "run.txt:1: finger 32 is out of range (0..31)"},
        {"frame 2 touch -1 down 1 1", "run.txt:1: finger -1 is out of range"},
        {"frame 2 touch zero down 1 1", "run.txt:1: touch needs a finger number, not 'zero'"},
        {"frame 2 touch 0 press 1 1", "run.txt:1: unknown touch action 'press'"},
        {"frame 2 mouse cancel", "run.txt:1: unknown mouse action 'cancel'"},
        {"frame 2 touch 0 down 1", "run.txt:1: 'down' needs a position X Y"},
        {"frame 2 touch 0 down 1 y", "run.txt:1: position '1 y' is not two numbers"},
        {"frame 2 touch 0 down 1 1e9", "run.txt:1: position (1, 1e+09) is out of range"},
        {"frame 2 touch 0 down 1 1 1", "run.txt:1: unexpected '1' after the step"},
        {"frame 2 key spacebar down", "run.txt:1: unknown key 'spacebar'"},
        {"frame 2 key space hold", "run.txt:1: key action must be down, up or press, not 'hold'"},
        {"frame 2 text hello", "run.txt:1: text needs a quoted string"},
        {"frame 2 text \"hello", "run.txt:1: text has no closing quote"},
        {"frame 2 text \"a\\qb\"", "run.txt:1: unknown escape '\\q' in text"},
        {"frame 9 touch 0 down 1 1\nframe 3 touch 0 up", "run.txt:2: frame 3 comes after frame 9"},
        {"time 2 key up down\nframe 1 key up up\ntime 1.5 key up up",
         "run.txt:3: time 1.5 comes after time 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(ScriptedInput::Parse(c.text, error, "run.txt"));
        // Matches only the start of the message, so a row may give just the part that matters.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }

    std::string error;
    // The limit holds even for a line of spaces. The size of the whole script is limited too, and
    // that message has no line number.
    EXPECT_FALSE(ScriptedInput::Parse(std::string(5000, ' '), error, "run.txt"));
    EXPECT_EQ(error, "run.txt:1: line is longer than 4096 characters");
    EXPECT_FALSE(ScriptedInput::Parse(std::string((1 << 20) + 1, '\n'), error, "run.txt"));
    EXPECT_EQ(error, "run.txt: the script is larger than 1048576 bytes");
}

TEST_F(ScriptedInputTest, LoadsFilesAndReportsMissingOnes) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("halvex_script_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "drive.txt";
    {
        // The inner block closes the stream, so the text is on disk before LoadFile reads it.
        std::ofstream out(file);
        out << "frame 1 touch 0 down 1 1\r\nframe 2 touch 0 up\r\n"; // Windows line ends are fine
    }
    std::string error;
    auto script = ScriptedInput::LoadFile(file, error);
    ASSERT_TRUE(script) << error;
    EXPECT_EQ(script->steps().size(), 2u);

    {
        std::ofstream out(file);
        out << "frame 1 touch 0 down 1 1\nframe 2 touch 0 jump\n";
    }
    EXPECT_FALSE(ScriptedInput::LoadFile(file, error));
    // The path takes the place of the script name, so the message points to the file and line.
    EXPECT_EQ(error.rfind(file.string() + ":2: unknown touch action 'jump'", 0), 0u) << error;

    EXPECT_FALSE(ScriptedInput::LoadFile(dir / "none.txt", error));
    EXPECT_NE(error.find("none.txt: cannot read the script"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}

TEST_F(ScriptedInputTest, CodeStepsAreCheckedAndHooksOutliveTheScript) {
    ScriptedInput script;
    engine::ScriptStep first;
    first.when = ScriptMoment::AtFrame(5);
    EXPECT_TRUE(script.Add(first));
    engine::ScriptStep late;
    late.when = ScriptMoment::AtFrame(4);
    // A refused step is not added, which the size check below confirms.
    EXPECT_FALSE(script.Add(late)); // goes back in time
    engine::ScriptStep far;
    far.x = 1e7f;
    EXPECT_FALSE(script.Add(far));
    engine::ScriptStep downWithoutPosition;
    // Frame 6 comes after frame 5, so the order is fine and the missing position is what gets the
    // step refused.
    downWithoutPosition.when = ScriptMoment::AtFrame(6);
    downWithoutPosition.hasPosition = false;
    EXPECT_FALSE(script.Add(downWithoutPosition));
    EXPECT_EQ(script.steps().size(), 1u);

    {
        ScriptedInput shortLived;
        shortLived.TouchDown(ScriptMoment::AtFrame(1), 0, 1, 1);
        // The loop keeps its hook after the script is gone at the end of this block.
        shortLived.Attach(loop);
    }
    loop.Frame(0.1); // the hook of a destroyed script does nothing
    EXPECT_EQ(Input::touchCount(), 0);
}

} // namespace
