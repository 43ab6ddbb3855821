#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// A program-specific flag that ParseAppOptions accepts besides the common ones.
struct ExtraFlag {
    std::string_view name;  ///< with the dashes: "--script"
    bool takesValue = true; ///< "--name VALUE" (or "--name=VALUE") rather than a switch
    std::string_view help;  ///< one line for --help
};

/// How a window draws: on the GPU through OpenGL, or in software without loading OpenGL.
enum class RendererChoice {
    Auto,     ///< software when the machine's OpenGL is a software rasteriser (see RendererCheck)
    Gpu,      ///< always an accelerated renderer where SDL has one
    Software, ///< the game's own software frames, shown through the window's surface
};

/// The flags every Halvex program understands.
struct AppOptions {
    bool headless = false;            ///< no window: software drawing off screen, fixed frame time
    int frames = 0;                   ///< frames to run, then quit; 0: until asked to quit
    std::filesystem::path screenshot; ///< PNG written after the last frame (needs frames)
    std::filesystem::path frameLog;   ///< one line of frame times per frame; a summary at exit
    int windowWidth = 540;            ///< window (or headless surface) size in pixels
    int windowHeight = 960;
    std::filesystem::path dataDir;          ///< empty: DefaultDataDir()
    double fixedDt = 1.0 / 60.0;            ///< seconds per frame in headless runs (and windowed when set)
    bool fixedDtSet = false;                ///< --fixed-dt was given
    std::optional<std::int32_t> seed;       ///< seeds the shared random generator when set
    bool help = false;                      ///< --help: print Usage and stop
    std::optional<RendererChoice> renderer; ///< --renderer; unset: $HALVEX_RENDERER, else Auto
    std::map<std::string, std::string, std::less<>> extra; ///< values of ExtraFlags given ("" for switches)
};

/// Parses `args` (without the program name). Accepts "--flag VALUE" and "--flag=VALUE". False
/// with one clear sentence in `error` for an unknown flag, a missing or malformed value, a value
/// out of range or flags that do not go together.
bool ParseAppOptions(std::span<const std::string_view> args, AppOptions& out, std::string& error,
                     std::span<const ExtraFlag> extras = {});
/// The same over main()'s arguments (argv[0] is skipped).
bool ParseAppOptions(int argc, const char* const* argv, AppOptions& out, std::string& error,
                     std::span<const ExtraFlag> extras = {});
/// "auto", "gpu" or "software" as a RendererChoice; false for anything else.
bool ParseRendererChoice(std::string_view text, RendererChoice& out);
/// The --help text.
std::string AppUsage(std::string_view program, std::span<const ExtraFlag> extras = {});
/// $HALVEX_DATA_DIR, else $XDG_DATA_HOME/halvex, else ~/.local/share/halvex, else ./halvex-data.
std::filesystem::path DefaultDataDir();

} // namespace engine
