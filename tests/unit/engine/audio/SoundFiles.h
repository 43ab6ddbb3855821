#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace halvex_test {

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
inline void PutTag(Bytes& b, std::string_view tag) {
    b.insert(b.end(), tag.begin(), tag.end());
}

/// The shape of a test WAV file.
struct WavShape {
    std::uint32_t frames = 100;
    std::uint32_t rate = 8000;
    std::uint16_t channels = 1;
    std::uint16_t bits = 16;
    std::uint16_t format = 1; ///< 1 PCM, 3 float, 0xFFFE extensible (PCM sub-format)
    std::string extraChunk{}; ///< an odd-sized chunk placed before the data, when not empty
};

/// A WAV file of a square wave, written the way a recorder writes one.
inline Bytes MakeWav(const WavShape& s) {
    const std::uint32_t block = s.channels * s.bits / 8u;
    const std::uint32_t dataBytes = s.frames * block;
    Bytes fmt;
    Put16(fmt, s.format);
    Put16(fmt, s.channels);
    Put32(fmt, s.rate);
    Put32(fmt, s.rate * block);
    Put16(fmt, static_cast<std::uint16_t>(block));
    Put16(fmt, s.bits);
    if (s.format == 0xFFFE) {
        Put16(fmt, 22);                      // size of the extension
        Put16(fmt, s.bits);                  // valid bits
        Put32(fmt, s.channels == 2 ? 3 : 4); // speaker mask
        Put16(fmt, 1);                       // sub-format: PCM, then the rest of its GUID
        const std::uint8_t guid[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                       0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        fmt.insert(fmt.end(), guid, guid + 14);
    }
    Bytes b;
    PutTag(b, "RIFF");
    Put32(b, 0); // patched below
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, static_cast<std::uint32_t>(fmt.size()));
    b.insert(b.end(), fmt.begin(), fmt.end());
    if (!s.extraChunk.empty()) {
        PutTag(b, "LIST");
        Put32(b, static_cast<std::uint32_t>(s.extraChunk.size()));
        b.insert(b.end(), s.extraChunk.begin(), s.extraChunk.end());
        if (s.extraChunk.size() % 2) {
            b.push_back(0); // pad byte
        }
    }
    PutTag(b, "data");
    Put32(b, dataBytes);
    for (std::uint32_t i = 0; i < dataBytes; ++i) {
        b.push_back(static_cast<std::uint8_t>((i / 40) % 2 ? 0x40 : 0xC0));
    }
    const std::uint32_t riff = static_cast<std::uint32_t>(b.size() - 8);
    std::memcpy(b.data() + 4, &riff, 4); // little-endian host, as every test machine here
    return b;
}

/// CRC-32 of Ogg pages (polynomial 0x04C11DB7, initial 0, not reflected, no final xor), bit by bit.
inline std::uint32_t OggCrc(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= static_cast<std::uint32_t>(data[i]) << 24;
        for (int k = 0; k < 8; ++k) {
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        }
    }
    return crc;
}

/// One Ogg page holding `body` (under 255 × 255 bytes), with its checksum.
inline Bytes OggPage(std::uint8_t flags, std::uint64_t granule, std::uint32_t serial, std::uint32_t sequence,
                     const Bytes& body) {
    Bytes p;
    PutTag(p, "OggS");
    p.push_back(0); // version
    p.push_back(flags);
    Put32(p, static_cast<std::uint32_t>(granule));
    Put32(p, static_cast<std::uint32_t>(granule >> 32));
    Put32(p, serial);
    Put32(p, sequence);
    Put32(p, 0); // checksum, filled below
    std::size_t left = body.size();
    Bytes lacing;
    while (left >= 255) {
        lacing.push_back(255);
        left -= 255;
    }
    lacing.push_back(static_cast<std::uint8_t>(left));
    p.push_back(static_cast<std::uint8_t>(lacing.size()));
    p.insert(p.end(), lacing.begin(), lacing.end());
    p.insert(p.end(), body.begin(), body.end());
    const std::uint32_t crc = OggCrc(p.data(), p.size());
    for (int i = 0; i < 4; ++i) {
        p[22 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    }
    return p;
}

/// An Ogg Vorbis container: the identification header, then one page of (placeholder) audio
/// packets ending at `samples`. Its container is well formed; its packets are not real Vorbis.
inline Bytes MakeOgg(std::uint32_t rate, std::uint8_t channels, std::uint64_t samples,
                     std::string_view codec = "\x01vorbis") {
    Bytes ident(codec.begin(), codec.end());
    Put32(ident, 0); // version
    ident.push_back(channels);
    Put32(ident, rate);
    Put32(ident, 0);
    Put32(ident, 128000);
    Put32(ident, 0);
    ident.push_back(0xB8); // block sizes
    ident.push_back(1);    // framing
    Bytes out = OggPage(0x02, 0, 77, 0, ident);
    Bytes comments = OggPage(0x00, 0, 77, 1, Bytes(40, 0x03));
    Bytes audio = OggPage(0x04, samples, 77, 2, Bytes(600, 0x55));
    out.insert(out.end(), comments.begin(), comments.end());
    out.insert(out.end(), audio.begin(), audio.end());
    return out;
}

} // namespace halvex_test
