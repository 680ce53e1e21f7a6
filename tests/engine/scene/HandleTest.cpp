// Handles read as missing once their target is gone, whoever holds them.
#include <gtest/gtest.h>

#include <vector>

#include "engine/app/App.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace {

struct Marker : Component {
    int value = 0;
};

// The three ways of reading an empty Ref agree: null flag, null pointer and false in a condition.
// Resolving a default Handle directly gives null too.
TEST(Handle, NullHandleNeverResolves) {
    Ref<SceneObject> none;
    EXPECT_TRUE(none.isNull());
    EXPECT_EQ(none.get(), nullptr);
    EXPECT_FALSE(none);
    EXPECT_EQ(Object::Resolve(Handle{}), nullptr);
}

TEST(Handle, ReadsAsMissingAfterDestructionAndSurvivesSlotReuse) {
    World world;
    FrameLoop loop(world);
    SceneObject* a = world.CreateObject("A");
    Ref<SceneObject> ref(a);
    // The component gets its own Ref because it has its own handle, and must go missing together
    // with the object that owns it.
    Ref<Marker> comp(a->AddComponent<Marker>());
    world.Destroy(a);
    EXPECT_EQ(ref.get(), a) << "still there until the end of the frame";
    loop.Step(0.02f);
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_EQ(comp.get(), nullptr);
    // The freed slot is taken by the next object; the old handle must not see it.
    SceneObject* b = world.CreateObject("B");
    // Equal indices prove that the slot really was reused. Without this check the next line could
    // pass just because B landed elsewhere.
    EXPECT_EQ(b->handle().index, ref.handle().index);
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_EQ(Ref<SceneObject>(b).get(), b);
}

TEST(Handle, FromHandleChecksTheType) {
    World world;
    SceneObject* a = world.CreateObject("A");
    Marker* m = a->AddComponent<Marker>();
    EXPECT_EQ(Ref<Marker>::FromHandle(m->handle()).get(), m);
    // This handle is live but names a SceneObject, so asking for a Marker gives null instead of a
    // wrongly cast pointer.
    EXPECT_EQ(Ref<Marker>::FromHandle(a->handle()).get(), nullptr);
    EXPECT_EQ(Ref<SceneObject>::FromHandle(a->handle()).get(), a);
}

// A registry, a field and a task all outlive their targets; under the sanitizers any
// dangling access fails the test.
struct Holder : Component {
    Ref<Marker> partner;
    // Shared by every Holder and not owned by a World, so the test that fills it clears it at its
    // end.
    static inline std::vector<Ref<Marker>> registry;
    int seen = 0;
    void Update() override {
        if (auto* p = partner.get()) {
            seen += p->value;
        }
        for (const auto& r : registry) {
            if (auto* p = r.get()) {
                seen += p->value;
            }
        }
    }
};

// The Ref is taken by value, so the coroutine keeps its own copy across waits. It is resolved
// again after each wait, because the target may have died meanwhile.
Task WatchPartner(Ref<Marker> partner, int* counter) {
    for (;;) {
        co_await NextFrame();
        if (auto* p = partner.get()) {
            *counter += p->value;
        }
    }
}

TEST(Handle, RegistriesFieldsAndTasksOutliveTheirTargetsSafely) {
    World world;
    FrameLoop loop(world);
    auto* target = world.CreateObject("T")->AddComponent<Marker>();
    target->value = 1;
    auto* holder = world.CreateObject("H")->AddComponent<Holder>();
    holder->partner = target;
    Holder::registry = {target};
    int fromTask = 0;
    holder->StartTask(WatchPartner(target, &fromTask));
    loop.Step(0.02f);  // the task runs up to its first wait
    loop.Step(0.02f);
    // The marker is reached through both the field and the registry, so each update adds 2, and
    // two frames give 4.
    EXPECT_EQ(holder->seen, 4);
    // The task waits before it first counts, so the first step adds nothing and the second adds 1.
    EXPECT_EQ(fromTask, 1);
    world.Destroy(&target->object());
    loop.Step(0.02f);
    // The baselines are read after the step that completes the destruction, so whatever that last
    // frame added is already included.
    const int seenBefore = holder->seen;
    const int taskBefore = fromTask;
    for (int i = 0; i < 3; ++i) {
        loop.Step(0.02f);
    }
    EXPECT_EQ(holder->seen, seenBefore);
    EXPECT_EQ(fromTask, taskBefore);
    EXPECT_EQ(holder->partner.get(), nullptr);
    Holder::registry.clear();
}

TEST(Handle, EveryObjectIsFreedWithItsWorld) {
    World world;
    for (int i = 0; i < 10; ++i) {
        SceneObject* o = world.CreateObject("O");
        o->AddComponent<Marker>();
        world.CreateObject("Child", &o->transform())->AddComponent<Marker>();
    }
    EXPECT_EQ(world.objectCount(), 20u);
    // Ten rounds make 20 objects with one Marker each: 20 + 20 = 40.
    EXPECT_EQ(world.objects().liveCount(), 40u);  // objects and components
    world.Clear();
    EXPECT_EQ(world.objects().liveCount(), 0u);
}

}  // namespace
}  // namespace engine
