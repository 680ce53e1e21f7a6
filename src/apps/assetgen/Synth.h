// Small deterministic building blocks for the generators: a seeded random source, tileable
// value noise and the pieces of a sound synthesiser.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace assetgen {

// splitmix64: fast, well mixed, and the same on every platform.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : _state(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (_state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    float Unit() { return static_cast<float>(Next() >> 40) / static_cast<float>(1ull << 24); }
    // Uniform in [-1, 1).
    float Signed() { return Unit() * 2.0f - 1.0f; }

private:
    std::uint64_t _state;
};

// Value noise on a lattice that repeats every `period` cells, so textures tile.
float TileNoise(float x, float y, int period, std::uint32_t seed);
// Sum of octaves of TileNoise, each twice the frequency and `gain` times the amplitude;
// result roughly in [0, 1].
float TileFbm(float x, float y, int period, int octaves, std::uint32_t seed, float gain = 0.5f);

// Mono sound under construction at a fixed rate; samples in [-1, 1].
struct Sound {
    int rate = 22050;
    std::vector<float> samples;

    Sound(int sampleRate, float seconds)
        : rate(sampleRate), samples(static_cast<std::size_t>(seconds * sampleRate), 0.0f) {}
    std::size_t size() const { return samples.size(); }
    float t(std::size_t i) const { return static_cast<float>(i) / static_cast<float>(rate); }
    // Scales so the loudest sample reaches peak.
    void Normalize(float peak);
    // Brings the sound to an integrated loudness (LUFS, EBU R128) with its true peak held at or
    // under ceiling dBTP: a level set by how loud it sounds, not by its one loudest sample, so a
    // sparse sound is not left quiet. Peaks the gain would push past the ceiling are rounded off
    // by a soft limiter (memoryless, so a loop still wraps cleanly).
    void NormalizeLoudness(float lufs, float ceiling = -1.5f);
    // Short fades at both ends against clicks.
    void FadeEdges(float seconds);
};

// One-pole low-pass; cutoff in Hz.
class LowPass {
public:
    LowPass(float cutoff, int rate) { Set(cutoff, rate); }
    void Set(float cutoff, int rate) {
        _a = 1.0f - std::exp(-2.0f * 3.14159265f * cutoff / static_cast<float>(rate));
    }
    float operator()(float x) { return _y += _a * (x - _y); }

private:
    float _a = 0.0f;
    float _y = 0.0f;
};

// State-variable band-pass; centre in Hz, q > 0.
class BandPass {
public:
    BandPass(float centre, float q, int rate) { Set(centre, q, rate); }
    void Set(float centre, float q, int rate) {
        _f = 2.0f * std::sin(3.14159265f * std::fmin(centre, rate * 0.24f) / rate);
        _q = 1.0f / q;
    }
    float operator()(float x) {
        _low += _f * _band;
        const float high = x - _low - _q * _band;
        _band += _f * high;
        return _band;
    }

private:
    float _f = 0.0f;
    float _q = 1.0f;
    float _low = 0.0f;
    float _band = 0.0f;
};

}  // namespace assetgen
