#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// The game's constants, and the addresses that come from the settings at start-up. The
/// addresses are written once by the start-up code (OnlineEndpoints) before any manager uses
/// them; main thread only.
class GameConst {
public:
    GameConst() = delete;

    /// The game's number on the shared server (`GameID` `Halvex`), sent in `KindID` / `TypeID`.
    static constexpr std::int32_t GameKind = 4;
    /// The publishing channel of this build (`PlatformID` `Google`).
    static constexpr std::int32_t Platfrom = 1;
    /// The application's package identifier, sent as `PackageName`.
    static constexpr std::string_view PackageName = "com.halvex.game";

    /// The game server's endpoint, ending in "/gamestatic.asmx/GameStaticData"; message ids are
    /// appended to it. Empty until the start-up code sets it.
    static inline std::string GameDataUrl;
    /// The analytics service's address; when set it replaces the address of the analytics asset.
    static inline std::string AnalyticsUrl;
    /// The host of the advertising rule files (no trailing slash); read by ADCfgUrl once.
    static inline std::string ConfigHost;

    /// The rule-file addresses: ConfigHost followed by "/Config/{0}/{1}/ADRuleCfg_{2}.json" with
    /// GameKind, Platfrom and "Android", formatted on the first call and kept from then on.
    static const std::vector<std::string>& ADCfgUrl();
};
