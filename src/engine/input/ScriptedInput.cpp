/*
 * Plays timed touch, mouse, key and text steps into Input. Steps come from script text, through
 * Tokenize, LineParser and Validate, or from code, through Add and the chained builder methods;
 * both routes check the order and end in State::Append. Feed then hands over the steps that have
 * become due on the frame clock or the time clock, in the order they were added. Attach makes a
 * loop do this through an input hook, which shares the State with the script object by a weak
 * pointer. Input::BeginFrame has to come before a frame's Feed.
 */
#include "engine/input/ScriptedInput.h"

#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/Scene.h"
#include "engine/core/StringFormat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

namespace engine {
namespace {

constexpr std::size_t kMaxScriptBytes = 1 << 20;
constexpr std::size_t kMaxLineLength = 4096;
constexpr std::size_t kMaxSteps = 100000;
constexpr float kMaxCoordinate = 100000.0f;
constexpr std::int64_t kMaxFrame = 1'000'000'000;
constexpr double kMaxSeconds = 10'000'000.0;

// Maps ids -1..31 to slots 0..32, the kMaxFingerId + 2 entries of State::lastPosition. Validate
// has to accept the id first, as -2 would wrap to a huge index.
std::size_t PointerSlot(int id) {
    return static_cast<std::size_t>(id + 1); // the mouse (-1) is slot 0
}

// Checks a step's values; an empty text when it is fine.
std::string Validate(const ScriptStep& s) {
    // Checks one step by itself; its place among the others is checked by State::OrderError. Both
    // Parse and Add call this, so a step built in code meets the same limits as a written one.
    if (s.when.clock == ScriptMoment::Clock::Frame) {
        if (s.when.frame < 1 || s.when.frame > kMaxFrame) {
            return Format("frame {0} is out of range (1..{1})", s.when.frame, kMaxFrame);
        }
    } else if (!std::isfinite(s.when.seconds) || s.when.seconds < 0 || s.when.seconds > kMaxSeconds) {
        return Format("time {0} is out of range (0..{1} s)", s.when.seconds, kMaxSeconds);
    }
    if (s.kind == ScriptStep::Kind::Pointer) {
        if (s.pointerId != kMousePointerId && (s.pointerId < 0 || s.pointerId > kMaxFingerId)) {
            return Format("finger {0} is out of range (0..{1})", s.pointerId, kMaxFingerId);
        }
        if (s.phase == PointerPhase::Stationary) {
            return "a pointer step must be down, move, up or cancel";
        }
        if (s.hasPosition && (!std::isfinite(s.x) || !std::isfinite(s.y) || std::fabs(s.x) > kMaxCoordinate ||
                              std::fabs(s.y) > kMaxCoordinate)) {
            return Format("position ({0}, {1}) is out of range", s.x, s.y);
        }
        // Up and cancel may leave the position out, because State::Apply then uses the pointer's
        // last one.
        if (!s.hasPosition && (s.phase == PointerPhase::Began || s.phase == PointerPhase::Moved)) {
            return "a down or move step needs a position";
        }
    } else if (s.kind == ScriptStep::Kind::Key && static_cast<std::size_t>(s.key) >= kKeyCount) {
        return "unknown key";
    }
    return {};
}

// ---- parsing ----

struct Token {
    std::string text;
    bool quoted = false;
};

// Splits a line into words; a double-quoted word may hold spaces and escapes; `#` outside
// quotes ends the line.
bool Tokenize(std::string_view line, std::vector<Token>& out, std::string& error) {
    // The line `frame 3 text "a b" # x` gives the four words frame, 3, text and `a b`, the last
    // one marked as quoted. A carriage return counts as a blank, so lines ending in CR LF read the
    // same as those ending in LF.
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '#') {
            break;
        }
        Token t;
        if (c == '"') {
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d == '\\') {
                    // A backslash as the last character leaves `closed` false, so the line is
                    // reported as having no closing quote.
                    if (i >= line.size()) {
                        break;
                    }
                    char e = line[i++];
                    switch (e) {
                    case '"':
                    case '\\':
                        t.text.push_back(e);
                        break;
                    case 'n':
                        t.text.push_back('\n');
                        break;
                    case 't':
                        t.text.push_back('\t');
                        break;
                    default:
                        error = Format("unknown escape '\\{0}' in text", std::string(1, e));
                        return false;
                    }
                    continue;
                }
                t.text.push_back(d);
            }
            if (!closed) {
                error = "text has no closing quote";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
                   line[i] != '#') {
                t.text.push_back(line[i++]);
            }
        }
        out.push_back(std::move(t));
    }
    return true;
}

// Reads the whole word or nothing: "12x" stops before the end and is refused, as are an empty word
// and a value too large for T. std::from_chars ignores the locale, so the decimal sign is a point
// everywhere. It does accept "inf" and "nan" for floating types; Validate turns those down later.
template <class T>
std::optional<T> Number(const std::string& text) {
    T v{};
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || p != end) {
        return std::nullopt;
    }
    return v;
}

// Reads one line's words from left to right with a single cursor, m_pos. It holds a reference to
// the words, so the vector must outlive the parser.
class LineParser {
public:
    LineParser(const std::vector<Token>& tokens, int line) : m_tokens(tokens), m_line(line) {}

    // Appends the line's steps to `out`; false with the reason in `error`.
    bool Parse(std::vector<ScriptStep>& out, std::string& error) {
        ScriptStep step;
        step.line = m_line;
        if (!When(step.when, error)) {
            return false;
        }
        const Token* device = Next();
        if (!device) {
            error = "missing device after the time (touch, mouse, key or text)";
            return false;
        }
        bool ok = false;
        if (device->text == "touch") {
            ok = Pointer(step, false, out, error);
        } else if (device->text == "mouse") {
            ok = Pointer(step, true, out, error);
        } else if (device->text == "key") {
            ok = KeyStep(step, out, error);
        } else if (device->text == "text") {
            ok = TextStep(step, out, error);
        } else {
            error = Format("unknown device '{0}' (expected touch, mouse, key or text)", device->text);
            return false;
        }
        // Each step reader takes just the words it knows, so anything left over is an error here
        // rather than being ignored. By then `out` already holds the steps; the caller drops them
        // when this returns false.
        if (ok && m_pos < m_tokens.size()) {
            error = Format("unexpected '{0}' after the step", m_tokens[m_pos].text);
            return false;
        }
        return ok;
    }

private:
    const Token* Next() { return m_pos < m_tokens.size() ? &m_tokens[m_pos++] : nullptr; }
    bool AtEnd() const { return m_pos >= m_tokens.size(); }

    // Checks the form of the number, not its range: `frame 0` passes here and is refused by
    // Validate.
    bool When(ScriptMoment& when, std::string& error) {
        const Token* clock = Next();
        if (!clock || (clock->text != "frame" && clock->text != "time")) {
            error = Format("a step starts with 'frame N' or 'time S', not '{0}'", clock ? clock->text : "");
            return false;
        }
        const Token* value = Next();
        if (!value) {
            error = Format("missing number after '{0}'", clock->text);
            return false;
        }
        if (clock->text == "frame") {
            auto n = Number<std::int64_t>(value->text);
            if (!n) {
                error = Format("frame '{0}' is not a whole number", value->text);
                return false;
            }
            when = ScriptMoment::AtFrame(*n);
        } else {
            auto s = Number<double>(value->text);
            if (!s) {
                error = Format("time '{0}' is not a number of seconds", value->text);
                return false;
            }
            when = ScriptMoment::AtTime(*s);
        }
        return true;
    }

    // Both words are taken before either is tested, which is fine at the end of the line, where
    // Next keeps returning null. A lone X is therefore reported as a missing position.
    bool Coordinates(ScriptStep& step, std::string_view action, std::string& error) {
        const Token* x = Next();
        const Token* y = Next();
        if (!x || !y) {
            error = Format("'{0}' needs a position X Y", action);
            return false;
        }
        auto fx = Number<float>(x->text);
        auto fy = Number<float>(y->text);
        if (!fx || !fy) {
            error = Format("position '{0} {1}' is not two numbers", x->text, y->text);
            return false;
        }
        step.x = *fx;
        step.y = *fy;
        step.hasPosition = true;
        return true;
    }

    // `step` is a copy that already holds the moment and the line number, so it can be filled in,
    // stored and changed again for the second half of a tap.
    bool Pointer(ScriptStep step, bool mouse, std::vector<ScriptStep>& out, std::string& error) {
        step.kind = ScriptStep::Kind::Pointer;
        if (mouse) {
            step.pointerId = kMousePointerId;
        } else {
            const Token* id = Next();
            auto n = id ? Number<int>(id->text) : std::nullopt;
            if (!n) {
                error = Format("touch needs a finger number, not '{0}'", id ? id->text : "");
                return false;
            }
            if (*n < 0 || *n > kMaxFingerId) {
                error = Format("finger {0} is out of range (0..{1})", *n, kMaxFingerId);
                return false;
            }
            step.pointerId = *n;
        }
        const Token* action = Next();
        if (!action) {
            error = "missing action (down, move, up, cancel or tap)";
            return false;
        }
        const std::string& a = action->text;
        if (a == "down" || a == "move" || a == "tap") {
            if (!Coordinates(step, a, error)) {
                return false;
            }
            step.phase = a == "move" ? PointerPhase::Moved : PointerPhase::Began;
        } else if (a == "up" || (a == "cancel" && !mouse)) {
            step.phase = a == "up" ? PointerPhase::Ended : PointerPhase::Canceled;
            step.hasPosition = false;
            // After up or cancel the position is optional, but one that is started must be
            // complete: `up 5` fails, `up` and `up 5 6` pass.
            if (!AtEnd() && !Coordinates(step, a, error)) {
                return false;
            }
        } else {
            error = Format("unknown {0} action '{1}' (expected down, move, up{2} or tap)",
                           mouse ? "mouse" : "touch", a, mouse ? "" : ", cancel");
            return false;
        }
        out.push_back(step);
        // A tap becomes a down and an up at the same moment and place. Fed together, the down
        // shows in that frame while Input holds the up over: `frame 10 touch 0 tap 5 6` normally
        // reads as Began in frame 10 and Ended in frame 11.
        if (a == "tap") {
            step.phase = PointerPhase::Ended;
            out.push_back(step);
        }
        return true;
    }

    bool KeyStep(ScriptStep step, std::vector<ScriptStep>& out, std::string& error) {
        step.kind = ScriptStep::Kind::Key;
        const Token* name = Next();
        if (!name || !KeyFromName(name->text, step.key)) {
            error = Format(
                "unknown key '{0}' (expected space, escape, back, enter, backspace, left, right, up or "
                "down)",
                name ? name->text : "");
            return false;
        }
        const Token* action = Next();
        if (!action || (action->text != "down" && action->text != "up" && action->text != "press")) {
            error = Format("key action must be down, up or press, not '{0}'", action ? action->text : "");
            return false;
        }
        // "press" counts as down here, and its release is added below as a second step at the same
        // moment.
        step.down = action->text != "up";
        out.push_back(step);
        if (action->text == "press") {
            step.down = false;
            out.push_back(step);
        }
        return true;
    }

    bool TextStep(ScriptStep step, std::vector<ScriptStep>& out, std::string& error) {
        step.kind = ScriptStep::Kind::Text;
        const Token* text = Next();
        // The quotes are required so that text with blanks or a `#` can't be cut short unnoticed;
        // `text hello` is refused, while an empty pair of quotes passes.
        if (!text || !text->quoted) {
            error = "text needs a quoted string, e.g. text \"hello\"";
            return false;
        }
        step.text = text->text;
        out.push_back(std::move(step));
        return true;
    }

    const std::vector<Token>& m_tokens;
    int m_line;
    std::size_t m_pos = 0;
};

} // namespace

// The steps stay in the order they were added, and two index lists sort them by clock. Within a
// list the moments never decrease, because OrderError runs before Append; Feed relies on this when
// it stops at the first step that is not due. The two cursors count how much of each list has been
// fed.
struct ScriptedInput::State {
    std::vector<ScriptStep> steps;
    std::vector<std::size_t> frameSteps; // indexes into steps, in order of their frame
    std::vector<std::size_t> timeSteps;  // indexes into steps, in order of their time
    std::size_t nextFrameStep = 0;
    std::size_t nextTimeStep = 0;
    std::array<Vec2, kMaxFingerId + 2> lastPosition{};

    // Empty when the step may follow the steps already there; else why not.
    std::string OrderError(const ScriptStep& s) const {
        // A step is compared with the last one of its own clock; frame and time steps are not
        // compared with each other. Equal moments pass, so after frame 10 another frame 10 is fine
        // and frame 9 is refused. Validate must run first, as a NaN time would compare false and
        // slip through.
        if (s.when.clock == ScriptMoment::Clock::Frame) {
            if (!frameSteps.empty() && steps[frameSteps.back()].when.frame > s.when.frame) {
                return Format("frame {0} comes after frame {1}: steps must not go back in time", s.when.frame,
                              steps[frameSteps.back()].when.frame);
            }
        } else if (!timeSteps.empty() && steps[timeSteps.back()].when.seconds > s.when.seconds) {
            return Format("time {0} comes after time {1}: steps must not go back in time", s.when.seconds,
                          steps[timeSteps.back()].when.seconds);
        }
        return {};
    }

    void Append(ScriptStep s) {
        (s.when.clock == ScriptMoment::Clock::Frame ? frameSteps : timeSteps).push_back(steps.size());
        // Has to follow the index entry above: steps.size() is the new step's index just until the
        // step itself is stored.
        steps.push_back(std::move(s));
    }

    void Feed(std::int64_t frame, double seconds) {
        // Both clocks' due steps, merged back into the order they were added.
        std::vector<std::size_t> due;
        // Comparing with <= also catches up on skipped frames: after a feed for frame 9, a feed
        // for frame 12 delivers the steps of frames 10 and 11 too.
        while (nextFrameStep < frameSteps.size() && steps[frameSteps[nextFrameStep]].when.frame <= frame) {
            due.push_back(frameSteps[nextFrameStep++]);
        }
        // A small tolerance keeps "time 0.5" in the frame whose summed frame times read 0.4999999.
        while (nextTimeStep < timeSteps.size() &&
               steps[timeSteps[nextTimeStep]].when.seconds <= seconds + 1e-9) {
            due.push_back(timeSteps[nextTimeStep++]);
        }
        // Indexes follow the order of adding, so sorting them merges the clocks. With steps 0
        // (frame 5), 1 (time 0.1) and 2 (frame 5), feeding frame 5 at 0.1 s collects 0, 2, 1 and
        // applies 0, 1, 2.
        std::sort(due.begin(), due.end());
        for (std::size_t i : due) {
            Apply(steps[i]);
        }
    }

    void Apply(const ScriptStep& s) {
        switch (s.kind) {
        case ScriptStep::Kind::Pointer: {
            // Remembers where each pointer was last placed, so a step without a position, such as
            // TouchUp, is sent from there.
            Vec2& last = lastPosition[PointerSlot(s.pointerId)];
            if (s.hasPosition) {
                last = {s.x, s.y};
            }
            Input::OnPointer(s.pointerId, s.phase, last.x, last.y);
            break;
        }
        case ScriptStep::Kind::Key:
            Input::OnKey(s.key, s.down);
            break;
        case ScriptStep::Kind::Text:
            Input::OnText(s.text);
            break;
        }
    }
};

// The other methods use m_state without a null check, relying on it being set here. It is shared
// so that the hook from Attach can tell when the script is gone.
ScriptedInput::ScriptedInput() : m_state(std::make_shared<State>()) {}
ScriptedInput::~ScriptedInput() = default;

std::unique_ptr<ScriptedInput> ScriptedInput::Parse(std::string_view text, std::string& error,
                                                    std::string_view sourceName) {
    auto script = std::make_unique<ScriptedInput>();
    const std::string source(sourceName);
    if (text.size() > kMaxScriptBytes) {
        error = Format("{0}: the script is larger than {1} bytes", source, kMaxScriptBytes);
        return nullptr;
    }
    int lineNumber = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        // Skips the line break. On a last line without one, `start` ends up past the text's size,
        // which ends the loop.
        start = end + 1;
        ++lineNumber;
        // Puts the source and line in front of the reason and returns the null result for the
        // caller to pass on. lineNumber is captured by reference and counts blank and comment
        // lines too, so it matches what an editor shows.
        auto fail = [&](const std::string& reason) {
            error = Format("{0}:{1}: {2}", source, lineNumber, reason);
            return nullptr;
        };
        if (line.size() > kMaxLineLength) {
            return fail(Format("line is longer than {0} characters", kMaxLineLength));
        }
        std::vector<Token> tokens;
        std::string reason;
        if (!Tokenize(line, tokens, reason)) {
            return fail(reason);
        }
        if (tokens.empty()) {
            continue;
        }
        std::vector<ScriptStep> steps;
        if (!LineParser(tokens, lineNumber).Parse(steps, reason)) {
            return fail(reason);
        }
        // Steps are appended one at a time, so the second step of a tap or press is checked
        // against the first. On a failure the half-filled script is destroyed with the return, and
        // the caller gets null.
        for (ScriptStep& s : steps) {
            if (std::string bad = Validate(s); !bad.empty()) {
                return fail(bad);
            }
            if (std::string bad = script->m_state->OrderError(s); !bad.empty()) {
                return fail(bad);
            }
            if (script->m_state->steps.size() >= kMaxSteps) {
                return fail(Format("more than {0} steps", kMaxSteps));
            }
            script->m_state->Append(std::move(s));
        }
    }
    return script;
}

std::unique_ptr<ScriptedInput> ScriptedInput::LoadFile(const std::filesystem::path& file,
                                                       std::string& error) {
    std::error_code ec;
    auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        error = Format("{0}: cannot read the script: {1}", file.string(), ec.message());
        return nullptr;
    }
    // Checked before reading so that a huge file is not pulled into memory; Parse repeats the test
    // on the text it gets.
    if (size > kMaxScriptBytes) {
        error = Format("{0}: the script is larger than {1} bytes", file.string(), kMaxScriptBytes);
        return nullptr;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = Format("{0}: cannot open the script", file.string());
        return nullptr;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Parse(text, error, file.string());
}

// Runs the same checks as Parse, in the same order, and reports the first failure. A refused step
// is logged and leaves the script as it was.
bool ScriptedInput::Add(ScriptStep step) {
    std::string bad = Validate(step);
    if (bad.empty()) {
        bad = m_state->OrderError(step);
    }
    if (bad.empty() && m_state->steps.size() >= kMaxSteps) {
        bad = Format("more than {0} steps", kMaxSteps);
    }
    if (!bad.empty()) {
        Log::Error(Format("ScriptedInput: step refused: {0}", bad));
        return false;
    }
    m_state->Append(std::move(step));
    return true;
}

namespace {
ScriptStep PointerStep(ScriptMoment when, int id, PointerPhase phase, bool hasPosition, float x, float y) {
    ScriptStep s;
    s.when = when;
    s.kind = ScriptStep::Kind::Pointer;
    s.pointerId = id;
    s.phase = phase;
    s.hasPosition = hasPosition;
    s.x = x;
    s.y = y;
    return s;
}
ScriptStep KeyStep(ScriptMoment when, Key key, bool down) {
    ScriptStep s;
    s.when = when;
    s.kind = ScriptStep::Kind::Key;
    s.key = key;
    s.down = down;
    return s;
}
} // namespace

// The builder methods ignore the result of Add so that calls can be chained: a refused step is
// logged and missing from the script, and the chain goes on. Callers who need to know should use
// Add directly.
ScriptedInput& ScriptedInput::TouchDown(ScriptMoment when, int finger, float x, float y) {
    Add(PointerStep(when, finger, PointerPhase::Began, true, x, y));
    return *this;
}
ScriptedInput& ScriptedInput::TouchMove(ScriptMoment when, int finger, float x, float y) {
    Add(PointerStep(when, finger, PointerPhase::Moved, true, x, y));
    return *this;
}
ScriptedInput& ScriptedInput::TouchUp(ScriptMoment when, int finger) {
    Add(PointerStep(when, finger, PointerPhase::Ended, false, 0, 0));
    return *this;
}
// The mouse is the pointer with id -1, which Validate accepts beside the finger numbers, so the
// touch methods serve it unchanged.
ScriptedInput& ScriptedInput::MouseDown(ScriptMoment when, float x, float y) {
    return TouchDown(when, kMousePointerId, x, y);
}
ScriptedInput& ScriptedInput::MouseMove(ScriptMoment when, float x, float y) {
    return TouchMove(when, kMousePointerId, x, y);
}
ScriptedInput& ScriptedInput::MouseUp(ScriptMoment when) {
    return TouchUp(when, kMousePointerId);
}
ScriptedInput& ScriptedInput::KeyDown(ScriptMoment when, Key key) {
    Add(KeyStep(when, key, true));
    return *this;
}
ScriptedInput& ScriptedInput::KeyUp(ScriptMoment when, Key key) {
    Add(KeyStep(when, key, false));
    return *this;
}
ScriptedInput& ScriptedInput::TypeText(ScriptMoment when, std::string utf8) {
    ScriptStep s;
    s.when = when;
    s.kind = ScriptStep::Kind::Text;
    s.text = std::move(utf8);
    Add(std::move(s));
    return *this;
}

void ScriptedInput::Feed(std::int64_t frame, double seconds) {
    m_state->Feed(frame, seconds);
}

void ScriptedInput::Attach(Loop& loop, bool beginFrame) {
    // With a weak pointer the hook does not keep the script's state alive; once the script is
    // destroyed, the hook returns early and neither begins frames nor feeds steps. The scene is
    // held as a plain pointer and must live as long as the hook can run.
    std::weak_ptr<State> weak = m_state;
    Scene* scene = &loop.scene();
    loop.AddInputHook([weak, scene, beginFrame] {
        std::shared_ptr<State> state = weak.lock();
        if (!state) {
            return;
        }
        // Pass true when nothing else calls Input::BeginFrame for this loop. A second call in the
        // same frame would clear the key flags and turn fresh presses into Stationary before game
        // code reads them.
        if (beginFrame) {
            Input::BeginFrame();
        }
        state->Feed(scene->clock().frameCount, scene->clock().unscaledTime);
    });
}

// True once both lists have been fed to the end, and at once for an empty script. Input may still
// hold back an event at that point, such as the release of a final tap, which shows a frame later.
bool ScriptedInput::Finished() const {
    return m_state->nextFrameStep == m_state->frameSteps.size() &&
           m_state->nextTimeStep == m_state->timeSteps.size();
}

const std::vector<ScriptStep>& ScriptedInput::steps() const {
    return m_state->steps;
}

// Keeps the steps and leaves Input alone, so a pointer or key that is down stays down. Moments are
// absolute: after a rewind at frame 500, the next Feed delivers the steps up to that frame in one
// go unless the clock starts again too.
void ScriptedInput::Rewind() {
    m_state->nextFrameStep = 0;
    m_state->nextTimeStep = 0;
    m_state->lastPosition = {};
}

} // namespace engine
