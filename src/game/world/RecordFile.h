#pragma once

#include "game/world/LocalSeve.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

/// The bytes of a record file (a player's best run, a downloaded target run, a shipped teaching
/// run) and their safe reading and writing. A record file is one binary object stream of the
/// racing-record codec (protocol/Nrbf.h), so game, server and tools share one encoding:
/// its root is a Tumbrax.GameShadowRequestList whose CarID is the car number (0..255) and whose
/// `by` holds the frames (null for none); Rank, Chapter and Level are written as 0 and not read.
/// Nothing here logs; every failure comes back as a message. Any thread.
class RecordFile {
public:
    /// Longest record file read, in bytes (an hour of racing takes well under 1 MiB).
    static constexpr std::size_t kMaxBytes = 4u * 1024u * 1024u;

    /// The stream of `seve` (never fails).
    static std::vector<std::uint8_t> Encode(const LocalSeve& seve);
    /// Reads a record stream into `out`; false with `error` set when the bytes are not a complete
    /// record (truncated, trailing bytes, another class, a car number outside 0..255, ...), and
    /// `out` is left as it was.
    static bool Decode(std::span<const std::uint8_t> bytes, LocalSeve& out, std::string& error);

    /// Replaces `file` with `bytes` so that a reader sees the old file or the complete new one,
    /// never a part: writes a temporary file beside it, flushes it to the device and renames it
    /// over `file`. Creates the parent folder when missing. False with `error` set (the old file
    /// is kept then).
    static bool Write(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                      std::string& error);
    /// Reads the whole of `file` (at most kMaxBytes); false with `error` set when it is missing,
    /// not a regular file, too large or unreadable.
    static bool Read(const std::filesystem::path& file, std::vector<std::uint8_t>& bytes, std::string& error);
};
