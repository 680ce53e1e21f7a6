// The animation layer's public header: clips (AnimationClip.h), the clip player `Animation`
// for the simple cases (play a clip by name at a speed, with a wrap mode, optionally fading
// from the one before), and the `Animator`: parameters (float with damping, bool, trigger)
// driving states through transitions with cross-fades.
//
// Both pose their object's children in LateUpdate, after the frame's Update handlers have set
// speeds and parameters. Template names: "Animation", "Animator".
//
// An Animator in a template:
//     {"type": "Animator", "fields": {
//       "parameters": [{"name": "Start", "type": "Bool"}, {"name": "Vel", "type": "Float"}],
//       "states": [{"name": "Idle", "clip": "Models/Heli#idle"},
//                  {"name": "Flying", "clip": "Models/Heli#fly", "speed": 1.5}],
//       "transitions": [
//         {"from": "Idle", "to": "Flying", "duration": 0.3,
//          "conditions": [{"parameter": "Start", "mode": "If"}]},
//         {"from": "Flying", "to": "Idle", "duration": 0.5, "exitTime": 1,
//          "conditions": [{"parameter": "Vel", "mode": "Less", "threshold": 0.1}]}]}}
// A transition with an empty `from` leaves any state (except its own target). `exitTime`
// (>= 0) holds it until the state has played that many times its clip's length.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/scene/Scene.h"

namespace engine {

// One clip being played on an object: where it is and how it is read.
struct ClipPlayback {
    const AnimationClip* clip = nullptr;
    ClipBinding binding;
    float time = 0.0f;  // seconds since the clip started, before wrapping
    float speed = 1.0f;
    ClipWrap wrap = ClipWrap::Default;

    void Start(const AnimationClip& c, SceneObject& animated, float clipSpeed, ClipWrap w);
    float localTime() const { return clip ? clip->LocalTime(time, wrap) : 0.0f; }
    bool over() const { return clip == nullptr || clip->IsOver(time, wrap); }
};

// Plays clips by name: the `clips` it holds (and `clip`, the default one).
class Animation : public Component {
public:
    Asset<AnimationClip> clip;                // the default clip
    std::vector<Asset<AnimationClip>> clips;  // every clip it can play by name
    bool playAutomatically = true;            // plays `clip` when it starts
    float speed = 1.0f;                       // for clips started without their own speed
    ClipWrap wrapMode = ClipWrap::Default;

    static void DescribeFields(FieldTable& t);
    void Start() override;
    void LateUpdate() override;

    // Starts a clip by name from its beginning ("" = the default clip); false when there is
    // no clip of that name. With fadeLength > 0 the clip playing now fades out meanwhile.
    bool Play(std::string_view name = {});
    bool Play(std::string_view name, float clipSpeed);
    bool CrossFade(std::string_view name, float fadeLength = 0.3f);
    void Stop();
    bool isPlaying() const { return _current.clip != nullptr; }
    bool IsPlaying(std::string_view name) const;
    // The clip playing now and its speed (changeable while it plays).
    const AnimationClip* current() const { return _current.clip; }
    float currentSpeed() const { return _current.speed; }
    void SetCurrentSpeed(float s) { _current.speed = s; }
    float currentTime() const { return _current.time; }
    const AnimationClip* FindClip(std::string_view name) const;

private:
    bool Begin(std::string_view name, float clipSpeed, float fade);
    ClipPlayback _current;
    ClipPlayback _previous;
    float _fade = 0.0f;
    float _fadeLength = 0.0f;
};

enum class AnimatorParameterType : std::uint8_t { Float, Bool, Trigger };
enum class AnimatorConditionMode : std::uint8_t { If, IfNot, Greater, Less };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0.0f;
    bool defaultBool = false;
    static void DescribeFields(FieldTable& t);
};

struct AnimatorCondition {
    std::string parameter;
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0.0f;
    static void DescribeFields(FieldTable& t);
};

struct AnimatorState {
    std::string name;
    Asset<AnimationClip> clip;  // none: the state holds the pose it finds
    float speed = 1.0f;
    ClipWrap wrap = ClipWrap::Default;
    static void DescribeFields(FieldTable& t);
};

struct AnimatorTransition {
    std::string from;  // "" = any state
    std::string to;
    float duration = 0.25f;  // cross-fade, seconds
    float exitTime = -1.0f;  // in plays of the state's clip; < 0: any time
    std::vector<AnimatorCondition> conditions;
    static void DescribeFields(FieldTable& t);
};

class Animator : public Component {
public:
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::string defaultState;  // "" = the first state
    float speed = 1.0f;

    static void DescribeFields(FieldTable& t);
    // Transitions and the default state name states the animator has.
    static void CheckFields(const Animator& animator, std::vector<FieldProblem>& problems);
    void Awake() override;
    void LateUpdate() override;

    // Parameters by name; unknown names are ignored (and read as 0 / false).
    void SetFloat(std::string_view name, float value);
    // Moves the float toward `value`, damped over `dampTime` seconds for a frame of
    // `deltaTime` seconds (a critically damped spring, as Mathf::SmoothDamp).
    void SetFloat(std::string_view name, float value, float dampTime, float deltaTime);
    float GetFloat(std::string_view name) const;
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    // A trigger stays set until a transition uses it (or ResetTrigger).
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);

    // The state playing now ("" before the first frame with states), and the one fading out.
    const std::string& currentState() const;
    bool isInTransition() const { return _fadeLength > 0.0f && _fade < _fadeLength; }
    // Seconds in the current state times its speed, divided by its clip's length.
    float normalizedTime() const;
    // Jumps to a state by name at once, or fading over `duration` seconds; false when there
    // is no such state.
    bool Play(std::string_view state, float duration = 0.0f);

    // Advances by `deltaTime` seconds and poses the children (LateUpdate does this with the
    // frame's time).
    void Step(float deltaTime);

private:
    struct Value {
        float f = 0.0f;
        bool b = false;
        float velocity = 0.0f;  // of the damped float
    };
    int FindParameter(std::string_view name) const;
    int FindState(std::string_view name) const;
    void Enter(int state, float duration);
    const AnimationClip* Bound(int state);
    bool Check(const AnimatorTransition& t) const;

    std::vector<Value> _values;
    std::vector<ClipBinding> _bindings;  // per state, made on first entry
    std::vector<std::uint8_t> _bound;
    std::vector<int> _transitionFrom;  // state index per transition, -1 any, -2 unknown
    std::vector<int> _transitionTo;
    int _current = -1;
    int _previous = -1;
    float _time = 0.0f;
    float _previousTime = 0.0f;
    float _fade = 0.0f;
    float _fadeLength = 0.0f;
};

// Registers Animation and Animator, and the AnimationClip loader.
void RegisterAnimationComponents();
void RegisterAnimationLoaders(AssetDatabase& db);

}  // namespace engine

RS_ENUM_NAMES(engine::AnimatorParameterType, {"Float", 0}, {"Bool", 1}, {"Trigger", 2});
RS_ENUM_NAMES(engine::AnimatorConditionMode, {"If", 0}, {"IfNot", 1}, {"Greater", 2}, {"Less", 3});
