// Sound clips: 16-bit PCM held in memory, decoded from WAV or Ogg Vorbis.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

// What an audio device attaches to a clip (its buffer); freed with the clip.
struct AudioDeviceData {
    virtual ~AudioDeviceData() = default;
};

class AudioClip {
public:
    std::string name;

    // Interleaved samples, channels of 1 (mono) or 2 (stereo).
    static std::shared_ptr<AudioClip> Create(std::string name, std::vector<std::int16_t> samples,
                                             int channels, int frequency);
    // Loads a .wav or .ogg file, recognised by its content. A missing or broken file is
    // logged with its path and gives a silent clip of no length, so whatever plays it
    // simply stops at once.
    static std::shared_ptr<AudioClip> Load(const std::string& path);
    // The same for bytes already in memory; name is used in messages.
    static std::shared_ptr<AudioClip> Decode(std::span<const std::uint8_t> bytes,
                                             const std::string& name);
    // Writes 16-bit PCM WAV; false (logged) on failure.
    bool SaveWav(const std::string& path) const;

    int channels() const { return _channels; }
    int frequency() const { return _frequency; }
    // Sample frames (one sample per channel).
    std::int64_t frameCount() const {
        return _channels > 0 ? static_cast<std::int64_t>(_samples.size()) / _channels : 0;
    }
    // Seconds.
    float length() const {
        return _frequency > 0 ? static_cast<float>(frameCount()) / static_cast<float>(_frequency)
                              : 0.0f;
    }
    const std::vector<std::int16_t>& samples() const { return _samples; }
    // True for the silent stand-in of a clip that failed to load.
    bool isPlaceholder() const { return _placeholder; }

    mutable std::unique_ptr<AudioDeviceData> device;

private:
    std::vector<std::int16_t> _samples;
    int _channels = 1;
    int _frequency = 44100;
    bool _placeholder = false;
};

}  // namespace engine
