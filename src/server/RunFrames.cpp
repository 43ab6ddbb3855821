/*
 * Converts run frames to and from a blob of 6-byte records; the two functions mirror each other,
 * so a layout change must be made in both.
 */
#include "server/RunFrames.h"

namespace halvex::server {

std::vector<std::uint8_t> PackFrames(const std::vector<Tumbrax::AFrameDate>& frames) {
    std::vector<std::uint8_t> out;
    out.reserve(frames.size() * 6);
    for (const Tumbrax::AFrameDate& f : frames) {
        for (std::int16_t v : {f.X, f.Y, f.R}) {
            // Going through unsigned keeps the bit pattern: -2 becomes 0xFFFE, stored as FE FF.
            const auto u = static_cast<std::uint16_t>(v);
            out.push_back(static_cast<std::uint8_t>(u & 0xFF));
            out.push_back(static_cast<std::uint8_t>(u >> 8));
        }
    }
    return out;
}

std::vector<Tumbrax::AFrameDate> UnpackFrames(const std::vector<std::uint8_t>& blob) {
    // Integer division drops a partial frame: 13 bytes give 2 frames.
    std::vector<Tumbrax::AFrameDate> frames(blob.size() / 6);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        auto at = [&](std::size_t k) {
            return static_cast<std::int16_t>(static_cast<std::uint16_t>(blob[i * 6 + k * 2]) |
                                             static_cast<std::uint16_t>(blob[i * 6 + k * 2 + 1] << 8));
        };
        frames[i] = {at(0), at(1), at(2)};
    }
    return frames;
}

} // namespace halvex::server
