#include "Synth.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/Audio.h"

namespace assetgen {

namespace {

float Lattice(int x, int y, int period, std::uint32_t seed) {
    // Wraps negatives too: -1 with period 4 gives 3. The period must be above 0.
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                      static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xffffffu) / static_cast<float>(0xffffff);
}

float Smooth(float t) {
    return t * t * (3.0f - 2.0f * t);
}

}  // namespace

float TileNoise(float x, float y, int period, std::uint32_t seed) {
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const int ix = static_cast<int>(fx);
    const int iy = static_cast<int>(fy);
    const float tx = Smooth(x - fx);
    const float ty = Smooth(y - fy);
    const float a = Lattice(ix, iy, period, seed);
    const float b = Lattice(ix + 1, iy, period, seed);
    const float c = Lattice(ix, iy + 1, period, seed);
    const float d = Lattice(ix + 1, iy + 1, period, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float TileFbm(float x, float y, int period, int octaves, std::uint32_t seed, float gain) {
    float sum = 0.0f;
    float amp = 1.0f;
    float norm = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        sum += TileNoise(x, y, period, seed + static_cast<std::uint32_t>(o) * 101u) * amp;
        norm += amp;
        amp *= gain;
        x *= 2.0f;
        y *= 2.0f;
        // Doubles along with the coordinates, so each octave still repeats over the original
        // period and the sum tiles.
        period *= 2;
    }
    return sum / norm;
}

void Sound::Normalize(float peak) {
    float m = 0.0f;
    for (float s : samples) {
        m = std::max(m, std::fabs(s));
    }
    // A silent or empty buffer stays as it is, avoiding a division by 0.
    if (m > 0.0f) {
        for (float& s : samples) {
            s *= peak / m;
        }
    }
}

namespace {

// A shot shorter than one 400 ms gating block is measured over one block, padded with silence:
// the loudness of the shot as it stands alone.
engine::Loudness Measure(const Sound& s) {
    const std::size_t block = static_cast<std::size_t>(s.rate) * 2 / 5 + 1;
    if (s.size() >= block) {
        return engine::MeasureLoudness(s.samples, 1, s.rate);
    }
    std::vector<float> padded(s.samples);
    padded.resize(block, 0.0f);
    return engine::MeasureLoudness(padded, 1, s.rate);
}

}  // namespace

void Sound::NormalizeLoudness(float lufs, float ceiling) {
    const float limit = std::pow(10.0f, ceiling / 20.0f);
    // Gain and limiting interact (limiting takes off loudness), so they meet in a few rounds.
    for (int round = 0; round < 8; ++round) {
        const engine::Loudness now = Measure(*this);
        if (!now.valid || now.integrated < -69.0) {
            return;
        }
        const double error = lufs - now.integrated;
        if (std::fabs(error) < 0.1 && now.truePeak <= ceiling) {
            return;
        }
        const float gain = static_cast<float>(std::pow(10.0, error / 20.0));
        // The knee sits a little under the ceiling: the limiter's curve approaches limit
        // only asymptotically, and inter-sample peaks ride above the samples.
        const float knee = limit * 0.7f;
        const float room = limit * 0.92f - knee;
        for (float& v : samples) {
            const float x = v * gain;
            const float a = std::fabs(x);
            v = a <= knee ? x : std::copysign(knee + room * std::tanh((a - knee) / room), x);
        }
    }
    // Whatever is left over the ceiling goes by plain gain.
    const engine::Loudness last = Measure(*this);
    if (last.valid && last.truePeak > ceiling) {
        const float g = static_cast<float>(std::pow(10.0, (ceiling - last.truePeak) / 20.0));
        for (float& v : samples) {
            v *= g;
        }
    }
}

void Sound::FadeEdges(float seconds) {
    // Capped at half the buffer so the two fades cannot overlap; 0.002 s at 22,050 Hz is 44
    // samples.
    const auto n = std::min(samples.size() / 2, static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < n; ++i) {
        const float g = static_cast<float>(i) / static_cast<float>(n);
        samples[i] *= g;
        samples[samples.size() - 1 - i] *= g;
    }
}

}  // namespace assetgen
