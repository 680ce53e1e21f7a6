/*
 * Simulates particles on the CPU: each Simulate call first ages and moves the live ones, then
 * spawns new ones from bursts and the emission rate. Play arms a run with its delay and first
 * burst; Stop ends emission but lets live particles finish. Emit spawns at the transform stored by
 * the last Simulate, so it needs one beforehand to follow the object. All random values come from
 * one generator, so adding or reordering draws changes what a given seed produces.
 */
#include "engine/render/Particles.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr float kGravity = 9.81f;

}  // namespace

Color ColorGradient::Evaluate(float t) const {
    if (keys.empty()) {
        return Color::white();
    }
    if (t <= keys.front().time) {
        return keys.front().color;
    }
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].time) {
            const Key& a = keys[i - 1];
            const Key& b = keys[i];
            const float span = b.time - a.time;
            return Color::Lerp(a.color, b.color, span > 0.0f ? (t - a.time) / span : 1.0f);
        }
    }
    return keys.back().color;
}

// Systems made without a seed share this one and so draw the same random sequence.
ParticleSimulation::ParticleSimulation() : ParticleSimulation(0x5eed1234u) {}

ParticleSimulation::ParticleSimulation(std::uint32_t seed) : _rng(seed) {}

// On a paused system this only lifts the pause, and on a playing one it does nothing; otherwise a
// new run starts, keeping particles still alive.
void ParticleSimulation::Play() {
    if (_paused) {
        _paused = false;
        return;
    }
    if (_playing) {
        return;
    }
    _playing = true;
    _time = 0.0f;
    _delayLeft = startDelay;
    _emitDebt = 0.0f;
    _burstPending = true;
}

void ParticleSimulation::Stop() {
    _playing = false;
    // Clearing the pause makes the next Play start a new run instead of resuming.
    _paused = false;
}

void ParticleSimulation::StopAndClear() {
    Stop();
    Clear();
}

// A range of zero or less makes no draw, so switching one on shifts every later random value.
float ParticleSimulation::Spread(float range) {
    if (range <= 0.0f) {
        return 0.0f;
    }
    std::uniform_real_distribution<float> d(-range, range);
    return d(_rng);
}

void ParticleSimulation::Emit(int count) {
    // Placed by the transform of the latest simulation step.
    for (int i = 0; i < count; ++i) {
        Spawn(_lastTransform);
    }
}

// The count stays a float until it is clamped, so a huge one cannot overflow the int: with room
// for 10, 1e12 becomes 10. The negated test also turns NaN away.
void ParticleSimulation::SpawnUpTo(float count, const Matrix4x4& localToWorld) {
    // Never more than the room left: the rest would be dropped one by one.
    if (!(count >= 1.0f)) {
        return;
    }
    const float room = static_cast<float>(maxParticles) - static_cast<float>(_particles.size());
    // If maxParticles was lowered below the live count, room is negative; the inner max keeps
    // clamp's bounds in order.
    const int n = static_cast<int>(std::clamp(count, 0.0f, std::max(0.0f, room)));
    for (int i = 0; i < n; ++i) {
        Spawn(localToWorld);
    }
}

void ParticleSimulation::Spawn(const Matrix4x4& localToWorld) {
    if (static_cast<int>(_particles.size()) >= maxParticles) {
        return;
    }
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // A direction inside the cone around +z: uniform over the spherical cap.
    const float half = std::clamp(shapeAngle, 0.0f, 180.0f) * Mathf::Deg2Rad;
    // An even spread of the cosine is an even spread over the cap's area. An angle of 0 sends
    // everything along +z, 180 covers the whole sphere.
    const float cosMin = std::cos(half);
    const float cosTheta = 1.0f - unit(_rng) * (1.0f - cosMin);
    const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
    const float phi = unit(_rng) * 2.0f * Mathf::PI;
    const Vector3 dir{sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta};
    Vector3 origin;
    if (shapeRadius > 0.0f) {
        if (shapeAngle >= 180.0f) {
            // The cube root fills the ball evenly: a draw of 1/8 lands at half the radius. The
            // origin lies along `dir`, so particles fly outwards.
            origin = dir * (shapeRadius * std::cbrt(unit(_rng)));
        } else {
            // The square root fills the disc evenly; a plain draw would crowd the centre.
            const float r = shapeRadius * std::sqrt(unit(_rng));
            const float a = unit(_rng) * 2.0f * Mathf::PI;
            origin = {r * std::cos(a), r * std::sin(a), 0.0f};
        }
    }
    Particle p;
    const float speed = startSpeed + Spread(startSpeedRandom);
    if (simulationSpace == SimulationSpace::World) {
        p.position = localToWorld.MultiplyPoint3x4(origin);
        // Normalized after the transform, so the object's scale does not change the speed.
        p.velocity = localToWorld.MultiplyVector(dir).normalized() * speed;
    } else {
        p.position = origin;
        p.velocity = dir * speed;
    }
    p.lifetime = std::max(0.001f, startLifetime + Spread(startLifetimeRandom));
    p.size = std::max(0.0f, startSize + Spread(startSizeRandom));
    p.rotation = Spread(startRotationRandom);
    p.color = startColor;
    _particles.push_back(p);
}

void ParticleSimulation::Simulate(float dt, const Matrix4x4& localToWorld) {
    // Stored before the early return, so Emit follows the object even while paused.
    _lastTransform = localToWorld;
    if (dt <= 0.0f || _paused) {
        return;
    }
    // Age and move the live particles, dropping those whose life is over.
    const Vector3 gravityWorld = Vector3(0.0f, -kGravity * gravityModifier, 0.0f);
    // Gravity pulls down in the world; in local space that is the world vector taken back.
    Vector3 gravity = gravityWorld;
    if (simulationSpace == SimulationSpace::Local && gravityModifier != 0.0f) {
        gravity = localToWorld.inverse().MultiplyVector(gravityWorld);
    }
    // Drag 2 over 0.1 s keeps 0.8 of the velocity; the floor at zero stops a long step from
    // reversing it.
    const float keep = drag > 0.0f ? std::max(0.0f, 1.0f - drag * dt) : 1.0f;
    std::size_t live = 0;
    for (std::size_t i = 0; i < _particles.size(); ++i) {
        Particle p = _particles[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            continue;
        }
        p.velocity = (p.velocity + gravity * dt) * keep;
        p.position += p.velocity * dt;
        // `live` never passes `i`, so survivors move down in place, in order, without overwriting
        // unread ones.
        _particles[live++] = p;
    }
    _particles.resize(live);

    if (!_playing) {
        return;
    }
    float step = dt;
    if (_delayLeft > 0.0f) {
        // Only the rest of the step emits: 0.5 s with 0.2 s of delay left gives 0.3 s.
        const float used = std::min(_delayLeft, step);
        _delayLeft -= used;
        step -= used;
        if (step <= 0.0f) {
            return;
        }
    }
    if (_burstPending) {
        _burstPending = false;
        SpawnUpTo(burstCount, localToWorld);
    }
    // Emit for the part of the step inside the cycle; a looping system starts the next cycle.
    float remaining = step;
    // A step of many cycles (a stall, a huge fixed step) keeps only its last whole cycle and
    // the part after it: the ones before could only emit what the full system drops.
    if (loop && duration > 0.0f && remaining > 2.0f * duration) {
        // With duration 2, a step of 7 becomes 2 + 1 = 3.
        remaining = duration + std::fmod(remaining, duration);
    }
    while (remaining > 0.0f && _playing) {
        if (!(duration > 0.0f)) {
            _playing = false;  // no cycle to emit in (and no progress to make)
            break;
        }
        const float cycleLeft = std::max(0.0f, duration - _time);
        const float slice = std::min(remaining, cycleLeft);
        // Carries fractions between steps: 10 per second at 0.016 s adds 0.16 a step, so the
        // seventh step reaches 1.12, spawns one and keeps 0.12.
        _emitDebt += emissionRate * slice;
        if (_emitDebt >= 1.0f) {
            const float whole = std::floor(_emitDebt);
            _emitDebt -= whole;
            SpawnUpTo(whole, localToWorld);
        }
        // An infinite debt turns into NaN when its whole part is taken off, and would block
        // emission from then on.
        if (!std::isfinite(_emitDebt)) {
            _emitDebt = 0.0f;
        }
        _time += slice;
        remaining -= slice;
        if (_time >= duration) {
            if (loop) {
                _time = std::max(0.0f, _time - duration);
                // Every new cycle of a looping system opens with its own burst.
                SpawnUpTo(burstCount, localToWorld);
            } else {
                _time = duration;
                _playing = false;
            }
        }
    }
}

Vector3 ParticleSimulation::WorldPosition(const Particle& p, const Matrix4x4& localToWorld) const {
    return simulationSpace == SimulationSpace::World ? p.position
                                                     : localToWorld.MultiplyPoint3x4(p.position);
}

// Scales the spawn size by age: size 2, going from 1 to 0, is 1 at half its life.
float ParticleSimulation::CurrentSize(const Particle& p) const {
    return p.size * Mathf::LerpUnclamped(sizeOverLifetimeStart, sizeOverLifetimeEnd,
                                         Mathf::Clamp01(p.normalizedAge()));
}

Color ParticleSimulation::CurrentColor(const Particle& p) const {
    return p.color * colorOverLifetime.Evaluate(Mathf::Clamp01(p.normalizedAge()));
}

}  // namespace engine
