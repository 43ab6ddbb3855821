#pragma once

#include "engine/platform/AppOptions.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace engine {

/// One setting a program reads. Key "server" is the member "server" of settings.json, the flag
/// "--server" (an ExtraFlag of the program) and the environment variable HALVEX_SERVER.
struct SettingDef {
    std::string_view key;
    std::string_view defaultValue;
    /// Checks a value; false with the reason in `why`. Null accepts any text.
    bool (*validate)(std::string_view value, std::string& why) = nullptr;
    std::string_view help; ///< one line for --help when the key has a flag
};

/// The program's settings, each taken from the first place that has a valid value: command-line
/// flag, environment variable HALVEX_<KEY>, settings.json in the data folder, default. A value
/// that fails its check is skipped with a warning naming where it came from, so a typo in one
/// place never hides the next. Standard keys: "server" (game server base address, empty for the
/// embedded server), "analytics" (analytics address, empty for the server's own), "language",
/// "window" (WIDTHxHEIGHT, whose flag is AppOptions' own --window), "ad-app-id" and "ad-app-key"
/// (the application's id and key at the ad network; empty: the values of the network's unit data).
class AppSettings {
public:
    enum class Source : std::uint8_t { Default, File, Environment, Flag };
    using Environment = std::function<std::optional<std::string>(std::string_view name)>;

    static constexpr std::string_view kFileName = "settings.json";
    /// Largest settings.json read, and longest value accepted, in bytes.
    static constexpr std::size_t kMaxFileBytes = 1u << 20;
    static constexpr std::size_t kMaxValueLength = 2048;
    /// Longest ad application id or key accepted.
    static constexpr std::size_t kMaxAdCredentialLength = 128;

    /// server, analytics, language, window, ad-app-id, ad-app-key.
    static std::span<const SettingDef> StandardKeys();
    /// The flags of the standard keys that AppOptions does not parse itself (--server,
    /// --analytics, --language, --ad-app-id, --ad-app-key), to pass to App::Main or
    /// ParseAppOptions as extras.
    static std::span<const ExtraFlag> Flags();
    /// Reads the process environment.
    static Environment ProcessEnvironment();
    /// The data folder the options name: --data-dir, else DefaultDataDir().
    static std::filesystem::path DataDirOf(const AppOptions& options);

    /// Resolves every key of `keys` for a program started with `options`, reading settings.json
    /// in `dataDir` (a missing file is no error; a malformed or oversized one is skipped with a
    /// warning).
    static AppSettings Load(const AppOptions& options, const std::filesystem::path& dataDir,
                            std::span<const SettingDef> keys = StandardKeys(),
                            const Environment& env = ProcessEnvironment());

    /// The value of `key`; empty for a key that was not loaded.
    const std::string& Get(std::string_view key) const;
    /// Where the value of `key` came from (Default for a key that was not loaded).
    Source SourceOf(std::string_view key) const;
    /// Sets the window size of `options` from "window" when it came from the environment or the
    /// file (a --window flag already set it); false when "window" is not a valid size.
    bool ApplyWindow(AppOptions& options) const;

    /// Checks of the standard keys, for programs that define keys of their own.
    static bool ValidateUrl(std::string_view value, std::string& why);
    static bool ValidateWindow(std::string_view value, std::string& why);
    static bool ValidateWord(std::string_view value, std::string& why);
    /// An ad application id or key: empty, or up to kMaxAdCredentialLength visible ASCII characters.
    static bool ValidateAdCredential(std::string_view value, std::string& why);
    /// Parses "WIDTHxHEIGHT" (upright, 64 to 8192 pixels each).
    static bool ParseWindow(std::string_view value, int& width, int& height);

private:
    struct Entry {
        std::string value;
        Source source = Source::Default;
    };
    std::map<std::string, Entry, std::less<>> m_values;
};

} // namespace engine
