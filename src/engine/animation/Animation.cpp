/*
 * Poses scene objects from animation clips in two ways: Animation starts clips by name, while
 * Animator runs a state machine whose transitions depend on named parameters. Both advance in
 * LateUpdate and blend at most two clips, applying the outgoing one at full weight and then the
 * incoming one at a weight that grows to 1. Animator's Awake builds the run-time tables that lie
 * index for index beside the authored parameters, states and transitions, so it has to run before
 * parameters can be set or the machine can step. The functions at the end register the components
 * and the clip loader.
 */
#include "engine/animation/Animation.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/time/Time.h"

namespace engine {

// --- ClipPlayback -------------------------------------------------------------------------

void ClipPlayback::Start(const AnimationClip& c, SceneObject& animated, float clipSpeed,
                         ClipWrap w) {
    // Restarting the clip this slot is already bound to keeps the binding and resets just the
    // time, speed and wrap.
    if (binding.clip != &c) {
        binding.Bind(c, animated);
    }
    clip = &c;
    time = 0.0f;
    speed = clipSpeed;
    wrap = w;
}

// --- Animation ----------------------------------------------------------------------------

void Animation::DescribeFields(FieldTable& t) {
    t.Add("clip", &Animation::clip);
    t.Add("clips", &Animation::clips);
    t.Add("playAutomatically", &Animation::playAutomatically);
    t.Add("speed", &Animation::speed);
    t.Add("wrapMode", &Animation::wrapMode);
}

void Animation::Start() {
    // A clip that other code started before this point is left running instead of being replaced
    // by the default one.
    if (playAutomatically && clip.get() != nullptr && !isPlaying()) {
        Play();
    }
}

const AnimationClip* Animation::FindClip(std::string_view name) const {
    // An empty name stands for the default clip, which may be null; Begin then warns and returns
    // false.
    if (name.empty()) {
        return clip.get();
    }
    if (const AnimationClip* c = clip.get(); c != nullptr && c->name == name) {
        return c;
    }
    for (const Asset<AnimationClip>& a : clips) {
        if (const AnimationClip* c = a.get(); c != nullptr && c->name == name) {
            return c;
        }
    }
    return nullptr;
}

// Shared by Play and CrossFade. The speed and wrap mode are handed to the playback here, so later
// changes to the component's fields do not reach a clip already running. An unknown name leaves
// the current clip playing.
bool Animation::Begin(std::string_view name, float clipSpeed, float fade) {
    const AnimationClip* c = FindClip(name);
    if (c == nullptr) {
        spdlog::warn("Animation on \"{}\" has no clip \"{}\"", object().name(), name);
        return false;
    }
    // There must be a running clip to fade from. After Stop, or once a Once clip has ended, a
    // CrossFade starts at full weight like Play.
    if (fade > 0.0f && _current.clip != nullptr) {
        // The swap takes the outgoing clip's time and binding along, so it plays on during the
        // fade. A clip still fading out from an earlier CrossFade is dropped, as there are just
        // two slots.
        std::swap(_previous, _current);
        _fade = 0.0f;
        _fadeLength = fade;
    } else {
        _previous.clip = nullptr;
        _fadeLength = 0.0f;
    }
    _current.Start(*c, object(), clipSpeed, wrapMode);
    // The first pose shows at once, not a frame later.
    _current.binding.Apply(_current.localTime(), _fadeLength > 0.0f ? 0.0f : 1.0f);
    return true;
}

bool Animation::Play(std::string_view name) {
    return Begin(name, speed, 0.0f);
}

bool Animation::Play(std::string_view name, float clipSpeed) {
    return Begin(name, clipSpeed, 0.0f);
}

bool Animation::CrossFade(std::string_view name, float fadeLength) {
    return Begin(name, speed, fadeLength);
}

void Animation::Stop() {
    _current.clip = nullptr;
    _previous.clip = nullptr;
    _fadeLength = 0.0f;
}

// During a cross-fade the incoming clip is the one that counts; the outgoing one is not reported.
bool Animation::IsPlaying(std::string_view name) const {
    return _current.clip != nullptr && (name.empty() || _current.clip->name == name);
}

void Animation::LateUpdate() {
    if (_current.clip == nullptr) {
        return;
    }
    const float dt = Clock::deltaTime();
    // Clip time is scaled by the speed, but the fade below runs on plain frame time: a 0.4 s fade
    // takes 0.4 s at any clip speed.
    _current.time += dt * _current.speed;
    float weight = 1.0f;
    if (_fadeLength > 0.0f && _previous.clip != nullptr) {
        _fade += dt;
        _previous.time += dt * _previous.speed;
        // With a fade length of 0.4 s and 0.1 s elapsed the weight is 0.25; the cap keeps a long
        // frame from pushing it past 1.
        weight = std::min(_fade / _fadeLength, 1.0f);
        // The outgoing pose goes first, at full weight, because the incoming clip is weighted over
        // it; the other order would overwrite the new pose.
        _previous.binding.Apply(_previous.localTime(), 1.0f);
        if (weight >= 1.0f) {
            _previous.clip = nullptr;
            _fadeLength = 0.0f;
        }
    }
    _current.binding.Apply(_current.localTime(), weight);
    if (_current.over()) {
        _current.clip = nullptr;  // a Once clip ends on its last pose
    }
}

// --- Animator records ---------------------------------------------------------------------

void AnimatorParameter::DescribeFields(FieldTable& t) {
    t.Add("name", &AnimatorParameter::name);
    t.Add("type", &AnimatorParameter::type);
    t.Add("defaultFloat", &AnimatorParameter::defaultFloat);
    t.Add("defaultBool", &AnimatorParameter::defaultBool);
}

void AnimatorCondition::DescribeFields(FieldTable& t) {
    t.Add("parameter", &AnimatorCondition::parameter);
    t.Add("mode", &AnimatorCondition::mode);
    t.Add("threshold", &AnimatorCondition::threshold);
}

void AnimatorState::DescribeFields(FieldTable& t) {
    t.Add("name", &AnimatorState::name);
    t.Add("clip", &AnimatorState::clip);
    t.Add("speed", &AnimatorState::speed);
    t.Add("wrap", &AnimatorState::wrap);
}

void AnimatorTransition::DescribeFields(FieldTable& t) {
    t.Add("from", &AnimatorTransition::from);
    t.Add("to", &AnimatorTransition::to);
    // A duration of 0 is allowed and makes Enter switch without a fade. exitTime below has no such
    // range, since a negative value means there is no exit time to wait for.
    t.Add("duration", &AnimatorTransition::duration, FieldRange::NotNegative());
    t.Add("exitTime", &AnimatorTransition::exitTime);
    t.Add("conditions", &AnimatorTransition::conditions);
}

// --- Animator -----------------------------------------------------------------------------

void Animator::DescribeFields(FieldTable& t) {
    t.Add("parameters", &Animator::parameters);
    t.Add("states", &Animator::states);
    t.Add("transitions", &Animator::transitions);
    t.Add("defaultState", &Animator::defaultState);
    t.Add("speed", &Animator::speed);
}

// Reports names that match no state. It needs only the authored lists, as FindState reads no
// run-time table, so it works before Awake.
void Animator::CheckFields(const Animator& a, std::vector<FieldProblem>& problems) {
    auto known = [&a](const std::string& name) { return a.FindState(name) >= 0; };
    for (std::size_t i = 0; i < a.transitions.size(); ++i) {
        const AnimatorTransition& t = a.transitions[i];
        // The path uses the field names from DescribeFields, so a bad target in the third
        // transition is reported at "/transitions/2/to".
        const std::string at = "/transitions/" + std::to_string(i);
        if (!t.from.empty() && !known(t.from)) {
            problems.push_back({at + "/from", fmt::format("expected the name of a state (or "
                                                          "\"\" for any); \"{}\" is none",
                                                          t.from)});
        }
        if (!known(t.to)) {
            problems.push_back(
                {at + "/to", fmt::format("expected the name of a state; \"{}\" is none", t.to)});
        }
    }
    if (!a.defaultState.empty() && !known(a.defaultState)) {
        problems.push_back({"/defaultState", fmt::format("expected the name of a state; \"{}\" "
                                                         "is none",
                                                         a.defaultState)});
    }
}

void Animator::Awake() {
    _values.assign(parameters.size(), Value{});
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        _values[i].f = parameters[i].defaultFloat;
        _values[i].b = parameters[i].defaultBool;
    }
    _bindings.assign(states.size(), ClipBinding{});
    _bound.assign(states.size(), 0);
    _transitionFrom.clear();
    _transitionTo.clear();
    for (const AnimatorTransition& t : transitions) {
        const int from = t.from.empty() ? -1 : FindState(t.from);
        const int to = FindState(t.to);
        if ((!t.from.empty() && from < 0) || to < 0) {
            spdlog::error("Animator on \"{}\": transition \"{}\" -> \"{}\" names an unknown state",
                          object().name(), t.from, t.to);
        }
        // An unknown source is stored as -2, apart from the -1 of "any state"; otherwise a
        // misspelt name would let the transition fire from everywhere. Entries are pushed even for
        // broken transitions, to keep the indices in line with the authored list.
        _transitionFrom.push_back(!t.from.empty() && from < 0 ? -2 : from);
        _transitionTo.push_back(to);
    }
    _current = -1;
    _previous = -1;
    if (!states.empty()) {
        const int first = defaultState.empty() ? 0 : FindState(defaultState);
        // An unknown default state falls back to the first one. As _current was just set to -1,
        // there is nothing to fade from.
        Enter(first < 0 ? 0 : first, 0.0f);
    }
}

int Animator::FindParameter(std::string_view name) const {
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (parameters[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int Animator::FindState(std::string_view name) const {
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (states[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void Animator::SetFloat(std::string_view name, float value) {
    // The size check covers calls made before Awake, or parameters added after it, when a name can
    // be found but has no value slot yet.
    if (const int i = FindParameter(name); i >= 0 && static_cast<std::size_t>(i) < _values.size()) {
        _values[static_cast<std::size_t>(i)].f = value;
        // Clearing the velocity keeps a later damped call from carrying on with the momentum of an
        // earlier one.
        _values[static_cast<std::size_t>(i)].velocity = 0.0f;
    }
}

void Animator::SetFloat(std::string_view name, float value, float dampTime, float deltaTime) {
    const int i = FindParameter(name);
    if (i < 0 || static_cast<std::size_t>(i) >= _values.size()) {
        return;
    }
    Value& v = _values[static_cast<std::size_t>(i)];
    // Written as !(x > 0) so that NaN is caught too. Without a damping time the value is set at
    // once; without elapsed time it stays as it is.
    if (!(dampTime > 0.0f) || !(deltaTime > 0.0f)) {
        if (!(dampTime > 0.0f)) {
            v.f = value;
            v.velocity = 0.0f;
        }
        return;
    }
    // The velocity is kept per parameter between calls, so the smoothing continues from frame to
    // frame; infinity leaves its speed uncapped.
    v.f = Mathf::SmoothDamp(v.f, value, v.velocity, dampTime, deltaTime,
                            std::numeric_limits<float>::infinity());
}

float Animator::GetFloat(std::string_view name) const {
    const int i = FindParameter(name);
    return i >= 0 && static_cast<std::size_t>(i) < _values.size()
               ? _values[static_cast<std::size_t>(i)].f
               : 0.0f;
}

void Animator::SetBool(std::string_view name, bool value) {
    if (const int i = FindParameter(name); i >= 0 && static_cast<std::size_t>(i) < _values.size()) {
        _values[static_cast<std::size_t>(i)].b = value;
    }
}

bool Animator::GetBool(std::string_view name) const {
    const int i = FindParameter(name);
    return i >= 0 && static_cast<std::size_t>(i) < _values.size() &&
           _values[static_cast<std::size_t>(i)].b;
}

// A trigger is stored as a bool that Step clears when a transition using it fires. Until then it
// stays set, even if no transition can use it yet.
void Animator::SetTrigger(std::string_view name) {
    SetBool(name, true);
}

void Animator::ResetTrigger(std::string_view name) {
    SetBool(name, false);
}

const std::string& Animator::currentState() const {
    // The result is a reference, so the empty name needs storage that outlives the call.
    static const std::string none;
    return _current >= 0 ? states[static_cast<std::size_t>(_current)].name : none;
}

float Animator::normalizedTime() const {
    if (_current < 0) {
        return 0.0f;
    }
    const AnimationClip* c = states[static_cast<std::size_t>(_current)].clip.get();
    // The time is not wrapped, so a looping clip goes past 1: 3 s into a 2 s clip gives 1.5. A
    // state without a clip, or with one of zero length, stays at 0.
    return c != nullptr && c->length > 0.0f ? _time / c->length : 0.0f;
}

bool Animator::Play(std::string_view state, float duration) {
    const int s = FindState(state);
    if (s < 0) {
        return false;
    }
    Enter(s, duration);
    return true;
}

const AnimationClip* Animator::Bound(int state) {
    const auto s = static_cast<std::size_t>(state);
    const AnimationClip* c = states[s].clip.get();
    // Bound on first use, not on entry: the first state is entered while the object wakes,
    // possibly before the components that build its children (a ModelInstance) have.
    if (_bound[s] == 0 && c != nullptr) {
        _bindings[s].Bind(*c, object());
        _bound[s] = 1;
    }
    return c;
}

void Animator::Enter(int state, float duration) {
    // The cast turns a negative index into a huge one, so this one test refuses both ends of the
    // range.
    if (static_cast<std::size_t>(state) >= states.size()) {
        return;
    }
    if (_bindings.size() != states.size()) {  // states edited after Awake
        _bindings.assign(states.size(), ClipBinding{});
        _bound.assign(states.size(), 0);
    }
    // Entering the current state again restarts it from 0 without a fade, because one state has a
    // single binding and cannot be both sides of a blend. A new fade during an old one drops the
    // older outgoing state.
    if (duration > 0.0f && _current >= 0 && _current != state) {
        _previous = _current;
        _previousTime = _time;
        _fade = 0.0f;
        _fadeLength = duration;
    } else {
        _previous = -1;
        _fadeLength = 0.0f;
    }
    _current = state;
    _time = 0.0f;
}

// All conditions must hold, and an empty list passes. An unknown parameter fails the whole
// transition, which lets Step index parameters without a further check. A value equal to the
// threshold satisfies neither Greater nor Less.
bool Animator::Check(const AnimatorTransition& t) const {
    for (const AnimatorCondition& c : t.conditions) {
        const int i = FindParameter(c.parameter);
        if (i < 0 || static_cast<std::size_t>(i) >= _values.size()) {
            return false;
        }
        const Value& v = _values[static_cast<std::size_t>(i)];
        const bool ok = c.mode == AnimatorConditionMode::If        ? v.b
                        : c.mode == AnimatorConditionMode::IfNot   ? !v.b
                        : c.mode == AnimatorConditionMode::Greater ? v.f > c.threshold
                                                                   : v.f < c.threshold;
        if (!ok) {
            return false;
        }
    }
    return true;
}

void Animator::LateUpdate() {
    Step(Clock::deltaTime());
}

void Animator::Step(float deltaTime) {
    if (_current < 0) {
        return;
    }
    // At most one transition a frame, the first in authored order whose conditions hold.
    for (std::size_t i = 0; i < transitions.size() && i < _transitionTo.size(); ++i) {
        const int from = _transitionFrom[i];
        const int to = _transitionTo[i];
        // An any-state transition to the current state is skipped, or it would restart that state
        // on each step while its conditions hold. A transition that names its own state as source
        // may still do so.
        if (to < 0 || from == -2 || (from >= 0 && from != _current) ||
            (from == -1 && to == _current)) {
            continue;
        }
        const AnimatorTransition& t = transitions[i];
        // With an exit time of 0.9 and a 2 s clip, the transition waits until the state has played
        // 1.8 s. The time read here is that of the previous step.
        if (t.exitTime >= 0.0f && normalizedTime() < t.exitTime) {
            continue;
        }
        if (!Check(t)) {
            continue;
        }
        for (const AnimatorCondition& c : t.conditions) {
            const int p = FindParameter(c.parameter);
            // Triggers are used up only now that the transition is certain to fire; clearing them
            // in Check would lose them when a later condition fails.
            if (parameters[static_cast<std::size_t>(p)].type == AnimatorParameterType::Trigger) {
                _values[static_cast<std::size_t>(p)].b = false;
            }
        }
        Enter(to, t.duration);
        break;
    }
    // The animator's speed scales the fade as well as the clips: at speed 2 a 0.4 s transition is
    // over in 0.2 s.
    const float dt = deltaTime * speed;
    // Read after the transitions, so a state entered in this step is also advanced and posed in
    // it.
    const AnimatorState& cur = states[static_cast<std::size_t>(_current)];
    _time += dt * cur.speed;
    float weight = 1.0f;
    if (_previous >= 0 && _fadeLength > 0.0f) {
        const AnimatorState& prev = states[static_cast<std::size_t>(_previous)];
        _previousTime += dt * prev.speed;
        _fade += dt;
        weight = std::min(_fade / _fadeLength, 1.0f);
        if (const AnimationClip* c = prev.clip.get()) {
            _bindings[static_cast<std::size_t>(_previous)].Apply(
                c->LocalTime(_previousTime, prev.wrap), 1.0f);
        }
        if (weight >= 1.0f) {
            _previous = -1;
            _fadeLength = 0.0f;
        }
    }
    // A state without a clip applies no pose, but its time and any fade into it still run.
    if (const AnimationClip* c = Bound(_current)) {
        _bindings[static_cast<std::size_t>(_current)].Apply(c->LocalTime(_time, cur.wrap), weight);
    }
}

void RegisterAnimationComponents() {
    auto& r = ComponentRegistry::Global();
    // The registered name is a string of its own, so renaming the class does not change it.
    r.Add<Animation>("Animation");
    r.Add<Animator>("Animator");
}

void RegisterAnimationLoaders(AssetDatabase& db) {
    RegisterAnimationClipLoader(db);
}

}  // namespace engine
