// Engine sounds of the four helicopters: a start (starter click, turbine spooling up, blades
// gathering pace) and a running loop. Each helicopter has its own voice: the light Wasp a high
// whine and quick slaps, the Bison a low turbine and a slow, heavy beat, the Falcon between
// them, and the Tempest's coaxial rotors beating against each other over the buzz of its
// pusher. The running loop is played faster as the helicopter speeds up, so its slap rate and
// whine rise together as a real rotor's do. Mono 16-bit WAV at 22 050 Hz.
#include <algorithm>
#include <cmath>

#include "HelicopterModels.h"
#include "Synth.h"
#include "engine/audio/Audio.h"

namespace assetgen {

namespace {

constexpr float kTau = 6.28318531f;
constexpr int kRate = 22050;
// The running loop's length: every rate below makes whole cycles in it, so it wraps cleanly.
constexpr float kLoop = 2.0f;
// Every helicopter sounds equally loud, so a heavy one is told by its voice, not its level.
constexpr float kRunLoudness = -14.0f;

struct Voice {
    const char* name;    // snd_<name>_start, snd_<name>_run
    float bladePass;     // blade passes per second at full spin (x kLoop is whole)
    float secondPass;    // a second rotor's passes (coaxial), 0 for none
    float whine;         // turbine whine, Hz (x kLoop is whole)
    float thump;         // pitch of each blade's thump, Hz
    float slapCutoff;    // brightness of the slap's noise, Hz
    float buzz;          // a propeller's buzz, Hz (0 for none; x kLoop is whole)
    float startSeconds;  // length of the start
};

const Voice kVoices[] = {
    {"wasp", 17.5f, 0.0f, 2400.0f, 80.0f, 1400.0f, 0.0f, 3.0f},
    {"falcon", 13.5f, 0.0f, 1850.0f, 62.0f, 1000.0f, 0.0f, 3.5f},
    {"bison", 10.0f, 0.0f, 1300.0f, 44.0f, 700.0f, 0.0f, 4.2f},
    {"tempest", 12.0f, 13.0f, 2100.0f, 66.0f, 1100.0f, 96.0f, 3.4f},
};

bool Save(const Sound& s, const std::filesystem::path& out, const std::string& file) {
    std::vector<std::int16_t> pcm(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        pcm[i] = static_cast<std::int16_t>(
            std::lround(std::clamp(s.samples[i], -1.0f, 1.0f) * 32767.0f));
    }
    std::error_code ec;
    std::filesystem::create_directories(out / "Sounds", ec);
    return engine::AudioClip::Create(file, std::move(pcm), 1, s.rate)
        ->SaveWav((out / "Sounds" / file).string());
}

// One blade pass `since` seconds ago: a thump and a burst of filtered noise.
float Slap(float since, float thump, float noise) {
    const float env = std::exp(-since * 26.0f);
    return std::sin(kTau * thump * since) * env * 0.8f + noise * env * 1.5f;
}

// Phase of a periodic event in seconds since its last pass, from an accumulated cycle count.
float SinceLast(float cycles, float rate) {
    return (cycles - std::floor(cycles)) / std::max(rate, 0.01f);
}

bool RunLoop(const Voice& v, const std::filesystem::path& out) {
    Sound s(kRate, kLoop);
    Rng rng(1000u + static_cast<std::uint64_t>(v.bladePass * 10));
    LowPass slapFilter(v.slapCutoff, kRate);
    LowPass slapFilter2(v.slapCutoff, kRate);
    // The wind under the rotor, made twice so the filter's state at the end meets the start.
    std::vector<float> wind(s.size());
    LowPass windFilter(260.0f, kRate);
    for (int pass = 0; pass < 2; ++pass) {
        Rng windRng(7);
        for (float& w : wind) {
            w = windFilter(windRng.Signed());
        }
    }
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = s.t(i);
        float x = Slap(SinceLast(t * v.bladePass, v.bladePass), v.thump, slapFilter(rng.Signed()));
        if (v.secondPass > 0) {
            x += 0.7f * Slap(SinceLast(t * v.secondPass, v.secondPass), v.thump * 1.1f,
                             slapFilter2(rng.Signed()));
        }
        x += std::sin(kTau * v.whine * t) * 0.05f + std::sin(kTau * v.whine * 2.0f * t) * 0.015f;
        if (v.buzz > 0) {
            // A propeller's buzz: a bright, clipped tone.
            x += std::tanh(std::sin(kTau * v.buzz * t) * 3.0f) * 0.12f;
        }
        s.samples[i] = x + wind[i] * 1.2f;
    }
    s.NormalizeLoudness(kRunLoudness);
    return Save(s, out, std::string("snd_") + v.name + "_run.wav");
}

bool Start(const Voice& v, const std::filesystem::path& out) {
    Sound s(kRate, v.startSeconds);
    Rng rng(2000u + static_cast<std::uint64_t>(v.bladePass * 10));
    LowPass slapFilter(v.slapCutoff, kRate);
    float whineCycles = 0.0f;
    float bladeCycles = 0.0f;
    float secondCycles = 0.0f;
    float buzzCycles = 0.0f;
    const float spool = v.startSeconds * 0.9f;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = s.t(i);
        const float k = std::clamp(t / spool, 0.0f, 1.0f);
        const float eased = k * k * (3.0f - 2.0f * k);
        // The turbine lights first and leads; the blades follow it up to speed.
        whineCycles += v.whine * (0.12f + 0.88f * std::sqrt(k)) / kRate;
        const float pass = v.bladePass * (0.08f + 0.92f * eased);
        bladeCycles += pass / kRate;
        float x = Slap(SinceLast(bladeCycles, pass), v.thump, slapFilter(rng.Signed())) *
                  (0.15f + 0.85f * eased);
        if (v.secondPass > 0) {
            const float pass2 = v.secondPass * (0.08f + 0.92f * eased);
            secondCycles += pass2 / kRate;
            x += 0.7f * Slap(SinceLast(secondCycles, pass2), v.thump * 1.1f, 0.0f) * eased;
        }
        if (v.buzz > 0) {
            buzzCycles += v.buzz * eased / kRate;
            x += std::tanh(std::sin(kTau * buzzCycles) * 3.0f) * 0.12f * eased;
        }
        x += std::sin(kTau * whineCycles) * (0.04f + 0.09f * std::sqrt(k));
        // The starter's click, then the ignition's cough.
        if (t < 0.04f) {
            x += rng.Signed() * (1.0f - t / 0.04f) * 0.5f;
        }
        if (t > 0.35f && t < 0.6f) {
            x += rng.Signed() * std::exp(-(t - 0.35f) * 18.0f) * 0.35f;
        }
        s.samples[i] = x;
    }
    s.NormalizeLoudness(kRunLoudness);
    s.FadeEdges(0.005f);
    return Save(s, out, std::string("snd_") + v.name + "_start.wav");
}

}  // namespace

bool GenerateHelicopterSounds(const std::filesystem::path& outDir, std::string& error) {
    bool ok = true;
    for (const Voice& v : kVoices) {
        ok = Start(v, outDir) && ok;
        ok = RunLoop(v, outDir) && ok;
    }
    if (!ok) {
        error = "an engine sound could not be written (see the log above)";
    }
    return ok;
}

}  // namespace assetgen
