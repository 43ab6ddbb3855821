/*
 * Settles the value of named settings by trying command line, environment, JSON file and built-in
 * default in that order, keeping the first one that passes its key's check together with where it
 * came from. Load reads the file once, then walks the keys it is given and fills a map that the
 * later lookups only read. ApplyWindow works the other way and copies a resolved window size back
 * into the options, so it belongs after Load and before those options are used to size a window.
 */
#include "engine/platform/AppSettings.h"

#include "engine/core/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace engine {

namespace {

// Both bounds are inclusive and apply to each side. The refusal text in ValidateWindow spells out
// 64 and 8192, so it has to change along with them.
constexpr int kMinWindow = 64;
constexpr int kMaxWindow = 8192;

// Load takes a default without running the check on it, so a default written here must already be
// valid.
const std::array<SettingDef, 6> kStandardKeys{{
    {"server", "", &AppSettings::ValidateUrl, "game server base address (empty: the embedded server)"},
    {"analytics", "", &AppSettings::ValidateUrl, "analytics address (empty: the game server's)"},
    {"language", "", &AppSettings::ValidateWord, "language of texts (Chinese or English)"},
    {"window", "540x960", &AppSettings::ValidateWindow, "window size WIDTHxHEIGHT"},
    {"ad-app-id", "", &AppSettings::ValidateAdCredential,
     "application id at the ad network (empty: the ad unit data's)"},
    {"ad-app-key", "", &AppSettings::ValidateAdCredential,
     "application key at the ad network (empty: the ad unit data's)"},
}};

// Each name must be "--" followed by the key exactly, because Load looks the value up in
// options.extra under that spelling.
const std::array<ExtraFlag, 5> kFlags{{
    {"--server", true, "game server base address URL (empty: the embedded server)"},
    {"--analytics", true, "analytics address URL"},
    {"--language", true, "language of texts (Chinese or English)"},
    {"--ad-app-id", true, "application id at the ad network (empty: the ad unit data's)"},
    {"--ad-app-key", true, "application key at the ad network (empty: the ad unit data's)"},
}};

// Dashes become underscores and letters upper case: "ad-app-id" gives HALVEX_AD_APP_ID.
std::string EnvName(std::string_view key) {
    std::string name = "HALVEX_";
    for (char c : key) {
        // std::toupper is undefined for negative values other than EOF, and a plain char may be
        // negative, hence the cast.
        name.push_back(c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    return name;
}

// Succeeds only if the whole text is one decimal int: "540" passes, while "540px", "+540", an
// empty text and a number too large for int fail. On failure `out` may already be changed ("540px"
// stores 540), so callers must test the result first.
bool ParseInt(std::string_view text, int& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// settings.json as a map of its string members; empty when missing, unreadable or malformed.
std::map<std::string, std::string, std::less<>> ReadFile(const std::filesystem::path& file) {
    std::map<std::string, std::string, std::less<>> out;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        return out;
    }
    const auto size = std::filesystem::file_size(file, ec);
    // Test ec as well as the size, since a failed file_size returns the largest possible value.
    // Checking before the buffer is allocated bounds the memory used; exactly 1 MiB is still read.
    if (ec || size > AppSettings::kMaxFileBytes) {
        Log::Warning("settings: " + file.string() + " is unreadable or larger than 1 MiB; ignored");
        return out;
    }
    std::ifstream in(file, std::ios::binary);
    std::string text(static_cast<std::size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A failed open and a read shorter than the measured size both end here, so a file that shrank
    // in between is not parsed with zero bytes at its end.
    if (!in) {
        Log::Warning("settings: cannot read " + file.string() + "; ignored");
        return out;
    }
    // With exceptions turned off, a syntax error gives a discarded value instead of a throw. An
    // empty file takes that path too.
    nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        Log::Warning("settings: " + file.string() + " is not a JSON object; ignored");
        return out;
    }
    for (const auto& [key, value] : json.items()) {
        // A member of another type is dropped alone; the remaining strings stay usable.
        if (value.is_string()) {
            out[key] = value.get<std::string>();
        } else {
            Log::Warning("settings: " + file.string() + ": \"" + key + "\" is not a string; ignored");
        }
    }
    return out;
}

} // namespace

std::span<const SettingDef> AppSettings::StandardKeys() {
    return kStandardKeys;
}

std::span<const ExtraFlag> AppSettings::Flags() {
    return kFlags;
}

AppSettings::Environment AppSettings::ProcessEnvironment() {
    return [](std::string_view name) -> std::optional<std::string> {
        // getenv needs a terminated string, which a string_view does not promise, so the name is
        // copied first.
        const char* v = std::getenv(std::string(name).c_str());
        if (!v) {
            return std::nullopt;
        }
        return std::string(v);
    };
}

std::filesystem::path AppSettings::DataDirOf(const AppOptions& options) {
    return options.dataDir.empty() ? DefaultDataDir() : options.dataDir;
}

AppSettings AppSettings::Load(const AppOptions& options, const std::filesystem::path& dataDir,
                              std::span<const SettingDef> keys, const Environment& env) {
    const auto file = dataDir / kFileName;
    const auto stored = ReadFile(file);
    AppSettings settings;
    const AppOptions defaults;
    for (const SettingDef& def : keys) {
        // Tests one candidate and logs the reason if it is refused. Length comes first, so a
        // validator is not run on text beyond kMaxValueLength.
        auto accept = [&](const std::string& value, std::string_view where) {
            std::string why;
            if (value.size() > kMaxValueLength) {
                why = "longer than " + std::to_string(kMaxValueLength) + " bytes";
            } else if (!def.validate || def.validate(value, why)) {
                return true;
            }
            Log::Warning("settings: " + std::string(def.key) + " from " + std::string(where) +
                         " ignored: " + why);
            return false;
        };
        Entry entry{std::string(def.defaultValue), Source::Default};
        std::optional<std::string> flag;
        if (def.key == "window") {
            // AppOptions parses --window itself; a size other than the default one was given.
            if (options.windowWidth != defaults.windowWidth ||
                options.windowHeight != defaults.windowHeight) {
                // Joined back into text so that the flag passes through the same check as the
                // other sources.
                flag = std::to_string(options.windowWidth) + "x" + std::to_string(options.windowHeight);
            }
        } else if (auto it = options.extra.find("--" + std::string(def.key)); it != options.extra.end()) {
            flag = it->second;
        }
        const std::string envName = EnvName(def.key);
        // A caller can pass an empty function to leave the environment out; calling one would
        // throw.
        std::optional<std::string> fromEnv = env ? env(envName) : std::nullopt;
        if (fromEnv && fromEnv->empty()) {
            fromEnv.reset(); // an empty variable counts as unset, as usual for the environment
        }
        auto fromFile = stored.find(def.key);
        // The branch order is the precedence. Short-circuiting means that once a source is
        // accepted, lower ones are neither checked nor warned about. An empty flag or file value
        // still competes like any other text, unlike an empty variable.
        if (flag && accept(*flag, "--" + std::string(def.key))) {
            entry = {*flag, Source::Flag};
        } else if (fromEnv && accept(*fromEnv, envName)) {
            entry = {*fromEnv, Source::Environment};
        } else if (fromFile != stored.end() && accept(fromFile->second, file.string())) {
            entry = {fromFile->second, Source::File};
        }
        settings.m_values[std::string(def.key)] = std::move(entry);
    }
    return settings;
}

const std::string& AppSettings::Get(std::string_view key) const {
    // Static because the returned reference must outlive the call.
    static const std::string kEmpty;
    auto it = m_values.find(key);
    return it == m_values.end() ? kEmpty : it->second.value;
}

AppSettings::Source AppSettings::SourceOf(std::string_view key) const {
    auto it = m_values.find(key);
    return it == m_values.end() ? Source::Default : it->second.source;
}

// The result tells only whether the size is valid, so it is also true when a flag or default left
// `options` untouched. If "window" was not loaded, Get returns an empty text and this returns
// false.
bool AppSettings::ApplyWindow(AppOptions& options) const {
    int w = 0, h = 0;
    if (!ParseWindow(Get("window"), w, h)) {
        return false;
    }
    const Source source = SourceOf("window");
    if (source == Source::Environment || source == Source::File) {
        options.windowWidth = w;
        options.windowHeight = h;
    }
    return true;
}

bool AppSettings::ValidateUrl(std::string_view value, std::string& why) {
    if (value.empty()) {
        return true;
    }
    if (!value.starts_with("http://") && !value.starts_with("https://")) {
        why = "not an http:// or https:// address";
        return false;
    }
    const auto rest = value.substr(value.find("//") + 2);
    if (rest.empty() || rest.front() == '/') {
        why = "no host in the address";
        return false;
    }
    // Without the cast, bytes of 128 and up would be negative where char is signed and count as
    // control characters.
    if (std::any_of(value.begin(), value.end(),
                    [](char c) { return static_cast<unsigned char>(c) <= 32 || c == 127; })) {
        why = "spaces or control characters in the address";
        return false;
    }
    return true;
}

// Writes `width` and `height` only on success. "540x960" splits at the first 'x' into 540 and 960;
// "540x960x2" fails because "960x2" is not a number, and "960x540" because it is wider than high.
bool AppSettings::ParseWindow(std::string_view value, int& width, int& height) {
    const auto x = value.find('x');
    int w = 0, h = 0;
    if (x == std::string_view::npos || !ParseInt(value.substr(0, x), w) ||
        !ParseInt(value.substr(x + 1), h)) {
        return false;
    }
    if (w < kMinWindow || h < kMinWindow || w > kMaxWindow || h > kMaxWindow || w > h) {
        return false;
    }
    width = w;
    height = h;
    return true;
}

bool AppSettings::ValidateWindow(std::string_view value, std::string& why) {
    int w = 0, h = 0;
    if (!ParseWindow(value, w, h)) {
        why = "not an upright WIDTHxHEIGHT from 64 to 8192 pixels";
        return false;
    }
    return true;
}

bool AppSettings::ValidateAdCredential(std::string_view value, std::string& why) {
    // Bytes outside ASCII fail whether char is signed (below 32) or unsigned (above 127).
    if (value.size() > kMaxAdCredentialLength ||
        !std::all_of(value.begin(), value.end(), [](char c) { return c > 32 && c < 127; })) {
        why = "not at most " + std::to_string(kMaxAdCredentialLength) + " visible ASCII characters";
        return false;
    }
    return true;
}

// An empty text passes, as all_of holds for an empty range.
bool AppSettings::ValidateWord(std::string_view value, std::string& why) {
    if (value.size() > 32 || !std::all_of(value.begin(), value.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
        })) {
        why = "not a word of at most 32 letters, digits, '_' or '-'";
        return false;
    }
    return true;
}

} // namespace engine
