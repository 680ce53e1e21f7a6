// CPU particle simulation drawn as camera-facing billboards.
//
// A system emits while it plays; with `loop` off it stops emitting after `duration`. Stop()
// ends emission only: live particles finish their lifetime, so smoke trails fade out instead
// of vanishing. `isAlive()` stays true until the last particle has died.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

enum class SimulationSpace {
    Local,  // particles move with the system's transform
    World,  // particles stay where they were emitted
};

// A colour blend over a particle's life: keys at times in [0, 1], sorted by time.
struct ColorGradient {
    struct Key {
        float time;
        Color color;
    };
    std::vector<Key> keys = {{0.0f, Color::white()}, {1.0f, Color::white()}};

    Color Evaluate(float t) const;
    static ColorGradient FromTo(const Color& start, const Color& end) {
        return ColorGradient{{{0.0f, start}, {1.0f, end}}};
    }
};

struct Particle {
    Vector3 position;  // in the system's simulation space
    Vector3 velocity;
    float age = 0.0f;
    float lifetime = 1.0f;
    float size = 1.0f;
    float rotation = 0.0f;  // degrees, around the view axis
    Color color = Color::white();

    float normalizedAge() const { return lifetime > 0.0f ? age / lifetime : 1.0f; }
};

// The simulation alone; the scene component ParticleSystem wraps it.
class ParticleSimulation {
public:
    // Main settings.
    bool loop = true;
    float duration = 5.0f;  // seconds of one emission cycle
    bool playOnAwake = true;
    float startDelay = 0.0f;
    float startLifetime = 5.0f;
    float startLifetimeRandom = 0.0f;  // lifetime varies by up to ± this
    float startSpeed = 5.0f;
    float startSpeedRandom = 0.0f;
    float startSize = 1.0f;
    float startSizeRandom = 0.0f;
    float startRotationRandom = 0.0f;  // degrees, ± around 0
    Color startColor = Color::white();
    float gravityModifier = 0.0f;  // multiples of 9.81 downwards
    float drag = 0.0f;             // fraction of speed lost per second
    SimulationSpace simulationSpace = SimulationSpace::Local;
    int maxParticles = 1000;
    // Emission: a rate per second and a burst at the start of every cycle.
    float emissionRate = 10.0f;
    int burstCount = 0;
    // Shape: particles leave the origin inside a cone around local +z of this half-angle
    // (0 = a straight jet, 180 = every direction), from a disc (or sphere at 180°) of radius.
    float shapeAngle = 25.0f;
    float shapeRadius = 0.0f;
    // Over the lifetime.
    ColorGradient colorOverLifetime;
    float sizeOverLifetimeStart = 1.0f;
    float sizeOverLifetimeEnd = 1.0f;

    ParticleSimulation();
    explicit ParticleSimulation(std::uint32_t seed);

    void Play();
    // Stops emitting; live particles run out their lifetime.
    void Stop();
    // Stops emitting and removes every particle at once.
    void StopAndClear();
    void Clear() { _particles.clear(); }
    void Pause() { _paused = true; }
    // Emits count particles now, whether or not the system is playing.
    void Emit(int count);

    // Advances the simulation. localToWorld is the system's transform this frame: new
    // particles are placed by it, and world-space particles keep their world positions.
    void Simulate(float deltaTime, const Matrix4x4& localToWorld);

    bool isPlaying() const { return _playing; }
    bool isEmitting() const { return _playing && !_paused; }
    bool isPaused() const { return _paused; }
    // Playing, or still showing particles.
    bool isAlive() const { return _playing || !_particles.empty(); }
    // Seconds into the current cycle.
    float time() const { return _time; }
    int particleCount() const { return static_cast<int>(_particles.size()); }
    const std::vector<Particle>& particles() const { return _particles; }
    // Where a particle is in the world, for the given transform of the system.
    Vector3 WorldPosition(const Particle& p, const Matrix4x4& localToWorld) const;
    // The current size and colour of a particle (start values times the over-life curves).
    float CurrentSize(const Particle& p) const;
    Color CurrentColor(const Particle& p) const;

private:
    void Spawn(const Matrix4x4& localToWorld);
    void SpawnUpTo(float count, const Matrix4x4& localToWorld);
    float Spread(float range);

    std::vector<Particle> _particles;
    std::mt19937 _rng;
    Matrix4x4 _lastTransform = Matrix4x4::identity();
    bool _playing = false;
    bool _paused = false;
    bool _burstPending = false;
    float _time = 0.0f;
    float _delayLeft = 0.0f;
    float _emitDebt = 0.0f;
};

}  // namespace engine
