#pragma once

#include "sdk/AdNetwork.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace engine {
class AppSettings;
}

namespace OrvelBasic::AD {

/// The game's side of the Mintegral SDK: the one network of the process, reached by static calls
/// as the SDK's bridge offers them, and the application id and key from the settings. The
/// network raises its events on its own worker thread; the units hand them to the main thread.
/// Main thread only.
class MintegralBridge {
public:
    /// The path prefix under which the game server serves the campaigns' pictures.
    static constexpr std::string_view kStaticPath = "/static/";

    /// The SDK, made on first use with DefaultSettings().
    static halvex::sdk::AdNetwork& SDK();
    /// True once an SDK was made and not shut down.
    static bool HasSDK();
    /// Shuts the current SDK down (no event of it is raised afterwards) and makes a new one. Units
    /// subscribed to the old one hear nothing more: reset before the managers are made.
    static halvex::sdk::AdNetwork& Reset(halvex::sdk::NetworkSettings settings);
    /// Shuts the SDK down and forgets it; the next SDK() makes a new one.
    static void Shutdown();
    /// What a made SDK starts with: pictures from GameConst::ConfigHost + kStaticPath, messages
    /// into the platform log.
    static halvex::sdk::NetworkSettings DefaultSettings();

    /// Takes the "ad-app-id" and "ad-app-key" settings (empty ones keep the unit data's values).
    static void ApplySettings(const engine::AppSettings& settings);
    /// Sets the id and key that replace the unit data's (empty: keep the unit data's).
    static void SetCredentials(std::string appId, std::string appKey);
    /// The id and key to initialise with: the settings' where set, else `configId` / `configKey`.
    static std::pair<std::string, std::string> Credentials(const std::string& configId,
                                                           const std::string& configKey);
};

} // namespace OrvelBasic::AD
