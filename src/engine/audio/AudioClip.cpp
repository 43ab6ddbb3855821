/*
 * Checks the bytes of a WAV or Ogg Vorbis file and turns them into a clip whose length is known
 * before anything is decoded. LoadAsset, FromMemory and CreateSilent all end in Make, which picks
 * a parser by the first four bytes, fills the clip from the parsed Info and decodes at once if a
 * mixer is open. Otherwise MixerChunk decodes on demand from the kept bytes. The number from
 * AudioDevice::MixerOpening, zero when no mixer is open, ties a decoded chunk or a failure to one
 * opening, so a new number leads to a fresh decode.
 */
#include "engine/audio/AudioClip.h"

#include "engine/audio/AudioDevice.h"
#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"

#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <span>
#include <system_error>

namespace engine {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Little-endian, like the two readers below, and without a bounds check: the caller must first
// prove that the bytes exist. The bytes 0x22 0x56 give 0x5622, which is 22050.
std::uint16_t U16(Bytes b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t U32(Bytes b, std::size_t at) {
    // Each byte is widened before its shift, because a top byte of 0x80 or more shifted by 24
    // would not fit a signed int.
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint64_t U64(Bytes b, std::size_t at) {
    return static_cast<std::uint64_t>(U32(b, at)) | (static_cast<std::uint64_t>(U32(b, at + 4)) << 32);
}
// The array of five takes a tag of four characters plus its terminator. A buffer too short for the
// tag gives false instead of a read past the end.
bool Tag(Bytes b, std::size_t at, const char (&tag)[5]) {
    return b.size() >= at + 4 && std::memcmp(b.data() + at, tag, 4) == 0;
}

// What a parser reports to Make. samples counts frames, so one second of stereo at 22050 Hz is
// 22050, not 44100.
struct Info {
    int frequency = 0;
    int channels = 0;
    std::int64_t samples = 0;
};

constexpr int kMaxChannels = 8;
constexpr int kMinFrequency = 1000;
constexpr int kMaxFrequency = 384000;

// Passing this check also guarantees that neither value is zero, which the divisions in ParseWav
// and Make rely on.
bool CheckShape(const Info& info, std::string& error) {
    if (info.channels < 1 || info.channels > kMaxChannels) {
        error = Format("{0} channels (1..{1} supported)", info.channels, kMaxChannels);
        return false;
    }
    if (info.frequency < kMinFrequency || info.frequency > kMaxFrequency) {
        error =
            Format("sample rate {0} Hz ({1}..{2} supported)", info.frequency, kMinFrequency, kMaxFrequency);
        return false;
    }
    return true;
}

// RIFF/WAVE: the "fmt " and "data" chunks, in any order among others.
bool ParseWav(Bytes b, Info& info, std::string& error) {
    if (b.size() < 12 || !Tag(b, 8, "WAVE")) {
        error = "RIFF file without a WAVE header";
        return false;
    }
    bool haveFmt = false;
    bool haveData = false;
    std::uint16_t format = 0, blockAlign = 0, bits = 0;
    std::uint32_t dataBytes = 0;
    std::size_t at = 12;
    // Eight bytes are needed for a chunk's id and size, so up to seven stray bytes at the end are
    // ignored. The same condition keeps `left` from wrapping below zero.
    while (at + 8 <= b.size()) {
        const std::string id(reinterpret_cast<const char*>(b.data() + at), 4);
        const std::uint32_t size = U32(b, at + 4);
        const std::size_t body = at + 8;
        const std::size_t left = b.size() - body;
        if (id == "data") {
            if (size > left) {
                error = Format("the data chunk is cut short ({0} of {1} bytes)", left, size);
                return false;
            }
            haveData = true;
            dataBytes = size;
        } else if (size > left) {
            error = Format("chunk '{0}' runs past the end of the file", id);
            return false;
        } else if (id == "fmt ") {
            if (size < 16) {
                error = "the fmt chunk is too short";
                return false;
            }
            haveFmt = true;
            format = U16(b, body);
            info.channels = U16(b, body + 2);
            // The cap keeps the cast to int positive; a capped rate is still far above
            // kMaxFrequency, so CheckShape rejects it.
            info.frequency = static_cast<int>(std::min<std::uint32_t>(U32(b, body + 4), 1u << 30));
            blockAlign = U16(b, body + 12);
            bits = U16(b, body + 14);
            // The sub-format tag lies at offsets 24 and 25 of the chunk, hence the test for 26
            // bytes.
            if (format == 0xFFFE && size >= 26) { // WAVE_FORMAT_EXTENSIBLE: the real tag opens the sub-format
                format = U16(b, body + 24);
            }
        }
        // A chunk of 5 bytes advances by 6. When the pad byte is absent at the end of the file,
        // `at` lands one past the end and the loop simply stops.
        at = body + size + (size & 1); // chunks are padded to an even size
    }
    if (!haveFmt) {
        error = "no fmt chunk";
        return false;
    }
    if (!haveData) {
        error = "no data chunk";
        return false;
    }
    if (format != 1 && format != 3) {
        error = Format("WAV encoding {0} is not supported (PCM or float)", format);
        return false;
    }
    const bool bitsOk =
        format == 1 ? (bits == 8 || bits == 16 || bits == 24 || bits == 32) : (bits == 32 || bits == 64);
    if (!bitsOk) {
        error = Format("{0} bits per sample are not supported", bits);
        return false;
    }
    if (!CheckShape(info, error)) {
        return false;
    }
    // Two channels of 16 bits need a block of 4. As channels and bits are known to be positive
    // here, a match also rules out dividing by zero below.
    if (blockAlign != info.channels * bits / 8) {
        error =
            Format("block size {0} does not match {1} channels of {2} bits", blockAlign, info.channels, bits);
        return false;
    }
    // An incomplete last frame is dropped: 10 bytes in blocks of 4 give 2 frames.
    info.samples = dataBytes / blockAlign;
    return true;
}

// CRC-32 of Ogg pages: polynomial 0x04C11DB7, not reflected, no final xor.
std::uint32_t OggCrc(Bytes page) {
    // Built on the first call. Entry i is the effect of shifting byte i through the polynomial,
    // which lets the loop below take a whole byte per step.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k) {
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            }
            t[i] = r;
        }
        return t;
    }();
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < page.size(); ++i) {
        const std::uint8_t byte = (i >= 22 && i < 26) ? 0 : page[i]; // the checksum field counts as zero
        crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xFF];
    }
    return crc;
}

// Ogg Vorbis: every page checked; the shape from the identification header, the length from the
// last granule position of the stream.
bool ParseOgg(Bytes b, Info& info, std::string& error) {
    std::size_t at = 0;
    bool first = true;
    std::uint32_t serial = 0;
    std::uint64_t granule = 0;
    while (at < b.size()) {
        // Pages must follow each other without gaps up to the last byte, so trailing data fails
        // here too. The 27 bytes are the fixed part of a page header.
        if (b.size() - at < 27 || !Tag(b, at, "OggS")) {
            error = Format("no Ogg page at byte {0}", at);
            return false;
        }
        if (b[at + 4] != 0) {
            error = Format("Ogg page at byte {0} has an unknown version", at);
            return false;
        }
        const std::size_t segments = b[at + 26];
        if (b.size() - at < 27 + segments) {
            error = Format("Ogg page at byte {0} is cut short", at);
            return false;
        }
        std::size_t bodySize = 0;
        // The body length is the sum of the segment table: entries 255, 255 and 10 make 520 bytes,
        // and with 3 segments the page is 27 + 3 + 520 = 550 bytes.
        for (std::size_t i = 0; i < segments; ++i) {
            bodySize += b[at + 27 + i];
        }
        const std::size_t pageSize = 27 + segments + bodySize;
        if (b.size() - at < pageSize) {
            error = Format("Ogg page at byte {0} is cut short", at);
            return false;
        }
        const Bytes page = b.subspan(at, pageSize);
        if (OggCrc(page) != U32(b, at + 22)) {
            error = Format("Ogg page at byte {0} fails its checksum", at);
            return false;
        }
        const Bytes body = page.subspan(27 + segments);
        const std::uint32_t pageSerial = U32(b, at + 14);
        // The first page must carry the Vorbis identification header, and its serial number
        // selects the stream to measure. Pages with another serial still have to pass the checks
        // above but do not affect the length.
        if (first) {
            first = false;
            serial = pageSerial;
            if (body.size() >= 8 && std::memcmp(body.data(), "OpusHead", 8) == 0) {
                error = "Ogg Opus is not supported (Ogg Vorbis expected)";
                return false;
            }
            // The 30 bytes asked for cover the channel count at 11 and the rate at 12 to 15 read
            // below.
            if (body.size() < 30 || body[0] != 1 || std::memcmp(body.data() + 1, "vorbis", 6) != 0) {
                error = "the Ogg stream is not Vorbis";
                return false;
            }
            info.channels = body[11];
            info.frequency = static_cast<int>(std::min<std::uint32_t>(U32(body, 12), 1u << 30));
            if (!CheckShape(info, error)) {
                return false;
            }
        } else if (pageSerial == serial) {
            // Later pages overwrite the value, so the last page on which a packet ends decides the
            // length.
            const std::uint64_t g = U64(b, at + 6);
            if (g != ~std::uint64_t{0}) { // -1: no packet ends on this page
                granule = g;
            }
        }
        at += pageSize;
    }
    if (first) {
        error = "empty Ogg file";
        return false;
    }
    // Below this bound the count fits a signed 64-bit integer and converts to double exactly when
    // Make computes the length.
    if (granule > (std::uint64_t{1} << 48)) {
        error = "the Ogg stream's length is out of range";
        return false;
    }
    info.samples = static_cast<std::int64_t>(granule);
    return true;
}

} // namespace

std::shared_ptr<AudioClip> AudioClip::LoadAsset(const std::filesystem::path& file, std::string& error) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        error = Format("{0}: cannot be read: {1}", file.string(), ec.message());
        return nullptr;
    }
    if (size > kMaxBytes) {
        error = Format("{0}: larger than {1} bytes", file.string(), kMaxBytes);
        return nullptr;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::ifstream in(file, std::ios::binary);
    // A file that shrank after it was measured makes the read fail, so it is refused rather than
    // parsed with zeros at its end.
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        error = Format("{0}: cannot be read", file.string());
        return nullptr;
    }
    std::string reason;
    auto clip = Make(std::move(bytes), file.stem().string(), reason);
    if (!clip) {
        error = Format("{0}: {1}", file.string(), reason);
    }
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::FromMemory(std::vector<std::uint8_t> bytes, std::string name,
                                                 std::string& error) {
    std::string reason;
    // The name is copied, not moved, because the error below still needs it.
    auto clip = Make(std::move(bytes), name, reason);
    if (!clip) {
        error = Format("{0}: {1}", name, reason);
    }
    return clip;
}

// The reason carries no file or clip name; both callers put one in front.
std::shared_ptr<AudioClip> AudioClip::Make(std::vector<std::uint8_t> bytes, std::string name,
                                           std::string& reason) {
    if (bytes.size() > kMaxBytes) {
        reason = Format("larger than {0} bytes", kMaxBytes);
        return nullptr;
    }
    const Bytes b(bytes);
    Info info;
    bool ok = false;
    if (Tag(b, 0, "RIFF")) {
        ok = ParseWav(b, info, reason);
    } else if (Tag(b, 0, "OggS")) {
        ok = ParseOgg(b, info, reason);
    } else {
        reason = "not a WAV or Ogg Vorbis file";
    }
    if (!ok) {
        return nullptr;
    }
    // The constructor is private, which std::make_shared could not reach.
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->m_name = std::move(name);
    // This has to come before Decode, which reads the samples from m_bytes.
    clip->m_bytes = std::move(bytes);
    clip->m_frequency = info.frequency;
    clip->m_channels = info.channels;
    clip->m_samples = info.samples;
    clip->m_length = static_cast<double>(info.samples) / info.frequency;
    // With a mixer open, decode now so that a fault of the codec is an error of the load.
    if (AudioDevice::MixerOpening() != 0 && !clip->Decode(reason)) {
        reason = "cannot be decoded: " + reason;
        return nullptr;
    }
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::CreateSilent(std::string name, double seconds, int frequency,
                                                   int channels) {
    frequency = std::clamp(frequency, kMinFrequency, kMaxFrequency);
    channels = std::clamp(channels, 1, kMaxChannels);
    // Finiteness is tested first because clamp would pass a NaN through. Negative lengths become
    // 0.
    seconds = std::isfinite(seconds) ? std::clamp(seconds, 0.0, 3600.0) : 0.0;
    // Half a second at 22050 Hz is 11025 frames; in mono that makes 22050 data bytes and a file of
    // 22094.
    const auto frames = static_cast<std::uint32_t>(std::llround(seconds * frequency));
    const std::uint32_t dataBytes = frames * static_cast<std::uint32_t>(channels) * 2;
    std::vector<std::uint8_t> wav(44 + static_cast<std::size_t>(dataBytes), 0);
    auto put16 = [&](std::size_t at, std::uint32_t v) {
        wav[at] = static_cast<std::uint8_t>(v);
        wav[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    // A canonical 44-byte header is written so that the result passes the same parser as a real
    // file. The RIFF size leaves out its own first 8 bytes, hence 36 plus the data. The samples
    // stay at the zeros the vector was filled with, which is silence in signed 16-bit PCM.
    std::memcpy(wav.data(), "RIFF", 4);
    put32(4, 36 + dataBytes);
    std::memcpy(wav.data() + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, static_cast<std::uint32_t>(channels));
    put32(24, static_cast<std::uint32_t>(frequency));
    put32(28, static_cast<std::uint32_t>(frequency * channels * 2));
    put16(32, static_cast<std::uint32_t>(channels * 2));
    put16(34, 16);
    std::memcpy(wav.data() + 36, "data", 4);
    put32(40, dataBytes);
    std::string error;
    auto clip = FromMemory(std::move(wav), std::move(name), error);
    // The size limit in Make applies here as well, so callers can get null: at the default rate in
    // mono, 64 MiB hold about 1521 seconds.
    if (!clip) {
        Log::Error(Format("AudioClip::CreateSilent: {0}", error));
    }
    return clip;
}

AudioClip::~AudioClip() {
    if (m_chunk) {
        Mix_FreeChunk(m_chunk); // safe after the mixer closed, too
    }
}

Mix_Chunk* AudioClip::MixerChunk() {
    const std::uint64_t opening = AudioDevice::MixerOpening();
    if (opening == 0) {
        return nullptr;
    }
    if (m_chunk && m_chunkMixer == opening) {
        return m_chunk;
    }
    // A failure is remembered for the current opening, so repeated plays neither decode nor log
    // again; the next opening gets a new attempt.
    if (m_failedMixer == opening) {
        return nullptr;
    }
    std::string reason;
    if (!Decode(reason)) {
        Log::Error(Format("AudioClip {0}: cannot be decoded: {1}", m_name, reason));
        return nullptr;
    }
    return m_chunk;
}

// Expects an open mixer, which both callers check first. Success stamps m_chunkMixer and failure
// stamps m_failedMixer, and MixerChunk compares these stamps with the current opening.
bool AudioClip::Decode(std::string& reason) {
    const std::uint64_t opening = AudioDevice::MixerOpening();
    if (m_chunk) {
        Mix_FreeChunk(m_chunk); // decoded for an earlier opening, perhaps in another format
        m_chunk = nullptr;
    }
    // The stream reads m_bytes in place, without a copy. kMaxBytes keeps the size within an int.
    SDL_RWops* rw = SDL_RWFromConstMem(m_bytes.data(), static_cast<int>(m_bytes.size()));
    // The argument 1 makes the mixer library close the stream, on failure too, so it is not closed
    // here.
    m_chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (!m_chunk) {
        m_failedMixer = opening;
        reason = Mix_GetError();
        return false;
    }
    m_chunkMixer = opening;
    return true;
}

} // namespace engine
