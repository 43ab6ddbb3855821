#pragma once

#include "protocol/Tumbrax.h"

#include <cstdint>
#include <vector>

namespace halvex::server {

/// A run's frames as stored: X, Y, R of each frame as little-endian 16-bit values, 6 bytes a frame.
std::vector<std::uint8_t> PackFrames(const std::vector<Tumbrax::AFrameDate>& frames);
/// The frames of a stored run; trailing bytes short of a whole frame are ignored.
std::vector<Tumbrax::AFrameDate> UnpackFrames(const std::vector<std::uint8_t>& blob);

} // namespace halvex::server
