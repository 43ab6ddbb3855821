#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace halvex::test {

/// Spells out a binary object stream field by field, in the byte order of the format: integers
/// little-endian, strings as a 7-bit length prefix followed by their UTF-8 bytes.
class NrbfBytes {
public:
    NrbfBytes& Raw(std::initializer_list<std::uint8_t> bytes) {
        m_bytes.insert(m_bytes.end(), bytes);
        return *this;
    }
    /// The bytes of `text` without a length (the length byte is spelled out separately).
    NrbfBytes& Text(std::string_view text) {
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return *this;
    }
    NrbfBytes& U8(std::uint8_t v) { return Raw({v}); }
    NrbfBytes& I16(std::int16_t v) { return Little(static_cast<std::uint16_t>(v), 2); }
    NrbfBytes& I32(std::int32_t v) { return Little(static_cast<std::uint32_t>(v), 4); }
    NrbfBytes& I64(std::int64_t v) { return Little(static_cast<std::uint64_t>(v), 8); }
    /// LengthPrefixedString: 7 bits of the length per byte, low bits first, high bit = more follows.
    NrbfBytes& Lps(std::string_view s) {
        std::size_t n = s.size();
        while (n >= 0x80) {
            m_bytes.push_back(static_cast<std::uint8_t>((n & 0x7F) | 0x80));
            n >>= 7;
        }
        m_bytes.push_back(static_cast<std::uint8_t>(n));
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
        return *this;
    }

    // Records used by many tests, each spelled out field by field.

    /// SerializationHeaderRecord: type 0, RootId, HeaderId -1, MajorVersion 1, MinorVersion 0.
    NrbfBytes& Header(std::int32_t rootId = 1) { return U8(0x00).I32(rootId).I32(-1).I32(1).I32(0); }
    /// BinaryLibrary: type 12, LibraryId, LibraryName.
    NrbfBytes&
    Library(std::int32_t id = 2,
            std::string_view name = "Tumbrax, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null") {
        return U8(0x0C).I32(id).Lps(name);
    }
    /// BinaryObjectString: type 6, ObjectId, Value.
    NrbfBytes& String(std::int32_t id, std::string_view value) { return U8(0x06).I32(id).Lps(value); }
    /// MemberReference: type 9, IdRef.
    NrbfBytes& Ref(std::int32_t id) { return U8(0x09).I32(id); }
    /// ObjectNull: type 10.
    NrbfBytes& Null() { return U8(0x0A); }
    /// MessageEnd: type 11.
    NrbfBytes& End() { return U8(0x0B); }
    /// ClassWithMembersAndTypes of AFrameDate: three Int16 primitives (binary type 0, primitive 7).
    NrbfBytes& FrameClass(std::int32_t id, std::int32_t libraryId = 2) {
        U8(0x05).I32(id).Lps("Tumbrax.AFrameDate").I32(3).Lps("X").Lps("Y").Lps("R");
        return Raw({0x00, 0x00, 0x00}).Raw({0x07, 0x07, 0x07}).I32(libraryId);
    }

    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

private:
    NrbfBytes& Little(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) {
            m_bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
        return *this;
    }
    std::vector<std::uint8_t> m_bytes;
};

} // namespace halvex::test
