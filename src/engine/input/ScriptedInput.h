#pragma once

#include "engine/input/Input.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Loop;

/// When a scripted step is fed: at a frame number (1 = the first frame, as Time::FrameCount()
/// reads during it) or at a real time in seconds (the first frame in which Time::UnscaledTime()
/// has reached it; real time, so a paused game does not stop the script).
struct ScriptMoment {
    enum class Clock : std::uint8_t { Frame, Time };
    Clock clock = Clock::Frame;
    std::int64_t frame = 1;
    double seconds = 0;

    static ScriptMoment AtFrame(std::int64_t frame) { return {Clock::Frame, frame, 0}; }
    static ScriptMoment AtTime(double seconds) { return {Clock::Time, 0, seconds}; }
};

/// One scripted input event. Positions are window pixels with the origin at the top left, as
/// the window layer passes them to Input::OnPointer.
struct ScriptStep {
    enum class Kind : std::uint8_t { Pointer, Key, Text };
    ScriptMoment when;
    Kind kind = Kind::Pointer;
    int pointerId = 0;                        ///< finger index or kMousePointerId
    PointerPhase phase = PointerPhase::Began; ///< Began, Moved, Ended or Canceled
    bool hasPosition = true;                  ///< false: an up/cancel at the pointer's last position
    float x = 0, y = 0;
    Key key = Key::Space;
    bool down = false;
    std::string text;
    int line = 0; ///< line of the script file it came from (0 when added in code)
};

/// A scripted input source for headless runs and tests: a list of steps fed into engine::Input
/// at the start of each frame.
///
/// Script files are text, one step per line, `#` starts a comment, blank lines are ignored:
///
///     <when> <device> <arguments>
///     when:   frame N        N a whole number >= 1 (frame 1 is the first frame)
///             time S         S seconds >= 0 of real time
///     device: touch F down X Y | move X Y | up [X Y] | cancel [X Y] | tap X Y
///                            finger F (0..31); tap = down and up at once (the up shows a frame later)
///             mouse down X Y | move X Y | up [X Y] | tap X Y
///                            the left button; a move while up is a hover
///             key NAME down | up | press
///                            NAME: space escape back enter backspace left right up down
///                            (any case); press = down and up at once
///             text "UTF-8"   typed text; \" \\ \n \t are escapes
///
/// X and Y are window pixels (top-left origin), at most 100000 in size. Within one clock (frame
/// or time) the steps must not go back. Steps due in the same frame are fed in file order.
/// Example:
///
///     frame 30 touch 0 down 270 480   # the car drives ...
///     frame 90 touch 0 up             # ... for one second at 60 frames per second
///     time 2.5 key space down
///     time 3   key space up
///
/// A bad line is an error "<file>:<line>: <reason>" and no script is made. Limits: 1 MiB of
/// text, 4096 characters a line, 100000 steps.
class ScriptedInput {
public:
    ScriptedInput();
    ~ScriptedInput();
    ScriptedInput(const ScriptedInput&) = delete;
    ScriptedInput& operator=(const ScriptedInput&) = delete;

    /// Parses script text; null with "<sourceName>:<line>: <reason>" in `error` on a bad line.
    static std::unique_ptr<ScriptedInput> Parse(std::string_view text, std::string& error,
                                                std::string_view sourceName = "script");
    /// Reads and parses a script file; null with the reason in `error`.
    static std::unique_ptr<ScriptedInput> LoadFile(const std::filesystem::path& file, std::string& error);

    /// Appends a step; false (and an error in the log) for an id, position or time out of range.
    bool Add(ScriptStep step);
    ScriptedInput& TouchDown(ScriptMoment when, int finger, float x, float y);
    ScriptedInput& TouchMove(ScriptMoment when, int finger, float x, float y);
    /// Up at the finger's last scripted position.
    ScriptedInput& TouchUp(ScriptMoment when, int finger);
    ScriptedInput& MouseDown(ScriptMoment when, float x, float y);
    ScriptedInput& MouseMove(ScriptMoment when, float x, float y);
    ScriptedInput& MouseUp(ScriptMoment when);
    ScriptedInput& KeyDown(ScriptMoment when, Key key);
    ScriptedInput& KeyUp(ScriptMoment when, Key key);
    ScriptedInput& TypeText(ScriptMoment when, std::string utf8);

    /// Feeds into Input, in the order added, every step not fed yet that is due at `frame` or at
    /// real time `seconds`. Call after Input::BeginFrame.
    void Feed(std::int64_t frame, double seconds);
    /// Adds an input hook to `loop` that (with `beginFrame`) starts the input frame and then
    /// feeds the steps due at the scene's frame count and real time. Pass beginFrame = false
    /// when the window layer already calls Input::BeginFrame. The hook does nothing once this
    /// script is destroyed.
    void Attach(Loop& loop, bool beginFrame = true);

    /// True once every step has been fed.
    bool Finished() const;
    /// The steps in the order they are fed.
    const std::vector<ScriptStep>& steps() const;
    /// Starts over: no step counts as fed.
    void Rewind();

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace engine
