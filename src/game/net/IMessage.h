#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace OrvelBasic::Common {

/// Bytes on the wire.
using Bytes = std::vector<std::uint8_t>;

/// A message that turns itself into wire bytes and back.
class IMessage {
public:
    virtual ~IMessage() = default;
    /// The message's wire bytes, in `d` (replaced).
    virtual void ToData(Bytes& d) const = 0;
    /// Fills the message from wire bytes.
    virtual void FromData(std::span<const std::uint8_t> d) = 0;
};

/// The address of a message class: `static constexpr MessageIDAttribute kMessageID{2, 6};`
/// gives the key main x 10000 + sub.
struct MessageIDAttribute {
    std::uint32_t main = 0;
    std::uint32_t sub = 0;
};

/// A message class that carries its address.
template <class T>
concept HasMessageID = requires {
    { T::kMessageID } -> std::convertible_to<const MessageIDAttribute&>;
};

} // namespace OrvelBasic::Common
