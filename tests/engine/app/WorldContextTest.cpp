// Each world is a context of its own: its handles, its systems, its renderers and sounds. Two
// worlds in one process never see each other.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/SoundComponents.h"
#include "engine/frame/FrameLoop.h"
#include "engine/platform/Screen.h"
#include "engine/render/RenderComponents.h"
#include "engine/scene/Copy.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "engine/widgets/Widgets.h"

namespace engine {
namespace {

// Runs two worlds side by side in one process and checks that handles, systems, the current
// holder, clock, random stream, screen, drawing and sound stay apart. Static calls such as
// Clock::time or Single::active answer for a current world, which a World::Scope or a running
// frame loop selects; outside those the newest live world answers. Many tests therefore open a
// scope per world, change something in one and read both. The last part checks the loop's system
// order and its fixed step.
struct Pointer : Component {
    Ref<SceneObject> target;
    static void DescribeFields(FieldTable& t) { t.Add("target", &Pointer::target); }
};

// Takes the active slot when it wakes and gives it up when destroyed. The static member is one
// object for the process, yet it answers per world. Clear passes this, so a holder that has
// already been replaced does not wipe its successor.
struct Single : Component {
    static inline Active<Single> active;
    void Awake() override { active.Set(this); }
    void OnDestroy() override { active.Clear(this); }
};

// A plain struct with no base class, which shows that a world can hold a system of an ordinary
// type, looked up by that type.
struct Physics {
    int steps = 0;
};

TEST(WorldContext, HandlesOfTwoWorldsLiveInSeparateRegistries) {
    World a;
    World b;
    SceneObject* inA = a.CreateObject("A");
    SceneObject* inB = b.CreateObject("B");
    EXPECT_NE(inA->handle().registry(), inB->handle().registry());
    EXPECT_EQ(inA->registry(), &a.objects());
    const Ref<SceneObject> refA(inA);
    const Ref<SceneObject> refB(inB);
    // Clearing destroys the objects, so a Ref into this world must read as null instead of
    // pointing at freed memory.
    b.Clear();
    EXPECT_EQ(refB.get(), nullptr);
    EXPECT_EQ(refA.get(), inA) << "clearing one world leaves the other alone";
    EXPECT_EQ(b.objects().liveCount(), 0u);
    EXPECT_EQ(a.objects().liveCount(), 1u);
}

TEST(WorldContext, AHandleKeptFromAGoneWorldNamesNothingInALaterOne) {
    Ref<SceneObject> stale;
    {
        World old;
        stale = old.CreateObject("old");
    }
    // The new world may get the old one's registry number and slot; the handle must not
    // read its object.
    World fresh;
    SceneObject* o = fresh.CreateObject("new");
    EXPECT_EQ(stale.get(), nullptr);
    // The new object's own handle does resolve, so the null above comes from the stale handle and
    // not from a lookup that finds nothing.
    EXPECT_EQ(Ref<SceneObject>(o).get(), o);
}

TEST(WorldContext, SystemsAreFoundPerWorldAndOwnedOnesGoWithTheirWorld) {
    World a;
    World b;
    Physics physics;
    // The world keeps the address it is given, and physics remains a local of the test.
    a.Set<Physics>(&physics);
    EXPECT_EQ(a.Get<Physics>(), &physics);
    EXPECT_EQ(b.Get<Physics>(), nullptr);
    SceneObject* o = a.CreateObject("o");
    // A component reaches the systems of the world it lives in without being handed that world.
    EXPECT_EQ(o->AddComponent<Pointer>()->GetSystem<Physics>(), &physics);
    // Setting null takes the entry out again.
    a.Set<Physics>(nullptr);
    EXPECT_EQ(a.Get<Physics>(), nullptr);

    // Ensure makes the value if this world has none and otherwise returns the same one, so the
    // reference stays usable. Asking world A with Get finds nothing, because Get does not create.
    int& made = b.Ensure<int>();
    made = 7;
    EXPECT_EQ(&b.Ensure<int>(), &made) << "made once";
    EXPECT_EQ(a.Get<int>(), nullptr);
}

TEST(WorldContext, ActiveNamesTheLiveHolderAndForgetsItWhenItGoes) {
    World world;
    FrameLoop loop(world);
    SceneObject* first = world.CreateObject("first");
    Single* one = first->AddComponent<Single>();
    EXPECT_EQ(Single::active.get(), one);
    Single* two = world.CreateObject("second")->AddComponent<Single>();
    EXPECT_EQ(Single::active, two) << "the newest holder takes over";
    // The first one going must not clear the second.
    world.Destroy(first);
    // Destroy only marks the object; stepping the loop carries it out and runs the OnDestroy that
    // calls Clear.
    loop.Step(0.02f);
    EXPECT_EQ(Single::active, two);
    world.Clear();
    EXPECT_EQ(Single::active.get(), nullptr);
    EXPECT_TRUE(Single::active == nullptr);
}

// Reads Single::active and the clock in its own handlers, i.e. in whichever world runs it.
struct Watcher : Component {
    Single* seen = nullptr;
    // A negative start marks a handler that has not run yet, since the clock values expected below
    // are positive.
    float seenTime = -1.0f;
    void Update() override {
        seen = Single::active;
        seenTime = Clock::time();
    }
};

TEST(WorldContext, EachWorldKeepsItsOwnSingletonsClockRandomStreamAndScreen) {
    // A new world starts from the screen start-up code set (another test may have set one).
    const int startWidth = Screen::width();
    World a;
    World b;
    Single* inA = nullptr;
    Single* inB = nullptr;
    {
        // The scope makes the static calls in this block act on world A, including the Awake that
        // sets Single::active.
        const World::Scope scope(a);
        inA = a.CreateObject("A")->AddComponent<Single>();
        Clock::Set(10.0f, 0.1f, 0.1f);
        Random::Seed(5);
        Screen::SetSize(800, 600);
    }
    {
        const World::Scope scope(b);
        inB = b.CreateObject("B")->AddComponent<Single>();
        // World B gets its own clock but no screen size, so it must still report the width it
        // started with, not A's 800.
        Clock::Set(20.0f, 0.2f, 0.2f);
        // The same seed as A on purpose, so the two streams can be compared draw by draw.
        Random::Seed(5);
    }
    // Reads the four per-world values inside the given world's scope, so the two calls below
    // differ only in which world answers.
    const auto read = [](World& w) {
        const World::Scope scope(w);
        return std::tuple(Single::active.get(), Clock::time(), Screen::width(), World::Current());
    };
    EXPECT_EQ(read(a), std::tuple(inA, 10.0f, 800, &a));
    EXPECT_EQ(read(b), std::tuple(inB, 20.0f, startWidth, &b));
    // Equal seeds give equal streams, however the draws of the two worlds interleave.
    std::vector<int> drawsA;
    std::vector<int> drawsB;
    for (int i = 0; i < 8; ++i) {
        // A draws at i = 0, 3 and 6, three times, and B at the other five. A shared stream would
        // hand the numbers out in turn and the two lists would differ.
        World& w = i % 3 == 0 ? a : b;
        const World::Scope scope(w);
        (&w == &a ? drawsA : drawsB).push_back(Random::Range(0, 1000000));
    }
    // B drew five numbers and A three, so only the first three of each are compared.
    drawsB.resize(drawsA.size());
    EXPECT_EQ(drawsA, drawsB);
    // A holder that goes clears its own world's slot only.
    b.Destroy(&inB->object());
    // No frame loop runs in this test, so the pending destroys are carried out by hand.
    b.ProcessDestroys();
    EXPECT_EQ(std::get<0>(read(b)), nullptr);
    EXPECT_EQ(std::get<0>(read(a)), inA);
}

TEST(WorldContext, HandlersRunInTheirWorldAndOutsideAScopeTheNewestWorldAnswers) {
    World a;
    FrameLoop loopA{a};
    Single* inA = a.CreateObject("A")->AddComponent<Single>();
    auto* watcherA = a.CreateObject("watcher")->AddComponent<Watcher>();
    World b;
    FrameLoop loopB{b};
    Single* inB = b.CreateObject("B")->AddComponent<Single>();
    auto* watcherB = b.CreateObject("watcher")->AddComponent<Watcher>();
    EXPECT_EQ(Single::active.get(), inB) << "no scope: the newest live world";
    // The steps alternate, so a clock or a slot that leaked between the worlds would show. A gets
    // 0.5 + 0.5 = 1.0 s and B 0.25 s.
    loopA.Step(0.5f);
    loopB.Step(0.25f);
    loopA.Step(0.5f);
    // World B is the newest, yet A's handler saw A's holder: the loop makes its own world current
    // while handlers run.
    EXPECT_EQ(watcherA->seen, inA);
    EXPECT_EQ(watcherB->seen, inB);
    EXPECT_FLOAT_EQ(watcherA->seenTime, 1.0f);
    EXPECT_FLOAT_EQ(watcherB->seenTime, 0.25f);
    {
        const World::Scope outer(a);
        {
            const World::Scope inner(b);
            EXPECT_EQ(World::Current(), &b);
        }
        EXPECT_EQ(World::Current(), &a) << "scopes nest";
    }
}

// Start-up code seeds the draws or opens the window before the world exists: the world starts
// from what was set, and from then on the two are separate.
TEST(WorldContext, WhatStartUpSetBeforeAnyWorldCarriesIntoTheWorld) {
    Random::Seed(99);
    Clock::Set(3.0f, 0.5f, 0.5f);
    // Takes the first number that seed 99 gives.
    const int expected = [] {
        Random::Seed(99);
        return Random::Range(0, 1000000);
    }();
    // Seeds again, because the draw above has moved the stream on. The world then starts from the
    // beginning of the stream and its first draw equals expected.
    Random::Seed(99);
    {
        World w;
        EXPECT_EQ(Clock::time(), 3.0f);
        EXPECT_EQ(Random::Range(0, 1000000), expected);
        // Changes the world's own clock only. After the block the outer clock still reads 3, not
        // 8.
        Clock::SetTime(8.0f);
    }
    EXPECT_EQ(Clock::time(), 3.0f) << "the world's clock went with it";
    EXPECT_EQ(World::Current(), nullptr);
    // The outer clock belongs to no world and would carry its 3 s into later tests.
    Clock::Reset();
}

TEST(WorldContext, AdoptingATreeFromAnotherRegistryCopiesItWithItsReferences) {
    World world;
    ObjectRegistry elsewhere;
    auto root = std::make_unique<SceneObject>(elsewhere, "root");
    auto* child = new SceneObject(elsewhere, "child");
    // Parenting makes the child part of the root's tree. Adopt later removes the whole tree from
    // the old registry, so neither this pointer nor root is used after that call.
    child->transform().SetParent(&root->transform(), false);
    // A reference within the tree. In the copy it must name the copied child, not the original,
    // which is checked by name and by registry below.
    root->AddComponent<Pointer>()->target = child;
    root->SetInstantiationData({std::int32_t{5}});
    SceneObject* adopted = world.Adopt(std::move(root));
    ASSERT_NE(adopted, nullptr);
    EXPECT_EQ(adopted->registry(), &world.objects());
    EXPECT_EQ(elsewhere.liveCount(), 0u) << "the original tree is gone";
    auto* pointer = adopted->GetComponent<Pointer>();
    ASSERT_NE(pointer, nullptr);
    const SceneObject* target = pointer->target.get();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->name(), "child");
    EXPECT_EQ(target->registry(), &world.objects());
    // The instantiation data is carried along with the copy.
    ASSERT_EQ(adopted->instantiationData().size(), 1u);
}

// Renders through the null device and counts what each world drew.
class TwoWorldsRender : public ::testing::Test {
protected:
    // Runs once before the tests of this suite. The null device opens no window but still fills
    // Graphics::stats, which is what these tests read.
    static void SetUpTestSuite() { Graphics::Initialize(GraphicsDevice::Null); }

    // Adds one camera at its default place and the given number of boxes in front of it, so the
    // mesh count tells the two worlds apart.
    static void Populate(World& world, int renderers) {
        world.CreateObject("eye")->AddComponent<Camera>();
        for (int i = 0; i < renderers; ++i) {
            SceneObject* box = world.CreateObject("box");
            box->transform().SetPosition({0, 0, 5});
            box->AddComponent<MeshRenderer>()->SetMesh(Mesh::CreateBox());
        }
    }
};

TEST_F(TwoWorldsRender, EachWorldDrawsOnlyItsOwnRenderers) {
    World a;
    World b;
    Populate(a, 2);
    Populate(b, 5);
    // The stats describe the latest render, so they are read before the other world is drawn.
    RenderWorld(a);
    EXPECT_EQ(Graphics::stats().meshesDrawn, 2);
    EXPECT_EQ(Graphics::stats().cameras, 1);
    RenderWorld(b);
    EXPECT_EQ(Graphics::stats().meshesDrawn, 5);
    EXPECT_EQ(Camera::all(a).size(), 1u);
    const Camera* main = Camera::main(a);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->world(), &a);
    // Clearing B empties its camera list, and A still draws its two boxes afterwards.
    b.Clear();
    EXPECT_TRUE(Camera::all(b).empty());
    RenderWorld(a);
    EXPECT_EQ(Graphics::stats().meshesDrawn, 2);
}

// A world stepped without a render step of its own (a headless simulation beside a drawn
// one) hands its widgets' quads and its HUD lines in all the same; they wait for that world's
// frame and never show in another's.
TEST_F(TwoWorldsRender, AWorldsWidgetsAndLinesShowOnlyInItsOwnFrame) {
    Screen::SetSize(640, 480);
    struct Ui {
        World world;
        // Declared after the world it refers to, so it is built after it and destroyed before it.
        WidgetSystem widgets{world};
        explicit Ui(int images) {
            const World::Scope scope(world);
            Screen::SetSize(640, 480);
            SceneObject* canvas = world.CreateObject("Canvas");
            canvas->AddComponent<RectTransform>();
            canvas->AddComponent<Canvas>();
            // The number of images differs between the two worlds, so their quad counts do too.
            for (int i = 0; i < images; ++i) {
                SceneObject* o = world.CreateObject("image", &canvas->transform());
                o->AddComponent<RectTransform>()->sizeDelta = {20, 20};
                o->AddComponent<Image>();
            }
        }
        // The widgets' and HUD's part of a frame, up to the render step.
        void Hand(int lines) {
            const World::Scope scope(world);
            widgets.Render();
            for (int i = 0; i < lines; ++i) {
                Graphics::DrawLine2D({0, 0}, {10, 10}, 1.0f, Color::white());
            }
        }
        void Draw() {
            const World::Scope scope(world);
            RenderWorld(world);
        }
    };
    Ui a(2);
    Ui b(7);
    EXPECT_EQ(Canvas::live(a.world).size(), 1u);
    EXPECT_EQ(Canvas::live(b.world).size(), 1u);
    // Both worlds hand in their quads and lines before either draws. With one shared queue, A's
    // frame would show 1 + 3 = 4 lines.
    a.Hand(1);
    b.Hand(3);
    a.Draw();
    const int aQuads = Graphics::stats().uiQuads;
    EXPECT_GT(aQuads, 0);
    EXPECT_EQ(Graphics::stats().lines, 1) << "world B's lines are not world A's";
    b.Draw();
    EXPECT_GT(Graphics::stats().uiQuads, aQuads) << "B's seven images wait for B's frame";
    EXPECT_EQ(Graphics::stats().lines, 3);
    // Drawing used up what was handed in, so a second draw without a new Hand shows no quads.
    a.Draw();
    EXPECT_EQ(Graphics::stats().uiQuads, 0) << "nothing handed in since";
    // A world that never renders keeps only its latest frame's lines.
    for (int frame = 0; frame < 5; ++frame) {
        const World::Scope scope(b.world);
        // Starting a new frame drops the lines still waiting from the one before. Five frames with
        // one line each thus leave one, and the queue of an undrawn world does not grow.
        Clock::BeginFrame(1.0f / 60.0f);
        Graphics::DrawLine2D({0, 0}, {1, 1}, 1.0f, Color::white());
    }
    b.Draw();
    EXPECT_EQ(Graphics::stats().lines, 1);
}

// A source is listed in its world's AudioScene as soon as it is added, with no clip and without
// playing.
TEST(WorldContext, SoundListenersAndSourcesBelongToTheirWorld) {
    Audio::Initialize(AudioDevice::Null);
    World a;
    World b;
    SoundListener* la = a.CreateObject("ears")->AddComponent<SoundListener>();
    EXPECT_EQ(SoundListener::current(a), la);
    EXPECT_EQ(SoundListener::current(b), nullptr);
    b.CreateObject("speaker")->AddComponent<SoundSource>();
    EXPECT_EQ(b.Ensure<AudioScene>().sources.size(), 1u);
    EXPECT_TRUE(a.Ensure<AudioScene>().sources.empty());
}

// Each world's sounds play on its own time and are heard from its own listener: two worlds
// stepped in turn neither double each other's play time nor hear from each other's camera.
TEST(WorldContext, EachWorldsSoundsPlayOnItsTimeAgainstItsListener) {
    Audio::Initialize(AudioDevice::Null);
    // 44100 samples at 44100 Hz last exactly one second, so the play times below read directly as
    // fractions of the clip.
    const auto second =
        AudioClip::Create("second", std::vector<std::int16_t>(44100, 1000), 1, 44100);
    struct Place {
        World world;
        SoundSource* horn = nullptr;
        Place(const std::shared_ptr<AudioClip>& clip, float hornDistance) {
            const World::Scope scope(world);
            SceneObject* ears = world.CreateObject("ears");
            ears->AddComponent<SoundListener>();
            SceneObject* o = world.CreateObject("horn");
            o->transform().SetPosition({hornDistance, 0, 0});
            horn = o->AddComponent<SoundSource>();
            // Gives the clip directly, with a name for its path, so no asset database is needed.
            horn->clip.Set("second", clip);
            // Fully positional, so the gain depends on the distance to the listener, which stands
            // at the origin.
            horn->spatialBlend = 1.0f;
            horn->Play();
        }
        void Mix(float dt) {
            const World::Scope scope(world);
            MixWorldAudio(world, dt);
        }
    };
    Place near(second, 1.0f);
    Place far(second, 100.0f);
    // 30 frames of 1/60 s are 0.5 s for each world. Time counted for both together would reach 1 s
    // and end the clips.
    for (int frame = 0; frame < 30; ++frame) {
        near.Mix(1.0f / 60.0f);
        far.Mix(1.0f / 60.0f);
    }
    EXPECT_NEAR(near.horn->time(), 0.5f, 1e-3f) << "half a second of its own frames";
    EXPECT_NEAR(far.horn->time(), 0.5f, 1e-3f);
    EXPECT_NEAR(near.horn->source().effectiveGain(), 1.0f, 1e-3f);
    // The gain falls as one over the distance: 1 at 1 m and 1/100 = 0.01 at 100 m. The two are
    // mixed in turn, so a shared listener state would show up here.
    EXPECT_NEAR(far.horn->source().effectiveGain(), 0.01f, 1e-3f)
        << "heard from its own listener, 100 m away";
    // 40 more frames bring the near world to 70/60, about 1.17 s and past the clip's end. The far
    // world gets none and stays at 0.5 s.
    for (int frame = 0; frame < 40; ++frame) {
        near.Mix(1.0f / 60.0f);
    }
    EXPECT_FALSE(near.horn->isPlaying());
    EXPECT_TRUE(far.horn->isPlaying()) << "the other world's frames did not advance it";
}

// Appends its name and the phase to a log that several recorders can share, so the order between
// systems can be read from it. It holds the log by reference, so the vector must outlive it. The
// fixed steps' time is summed in simulated.
struct Recorder : FrameSystem {
    Recorder(std::vector<std::string>& out, std::string label) : log(out), name(std::move(label)) {}
    void PollInput() override { log.push_back(name + ".poll"); }
    void FixedStep(float dt) override {
        log.push_back(name + ".fixed");
        simulated += dt;
    }
    void Render() override { log.push_back(name + ".render"); }
    std::vector<std::string>& log;
    std::string name;
    float simulated = 0.0f;
};

TEST(FrameLoopOrder, SystemsRunByTheirOrderWhateverOrderTheyWereAdded) {
    Clock::Reset();
    World world;
    FrameLoop loop(world);
    std::vector<std::string> log;
    Recorder media(log, "media");
    Recorder platform(log, "platform");
    Recorder input(log, "input");
    loop.AddSystem(media, FrameOrder::Media);
    loop.AddSystem(input, FrameOrder::Input);
    loop.AddSystem(platform, FrameOrder::Platform);
    // A second add neither moves the system nor makes it run twice. The expected log has platform
    // first, once in each phase.
    loop.AddSystem(platform, FrameOrder::Media);  // already in: stays where it is
    // One frame of 0.02 s holds exactly one fixed step, so each phase appears once per system. A
    // phase finishes for all three systems before the next one begins.
    loop.Step(0.02f);
    const std::vector<std::string> expected = {"platform.poll",   "input.poll",   "media.poll",
                                               "platform.fixed",  "input.fixed",  "media.fixed",
                                               "platform.render", "input.render", "media.render"};
    EXPECT_EQ(log, expected);
}

TEST(FrameLoopOrder, TheFixedStepIsTheOneSetAndSystemsGetIt) {
    struct Case {
        float fixed;
        int stepsPerSecond;
    };
    for (const Case c : {Case{0.02f, 50}, Case{0.01f, 100}, Case{0.04f, 25}}) {
        Clock::Reset();
        World world;
        FrameLoop loop(world);
        // Even at 0.01 s a frame of 1/60 s needs two steps at most, so this cap is not reached and
        // the fixed step alone decides the count.
        loop.maxFixedStepsPerFrame = 10;
        loop.SetFixedDeltaTime(c.fixed);
        std::vector<std::string> log;
        Recorder physics(log, "physics");
        loop.AddSystem(physics, FrameOrder::Physics);
        // 60 frames make one second, so 0.02 s should give 50 steps, 0.01 s 100 and 0.04 s 25.
        for (int frame = 0; frame < 60; ++frame) {
            loop.Step(1.0f / 60.0f);
        }
        // One step of slack, because rounding in the summed frame times can leave the last step
        // just short of due.
        EXPECT_NEAR(static_cast<float>(loop.fixedStepCount()), c.stepsPerSecond, 1.0f)
            << "fixed step " << c.fixed;
        // Adds up the dt the system was given, which would be off if the loop kept passing the
        // default step. The slack is again one step, plus a little for float error.
        EXPECT_NEAR(physics.simulated, 1.0f, c.fixed + 1e-4f) << "fixed step " << c.fixed;
    }
    Clock::Reset();
}

}  // namespace
}  // namespace engine
