/*
 * Checks how audio clips are decoded from WAV and Ogg Vorbis bytes, written to disk and read back.
 * WAV input is assembled in memory by a small writer, so a test can vary the format fields or
 * damage the bytes at known offsets; the Ogg input is a file in the source tree. Input that can't
 * be decoded must still yield a clip object, marked as a placeholder, with zero length and its
 * name intact.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"

namespace engine {
namespace {

// Creates the directory on demand; create_directories accepts one that already exists, so tests
// can call this in any order.
std::filesystem::path OutputDir() {
    std::filesystem::path p = std::filesystem::path(RS_TEST_OUTPUT_DIR) / "audio";
    std::filesystem::create_directories(p);
    return p;
}

// A RIFF/WAVE file with the given format fields and raw sample bytes.
std::vector<std::uint8_t> Wav(int format, int channels, int rate, int bits,
                              const std::vector<std::uint8_t>& data) {
    // Fields are appended in file order and integers are copied in the machine's byte order. WAV
    // is little-endian, so this relies on a little-endian host.
    std::vector<std::uint8_t> b;
    auto put = [&b](const void* p, std::size_t n) {
        const auto* c = static_cast<const std::uint8_t*>(p);
        b.insert(b.end(), c, c + n);
    };
    auto u32 = [&put](std::uint32_t v) { put(&v, 4); };
    auto u16 = [&put](std::uint16_t v) { put(&v, 2); };
    put("RIFF", 4);
    // The RIFF size leaves out its own 8-byte header: 4 bytes for "WAVE", 24 for the format chunk
    // and 8 for the data header make 36, plus the samples.
    u32(static_cast<std::uint32_t>(36 + data.size()));
    put("WAVEfmt ", 8);
    u32(16);
    u16(static_cast<std::uint16_t>(format));
    u16(static_cast<std::uint16_t>(channels));
    u32(static_cast<std::uint32_t>(rate));
    // Bytes per second, then bytes per frame. For 16-bit stereo at 22050 Hz these are 88200 and 4.
    u32(static_cast<std::uint32_t>(rate * channels * bits / 8));
    u16(static_cast<std::uint16_t>(channels * bits / 8));
    u16(static_cast<std::uint16_t>(bits));
    put("data", 4);
    u32(static_cast<std::uint32_t>(data.size()));
    put(data.data(), data.size());
    return b;
}

struct WavCase {
    std::string name;
    int format, channels, bits;
    std::vector<std::uint8_t> data;
    std::int16_t firstSample;  // after conversion to 16 bits
    // One frame holds a sample for each channel, so 8 bytes of 16-bit stereo are 2 frames.
    std::int64_t frames;
};

TEST(AudioClip, DecodesEveryCommonWavSampleFormat) {
    float half = 0.5f;
    std::vector<std::uint8_t> flt(8);
    std::memcpy(flt.data(), &half, 4);
    std::memcpy(flt.data() + 4, &half, 4);
    // Each first sample stands for half of full scale, about 16384 in 16 bits. 8-bit samples are
    // unsigned around 128, so 192 gives 64 << 8; the 24-bit bytes 00 00 40 keep their upper two,
    // 0x4000; the float is 0.5. The check allows a difference of 1 for rounding in the float
    // scaling.
    const std::vector<WavCase> cases = {
        {"8-bit mono", 1, 1, 8, {192, 128, 64, 128}, 64 << 8, 4},
        {"16-bit stereo", 1, 2, 16, {0x00, 0x40, 0x00, 0xC0, 0, 0, 0, 0}, 0x4000, 2},
        {"24-bit mono", 1, 1, 24, {0x00, 0x00, 0x40, 0x00, 0x00, 0xC0}, 0x4000, 2},
        {"32-bit float stereo", 3, 2, 32, flt, 16384, 1},
    };
    for (const WavCase& c : cases) {
        auto clip = AudioClip::Decode(Wav(c.format, c.channels, 22050, c.bits, c.data), c.name);
        ASSERT_FALSE(clip->isPlaceholder()) << c.name;
        EXPECT_EQ(clip->channels(), c.channels) << c.name;
        EXPECT_EQ(clip->frequency(), 22050) << c.name;
        EXPECT_EQ(clip->frameCount(), c.frames) << c.name;
        EXPECT_NEAR(clip->samples()[0], c.firstSample, 1) << c.name;
    }
}

TEST(AudioClip, SavedWavLoadsBackTheSameSamples) {
    // 4410 samples at 44100 Hz last 0.1 s. The peak of 10000 fits in 16 bits, so the samples must
    // come back exactly equal.
    std::vector<std::int16_t> s(4410);
    for (std::size_t i = 0; i < s.size(); ++i) {
        s[i] = static_cast<std::int16_t>(std::lround(10000.0 * std::sin(i * 0.1)));
    }
    auto clip = AudioClip::Create("tone", s, 1, 44100);
    const auto path = (OutputDir() / "tone.wav").string();
    ASSERT_TRUE(clip->SaveWav(path));
    auto back = AudioClip::Load(path);
    ASSERT_FALSE(back->isPlaceholder());
    EXPECT_EQ(back->samples(), s);
    EXPECT_FLOAT_EQ(back->length(), 0.1f);
}

TEST(AudioClip, DecodesOggVorbis) {
    auto clip = AudioClip::Load(std::string(RS_SOURCE_DIR) + "/tests/engine/audio/data/tone.ogg");
    ASSERT_FALSE(clip->isPlaceholder());
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->frequency(), 22050);
    EXPECT_NEAR(clip->length(), 0.5f, 0.01f);
    // Squares of 16-bit samples soon exceed an int when summed, hence the double. The level check
    // catches a decoder that reports the right length but delivers silence.
    double sum = 0.0;
    for (std::int16_t v : clip->samples()) {
        sum += static_cast<double>(v) * v;
    }
    EXPECT_GT(std::sqrt(sum / clip->samples().size()), 1000.0);
}

TEST(AudioClip, BrokenOrMissingFilesGiveSilenceOfNoLength) {
    std::ifstream ogg(std::string(RS_SOURCE_DIR) + "/tests/engine/audio/data/tone.ogg",
                      std::ios::binary);
    std::vector<std::uint8_t> oggBytes((std::istreambuf_iterator<char>(ogg)),
                                       std::istreambuf_iterator<char>());
    oggBytes.resize(200);  // a cut-off download
    std::vector<std::uint8_t> truncatedFmt = Wav(1, 1, 22050, 16, {0, 0});
    // The format fields occupy bytes 20 to 35, so a cut at 30 leaves 10 of the 16 bytes the chunk
    // announces.
    truncatedFmt.resize(30);
    std::vector<std::uint8_t> hugeChunk = Wav(1, 1, 22050, 16, {1, 2, 3, 4});
    // Bytes 16 to 19 hold the format chunk size, lowest byte first. They become 0x7fffffff, so
    // adding an offset to the size in a signed 32-bit integer would overflow.
    hugeChunk[16] = 0xff;  // fmt size far beyond the file
    hugeChunk[17] = 0xff;
    hugeChunk[18] = 0xff;
    hugeChunk[19] = 0x7f;
    std::vector<std::uint8_t> noData = Wav(1, 1, 22050, 16, {});
    noData.resize(36);  // RIFF header and format, nothing after
    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> cases = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"cut-off ogg", oggBytes},
        {"ogg magic only", {'O', 'g', 'g', 'S', 0, 0, 0}},
        {"truncated fmt", truncatedFmt},
        {"fmt larger than the file", hugeChunk},
        {"six channels", Wav(1, 6, 22050, 16, std::vector<std::uint8_t>(24))},
        {"adpcm", Wav(2, 1, 22050, 4, std::vector<std::uint8_t>(8))},
        {"zero sample rate", Wav(1, 1, 0, 16, std::vector<std::uint8_t>(8))},
        {"no data chunk", noData},
    };
    for (const auto& [name, bytes] : cases) {
        // The clip is used without a null check: a failed decode has to return an object all the
        // same.
        auto clip = AudioClip::Decode(bytes, name);
        EXPECT_TRUE(clip->isPlaceholder()) << name;
        EXPECT_EQ(clip->length(), 0.0f) << name;
        EXPECT_EQ(clip->name, name);
    }
    auto missing = AudioClip::Load("/no/such/sound.wav");
    EXPECT_TRUE(missing->isPlaceholder());
    EXPECT_EQ(missing->name, "/no/such/sound.wav");
}

}  // namespace
}  // namespace engine
