// Animation: track sampling and wrapping, the JSON clip form and its errors, the clip player
// and the Animator (parameters, damping, transitions, cross-fades) on objects in a world, with
// clips from JSON files and from a model's animations.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/animation/Animation.h"
#include "engine/app/App.h"
#include "engine/app/MediaSystem.h"
#include "engine/time/Time.h"

// Pointers below are checked by ASSERTs the optimiser cannot see through.
#pragma GCC diagnostic ignored "-Wnull-dereference"

namespace engine {
namespace {

// Keys are unevenly spaced, at 0, 1 and 3 s, and each segment moves a different axis, x first and
// then y, so a sample taken from the wrong segment shows in the result.
AnimationTrack Track(KeyInterpolation interpolation) {
    AnimationTrack t;
    t.property = KeyProperty::Position;
    t.interpolation = interpolation;
    t.times = {0.0f, 1.0f, 3.0f};
    t.values = {Vector4(0, 0, 0, 0), Vector4(10, 0, 0, 0), Vector4(10, 4, 0, 0)};
    return t;
}

TEST(AnimationTrack, SamplesLinearAndStepBetweenAndOutsideTheKeys) {
    struct Case {
        KeyInterpolation interpolation;
        float time;
        Vector3 expected;
    };
    // Linear at 0.25 is a quarter of the way to x = 10, so 2.5; at 2.0 it is halfway between the
    // keys at 1 and 3, so y = 2. Step holds the earlier key until the next key's exact time: 2.9
    // still gives the second key, 3.0 the third. Times outside the keys take the nearest end key.
    const Case cases[] = {
        {KeyInterpolation::Linear, -1.0f, {0, 0, 0}},
        {KeyInterpolation::Linear, 0.25f, {2.5f, 0, 0}},
        {KeyInterpolation::Linear, 1.0f, {10, 0, 0}},
        {KeyInterpolation::Linear, 2.0f, {10, 2, 0}},
        {KeyInterpolation::Linear, 9.0f, {10, 4, 0}},
        {KeyInterpolation::Step, 0.99f, {0, 0, 0}},
        {KeyInterpolation::Step, 1.0f, {10, 0, 0}},
        {KeyInterpolation::Step, 2.9f, {10, 0, 0}},
        {KeyInterpolation::Step, 3.0f, {10, 4, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        const Vector4 v = Track(c.interpolation).Sample(c.time);
        EXPECT_EQ(Vector3(v.x, v.y, v.z), c.expected);
    }
}

TEST(AnimationTrack, RotationBlendsAlongTheShorterArc) {
    AnimationTrack t;
    t.property = KeyProperty::Rotation;
    const Quaternion a = Quaternion::Euler(0, 170, 0);
    // -170 degrees is the same as 190: the short way from 170 passes through 180.
    const Quaternion b = Quaternion::Euler(0, -170, 0);
    t.times = {0.0f, 1.0f};
    // Negating all four components of a quaternion leaves its rotation unchanged, so the second
    // key still means -170 degrees.
    t.values = {Vector4(a.x, a.y, a.z, a.w), Vector4(-b.x, -b.y, -b.z, -b.w)};
    const Vector4 v = t.Sample(0.5f);
    EXPECT_LT(Quaternion::Angle(Quaternion(v.x, v.y, v.z, v.w), Quaternion::Euler(0, 180, 0)),
              0.1f);
}

TEST(AnimationClip, WrapModesMapTimeIntoTheClip) {
    AnimationClip clip;
    clip.length = 2.0f;
    struct Case {
        ClipWrap wrap;
        float time;
        float expected;
        bool over;
    };
    // The clip is 2 s long. Loop takes the remainder, also for negative times: -0.5 becomes 1.5,
    // and 4.0 becomes 0, not 2. PingPong has a period of 4 s: 2.5 is 0.5 s into the way back, so
    // 1.5, and 4.5 is 0.5 into the next round. Once and ClampForever both stop at 2, but only Once
    // reports that it is over.
    const Case cases[] = {
        {ClipWrap::Loop, 2.5f, 0.5f, false},         {ClipWrap::Loop, 4.0f, 0.0f, false},
        {ClipWrap::PingPong, 2.5f, 1.5f, false},     {ClipWrap::PingPong, 4.5f, 0.5f, false},
        {ClipWrap::Once, 2.5f, 2.0f, true},          {ClipWrap::Once, 1.0f, 1.0f, false},
        {ClipWrap::ClampForever, 9.0f, 2.0f, false}, {ClipWrap::Loop, -0.5f, 1.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.wrap) << " at " << c.time);
        EXPECT_NEAR(clip.LocalTime(c.time, c.wrap), c.expected, 1e-5f);
        EXPECT_EQ(clip.IsOver(c.time, c.wrap), c.over);
    }
    // Default defers to the clip's own wrap mode; an explicit mode from the caller overrides it.
    clip.wrap = ClipWrap::Once;
    EXPECT_EQ(clip.EffectiveWrap(ClipWrap::Default), ClipWrap::Once);
    EXPECT_EQ(clip.EffectiveWrap(ClipWrap::Loop), ClipWrap::Loop);
}

// Used both as text for the parser and as the gear_up.json that the world tests play. Rotation
// values are Euler angles in degrees, so gear's x angle is 90 times the clip time. The wheel's
// Step key jumps at 0.5 s. The comment line inside the JSON is part of the input, so the parser
// has to accept it.
const char* const kGearClip = R"({
  // gear folds in one second, then the clip holds
  "name": "gear_up",
  "wrap": "Once",
  "tracks": [
    {"path": "gear", "property": "rotation", "times": [0, 1], "values": [[0, 0, 0], [90, 0, 0]]},
    {"path": "gear/wheel", "property": "position", "interpolation": "Step",
     "times": [0, 0.5], "values": [[0, 0, 0], [0, 1, 0]]},
    {"path": "", "property": "scale", "times": [0, 1], "values": [[1, 1, 1], [2, 2, 2]]}
  ]
})";

TEST(AnimationClip, ParsesTheJsonForm) {
    std::vector<LoadError> errors;
    auto clip = AnimationClip::Parse(kGearClip, "gear.json", errors);
    ASSERT_TRUE(clip) << errors.front().ToString();
    EXPECT_EQ(clip->name, "gear_up");
    EXPECT_EQ(clip->wrap, ClipWrap::Once);
    // The JSON gives no length; it comes from the last key time, 1.
    EXPECT_EQ(clip->length, 1.0f);
    ASSERT_EQ(clip->tracks.size(), 3u);
    // The three Euler angles of the file are stored as a quaternion, which is why the sample's
    // four components can be used as one directly.
    const Vector4 end = clip->tracks[0].Sample(1.0f);
    EXPECT_LT(
        Quaternion::Angle(Quaternion(end.x, end.y, end.z, end.w), Quaternion::Euler(90, 0, 0)),
        0.01f);
    EXPECT_EQ(clip->tracks[1].interpolation, KeyInterpolation::Step);
    EXPECT_EQ(clip->tracks[2].path, "");
}

TEST(AnimationClip, BrokenJsonSaysWhereAndWhat) {
    struct Case {
        const char* text;
        const char* pointer;
    };
    // Each text holds a single mistake, and the pointer names the narrowest place to blame: a
    // count mismatch points at the values array, a time that goes backwards at the second key
    // (times/1), a vector with too few numbers at that one value.
    const Case cases[] = {
        {"[1, 2]", ""},
        {R"({"tracks": 3})", "/tracks"},
        {R"({"wrap": "Sometimes", "tracks": []})", "/wrap"},
        {R"({"tracks": [{"property": "colour", "times": [0], "values": [[0,0,0]]}]})",
         "/tracks/0/property"},
        {R"({"tracks": [{"property": "scale", "times": [0, 1], "values": [[1,1,1]]}]})",
         "/tracks/0/values"},
        {R"({"tracks": [{"property": "scale", "times": [1, 0.5], "values": [[1,1,1],[2,2,2]]}]})",
         "/tracks/0/times/1"},
        {R"({"tracks": [{"property": "position", "times": [0], "values": [[1, 1]]}]})",
         "/tracks/0/values/0"},
        {R"({"length": -2, "tracks": []})", "/length"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<LoadError> errors;
        EXPECT_EQ(AnimationClip::Parse(c.text, "bad.json", errors), nullptr);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].file, "bad.json");
        EXPECT_EQ(errors[0].pointer, c.pointer);
    }
}

// --- in a world ---------------------------------------------------------------------------

struct AnimationWorld : ::testing::Test {
    std::filesystem::path root;
    std::unique_ptr<AssetDatabase> db;
    std::unique_ptr<World> world;
    std::unique_ptr<FrameLoop> loop;

    AnimationWorld() {
        RegisterEngineComponents();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = std::filesystem::path(RS_TEST_OUTPUT_DIR) / "assets" / info->name();
        // Clears what an earlier run left behind, so a stale template or model can't satisfy a
        // load.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "templates");
        std::filesystem::create_directories(root / "Animations");
        std::ofstream(root / "Animations" / "gear_up.json") << kGearClip;
        // Moves gear from x = 0 to 4 in one second, so x is 4 times the clip time. It names no
        // wrap mode; the tests below rely on it looping.
        std::ofstream(root / "Animations" / "slide.json") << R"({"name": "slide", "tracks": [
            {"path": "gear", "property": "position", "times": [0, 1], "values": [[0,0,0],[4,0,0]]}]})";
        db = std::make_unique<AssetDatabase>(root);
        RegisterMediaLoaders(*db);
        world = std::make_unique<World>();
        db->Serve(*world);
        loop = std::make_unique<FrameLoop>(*world);
        Clock::Reset();
    }
    ~AnimationWorld() override {
        // The loop holds a reference to the world, so it goes first. The database serves the world
        // and is destroyed after it, as a member.
        loop.reset();
        world.reset();
        Clock::Reset();
    }
    // Writes a template with the given components on the root and the children gear and
    // gear/wheel, then returns a live instance of it. The argument is the inside of a JSON array,
    // so several components can be passed with commas between them. A failed load gives null,
    // which callers must check. The temporary stream closes at the end of its statement, so the
    // file is complete before LoadTemplate reads it.
    SceneObject* Rig(const std::string& components) {
        std::ofstream(root / "templates" / "Rig.json")
            << R"({"name": "Rig", "components": [)" + components + R"(],
          "children": [{"name": "gear", "children": [{"name": "wheel"}]}]})";
        SceneObject* t = db->LoadTemplate("Rig");
        EXPECT_NE(t, nullptr);
        return t ? world->Instantiate(*t) : nullptr;
    }
    // Time advances by dt and not by the real clock: at the default step, Frames(5) is half a
    // second however fast the test runs.
    void Frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) {
            loop->Step(dt);
        }
    }
};

TEST_F(AnimationWorld, ClipPlayerPlaysByNameAtItsSpeedAndEndsOnTheLastPose) {
    SceneObject* rig = Rig(R"({"type": "Animation", "fields": {"clip": "Animations/gear_up",
        "clips": ["Animations/slide"], "playAutomatically": false}})");
    ASSERT_TRUE(rig);
    auto* anim = rig->GetComponent<Animation>();
    ASSERT_TRUE(anim);
    Transform& gear = *rig->transform().Find("gear");
    Transform& wheel = *rig->transform().Find("gear/wheel");
    // A name that isn't among the player's clips is refused by the return value.
    EXPECT_FALSE(anim->Play("nothing"));
    ASSERT_TRUE(anim->Play("gear_up", 2.0f));
    Frames(2);  // 0.2 s at speed 2: 0.4 s into the clip
    EXPECT_NEAR(gear.localEulerAngles().x, 36.0f, 0.5f);
    EXPECT_EQ(wheel.localPosition(), Vector3(0, 0, 0));  // step key at 0.5 not reached
    // The third frame brings the clip to 0.6 s, past the wheel's key at 0.5.
    Frames(1);
    EXPECT_EQ(wheel.localPosition(), Vector3(0, 1, 0));
    EXPECT_TRUE(anim->IsPlaying("gear_up"));
    // Six frames at speed 2 make 1.2 s, beyond the 1 s clip. Playing ends, but the objects keep
    // the last pose, with gear at 90 degrees and the rig's own scale at 2.
    Frames(3);
    EXPECT_FALSE(anim->isPlaying());  // Once: over
    EXPECT_NEAR(gear.localEulerAngles().x, 90.0f, 0.5f);
    EXPECT_EQ(rig->transform().localScale(), Vector3(2, 2, 2));

    // A looping clip keeps going; a destroyed target is skipped, not touched.
    ASSERT_TRUE(anim->Play("slide"));
    Frames(15);
    EXPECT_TRUE(anim->IsPlaying("slide"));
    // 15 frames are 1.5 s, which loops to 0.5 s in the clip: x = 4 * 0.5 = 2.
    EXPECT_NEAR(gear.localPosition().x, 2.0f, 1e-3f);
    // The gear reference points into the destroyed object, so from here on only the player's state
    // is checked.
    world->Destroy(&gear.object());
    Frames(3);
    EXPECT_TRUE(anim->isPlaying());
}

TEST_F(AnimationWorld, ClipPlayerCrossFadeBlendsThenHandsOver) {
    SceneObject* rig = Rig(R"({"type": "Animation", "fields": {"clip": "Animations/slide",
        "clips": ["Animations/gear_up"]}})");
    ASSERT_TRUE(rig);
    auto* anim = rig->GetComponent<Animation>();
    Frames(5);  // playing automatically from the first frame: slide at 0.5 s
    ASSERT_TRUE(anim->IsPlaying("slide"));
    Transform& gear = *rig->transform().Find("gear");
    EXPECT_NEAR(gear.localPosition().x, 2.0f, 1e-3f);
    ASSERT_TRUE(anim->CrossFade("gear_up", 0.4f));
    Frames(2);  // half way through the fade: the rotation is half of gear_up's pose
    // After 0.2 s gear_up alone would give 18 degrees; at half weight, blended with the unrotated
    // gear, that is 9.
    EXPECT_NEAR(gear.localEulerAngles().x, 9.0f, 1.0f);
    Frames(3);
    EXPECT_TRUE(anim->IsPlaying("gear_up"));
    // The fade ended at 0.4 s, so this is the full pose of gear_up at 0.5 s: 45 degrees. Its time
    // has run since CrossFade was called, not since the fade ended.
    EXPECT_NEAR(gear.localEulerAngles().x, 45.0f, 1.0f);
}

// A transition or default state naming a state the animator does not have is an asset error at
// its place in the file (the program's exit code shows it); the rest of the animator still works.
TEST_F(AnimationWorld, AnimatorNamesOfUnknownStatesAreAssetErrors) {
    SceneObject* rig = Rig(R"({"type": "Animator", "fields": {
        "states": [{"name": "Idle"}, {"name": "Slide", "clip": "Animations/slide"}],
        "defaultState": "Sleep",
        "transitions": [{"from": "Idle", "to": "Slide"}, {"from": "Idel", "to": "Slide"},
                        {"to": "Fly"}]}})");
    ASSERT_NE(rig, nullptr);
    // Errors are compared by index: those of the transitions come first, in list order, and
    // defaultState last, although it stands before them in the JSON.
    const struct {
        const char* pointer;
        const char* name;
    } expected[] = {{"/components/0/fields/transitions/1/from", "\"Idel\" is none"},
                    {"/components/0/fields/transitions/2/to", "\"Fly\" is none"},
                    {"/components/0/fields/defaultState", "\"Sleep\" is none"}};
    ASSERT_EQ(db->errors().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const LoadError& e = db->errors()[i];
        EXPECT_NE(e.file.find("Rig.json"), std::string::npos) << e.ToString();
        EXPECT_EQ(e.pointer, expected[i].pointer);
        EXPECT_NE(e.message.find(expected[i].name), std::string::npos) << e.ToString();
    }
    // Idle to Slide has no conditions, so it needs no parameter to fire.
    Frames(2);
    EXPECT_EQ(rig->GetComponent<Animator>()->currentState(), "Slide") << "the good one fires";
}

// Slide starts only when both of its conditions hold. The last transition has no "from", so it can
// start in any state. Fold is the name of both a trigger and a state, and that state plays gear_up
// at twice its speed. Idle has no clip.
const char* const kAnimator = R"({"type": "Animator", "fields": {
    "parameters": [{"name": "Start", "type": "Bool"}, {"name": "Vel", "type": "Float"},
                   {"name": "Fold", "type": "Trigger"}],
    "states": [{"name": "Idle"},
               {"name": "Slide", "clip": "Animations/slide"},
               {"name": "Fold", "clip": "Animations/gear_up", "speed": 2}],
    "transitions": [
      {"from": "Idle", "to": "Slide", "duration": 0,
       "conditions": [{"parameter": "Start", "mode": "If"},
                      {"parameter": "Vel", "mode": "Greater", "threshold": 0.5}]},
      {"from": "Slide", "to": "Idle", "duration": 0, "exitTime": 1,
       "conditions": [{"parameter": "Start", "mode": "IfNot"}]},
      {"to": "Fold", "duration": 0.2, "conditions": [{"parameter": "Fold", "mode": "If"}]}
    ]}})";

TEST_F(AnimationWorld, AnimatorFollowsItsParametersThroughTransitions) {
    SceneObject* rig = Rig(kAnimator);
    ASSERT_TRUE(rig);
    auto* a = rig->GetComponent<Animator>();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->currentState(), "Idle");
    a->SetBool("Start", true);
    // The animator is stepped directly and not through the frame loop, so each test chooses the
    // exact time of every step.
    a->Step(0.1f);
    EXPECT_EQ(a->currentState(), "Idle");  // Vel is not above 0.5 yet
    a->SetFloat("Vel", 1.0f);
    a->Step(0.25f);
    EXPECT_EQ(a->currentState(), "Slide");
    // The step that takes the transition also plays the new state for its whole length: 0.25 s of
    // slide gives x = 4 * 0.25 = 1.
    EXPECT_NEAR(rig->transform().Find("gear")->localPosition().x, 1.0f, 1e-4f);
    a->SetBool("Start", false);
    a->Step(0.25f);
    EXPECT_EQ(a->currentState(), "Slide");  // exit time: one whole play first
    // 0.25 + 0.25 + 0.5 brings Slide to 1.0 s, one whole play, which is what exitTime 1 asks for.
    // By the step after that, the animator is back in Idle.
    a->Step(0.5f);
    a->Step(0.1f);
    EXPECT_EQ(a->currentState(), "Idle");

    // The trigger fires the any-state transition once and is used up by it.
    a->SetTrigger("Fold");
    a->Step(0.1f);
    // During a transition currentState already names the target. GetBool also reads triggers, and
    // false here shows that this one was consumed.
    EXPECT_EQ(a->currentState(), "Fold");
    EXPECT_TRUE(a->isInTransition());
    EXPECT_FALSE(a->GetBool("Fold"));
    a->Step(0.1f);
    EXPECT_FALSE(a->isInTransition());
    // The 0.2 s fade is over and the state has played 0.2 s at speed 2, so 0.4 s of the clip: 0.4
    // * 90 = 36. With the trigger used up, the any-state transition doesn't start Fold again.
    EXPECT_NEAR(rig->transform().Find("gear")->localEulerAngles().x, 36.0f, 0.5f);
    EXPECT_EQ(a->currentState(), "Fold");
}

TEST_F(AnimationWorld, AnimatorCrossFadeBlendsThePoses) {
    SceneObject* rig = Rig(kAnimator);
    ASSERT_TRUE(rig);
    auto* a = rig->GetComponent<Animator>();
    // Play switches states without any transition or parameter. Start is false here, so Slide
    // would be free to return to Idle after one whole play; a step of 0.5 s stays short of that.
    ASSERT_TRUE(a->Play("Slide"));
    a->Step(0.5f);  // gear at x = 2
    ASSERT_TRUE(a->Play("Fold", 1.0f));
    a->Step(0.5f);
    // Half way through the fade: Fold keys no position, so that stays Slide's; the rotation
    // is half of Fold's.
    Transform& gear = *rig->transform().Find("gear");
    EXPECT_TRUE(a->isInTransition());
    EXPECT_NEAR(gear.localEulerAngles().x, 45.0f, 1.0f);  // fold (speed 2) at 1 s = 90, × 0.5
    // 1.1 s in total is past the 1 s fade, so Fold has full weight, and its clip, long past its
    // end, holds 90 degrees.
    a->Step(0.6f);
    EXPECT_FALSE(a->isInTransition());
    EXPECT_NEAR(gear.localEulerAngles().x, 90.0f, 0.5f);
}

// Runs the damped SetFloat beside a plain SmoothDamp with the same target, smoothing time and
// step, and expects equal results. The animator must therefore keep a velocity for the parameter
// between calls, as the local velocity does for the reference. Step is never called: the time
// comes from SetFloat's last argument, 30 * 0.02 = 0.6 s in all.
TEST_F(AnimationWorld, DampedFloatApproachesLikeSmoothDamp) {
    SceneObject* rig = Rig(kAnimator);
    ASSERT_TRUE(rig);
    auto* a = rig->GetComponent<Animator>();
    float last = 0.0f;
    float velocity = 0.0f;
    float reference = 0.0f;
    for (int i = 0; i < 30; ++i) {
        a->SetFloat("Vel", 10.0f, 0.1f, 0.02f);
        reference = Mathf::SmoothDamp(reference, 10.0f, velocity, 0.1f, 0.02f,
                                      std::numeric_limits<float>::infinity());
        // The value may only rise towards the target, never fall back.
        EXPECT_GE(a->GetFloat("Vel"), last);
        last = a->GetFloat("Vel");
    }
    EXPECT_FLOAT_EQ(last, reference);
    EXPECT_GT(last, 9.0f);
    a->SetFloat("Vel", 3.0f);  // undamped: at once
    EXPECT_EQ(a->GetFloat("Vel"), 3.0f);
    // Setting a parameter that the animator doesn't declare doesn't create it: reading it gives 0,
    // not the 1 just set.
    a->SetFloat("Unknown", 1.0f);
    EXPECT_EQ(a->GetFloat("Unknown"), 0.0f);
}

TEST_F(AnimationWorld, ModelAnimationsPlayOnTheModelsObjects) {
    Model m;
    m.name = "Rotor";
    // Nodes refer to each other by index, so parent and child lists must agree: root lists child
    // 1, and rotor names parent 0.
    m.nodes = {{"root", -1, {1}, {}, Quaternion::identity(), Vector3::one(), -1},
               {"rotor", 0, {}, {}, Quaternion::identity(), Vector3::one(), -1}};
    m.roots = {0};
    ModelAnimation spin{"spin", {}};
    const Quaternion half = Quaternion::Euler(0, 90, 0);
    // The leading 1 is the index of rotor in m.nodes. The keys are quaternions, from no rotation
    // to 90 degrees about y over one second.
    spin.channels.push_back({1,
                             KeyProperty::Rotation,
                             KeyInterpolation::Linear,
                             {0.0f, 1.0f},
                             {Vector4(0, 0, 0, 1), Vector4(half.x, half.y, half.z, half.w)}});
    m.animations.push_back(spin);
    std::string error;
    // The file must exist before the rig is built, because both of its components load from it.
    // The part after # in the clip name picks one of the model's animations.
    ASSERT_TRUE(SaveModelGlb(m, root / "Models" / "Rotor.glb", error)) << error;
    SceneObject* rig = Rig(R"({"type": "ModelInstance", "fields": {"model": "Models/Rotor"}},
        {"type": "Animation", "fields": {"clip": "Models/Rotor#spin", "wrapMode": "ClampForever"}})");
    ASSERT_TRUE(rig);
    Frames(5);
    Transform* rotor = rig->transform().Find("root/rotor");
    ASSERT_TRUE(rotor);
    // Five frames are 0.5 s, half of the one-second turn: 45 degrees.
    EXPECT_NEAR(rotor->localEulerAngles().y, 45.0f, 1.0f);
    EXPECT_TRUE(db->errors().empty());

    // An animator listed before the ModelInstance still finds the model's objects (they are
    // built after it wakes).
    std::ofstream(root / "templates" / "Late.json") << R"({"name": "Late", "components": [
        {"type": "Animator", "fields": {"states": [{"name": "Spin", "clip": "Models/Rotor#spin"}]}},
        {"type": "ModelInstance", "fields": {"model": "Models/Rotor"}}]})";
    SceneObject* late = world->Instantiate(*db->LoadTemplate("Late"));
    ASSERT_TRUE(late);
    // The new object's animation starts from its own beginning, so it too is at 45 degrees after
    // 0.5 s, while the first rig has gone on to 1 s.
    Frames(5);
    EXPECT_NEAR(late->transform().Find("root/rotor")->localEulerAngles().y, 45.0f, 1.0f);

    // A model without that animation is a reported error, not a crash.
    auto missing = db->Load<AnimationClip>("Models/Rotor#fly");
    EXPECT_EQ(missing, nullptr);
    ASSERT_FALSE(db->errors().empty());
    EXPECT_EQ(db->errors().back().file, "Models/Rotor#fly");
}

}  // namespace
}  // namespace engine
