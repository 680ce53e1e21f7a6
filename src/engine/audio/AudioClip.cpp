/*
 * Turns WAV or Ogg Vorbis bytes into clips of interleaved 16-bit samples, and writes clips back
 * out as WAV. Loading reads the whole file and hands it to the in-memory decoder, which picks a
 * format by the first four bytes. Both format decoders return either samples with their layout or
 * an error text. A failure is logged and becomes a silent placeholder clip, so callers of the
 * loading functions get a clip object, not null.
 */
#include "engine/audio/AudioClip.h"

#include <spdlog/spdlog.h>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

namespace engine {

namespace {

// Longest clip we accept: an hour of stereo at 48 kHz. Keeps a corrupt header from asking
// for gigabytes.
constexpr std::uint64_t kMaxSamples = 48000ull * 2 * 3600;

// Builds the value from little-endian bytes, so neither host byte order nor alignment matters: 44
// AC 00 00 gives 0xAC44, or 44100. The casts come before the shifts because a byte promotes to
// signed int, where a shift by 24 could reach the sign bit.
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

struct Decoded {
    std::vector<std::int16_t> samples;
    int channels = 0;
    int frequency = 0;
};

// Errors come back as text for the log line.
std::optional<Decoded> DecodeWav(std::span<const std::uint8_t> b, std::string& error) {
    // The shortest valid start is 12 bytes: the RIFF tag, a size and the WAVE tag. The size in
    // between is not used; the chunk walk is bounded by the real byte count.
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
        std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        error = "not a RIFF/WAVE file";
        return std::nullopt;
    }
    int format = 0;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    bool haveFmt = false;
    std::span<const std::uint8_t> data;
    bool haveData = false;
    std::size_t pos = 12;
    // Walks the chunks, each an 8-byte header of tag and size followed by its body. The loop
    // condition guarantees a full header, so the subtraction for avail cannot wrap below zero.
    while (pos + 8 <= b.size()) {
        const std::uint8_t* h = b.data() + pos;
        const std::uint64_t size = U32(h + 4);
        const std::size_t body = pos + 8;
        const std::size_t avail = b.size() - body;
        if (std::memcmp(h, "fmt ", 4) == 0) {
            if (size < 16 || size > avail) {
                error = "truncated format chunk";
                return std::nullopt;
            }
            format = U16(b.data() + body);
            channels = U16(b.data() + body + 2);
            rate = static_cast<int>(U32(b.data() + body + 4));
            bits = U16(b.data() + body + 14);
            // The sub-format word occupies bytes 24 and 25 of the chunk, hence the minimum size of
            // 26.
            if (format == 0xFFFE && size >= 26) {  // extensible: the sub-format's first word
                format = U16(b.data() + body + 24);
            }
            haveFmt = true;
        } else if (std::memcmp(h, "data", 4) == 0) {
            // A writer that could not seek back may leave the size too large; take what exists.
            data = b.subspan(body, static_cast<std::size_t>(std::min<std::uint64_t>(size, avail)));
            haveData = true;
        }
        // A chunk claiming more than is left must be the last one; stopping here keeps the
        // position from jumping far past the end.
        if (size > avail) {
            break;
        }
        // Chunk bodies are padded to even length: a 5-byte body at offset 20 puts the next header
        // at 26.
        pos = body + static_cast<std::size_t>(size) + (size & 1u);
    }
    // Judged after the walk, so the format and data chunks may come in either order.
    if (!haveFmt || !haveData) {
        error = haveFmt ? "no data chunk" : "no format chunk";
        return std::nullopt;
    }
    // Must come before the sample count below, which divides by the channel count.
    if (channels < 1 || channels > 2) {
        error = fmt::format("{} channels (mono or stereo expected)", channels);
        return std::nullopt;
    }
    // A stored rate too large for int has turned negative by now and fails the lower bound.
    if (rate < 1000 || rate > 192000) {
        error = fmt::format("sample rate {} Hz", rate);
        return std::nullopt;
    }
    const bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool flt = format == 3 && bits == 32;
    if (!pcm && !flt) {
        error = fmt::format("unsupported encoding (format {}, {} bits)", format, bits);
        return std::nullopt;
    }
    const std::size_t width = static_cast<std::size_t>(bits) / 8;
    // Dividing and multiplying back drops a trailing partial frame: 11 bytes of 16-bit stereo hold
    // 5 whole samples, of which 4 are kept.
    const std::size_t count = data.size() / width / static_cast<std::size_t>(channels) *
                              static_cast<std::size_t>(channels);
    // Tested before the resize, so an oversized clip is refused without allocating for it. The
    // limit counts samples over all channels, 345,600,000 in total.
    if (count > kMaxSamples) {
        error = "too long";
        return std::nullopt;
    }
    Decoded d;
    d.channels = channels;
    d.frequency = rate;
    d.samples.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = data.data() + i * width;
        std::int32_t v = 0;
        if (flt) {
            float f = 0.0f;
            std::memcpy(&f, p, 4);
            // NaN and infinity become silence, and values beyond full scale are clamped, so the
            // rounded result fits 16 bits: 1.0 gives 32767 and -1.0 gives -32767.
            f = std::isfinite(f) ? std::clamp(f, -1.0f, 1.0f) : 0.0f;
            v = static_cast<std::int32_t>(std::lround(f * 32767.0f));
        } else if (bits == 8) {
            // 8-bit WAV samples are unsigned with silence at 128, so 0 maps to -32768, 128 to 0
            // and 255 to 32512.
            v = (static_cast<std::int32_t>(p[0]) - 128) << 8;
        } else if (bits == 16) {
            v = static_cast<std::int16_t>(U16(p));
        } else if (bits == 24) {
            // The three bytes go into the top of the word so that the sample's sign bit becomes
            // the word's. Shifting right by 16 then keeps the upper 16 bits with their sign: FF FF
            // FF becomes -256 and then -1.
            const std::int32_t s24 = static_cast<std::int32_t>(
                (static_cast<std::uint32_t>(p[0]) << 8) | (static_cast<std::uint32_t>(p[1]) << 16) |
                (static_cast<std::uint32_t>(p[2]) << 24));
            v = s24 >> 16;
        } else {
            v = static_cast<std::int32_t>(U32(p)) >> 16;
        }
        d.samples[i] = static_cast<std::int16_t>(v);
    }
    return d;
}

std::optional<Decoded> DecodeOgg(std::span<const std::uint8_t> b, std::string& error) {
    // The Vorbis decoder takes its length as an int.
    if (b.size() > static_cast<std::size_t>(INT32_MAX)) {
        error = "too large";
        return std::nullopt;
    }
    int channels = 0;
    int rate = 0;
    short* out = nullptr;
    const int frames =
        stb_vorbis_decode_memory(b.data(), static_cast<int>(b.size()), &channels, &rate, &out);
    if (frames < 0 || out == nullptr) {
        // The decoder allocates the output with malloc and leaves it to the caller, so each way
        // out frees it; free accepts null.
        std::free(out);
        error = "broken Ogg Vorbis stream";
        return std::nullopt;
    }
    Decoded d;
    d.frequency = rate;
    // Anything beyond stereo is folded to its first two channels.
    d.channels = std::min(channels, 2);
    d.samples.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(d.channels));
    // Source and destination have different strides when there are more than two channels. With
    // six, the second sample of frame 2 is read from index 13 and written to index 5.
    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < d.channels; ++c) {
            d.samples[static_cast<std::size_t>(f) * d.channels + c] =
                out[static_cast<std::size_t>(f) * channels + c];
        }
    }
    std::free(out);
    if (d.channels < 1 || d.frequency <= 0) {
        error = "no audio in the Ogg stream";
        return std::nullopt;
    }
    return d;
}

// Cannot mark the clip as a placeholder, because that flag is private to AudioClip; Decode and
// Load set it themselves.
std::shared_ptr<AudioClip> Silent(const std::string& name) {
    auto c = AudioClip::Create(name, {}, 1, 44100);
    return c;
}

}  // namespace

// Forces the values into a range the rest of the class can divide by: one or two channels and a
// frequency of at least 1. Samples that do not fill a last frame are cut, so 7 stereo samples
// become 6.
std::shared_ptr<AudioClip> AudioClip::Create(std::string name, std::vector<std::int16_t> samples,
                                             int channels, int frequency) {
    auto c = std::make_shared<AudioClip>();
    c->name = std::move(name);
    c->_channels = std::clamp(channels, 1, 2);
    c->_frequency = std::max(1, frequency);
    c->_samples = std::move(samples);
    c->_samples.resize(c->_samples.size() / static_cast<std::size_t>(c->_channels) *
                       static_cast<std::size_t>(c->_channels));
    return c;
}

std::shared_ptr<AudioClip> AudioClip::Decode(std::span<const std::uint8_t> bytes,
                                             const std::string& name) {
    std::string error;
    std::optional<Decoded> d;
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) {
        d = DecodeOgg(bytes, error);
    } else if (bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0) {
        d = DecodeWav(bytes, error);
    } else {
        error = bytes.empty() ? "empty file" : "neither WAV nor Ogg Vorbis";
    }
    if (!d) {
        spdlog::error("Sound \"{}\" could not be loaded ({}); it plays as silence", name, error);
        auto c = Silent(name);
        c->_placeholder = true;
        return c;
    }
    return Create(name, std::move(d->samples), d->channels, d->frequency);
}

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        spdlog::error(
            "Sound \"{}\" could not be loaded (cannot open the file); it plays as "
            "silence",
            path);
        auto c = Silent(path);
        c->_placeholder = true;
        return c;
    }
    // The extra parentheses around the first iterator stop this line from being parsed as a
    // function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    return Decode(bytes, path);
}

// Writes a 44-byte header and then the samples, byte by byte in little-endian order whatever the
// host uses.
bool AudioClip::SaveWav(const std::string& path) const {
    std::ofstream out(path, std::ios::binary);
    if (!out) {
        spdlog::error("Could not write sound \"{}\"", path);
        return false;
    }
    auto u32 = [&out](std::uint32_t v) {
        const char b[4] = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                           static_cast<char>((v >> 16) & 0xff), static_cast<char>(v >> 24)};
        out.write(b, 4);
    };
    auto u16 = [&out](std::uint16_t v) {
        const char b[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
        out.write(b, 2);
    };
    const auto dataBytes = static_cast<std::uint32_t>(_samples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size counts what follows it, which is the remaining 36 header bytes plus the data.
    // Two stereo frames make 8 data bytes, a size of 44 and a file of 52 bytes.
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(static_cast<std::uint16_t>(_channels));
    u32(static_cast<std::uint32_t>(_frequency));
    // Bytes per second, then bytes per frame: 44100 Hz stereo gives 176400 and 4.
    u32(static_cast<std::uint32_t>(_frequency * _channels * 2));
    u16(static_cast<std::uint16_t>(_channels * 2));
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    for (std::int16_t s : _samples) {
        u16(static_cast<std::uint16_t>(s));
    }
    if (!out) {
        spdlog::error("Could not write sound \"{}\"", path);
        return false;
    }
    return true;
}

}  // namespace engine
