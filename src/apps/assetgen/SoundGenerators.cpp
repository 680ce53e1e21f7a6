// Synthesised sounds: the rotor loop, engine start, weapons, explosion, bullet impacts on
// stone, wood and metal, the fly-by whoosh, the UI click and the lobby music loop. All mono
// 16-bit WAV; loops are built to wrap without a seam.
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#include "Generators.h"
#include "Synth.h"
#include "engine/audio/Audio.h"

namespace assetgen {

namespace {

// One cycle in radians. Every sine below takes its argument in cycles times this, so a running
// phase grows by frequency / kRate per sample.
constexpr float kTau = 6.28318531f;
// Samples per second, given to each buffer and filter here. Tones must stay under half of it,
// 11025 Hz; the highest sine written below is the 5830 Hz metal partial.
constexpr int kRate = 22050;

// Last step of each sound: turns the float samples into mono 16-bit values and writes them under
// Sounds/. Samples outside -1..1 are clamped first, because the cast to 16 bits could not hold
// them; 1.0 becomes 32767 and -1.0 becomes -32767.
bool Save(const Sound& s, const std::filesystem::path& out, const std::string& file) {
    std::vector<std::int16_t> pcm(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        pcm[i] = static_cast<std::int16_t>(
            std::lround(std::clamp(s.samples[i], -1.0f, 1.0f) * 32767.0f));
    }
    // The error code overload keeps create_directories from throwing for file system errors. The
    // code is not read, so the result of Save rests on SaveWav.
    std::error_code ec;
    std::filesystem::create_directories(out / "Sounds", ec);
    return engine::AudioClip::Create(file, std::move(pcm), 1, s.rate)
        ->SaveWav((out / "Sounds" / file).string());
}

// Blade slaps: a low thump and a burst of filtered noise per blade pass.
float BladeSlap(float phase, Rng& rng, LowPass& lp) {
    // phase is seconds since the blade passed, not a 0..1 fraction. The envelope falls to 1/e in
    // about 36 ms and to roughly 0.11 after the 80 ms between passes at full speed.
    const float env = std::exp(-phase * 28.0f);
    const float thump = std::sin(kTau * 55.0f * phase) * env;
    // The generator and filter belong to the caller and advance once per sample, so the noise runs
    // on unbroken from one slap to the next.
    return thump * 0.8f + lp(rng.Signed()) * env * 1.6f;
}

// Sums slaps, wind and a turbine whine. The whine's 1800 and 3600 Hz both fit whole cycles into 2
// s, so it wraps in phase; changing the length or these pitches must keep that true.
bool RotorLoop(const std::filesystem::path& out) {
    // 25 blade passes in exactly 2 s, so the loop closes on a whole pass.
    Sound s(kRate, 2.0f);
    const float passRate = 12.5f;
    Rng rng(1);
    LowPass slapFilter(900.0f, kRate);
    // Two passes over the buffer: the filter's state at the end carries into the start.
    std::vector<float> wind(s.size());
    LowPass windFilter(300.0f, kRate);
    for (int pass = 0; pass < 2; ++pass) {
        // Reseeding gives both passes the same noise while windFilter keeps its state. The second
        // pass therefore starts from the state left by the last sample, which is what joins the
        // end to the start.
        Rng windRng(2);
        for (float& w : wind) {
            w = windFilter(windRng.Signed());
        }
    }
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = s.t(i);
        // The fraction of the current pass, turned back into seconds for BladeSlap. At t = 0.1 the
        // product is 1.25, the fraction 0.25 and the result 0.02 s.
        const float phase = std::fmod(t * passRate, 1.0f) / passRate;
        const float whine =
            std::sin(kTau * 1800.0f * t) * 0.04f + std::sin(kTau * 3600.0f * t) * 0.015f;
        s.samples[i] = BladeSlap(phase, rng, slapFilter) + wind[i] * 1.2f + whine;
    }
    s.NormalizeLoudness(-16.0f);
    // There is no FadeEdges call here, unlike in the one-shot sounds: a fade at the ends would be
    // heard as a dip on every wrap.
    return Save(s, out, "rotor_loop.wav");
}

bool EngineStart(const std::filesystem::path& out) {
    Sound s(kRate, 3.5f);
    Rng rng(3);
    LowPass slapFilter(900.0f, kRate);
    // Pitch and blade rate change over time, so both phases are accumulated. Multiplying t by the
    // current frequency would bend the pitch away from the intended value.
    float whinePhase = 0.0f;
    float bladePhase = 0.0f;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = s.t(i);
        const float spin = std::clamp(t / 3.2f, 0.0f, 1.0f);
        // Smoothstep: starts and ends with zero slope, and gives 0.5 at the halfway point. The
        // run-up takes 3.2 s, which leaves the last 0.3 s at full speed.
        const float eased = spin * spin * (3.0f - 2.0f * spin);
        whinePhase += (200.0f + 1600.0f * eased) / kRate;
        // Climbs from 1.5 to 12.5 passes per second, while the whine climbs from 200 to 1800 Hz.
        // Both end on RotorLoop's values, so the loop can follow this sound; change them together.
        const float passRate = 1.5f + 11.0f * eased;
        bladePhase += passRate / kRate;
        const float local = std::fmod(bladePhase, 1.0f) / passRate;
        const float whine = std::sin(kTau * whinePhase) * (0.05f + 0.1f * eased);
        // The starter's click and the first ignition cough.
        const float click = t < 0.04f ? rng.Signed() * (1.0f - t / 0.04f) : 0.0f;
        s.samples[i] =
            BladeSlap(local, rng, slapFilter) * (0.2f + 0.8f * eased) + whine + click * 0.5f;
    }
    s.NormalizeLoudness(-16.0f);
    s.FadeEdges(0.005f);
    return Save(s, out, "engine_start.wav");
}

bool MachineGunShot(const std::filesystem::path& out) {
    Sound s(kRate, 0.3f);
    Rng rng(4);
    LowPass body(2500.0f, kRate);
    float phase = 0.0f;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = s.t(i);
        // The thump's pitch drops from 205 Hz towards 45 Hz, accumulated as a phase so that the
        // sweep stays smooth.
        phase += (160.0f * std::exp(-t * 25.0f) + 45.0f) / kRate;
        // Three layers with their own decay: the crack falls to 1/e in about 11 ms, the blast in
        // 45 ms and the thump in 33 ms. Crack and blast draw separate noise values.
        const float crack = rng.Signed() * std::exp(-t * 90.0f);
        const float blast = body(rng.Signed()) * std::exp(-t * 22.0f);
        const float thump = std::sin(kTau * phase) * std::exp(-t * 30.0f);
        // tanh rounds off the peaks and keeps the result within -1..1. The factor 2 drives it
        // hard: a sum of 1.0 already comes out at 0.96.
        s.samples[i] = std::tanh((crack * 0.7f + blast * 1.5f + thump) * 2.0f);
    }
    s.NormalizeLoudness(-20.0f);
    s.FadeEdges(0.002f);
    return Save(s, out, "mg_shot.wav");
}

bool RocketLaunch(const std::filesystem::path& out) {
    Sound s(kRate, 1.6f);
    Rng rng(5);
    BandPass hiss(3000.0f, 1.2f, kRate);
    LowPass roar(500.0f, kRate);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = s.t(i);
        // The motor's hiss falls in pitch as the rocket leaves.
        hiss.Set(3200.0f * std::exp(-t * 1.2f) + 400.0f, 1.5f, kRate);
        // One noise value feeds ignition, hiss and roar, so the layers move together and the
        // generator advances once per sample.
        const float n = rng.Signed();
        const float ignition = n * std::exp(-t * 40.0f);
        // The body ramps up over the first 33 ms while the ignition burst dies away, so the two
        // cross over instead of stacking at the start.
        const float body =
            (hiss(n) * 1.5f + roar(n) * 2.0f) * std::min(1.0f, t * 30.0f) * std::exp(-t * 1.8f);
        s.samples[i] = ignition * 0.8f + body;
    }
    s.NormalizeLoudness(-17.0f);
    s.FadeEdges(0.003f);
    return Save(s, out, "rocket_launch.wav");
}

bool Explosion(const std::filesystem::path& out) {
    Sound s(kRate, 2.8f);
    Rng rng(6);
    LowPass rumble(180.0f, kRate);
    // A second low-pass in series with the first, for a steeper cut above 180 Hz. It needs its own
    // object because each filter carries state between samples.
    LowPass rumble2(180.0f, kRate);
    LowPass blast(1800.0f, kRate);
    float phase = 0.0f;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = s.t(i);
        const float n = rng.Signed();
        // The boom slides from 98 Hz down towards 28 Hz.
        phase += (70.0f * std::exp(-t * 6.0f) + 28.0f) / kRate;
        const float boom = std::sin(kTau * phase) * std::exp(-t * 4.0f);
        // The gain of 6 makes up for the level that two low-passes take out of the noise.
        const float low = rumble2(rumble(n)) * 6.0f * std::exp(-t * 1.6f);
        const float crack = blast(n) * std::exp(-t * 14.0f);
        // Debris: sparse crackles in the tail.
        const float debris = (rng.Unit() > 0.9985f ? rng.Signed() : 0.0f) * std::exp(-t * 1.2f);
        s.samples[i] = std::tanh((boom * 1.2f + low + crack * 1.2f + debris) * 1.5f);
    }
    s.NormalizeLoudness(-16.0f);
    s.FadeEdges(0.004f);
    return Save(s, out, "explosion.wav");
}

// Bullet impacts: a shared crack, then what the material does with it.
bool Impacts(const std::filesystem::path& out) {
    // Each block below calls Save before the &&, so a failed file is remembered without stopping
    // the remaining ones.
    bool ok = true;
    {
        // Stone: gritty, bright, short, with a little ricochet whine.
        Sound s(kRate, 0.35f);
        Rng rng(7);
        BandPass grit(2600.0f, 0.8f, kRate);
        for (std::size_t i = 0; i < s.size(); ++i) {
            const float t = s.t(i);
            // The whine enters after 30 ms. Because t also appears inside the frequency term, the
            // heard pitch is 2400 - 4400 * t: about 2270 Hz at entry and 860 Hz at the end.
            const float ric = t > 0.03f ? std::sin(kTau * (2400.0f - 2200.0f * t) * t) *
                                              std::exp(-(t - 0.03f) * 14.0f) * 0.25f
                                        : 0.0f;
            s.samples[i] = grit(rng.Signed()) * 2.5f * std::exp(-t * 35.0f) + ric;
        }
        s.NormalizeLoudness(-16.0f);
        s.FadeEdges(0.002f);
        ok = Save(s, out, "impact_stone.wav") && ok;
    }
    {
        // Wood: a dull knock of a few low resonances.
        Sound s(kRate, 0.3f);
        Rng rng(8);
        LowPass thud(1200.0f, kRate);
        for (std::size_t i = 0; i < s.size(); ++i) {
            const float t = s.t(i);
            const float knock = std::sin(kTau * 190.0f * t) * 0.8f +
                                std::sin(kTau * 410.0f * t) * 0.5f +
                                std::sin(kTau * 730.0f * t) * 0.3f;
            s.samples[i] =
                knock * std::exp(-t * 30.0f) + thud(rng.Signed()) * 1.5f * std::exp(-t * 60.0f);
        }
        s.NormalizeLoudness(-16.0f);
        s.FadeEdges(0.002f);
        ok = Save(s, out, "impact_wood.wav") && ok;
    }
    {
        // Metal: inharmonic partials that ring on.
        Sound s(kRate, 0.7f);
        Rng rng(9);
        // Each row holds frequency in Hz, gain and decay per second. Higher partials die sooner:
        // 1250 Hz reaches 1/e after 143 ms, 5830 Hz after 62 ms.
        const float partials[][3] = {{1250.0f, 1.0f, 7.0f},
                                     {2790.0f, 0.6f, 9.0f},
                                     {4160.0f, 0.4f, 12.0f},
                                     {5830.0f, 0.25f, 16.0f}};
        for (std::size_t i = 0; i < s.size(); ++i) {
            const float t = s.t(i);
            float ring = 0.0f;
            for (const auto& p : partials) {
                ring += std::sin(kTau * p[0] * t) * p[1] * std::exp(-t * p[2]);
            }
            // The noise is the strike itself, down to 1/e in about 8 ms, which leaves the partials
            // to ring alone.
            s.samples[i] = ring * 0.6f + rng.Signed() * std::exp(-t * 120.0f);
        }
        s.NormalizeLoudness(-17.0f);
        s.FadeEdges(0.002f);
        ok = Save(s, out, "impact_metal.wav") && ok;
    }
    return ok;
}

bool FlyBy(const std::filesystem::path& out) {
    Sound s(kRate, 0.9f);
    Rng rng(10);
    BandPass air(1500.0f, 1.0f, kRate);
    float phase = 0.0f;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = s.t(i);
        // Swells to the pass at 0.35 s, then drops in pitch as it leaves.
        const float x = (t - 0.35f) / 0.18f;
        // A bell curve that is 1 at the pass. At t = 0 it is about 0.02, so the sound starts
        // almost silent.
        const float swell = std::exp(-x * x);
        // Both branches give 1.0 at 0.35 s, so the pitch has no jump there; afterwards it sinks
        // towards 0.7, taking the tone from 700 to 490 Hz.
        const float pitch = t < 0.35f ? 1.0f : 0.7f + 0.3f * std::exp(-(t - 0.35f) * 8.0f);
        air.Set(1800.0f * pitch, 1.3f, kRate);
        phase += 700.0f * pitch / kRate;
        s.samples[i] = (air(rng.Signed()) * 2.0f + std::sin(kTau * phase) * 0.15f) * swell;
    }
    s.NormalizeLoudness(-18.0f);
    s.FadeEdges(0.005f);
    return Save(s, out, "flyby.wav");
}

// Rockets of the fast rack: a shorter, higher launch.
bool RocketLaunchFast(const std::filesystem::path& out) {
    Sound s(kRate, 1.0f);
    Rng rng(11);
    BandPass hiss(4200.0f, 1.4f, kRate);
    LowPass roar(700.0f, kRate);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = s.t(i);
        // The same scheme as RocketLaunch with faster rates: the centre falls from 5100 Hz to
        // about 1200 Hz within the one second.
        hiss.Set(4500.0f * std::exp(-t * 2.0f) + 600.0f, 1.6f, kRate);
        const float n = rng.Signed();
        const float ignition = n * std::exp(-t * 55.0f);
        const float body =
            (hiss(n) * 1.6f + roar(n) * 1.6f) * std::min(1.0f, t * 40.0f) * std::exp(-t * 3.0f);
        s.samples[i] = ignition * 0.8f + body;
    }
    s.NormalizeLoudness(-17.0f);
    s.FadeEdges(0.003f);
    return Save(s, out, "rocket_launch_fast.wav");
}

// Reloads: metallic clacks (a belt feed and a bolt; a pod's latch and a thud).
bool Reloads(const std::filesystem::path& out) {
    // One knock: start in seconds, base pitch in Hz and gain relative to the others.
    struct Clack {
        float at;
        float pitch;
        float gain;
    };
    // Builds one file from a list of clacks, which may overlap since they are summed. length must
    // reach past the last start time, or that clack is cut off.
    const auto make = [&](const char* file, std::initializer_list<Clack> clacks, float length,
                          std::uint32_t seed) {
        Sound s(kRate, length);
        Rng rng(seed);
        for (std::size_t i = 0; i < s.size(); ++i) {
            const float t = s.t(i);
            float v = 0.0f;
            for (const Clack& c : clacks) {
                const float u = t - c.at;
                // A clack is silent until its start time. Without the test, a negative u would
                // make the exponential grow instead of decay.
                if (u >= 0.0f) {
                    const float env = std::exp(-u * 45.0f);
                    // The second partial sits at 2.7 times the pitch, not at a whole multiple,
                    // which makes the knock sound like metal rather than a note.
                    v += (std::sin(kTau * c.pitch * u) * 0.6f +
                          std::sin(kTau * c.pitch * 2.7f * u) * 0.3f + rng.Signed() * 0.5f) *
                         env * c.gain;
                }
            }
            s.samples[i] = v;
        }
        s.NormalizeLoudness(-19.0f);
        s.FadeEdges(0.002f);
        return Save(s, out, file);
    };
    bool ok = make("mg_reload.wav",
                   {{0.0f, 900.0f, 0.6f}, {0.25f, 1300.0f, 1.0f}, {0.42f, 700.0f, 0.9f}}, 0.8f, 12);
    ok = make("pod_reload.wav",
              {{0.0f, 500.0f, 0.7f}, {0.35f, 320.0f, 1.0f}, {0.6f, 1100.0f, 0.5f}}, 1.0f, 13) &&
         ok;
    return ok;
}

// A round passing close by: a sharp crack and a short falling whistle; the heavy shell is
// lower and longer.
bool Whizzes(const std::filesystem::path& out) {
    const auto make = [&](const char* file, float pitch, float length, std::uint32_t seed) {
        Sound s(kRate, length);
        Rng rng(seed);
        BandPass air(pitch, 2.0f, kRate);
        for (std::size_t i = 0; i < s.size(); ++i) {
            const float t = s.t(i);
            // The centre slides down to 60% of pitch, for example from 3500 to 2100 Hz.
            air.Set(pitch * (0.6f + 0.4f * std::exp(-t * 10.0f)), 2.0f, kRate);
            const float crack = rng.Signed() * std::exp(-t * 200.0f);
            // Dividing the decay by length scales it to the file: every whistle ends at exp(-6),
            // about 0.25% of its level, whatever its duration. The ramp of 5 ms lets the crack
            // come first.
            const float whistle =
                air(rng.Signed()) * std::min(1.0f, t * 200.0f) * std::exp(-t * 6.0f / length);
            s.samples[i] = crack * 0.5f + whistle * 2.0f;
        }
        s.NormalizeLoudness(-18.0f);
        s.FadeEdges(0.002f);
        return Save(s, out, file);
    };
    bool ok = make("whiz.wav", 3500.0f, 0.35f, 14);
    ok = make("whiz_heavy.wav", 2000.0f, 0.6f, 15) && ok;
    return ok;
}

// A rocket passing: a rushing roar swelling and falling in pitch.
bool RocketPass(const std::filesystem::path& out) {
    Sound s(kRate, 1.4f);
    Rng rng(16);
    BandPass air(1200.0f, 0.8f, kRate);
    LowPass roar(400.0f, kRate);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = s.t(i);
        const float x = (t - 0.5f) / 0.3f;
        const float swell = std::exp(-x * x);
        // Steady at 1400 Hz until the pass, then falling towards 800 Hz; both branches meet at
        // 1400 when t is 0.5.
        air.Set(t < 0.5f ? 1400.0f : 800.0f + 600.0f * std::exp(-(t - 0.5f) * 6.0f), 0.9f, kRate);
        const float n = rng.Signed();
        s.samples[i] = (air(n) * 1.5f + roar(n) * 2.0f) * swell;
    }
    s.NormalizeLoudness(-17.0f);
    s.FadeEdges(0.005f);
    return Save(s, out, "rocket_pass.wav");
}

bool UiClick(const std::filesystem::path& out) {
    Sound s(kRate, 0.06f);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = s.t(i);
        s.samples[i] = (std::sin(kTau * 1400.0f * t) + 0.4f * std::sin(kTau * 2800.0f * t)) *
                       std::exp(-t * 90.0f);
    }
    s.NormalizeLoudness(-20.0f);
    s.FadeEdges(0.001f);
    return Save(s, out, "ui_click.wav");
}

// Equal temperament from note 69 = 440 Hz. Each 12 steps double or halve the frequency, so note 57
// gives 220 Hz.
float NoteFrequency(int midi) {
    return 440.0f * std::pow(2.0f, static_cast<float>(midi - 69) / 12.0f);
}

// Eight bars at 120 bpm (16 s): a pad, a bass line, plucked arpeggios and a soft kick.
// Every note ends inside the loop, so the end meets the beginning cleanly.
bool LobbyMusic(const std::filesystem::path& out) {
    constexpr float kBeat = 0.5f;
    constexpr float kBar = 4 * kBeat;
    Sound s(kRate, 8 * kBar);
    // A minor, F major, C major, G major, twice.
    const int chords[4][3] = {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}};
    // Declared outside the loop so that its state runs through the chord changes.
    LowPass padFilter(1400.0f, kRate);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = s.t(i);
        const int bar = static_cast<int>(t / kBar) % 8;
        const float inBar = std::fmod(t, kBar);
        const int* chord = chords[bar % 4];
        // Pad: detuned saws per chord note, swelling within each bar.
        float pad = 0.0f;
        for (int k = 0; k < 3; ++k) {
            for (float detune : {0.997f, 1.003f}) {
                const float f = NoteFrequency(chord[k]) * detune;
                // A sawtooth from -1 to 1. The two detuned copies of a 220 Hz note lie about 1.3
                // Hz apart and beat slowly against each other.
                pad += (std::fmod(t * f, 1.0f) * 2.0f - 1.0f);
            }
        }
        // Half a sine per bar, zero at both ends. It hides the chord change and the loop point,
        // where the saws are not at a matching phase.
        const float padEnv = std::sin(3.14159265f * inBar / kBar);
        float v = padFilter(pad) * 0.05f * padEnv;
        // Bass on beats 1 and 3.
        const float beatT = std::fmod(inBar, 2 * kBeat);
        const float bassF = NoteFrequency(chord[0] - 12);
        v += std::sin(kTau * bassF * beatT) * std::exp(-beatT * 3.0f) * 0.28f;
        // Arpeggio in eighths across the chord, an octave up.
        const float eighth = kBeat / 2;
        const int step = static_cast<int>(inBar / eighth);
        const float stepT = std::fmod(inBar, eighth);
        // Steps 3 to 5 go up another octave. For the first chord the eight notes are 69, 72, 76,
        // 81, 84, 88, 69, 72.
        const int note = chord[step % 3] + 12 + (step % 6 >= 3 ? 12 : 0);
        const float pluck = std::sin(kTau * NoteFrequency(note) * stepT) +
                            0.3f * std::sin(kTau * 2.0f * NoteFrequency(note) * stepT);
        v += pluck * std::exp(-stepT * 14.0f) * 0.12f * std::min(1.0f, stepT * 400.0f);
        // Soft kick on every beat from the third bar on.
        if (bar >= 2) {
            const float kt = std::fmod(inBar, kBeat);
            v += std::sin(kTau * (50.0f + 90.0f * std::exp(-kt * 30.0f)) * kt) *
                 std::exp(-kt * 12.0f) * 0.3f;
        }
        s.samples[i] = v;
    }
    s.NormalizeLoudness(-11.5f);
    return Save(s, out, "lobby_music.wav");
}

}  // namespace

// Runs every generator and reports one combined result. Each sound seeds its own Rng with a fixed
// number, so the order of the steps does not affect the samples, and a new sound needs an entry in
// kSteps.
bool GenerateSounds(const std::filesystem::path& outDir, std::string& error) {
    using Step = bool (*)(const std::filesystem::path&);
    constexpr Step kSteps[] = {
        RotorLoop, EngineStart, MachineGunShot,   RocketLaunch, Explosion, Impacts,   FlyBy,
        UiClick,   LobbyMusic,  RocketLaunchFast, Reloads,      Whizzes,   RocketPass};
    bool ok = true;
    for (Step step : kSteps) {
        // The step is called before the &&, so one failure does not skip the sounds after it.
        ok = step(outDir) && ok;
    }
    if (!ok) {
        error = "a sound could not be written (see the log above)";
    }
    return ok;
}

}  // namespace assetgen
