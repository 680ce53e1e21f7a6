/*
 * Drives the particle simulation by hand and checks how many particles are alive, where they are
 * and when playing ends. A test sets the public fields, calls Play and then Simulate with a time
 * step and the emitter's matrix, and reads the count, cycle time or particles back. Tests about
 * numbers start from Fountain, whose rate and lifetime make the expected count easy to work out.
 * Tests about motion turn the rate off and use a burst, so they know exactly which particles
 * exist. The curve test needs no stepping and asks about a particle it fills in itself.
 */
#include <gtest/gtest.h>

#include "engine/render/Render.h"

namespace engine {
namespace {

// 50 steps a second; at 100 particles a second that is two per step, hence the tolerance of 2 in
// several counts.
constexpr float kStep = 0.02f;

void Advance(ParticleSimulation& ps, float seconds, const Matrix4x4& m = Matrix4x4::identity()) {
    // Rounds instead of cutting off, so a quotient just under a whole number does not lose a step:
    // 1.5 s gives 75.
    const int steps = static_cast<int>(std::lround(seconds / kStep));
    for (int i = 0; i < steps; ++i) {
        ps.Simulate(kStep, m);
    }
}

// Settles at 100 particles a second × 1 s of life = 100 alive. The cycle lasts 2 s, so a run of
// 1.5 s stays within the first one.
ParticleSimulation Fountain() {
    ParticleSimulation ps;
    ps.emissionRate = 100.0f;
    ps.startLifetime = 1.0f;
    ps.startSpeed = 2.0f;
    ps.duration = 2.0f;
    return ps;
}

TEST(ParticleSimulation, SteadyEmissionHoldsRateTimesLifetimeParticles) {
    ParticleSimulation ps = Fountain();
    ps.Play();
    // 150 have been born by now and the first 50 have expired.
    Advance(ps, 1.5f);
    EXPECT_NEAR(ps.particleCount(), 100, 2);
    for (const Particle& p : ps.particles()) {
        // A particle must be gone by the end of the step in which it reaches its lifetime.
        EXPECT_LT(p.age, p.lifetime);
    }
}

TEST(ParticleSimulation, StoppingTheLoopLetsLiveParticlesFinish) {
    ParticleSimulation ps = Fountain();
    ps.Play();
    Advance(ps, 1.5f);
    ps.Stop();
    EXPECT_FALSE(ps.isPlaying());
    const int live = ps.particleCount();
    Advance(ps, 0.5f);
    // No new ones, the older half gone, the younger ones still flying.
    EXPECT_GT(ps.particleCount(), 0);
    EXPECT_LT(ps.particleCount(), live);
    EXPECT_TRUE(ps.isAlive());
    // 1.1 s after Stop, longer than the 1 s lifetime, so even the youngest has expired.
    Advance(ps, 0.6f);
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_FALSE(ps.isAlive());
}

TEST(ParticleSimulation, OneShotStopsEmittingAfterItsDuration) {
    ParticleSimulation ps = Fountain();
    ps.loop = false;
    ps.duration = 0.5f;
    ps.Play();
    Advance(ps, 0.6f);
    EXPECT_FALSE(ps.isPlaying());
    // 0.5 s at 100 a second gives 50, and at 0.6 s none is old enough to have expired.
    EXPECT_NEAR(ps.particleCount(), 50, 2);
    Advance(ps, 1.0f);
    EXPECT_EQ(ps.particleCount(), 0);
}

TEST(ParticleSimulation, LoopingSystemKeepsEmittingAcrossCycles) {
    ParticleSimulation ps = Fountain();
    ps.duration = 0.5f;
    ps.burstCount = 10;
    ps.Play();
    Advance(ps, 2.9f);
    EXPECT_TRUE(ps.isPlaying());
    // time() counts within the cycle: 2.9 s is five cycles of 0.5 s and 0.4 s of the sixth.
    EXPECT_NEAR(ps.time(), 0.4f, 1e-3f);
    // Rate × lifetime plus the bursts of the last two cycles (2.0 s and 2.5 s) still alive.
    EXPECT_NEAR(ps.particleCount(), 100 + 20, 4);
}

TEST(ParticleSimulation, StopAndClearRemovesEverything) {
    ParticleSimulation ps = Fountain();
    ps.Play();
    Advance(ps, 0.5f);
    // Unlike Stop, this does not wait for live particles to run out.
    ps.StopAndClear();
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_FALSE(ps.isAlive());
}

TEST(ParticleSimulation, MaxParticlesCapsTheCount) {
    ParticleSimulation ps = Fountain();
    // Reached after about 0.3 s, well before the first particle expires, so the cap has to hold
    // for the rest of the run.
    ps.maxParticles = 30;
    ps.Play();
    Advance(ps, 1.0f);
    EXPECT_EQ(ps.particleCount(), 30);
}

// Any finite step ends (a 1e7 s fixed step used to spin through ten million cycles, and past
// 2^24 s the cycle count no longer went down at all): the system keeps its cycle time, never
// holds more than its maximum, and a one-shot ends.
TEST(ParticleSimulation, AnyFiniteStepEndsWithinTheCycleAndTheCap) {
    // The steps run from the smallest positive float (1e-45) to nearly the largest (3.4e38).
    // Between them, 3.5 s and 5 s end partway through a 2 s cycle, and a rate of 0 leaves only the
    // bursts.
    const struct {
        float step;
        bool loop;
        float emissionRate;
    } cases[] = {
        {1e7f, true, 10.0f}, {1e7f, false, 10.0f},  {1e30f, true, 1e9f},   {3.4e38f, true, 1e30f},
        {3.5f, true, 1e9f},  {1e-45f, true, 10.0f}, {1e7f, true, 3.4e38f}, {5.0f, true, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << (c.loop ? " looping" : " once")
                                        << ", rate " << c.emissionRate);
        ParticleSimulation ps = Fountain();
        ps.loop = c.loop;
        ps.emissionRate = c.emissionRate;
        // Far above the cap of 500, so each burst alone would overfill the system.
        ps.burstCount = 1000000;
        ps.maxParticles = 500;
        ps.Play();
        // An ordinary step first, so the extreme one meets a system already running with live
        // particles.
        ps.Simulate(kStep, Matrix4x4::identity());
        ps.Simulate(c.step, Matrix4x4::identity());
        EXPECT_LE(ps.particleCount(), 500);
        EXPECT_GE(ps.time(), 0.0f);
        EXPECT_LE(ps.time(), ps.duration);
        // A looping system plays on whatever the step; a one-shot has ended once the step covers
        // its 2 s duration.
        EXPECT_EQ(ps.isPlaying(), c.loop || c.step < ps.duration);
        ps.Simulate(kStep, Matrix4x4::identity());  // and it goes on afterwards
        EXPECT_LE(ps.particleCount(), 500);
    }
}

// Particles of a moving emitter: in world space they stay where they were born, in local
// space they travel with the emitter.
TEST(ParticleSimulation, SimulationSpaceDecidesWhetherParticlesFollowTheEmitter) {
    for (SimulationSpace space : {SimulationSpace::World, SimulationSpace::Local}) {
        ParticleSimulation ps;
        ps.simulationSpace = space;
        // With no speed of its own, a particle can only change place by following the emitter.
        ps.startSpeed = 0.0f;
        ps.startLifetime = 10.0f;
        ps.emissionRate = 0.0f;
        ps.burstCount = 1;
        ps.Play();
        ps.Simulate(kStep, Matrix4x4::Translate({0, 0, 0}));
        ASSERT_EQ(ps.particleCount(), 1);
        const Matrix4x4 moved = Matrix4x4::Translate({50, 0, 0});
        ps.Simulate(kStep, moved);
        // The emitter's current matrix is passed in because a local-space position means nothing
        // without it.
        const Vector3 p = ps.WorldPosition(ps.particles()[0], moved);
        EXPECT_NEAR(p.x, space == SimulationSpace::World ? 0.0f : 50.0f, 1e-4f);
    }
}

TEST(ParticleSimulation, ParticlesLeaveAlongTheEmitterForwardAtStartSpeed) {
    ParticleSimulation ps;
    // No spread, so all five leave exactly along forward.
    ps.shapeAngle = 0.0f;
    ps.startSpeed = 10.0f;
    ps.emissionRate = 0.0f;
    ps.burstCount = 5;
    ps.simulationSpace = SimulationSpace::World;
    ps.Play();
    const Matrix4x4 m = Matrix4x4::TRS({0, 5, 0}, Quaternion::Euler(0, 90, 0), Vector3::one());
    ps.Simulate(0.1f, m);
    ps.Simulate(0.1f, m);
    for (const Particle& p : ps.particles()) {
        EXPECT_NEAR(p.velocity.x, 10.0f, 1e-3f);  // yaw 90 turns +z to +x
        // One step of travel, not two: 10 × 0.1 s = 1. The first step gives birth to the particles
        // and only the second moves them.
        EXPECT_NEAR(p.position.x, 1.0f, 1e-3f);
    }
}

TEST(ParticleSimulation, ColourAndSizeFollowTheirCurvesOverLife) {
    ParticleSimulation ps;
    ps.startLifetime = 1.0f;
    ps.startSize = 2.0f;
    ps.sizeOverLifetimeStart = 1.0f;
    ps.sizeOverLifetimeEnd = 0.0f;
    ps.colorOverLifetime = ColorGradient::FromTo(Color::white(), Color(1, 0, 0, 0));
    // Halfway through its life: the size is 2 × 0.5 = 1, and green and alpha are midway between 1
    // and 0.
    Particle p;
    p.size = 2.0f;
    p.lifetime = 1.0f;
    p.age = 0.5f;
    EXPECT_FLOAT_EQ(ps.CurrentSize(p), 1.0f);
    const Color c = ps.CurrentColor(p);
    EXPECT_FLOAT_EQ(c.g, 0.5f);
    EXPECT_FLOAT_EQ(c.a, 0.5f);
}

TEST(ParticleSimulation, GravityPullsParticlesDown) {
    ParticleSimulation ps;
    ps.startSpeed = 0.0f;
    ps.gravityModifier = 1.0f;
    ps.emissionRate = 0.0f;
    ps.burstCount = 1;
    ps.Play();
    Advance(ps, 1.0f);
    ASSERT_EQ(ps.particleCount(), 1);
    // 50 steps of 0.02 s add up to 9.81. One step's pull is about 0.196, so the tolerance allows
    // for a birth step without gravity.
    EXPECT_NEAR(ps.particles()[0].velocity.y, -9.81f, 0.2f);
}

}  // namespace
}  // namespace engine
