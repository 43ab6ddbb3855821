/*
 * Checks how AudioClip turns WAV and Ogg bytes into a clip, or into an error text that names the
 * clip or file. The memory tests build a well-formed file with the SoundFiles.h helpers, damage
 * some bytes where an error is wanted, and pass the result through FromBytes. The fixture tests
 * write such files below a temporary root and load them by file path or by asset path. Expected
 * lengths are frames divided by sample rate, so they follow from the shapes beside them.
 */
#include "engine/audio/AudioClip.h"

#include "SoundFiles.h"

#include "engine/assets/Assets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using engine::AudioClip;
using halvex_test::Bytes;
using halvex_test::MakeOgg;
using halvex_test::MakeWav;
using halvex_test::WavShape;

namespace {

// Moves the buffer into FromMemory under the fixed name "beep", which is why the expected messages
// in the tables below start with "beep:".
std::shared_ptr<AudioClip> FromBytes(Bytes bytes, std::string& error) {
    return AudioClip::FromMemory(std::move(bytes), "beep", error);
}

TEST(AudioClipTest, ReadsTheShapeAndLengthOfWavFiles) {
    struct Case {
        const char* name;
        WavShape shape;
        double length;
    };
    // Length depends on frames and rate, not on sample width: the 24-bit row gives 2400 / 48000 =
    // 0.05 s. The odd chunk holds 7 bytes and is followed by a pad byte, so a reader that skips
    // just the stated size would land one byte before the data chunk.
    const std::vector<Case> cases = {
        {"8-bit mono", {.frames = 4000, .rate = 8000, .channels = 1, .bits = 8}, 0.5},
        {"16-bit stereo", {.frames = 44100, .rate = 44100, .channels = 2, .bits = 16}, 1.0},
        {"24-bit", {.frames = 2400, .rate = 48000, .channels = 2, .bits = 24}, 0.05},
        {"float", {.frames = 22050, .rate = 22050, .channels = 1, .bits = 32, .format = 3}, 1.0},
        {"extensible", {.frames = 1000, .rate = 8000, .channels = 2, .bits = 16, .format = 0xFFFE}, 0.125},
        {"odd chunk before the data", {.frames = 800, .rate = 8000, .extraChunk = "INFOabc"}, 0.1},
        {"empty", {.frames = 0}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        auto clip = FromBytes(MakeWav(c.shape), error);
        ASSERT_TRUE(clip) << error;
        EXPECT_DOUBLE_EQ(clip->length(), c.length);
        EXPECT_EQ(clip->frequency(), static_cast<int>(c.shape.rate));
        EXPECT_EQ(clip->channels(), c.shape.channels);
        EXPECT_EQ(clip->samples(), c.shape.frames);
        EXPECT_EQ(clip->name(), "beep");
    }
}

TEST(AudioClipTest, CorruptFilesAreClearErrors) {
    using Edit = std::function<void(Bytes&)>;
    struct Case {
        const char* error;
        Edit edit;
        WavShape shape{};
    };
    // The edits use fixed offsets into MakeWav's default file: fmt tag at 12, its size at 16,
    // encoding at 20, channels at 22, rate at 24, block size at 32, bits at 34, data chunk at 36,
    // samples from 44. The default has 100 frames of 2 bytes, 244 bytes in total, so cutting 50
    // leaves 150 of 200 data bytes. Changing the defaults or the layout means recomputing these
    // rows.
    const std::vector<Case> cases = {
        {"beep: not a WAV or Ogg Vorbis file",
         [](Bytes& b) {
             b.assign({'I', 'D', '3', 4, 0});
         }},
        {"beep: not a WAV or Ogg Vorbis file", [](Bytes& b) { b.clear(); }},
        {"beep: RIFF file without a WAVE header", [](Bytes& b) { b[8] = 'A'; }},
        {"beep: the data chunk is cut short (150 of 200 bytes)", [](Bytes& b) { b.resize(b.size() - 50); }},
        {"beep: no data chunk", [](Bytes& b) { b.resize(36); }},
        {"beep: no fmt chunk", [](Bytes& b) { b[12] = 'x'; }},
        {"beep: chunk 'fmt ' runs past the end of the file", [](Bytes& b) { b[16] = 0xF0; }},
        {"beep: the fmt chunk is too short", [](Bytes& b) { b[16] = 8; }},
        {"beep: WAV encoding 2 is not supported (PCM or float)", [](Bytes& b) { b[20] = 2; }},
        {"beep: 12 bits per sample are not supported", [](Bytes& b) { b[34] = 12; }},
        {"beep: 0 channels (1..8 supported)", [](Bytes& b) { b[22] = 0; }},
        {"beep: sample rate 0 Hz (1000..384000 supported)", [](Bytes& b) { b[24] = b[25] = 0; }},
        {"beep: block size 3 does not match 1 channels of 16 bits", [](Bytes& b) { b[32] = 3; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        Bytes bytes = MakeWav(c.shape);
        c.edit(bytes);
        std::string error;
        EXPECT_FALSE(FromBytes(std::move(bytes), error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(AudioClipTest, ChecksOggVorbisContainers) {
    std::string error;
    // MakeOgg stores the sample count as the position of the last page, and the length comes from
    // that: 66150 / 44100 = 1.5 s.
    auto clip = FromBytes(MakeOgg(44100, 2, 66150), error);
    ASSERT_TRUE(clip) << error;
    EXPECT_DOUBLE_EQ(clip->length(), 1.5);
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->frequency(), 44100);

    // The test's own checksum routine against the standard check value of this CRC.
    const char* check = "123456789";
    EXPECT_EQ(halvex_test::OggCrc(reinterpret_cast<const std::uint8_t*>(check), 9), 0x89A1897Fu);

    using Edit = std::function<void(Bytes&)>;
    struct Case {
        const char* error;
        Bytes bytes;
        Edit edit;
    };
    // A page is 27 header bytes, its lacing bytes and its body. The first page ends at 27 + 1 + 30
    // = 58, the second at 58 + 27 + 1 + 40 = 126, the third at 126 + 27 + 3 + 600 = 756, hence the
    // positions in the messages. Byte 100 lies in the second page's body. Changing the version
    // byte also spoils the checksum, so the version has to be tested first for that row to pass.
    const std::vector<Case> cases = {
        {"beep: Ogg page at byte 58 fails its checksum", MakeOgg(44100, 2, 10),
         [](Bytes& b) { b[100] ^= 1; }},
        {"beep: Ogg page at byte 126 is cut short", MakeOgg(44100, 2, 10),
         [](Bytes& b) { b.resize(b.size() - 1); }},
        {"beep: no Ogg page at byte 756", MakeOgg(44100, 2, 10), [](Bytes& b) { b.push_back('x'); }},
        {"beep: Ogg page at byte 0 has an unknown version", MakeOgg(44100, 2, 10),
         [](Bytes& b) { b[4] = 1; }},
        {"beep: Ogg Opus is not supported (Ogg Vorbis expected)", MakeOgg(48000, 2, 10, "OpusHead"), {}},
        {"beep: the Ogg stream is not Vorbis", MakeOgg(48000, 2, 10, "\x01theora"), {}},
        {"beep: 0 channels (1..8 supported)", MakeOgg(48000, 0, 10), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        Bytes bytes = c.bytes;
        // Rows with {} hold an empty std::function, and calling one would throw.
        if (c.edit) {
            c.edit(bytes);
        }
        EXPECT_FALSE(FromBytes(std::move(bytes), error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(AudioClipTest, SilentClipsHaveTheirLength) {
    auto clip = AudioClip::CreateSilent("pause", 0.75, 8000, 2);
    ASSERT_TRUE(clip);
    EXPECT_DOUBLE_EQ(clip->length(), 0.75);
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->name(), "pause");
    // A negative length is clamped to zero instead of failing.
    EXPECT_DOUBLE_EQ(AudioClip::CreateSilent("neg", -3)->length(), 0.0);
}

class AudioClipFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The test name in the path keeps the fixture's tests from sharing a directory within one
        // run.
        root = std::filesystem::temp_directory_path() /
               ("halvex_audio_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(root / "Sound");
    }
    void TearDown() override {
        engine::Assets::Reset();
        std::filesystem::remove_all(root);
    }
    // The stream closes when it goes out of scope, so the bytes are on disk before a test loads
    // them. The parent directory must exist already; SetUp creates just "Sound".
    void Write(const std::filesystem::path& rel, const Bytes& bytes) {
        std::ofstream out(root / rel, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::filesystem::path root;
};

TEST_F(AudioClipFiles, LoadsFilesAndNamesTheFileInErrors) {
    Write("Sound/beep.wav", MakeWav({.frames = 8000}));
    std::string error;
    auto clip = AudioClip::LoadAsset(root / "Sound/beep.wav", error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->name(), "beep");
    EXPECT_DOUBLE_EQ(clip->length(), 1.0);

    // Six bytes end before the WAVE tag at offset 8, so this also covers a header that is too
    // short to read. Errors from LoadAsset start with the whole path, not with the clip name.
    Write("Sound/bad.wav", Bytes{'R', 'I', 'F', 'F', 0, 0});
    EXPECT_FALSE(AudioClip::LoadAsset(root / "Sound/bad.wav", error));
    EXPECT_EQ(error, (root / "Sound/bad.wav").string() + ": RIFF file without a WAVE header");

    EXPECT_FALSE(AudioClip::LoadAsset(root / "Sound/none.wav", error));
    // rfind with position 0 is a prefix test; the rest of the message is left open.
    EXPECT_EQ(error.rfind((root / "Sound/none.wav").string() + ": cannot be read", 0), 0u) << error;
}

TEST_F(AudioClipFiles, AssetPathsTryOggBeforeWav) {
    // The two files differ in length, 8000 / 8000 = 1 s for WAV and 4000 / 8000 = 0.5 s for Ogg,
    // so length() tells which one was loaded.
    Write("Sound/both.wav", MakeWav({.frames = 8000}));
    Write("Sound/both.ogg", MakeOgg(8000, 1, 4000));
    Write("Sound/wavonly.wav", MakeWav({.frames = 800}));
    engine::Assets::SetRoot(root);

    auto both = engine::Assets::Load<AudioClip>("Sound/both");
    ASSERT_TRUE(both);
    EXPECT_DOUBLE_EQ(both->length(), 0.5); // the Ogg file
    auto wav = engine::Assets::Load<AudioClip>("Sound/wavonly");
    ASSERT_TRUE(wav);
    EXPECT_DOUBLE_EQ(wav->length(), 0.1);
    auto named = engine::Assets::Load<AudioClip>("Sound/both.wav"); // an extension in the path is kept
    ASSERT_TRUE(named);
    EXPECT_DOUBLE_EQ(named->length(), 1.0);
}

} // namespace
