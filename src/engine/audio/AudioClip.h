#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct Mix_Chunk;

namespace engine {

/// A sound loaded from a WAV (PCM or float) or Ogg Vorbis file. The file is checked when it is
/// loaded (container, format, sizes, Ogg checksums) and its length is known without a sound
/// device; the samples are decoded for the mixer when a real device first plays the clip.
/// Shared by every source that plays it (std::shared_ptr). Main thread only.
class AudioClip {
public:
    static constexpr std::string_view kAssetKind = "AudioClip";
    /// Largest file read, in bytes.
    static constexpr std::size_t kMaxBytes = 64u << 20;

    /// The extensions tried, in order, for a path without one.
    static std::vector<std::string> AssetExtensions() { return {".ogg", ".wav"}; }
    /// Reads and checks `file`; null with "<file>: <reason>" in `error` (missing, too large,
    /// neither WAV nor Ogg Vorbis, corrupt).
    static std::shared_ptr<AudioClip> LoadAsset(const std::filesystem::path& file, std::string& error);
    /// The same from the bytes of a file; `name` names the clip (and starts every error).
    static std::shared_ptr<AudioClip> FromMemory(std::vector<std::uint8_t> bytes, std::string name,
                                                 std::string& error);
    /// A clip of `seconds` of silence (16-bit PCM), for code and tests that need a clip of a known length.
    static std::shared_ptr<AudioClip> CreateSilent(std::string name, double seconds, int frequency = 22050,
                                                   int channels = 1);

    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    /// The file name without its extension (or the name given).
    const std::string& name() const { return m_name; }
    /// Length in seconds.
    double length() const { return m_length; }
    /// Sample frames per second.
    int frequency() const { return m_frequency; }
    int channels() const { return m_channels; }
    /// Sample frames (length × frequency).
    std::int64_t samples() const { return m_samples; }

    /// For the audio device: the samples decoded for the open mixer, decoded on first use; null
    /// when no mixer is open or decoding failed (logged once).
    Mix_Chunk* MixerChunk();

private:
    AudioClip() = default;
    static std::shared_ptr<AudioClip> Make(std::vector<std::uint8_t> bytes, std::string name,
                                           std::string& reason);
    bool Decode(std::string& reason);

    std::string m_name;
    std::vector<std::uint8_t> m_bytes; // the file, kept to decode for whichever mixer opens
    double m_length = 0;
    int m_frequency = 0;
    int m_channels = 0;
    std::int64_t m_samples = 0;
    Mix_Chunk* m_chunk = nullptr;
    std::uint64_t m_chunkMixer = 0; // the mixer opening the chunk was decoded for
    std::uint64_t m_failedMixer = 0;
};

} // namespace engine
