#pragma once

#include <cstdint>

/// The game's log channels for XDebug, and the switch that opens them.
class LogHelper {
public:
    LogHelper() = delete;

    static constexpr std::uint32_t Net = 65536;          ///< bit 16, "net"
    static constexpr std::uint32_t CLIENT_HOT = 131072;  ///< bit 17, "c_hot"
    static constexpr std::uint32_t SYS = 262144;         ///< bit 18, "sys"
    static constexpr std::uint32_t NOLOG = 0;            ///< mask that silences everything
    static constexpr std::uint32_t ALLLOG = 0xFFFFFFFFu; ///< mask that opens everything

    /// Registers the channel names (developer keys 1, 2, 3 and the three above), then opens every channel.
    static void Init();
    /// Releases XDebug's file capture, if any.
    static void OnGameOver();
};
