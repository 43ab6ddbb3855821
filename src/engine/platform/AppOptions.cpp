/*
 * Turns command-line arguments into an AppOptions, builds the matching help text and picks the
 * default data folder. The argc/argv overload wraps the arguments as views for the span overload,
 * which reads them left to right into a local AppOptions and moves it to the caller once the whole
 * line has passed. Numbers go through two strict helpers that refuse trailing characters. Parsing
 * stops at the first problem and returns false with a sentence to show the user.
 */
#include "engine/platform/AppOptions.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace engine {

namespace {

// The error texts for --window and --frames spell these limits out as literals, so a change here
// must be made there too.
constexpr int kMinWindow = 64;
constexpr int kMaxWindow = 8192;
constexpr int kMaxFrames = 1000000000;

// Succeeds when the whole text is one number that fits T: "12px" stops early at 'p' and fails, and
// a value too large for T comes back as an error code.
template <class T>
bool ParseInt(std::string_view text, T& out) {
    if (text.empty()) {
        return false;
    }
    const char* begin = text.data();
    // std::from_chars takes a minus sign but no plus, so a leading '+' is stepped over; a lone "+"
    // then leaves nothing to read and fails.
    if (*begin == '+') {
        ++begin;
    }
    auto [end, ec] = std::from_chars(begin, text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

bool ParseDouble(std::string_view text, double& out) {
    if (text.empty() || text.size() > 64) {
        return false;
    }
    // strtod needs a terminated string, which a view does not promise, hence the copy. The finite
    // check below refuses "inf", "nan" and overflow such as 1e999.
    std::string s(text);
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(out);
}

std::string Quote(std::string_view s) {
    std::string q;
    q.reserve(s.size() + 2);
    q.push_back('"');
    q.append(s);
    q.push_back('"');
    return q;
}

} // namespace

bool ParseAppOptions(std::span<const std::string_view> args, AppOptions& out, std::string& error,
                     std::span<const ExtraFlag> extras) {
    // Filled here and moved to `out` at the end, so a failed parse leaves the caller's options as
    // they were.
    AppOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            o.help = true;
            continue;
        }
        if (arg.size() < 3 || arg.substr(0, 2) != "--") {
            error = "unexpected argument " + Quote(arg) + " (flags start with --; see --help)";
            return false;
        }
        std::string_view name = arg;
        std::optional<std::string_view> inlineValue;
        // Splits at the first '=', so "--data-dir=a=b" has the value "a=b". "--data-dir=" gives an
        // empty value, which differs from having none: the next argument is then not taken.
        if (auto eq = arg.find('='); eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }
        const ExtraFlag* extra = nullptr;
        for (const ExtraFlag& e : extras) {
            if (e.name == name) {
                extra = &e;
            }
        }
        bool isSwitch = name == "--headless" || (extra && !extra->takesValue);
        bool known = isSwitch || extra || name == "--frames" || name == "--screenshot" ||
                     name == "--frame-log" || name == "--window" || name == "--data-dir" ||
                     name == "--fixed-dt" || name == "--seed" || name == "--renderer";
        if (!known) {
            error = "unknown flag " + Quote(name) + " (see --help)";
            return false;
        }
        if (isSwitch) {
            if (inlineValue) {
                error = std::string(name) + " takes no value";
                return false;
            }
            if (extra) {
                o.extra[std::string(name)] = "";
            } else {
                o.headless = true;
            }
            continue;
        }
        std::string_view value;
        if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < args.size()) {
            // The next argument is consumed whatever it looks like, so "--seed -5" works; the
            // increment keeps the loop from reading it again as a flag.
            value = args[++i];
        } else {
            error = std::string(name) + " needs a value";
            return false;
        }
        // Tested before the common names, so an extra flag that shares one of them receives the
        // value instead.
        if (extra) {
            o.extra[std::string(name)] = std::string(value);
        } else if (name == "--frames") {
            int n = 0;
            if (!ParseInt(value, n) || n < 1 || n > kMaxFrames) {
                error = "--frames needs a whole number of frames from 1 to 1000000000, not " + Quote(value);
                return false;
            }
            o.frames = n;
        } else if (name == "--screenshot") {
            if (value.empty()) {
                error = "--screenshot needs a file name";
                return false;
            }
            o.screenshot = std::filesystem::path(std::string(value));
        } else if (name == "--frame-log") {
            if (value.empty()) {
                error = "--frame-log needs a file name";
                return false;
            }
            o.frameLog = std::filesystem::path(std::string(value));
        } else if (name == "--window") {
            auto x = value.find('x');
            int w = 0, h = 0;
            // The missing 'x' is tested first, because npos + 1 wraps to 0 and would read the
            // whole text as the height. For "540x960" x is 3, giving 540 and 960; "540x960x2"
            // fails because "960x2" is not a number.
            if (x == std::string_view::npos || !ParseInt(value.substr(0, x), w) ||
                !ParseInt(value.substr(x + 1), h)) {
                error = "--window needs WIDTHxHEIGHT in pixels, e.g. 540x960, not " + Quote(value);
                return false;
            }
            if (w < kMinWindow || h < kMinWindow || w > kMaxWindow || h > kMaxWindow) {
                error = "--window sizes must be from 64 to 8192 pixels, not " + Quote(value);
                return false;
            }
            if (w > h) {
                error = "--window must be upright (width at most height), not " + Quote(value);
                return false;
            }
            o.windowWidth = w;
            o.windowHeight = h;
        } else if (name == "--data-dir") {
            if (value.empty()) {
                error = "--data-dir needs a folder";
                return false;
            }
            o.dataDir = std::filesystem::path(std::string(value));
        } else if (name == "--fixed-dt") {
            double s = 0;
            if (!ParseDouble(value, s) || s <= 0 || s > 1) {
                error = "--fixed-dt needs seconds per frame above 0 and at most 1, not " + Quote(value);
                return false;
            }
            o.fixedDt = s;
            // The default of fixedDt is a valid step itself, so this flag is what tells a given
            // value from the default.
            o.fixedDtSet = true;
        } else if (name == "--seed") {
            std::int32_t seed = 0;
            if (!ParseInt(value, seed)) {
                error = "--seed needs a whole number from -2147483648 to 2147483647, not " + Quote(value);
                return false;
            }
            o.seed = seed;
        } else if (name == "--renderer") {
            RendererChoice choice{};
            if (!ParseRendererChoice(value, choice)) {
                error = "--renderer needs auto, gpu or software, not " + Quote(value);
                return false;
            }
            o.renderer = choice;
        }
    }
    // Checked after the loop so that the two flags may come in either order. Zero frames can stand
    // for "not given" because --frames refuses anything below 1. With --help the check is dropped.
    if (!o.help && !o.screenshot.empty() && o.frames == 0) {
        error = "--screenshot needs --frames (the picture is taken after the last frame)";
        return false;
    }
    out = std::move(o);
    return true;
}

bool ParseAppOptions(int argc, const char* const* argv, AppOptions& out, std::string& error,
                     std::span<const ExtraFlag> extras) {
    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i) {
        // A null entry becomes an empty argument, since a view must not be built from a null
        // pointer.
        args.emplace_back(argv[i] ? argv[i] : "");
    }
    return ParseAppOptions(args, out, error, extras);
}

bool ParseRendererChoice(std::string_view text, RendererChoice& out) {
    if (text == "auto") {
        out = RendererChoice::Auto;
    } else if (text == "gpu") {
        out = RendererChoice::Gpu;
    } else if (text == "software") {
        out = RendererChoice::Software;
    } else {
        return false;
    }
    return true;
}

std::string AppUsage(std::string_view program, std::span<const ExtraFlag> extras) {
    std::string s =
        "usage: " + std::string(program) +
        " [flags]\n"
        "  --headless          no window: draw off screen with a fixed frame time\n"
        "  --frames N          run N frames, then quit\n"
        "  --screenshot FILE   write the last frame to FILE as PNG (with --frames)\n"
        "  --frame-log FILE    write each frame's times (microseconds) to FILE; a summary at exit\n"
        "  --window WxH        window size in pixels, upright (default 540x960)\n"
        "  --data-dir DIR      folder of settings and records\n"
        "  --fixed-dt S        seconds per frame (default 1/60 when headless)\n"
        "  --seed N            seed of the random generator\n"
        "  --renderer R        auto (default), gpu or software: how the window draws\n";
    for (const ExtraFlag& e : extras) {
        std::string left = std::string(e.name) + (e.takesValue ? " VALUE" : "");
        // Pads to 20 characters to line up with the fixed lines above: "--script VALUE" has 14 and
        // gets 6 spaces. A longer name still gets one space before its help.
        left.resize(std::max<std::size_t>(left.size() + 1, 20), ' ');
        s += "  " + left + std::string(e.help) + "\n";
    }
    s += "  --help              this text\n";
    return s;
}

// A variable that is set but empty counts as unset, so the search moves on to the next one. The
// result is just a path: no folder is created here.
std::filesystem::path DefaultDataDir() {
    if (const char* own = std::getenv("HALVEX_DATA_DIR"); own && *own) {
        return std::filesystem::path(own);
    }
    // A relative XDG_DATA_HOME is invalid and ignored, as the base-directory rules say.
    if (const char* xdg = std::getenv("XDG_DATA_HOME");
        xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
        return std::filesystem::path(xdg) / "halvex";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".local" / "share" / "halvex";
    }
    return std::filesystem::path("halvex-data");
}

} // namespace engine
