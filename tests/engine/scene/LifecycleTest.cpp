// The order of lifecycle events across frames, pinned as a table of scenarios.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/app/App.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"

namespace engine {
namespace {

// Shared by all recorders and kept outside the world, so hooks that run during world teardown can
// still be read afterwards. Harness empties it on construction.
std::vector<std::string> gLog;

// Logs every hook as "<object name>:<hook>" and runs optional actions from its handlers.
class Recorder : public Component {
public:
    std::function<void(Recorder&)> onUpdate;
    std::function<void(Recorder&)> onStart;

    // The name is read at the moment of the hook, OnDestroy included, so the object must still be
    // intact when its destruction handlers run.
    void Log(const char* hook) const { gLog.push_back(object().name() + ":" + hook); }
    void Awake() override { Log("Awake"); }
    void OnEnable() override { Log("OnEnable"); }
    void Start() override {
        Log("Start");
        if (onStart) {
            onStart(*this);
        }
    }
    void Update() override {
        Log("Update");
        if (onUpdate) {
            // The action is copied before the call because it may clear onUpdate itself, as
            // CreateDuringAHandler does. Calling the member directly would destroy the function
            // while it is running.
            auto action = onUpdate;
            action(*this);
        }
    }
    void LateUpdate() override { Log("LateUpdate"); }
    void OnDisable() override { Log("OnDisable"); }
    void OnDestroy() override { Log("OnDestroy"); }
};

// Logs before it waits, so the first entry comes in the frame that first runs the task. The raw
// pointer is fetched anew on each turn and never kept across the wait.
Task LogEveryStep(Ref<Recorder> self) {
    for (;;) {
        if (auto* r = self.get()) {
            r->Log("task");
        }
        co_await NextFrame();
    }
}

struct Harness {
    World world;
    // Declared after world because it is built from it; members are constructed in declaration
    // order.
    FrameLoop loop{world};
    Harness() {
        // Game time restarts for each harness, which the delayed destruction test needs for its
        // due time to count from zero.
        Clock::Reset();
        gLog.clear();
    }
    Recorder* Make(const char* name, bool active = true) {
        SceneObject* o = world.CreateObject(name);
        if (!active) {
            // Deactivation has to come before AddComponent, which otherwise runs Awake and
            // OnEnable at once.
            o->SetActive(false);
        }
        return o->AddComponent<Recorder>();
    }
    void Frame() {
        // The mark is written before the step, so entries to the left of a "--" happened between
        // frames or in the frame before it.
        gLog.emplace_back("--");
        loop.Step(1.0f / 60.0f);
    }
};

struct Scenario {
    const char* name;
    std::function<void(Harness&)> run;
    std::vector<std::string> expected;
};

class LifecycleOrder : public ::testing::TestWithParam<Scenario> {};

TEST_P(LifecycleOrder, FollowsTheFrameOrder) {
    Harness h;
    GetParam().run(h);
    // Compared while the harness is still alive, so the hooks of world teardown are not part of
    // the expected lists.
    EXPECT_EQ(gLog, GetParam().expected);
}

const Scenario kScenarios[] = {
    {"Create",
     [](Harness& h) {
         h.Make("A");
         h.Frame();
         h.Frame();
     },
     {"A:Awake", "A:OnEnable", "--", "A:Start", "A:Update", "A:LateUpdate", "--", "A:Update",
      "A:LateUpdate"}},
    {"CreatedInactiveWakesOnActivation",
     [](Harness& h) {
         Recorder* a = h.Make("A", false);
         h.Frame();
         // Awake and OnEnable run inside this call, ahead of the second mark, while Start waits
         // for the next frame.
         a->object().SetActive(true);
         h.Frame();
     },
     {"--", "A:Awake", "A:OnEnable", "--", "A:Start", "A:Update", "A:LateUpdate"}},
    {"DeactivateAndReactivate",
     [](Harness& h) {
         Recorder* a = h.Make("A");
         h.Frame();
         a->object().SetActive(false);
         h.Frame();
         // Reactivation repeats OnEnable but neither Awake nor Start, which run once in a
         // component's life.
         a->object().SetActive(true);
         h.Frame();
     },
     {"A:Awake", "A:OnEnable", "--", "A:Start", "A:Update", "A:LateUpdate", "A:OnDisable", "--",
      "A:OnEnable", "--", "A:Update", "A:LateUpdate"}},
    {"DisabledComponentGetsNoFrameCalls",
     [](Harness& h) {
         Recorder* a = h.Make("A");
         // Disabling before the first frame postpones Start rather than dropping it: it runs in
         // the first frame in which the component is enabled.
         a->SetEnabled(false);
         h.Frame();
         a->SetEnabled(true);
         h.Frame();
     },
     {"A:Awake", "A:OnEnable", "A:OnDisable", "--", "A:OnEnable", "--", "A:Start", "A:Update",
      "A:LateUpdate"}},
    {"DeactivatingAParentStopsItsChildren",
     [](Harness& h) {
         Recorder* p = h.Make("P");
         SceneObject* c = h.world.CreateObject("C", &p->transform());
         c->AddComponent<Recorder>();
         h.Frame();
         // The child's own active flag is untouched, yet it gets OnDisable as well, after its
         // parent and before the next frame begins.
         p->object().SetActive(false);
         h.Frame();
     },
     {"P:Awake", "P:OnEnable", "C:Awake", "C:OnEnable", "--", "P:Start", "C:Start", "P:Update",
      "C:Update", "P:LateUpdate", "C:LateUpdate", "P:OnDisable", "C:OnDisable", "--"}},
    {"DestroyLaterObjectInTheMiddleOfAFrame",
     [](Harness& h) {
         Recorder* b = h.Make("B");
         Recorder* a = h.Make("A");
         h.Frame();
         // B was created first and so updates first. A then loses its Update and LateUpdate in
         // that same frame, and its destruction handlers run at the frame's end. In the third
         // frame the Ref reads null, and the log shows that destroying null changes nothing.
         b->onUpdate = [target = Ref<SceneObject>(&a->object())](Recorder& self) {
             self.world()->Destroy(target.get());
         };
         h.Frame();
         h.Frame();
     },
     {"B:Awake", "B:OnEnable", "A:Awake", "A:OnEnable", "--", "B:Start", "A:Start", "B:Update",
      "A:Update", "B:LateUpdate", "A:LateUpdate", "--", "B:Update", "B:LateUpdate", "A:OnDisable",
      "A:OnDestroy", "--", "B:Update", "B:LateUpdate"}},
    {"DestroyEarlierObjectInTheMiddleOfAFrame",
     [](Harness& h) {
         Recorder* a = h.Make("A");
         Recorder* b = h.Make("B");
         h.Frame();
         // Here A has already updated when B destroys it, so it loses just its LateUpdate.
         b->onUpdate = [target = Ref<SceneObject>(&a->object())](Recorder& self) {
             self.world()->Destroy(target.get());
         };
         h.Frame();
     },
     {"A:Awake", "A:OnEnable", "B:Awake", "B:OnEnable", "--", "A:Start", "B:Start", "A:Update",
      "B:Update", "A:LateUpdate", "B:LateUpdate", "--", "A:Update", "B:Update", "B:LateUpdate",
      "A:OnDisable", "A:OnDestroy"}},
    {"DestroyedBeforeItsFirstFrame",
     [](Harness& h) {
         Recorder* a = h.Make("A");
         // A has woken but not started. Start never runs, while OnDisable and OnDestroy still do,
         // at the end of the first frame.
         h.world.Destroy(&a->object());
         h.Frame();
         h.Frame();
     },
     {"A:Awake", "A:OnEnable", "--", "A:OnDisable", "A:OnDestroy", "--"}},
    {"CreateDuringAHandler",
     [](Harness& h) {
         Recorder* b = h.Make("B");
         h.Frame();
         b->onUpdate = [](Recorder& self) {
             // Clearing the handler makes this a single creation; otherwise every later update of
             // B would add another C.
             self.onUpdate = nullptr;
             // C wakes inside AddComponent, between B's Update and LateUpdate, but joins the frame
             // calls in the next frame, where its Start precedes all updates.
             self.world()->CreateObject("C")->AddComponent<Recorder>();
         };
         h.Frame();
         h.Frame();
     },
     {"B:Awake", "B:OnEnable", "--", "B:Start", "B:Update", "B:LateUpdate", "--", "B:Update",
      "C:Awake", "C:OnEnable", "B:LateUpdate", "--", "C:Start", "B:Update", "C:Update",
      "B:LateUpdate", "C:LateUpdate"}},
    {"DestroyTheObjectRunningATask",
     [](Harness& h) {
         Recorder* a = h.Make("A");
         // The task is started from Start, yet its first entry follows Update: tasks run between
         // Update and LateUpdate.
         a->onStart = [](Recorder& self) { self.StartTask(LogEveryStep(&self)); };
         h.Frame();
         h.Frame();
         // Destroying itself in Update stops the task before its turn in the same frame, so no
         // "A:task" follows the last "A:Update".
         a->onUpdate = [](Recorder& self) { self.world()->Destroy(&self.object()); };
         h.Frame();
         h.Frame();
     },
     {"A:Awake", "A:OnEnable", "--", "A:Start", "A:Update", "A:task", "A:LateUpdate", "--",
      "A:Update", "A:task", "A:LateUpdate", "--", "A:Update", "A:OnDisable", "A:OnDestroy", "--"}},
    {"DestroyingAParentDestroysTheSubtreeParentsFirst",
     [](Harness& h) {
         Recorder* p = h.Make("P");
         SceneObject* c = h.world.CreateObject("C", &p->transform());
         c->AddComponent<Recorder>();
         h.Frame();
         // P gets both OnDisable and OnDestroy before C gets either. The hooks are grouped by
         // object, not by kind.
         h.world.Destroy(&p->object());
         h.world.Destroy(c);  // queued twice: the handlers still run once
         h.Frame();
     },
     {"P:Awake", "P:OnEnable", "C:Awake", "C:OnEnable", "--", "P:Start", "C:Start", "P:Update",
      "C:Update", "P:LateUpdate", "C:LateUpdate", "--", "P:OnDisable", "P:OnDestroy", "C:OnDisable",
      "C:OnDestroy"}},
};

// The scenario name becomes part of the test name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Scenarios, LifecycleOrder, ::testing::ValuesIn(kScenarios),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Lifecycle, DestroyAfterADelayWaitsForGameTime) {
    Harness h;
    Recorder* a = h.Make("A");
    h.world.Destroy(&a->object(), 0.04f);  // at t = 0: due at 0.04
    Ref<SceneObject> ref(&a->object());
    h.Frame();  // t = 1/60
    h.Frame();  // t = 2/60
    EXPECT_NE(ref.get(), nullptr);
    h.Frame();  // t = 3/60: due, destroyed at the end of this frame
    EXPECT_EQ(ref.get(), nullptr);
}

TEST(Lifecycle, InstantiationDataIsReadableInAwake) {
    struct Reader : Component {
        InstanceData seen;
        void Awake() override { seen = object().instantiationData(); }
    };
    World world;
    // The template lives in a registry of its own, outside the world, and is declared after that
    // registry so that it is destroyed first.
    ObjectRegistry templates;
    SceneObject tpl(templates, "Tpl");
    tpl.AddComponent<Reader>();
    // Awake runs during this call, so the data has to be attached to the copy before its
    // components wake. Reader stores what it saw at that moment.
    SceneObject* copy = world.Instantiate(tpl, Vector3{1, 2, 3}, Quaternion::identity(), nullptr,
                                          {true, std::string("id"), std::uint8_t{7}});
    auto* r = copy->GetComponent<Reader>();
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->seen.size(), 3u);
    EXPECT_EQ(std::get<std::string>(r->seen[1]), "id");
    EXPECT_EQ(std::get<std::uint8_t>(r->seen[2]), 7);
    EXPECT_EQ(copy->transform().position(), (Vector3{1, 2, 3}));
}

TEST(Lifecycle, WorldTeardownRunsEveryDestructionHandlerOnce) {
    {
        // The inner scope ends the world before the log is compared. The log is cleared just
        // before that, which leaves only the teardown hooks.
        Harness h;
        h.Make("A");
        h.Make("B", false);  // never woke: no destruction handler
        h.Frame();
        gLog.clear();
    }
    EXPECT_EQ(gLog, (std::vector<std::string>{"A:OnDisable", "A:OnDestroy"}));
}

TEST(Lifecycle, FrameListsSkipComponentsWithoutTheHook) {
    struct OnlyUpdate : Component {
        void Update() override {}
    };
    World world;
    FrameLoop loop(world);
    // OnlyUpdate overrides a single hook, so it is listed for Update and costs nothing in the
    // other two phases.
    world.CreateObject()->AddComponent<OnlyUpdate>();
    loop.Step(0.02f);
    EXPECT_EQ(world.phaseListSize(Phase::Update), 1u);
    EXPECT_EQ(world.phaseListSize(Phase::LateUpdate), 0u);
    EXPECT_EQ(world.phaseListSize(Phase::FixedUpdate), 0u);
}

}  // namespace
}  // namespace engine
