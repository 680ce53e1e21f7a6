/*
 * Turns model animations and authored JSON into AnimationClip objects and poses scene objects from
 * them. The loader registered at the end sends a path holding '#' to FromModel and other paths to
 * Parse. For playback, ClipBinding::Bind resolves each track's path to an object, LocalTime folds
 * elapsed seconds into the clip, and Apply samples the tracks and writes local positions,
 * rotations and scales. Bind has to run before Apply, and the binding keeps a plain pointer to the
 * clip, so the clip must outlive it.
 */
#include "engine/animation/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace engine {

namespace {

Vector3 AsVector3(const Vector4& v) {
    return {v.x, v.y, v.z};
}

Quaternion AsQuaternion(const Vector4& v) {
    return {v.x, v.y, v.z, v.w};
}

// Rotations go through the quaternion blend because their four numbers cannot be mixed like a
// position. Other properties blend per axis: from 2 to 6 at t = 0.25 gives 3.
Vector4 Blend(KeyProperty property, const Vector4& a, const Vector4& b, float t) {
    if (property == KeyProperty::Rotation) {
        const Quaternion q = Quaternion::LerpUnclamped(AsQuaternion(a), AsQuaternion(b), t);
        return {q.x, q.y, q.z, q.w};
    }
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 0.0f};
}

}  // namespace

Vector4 AnimationTrack::Sample(float time) const {
    if (times.empty() || values.size() != times.size()) {
        return property == KeyProperty::Rotation ? Vector4(0, 0, 0, 1) : Vector4();
    }
    // Written as a negation so that a NaN time also lands on the first key; it would otherwise
    // pass both range tests and send the search to the end of the array.
    if (!(time > times.front())) {
        return values.front();
    }
    // Together with the test above, this leaves a time strictly inside the key range, so the
    // search below finds neither the first key nor the end, and both i - 1 and i are valid.
    if (time >= times.back()) {
        return values.back();
    }
    // The first key after `time`; the one before it is where the segment starts.
    const auto it = std::upper_bound(times.begin(), times.end(), time);
    // With keys at 0, 1 and 3 and time 1.5, i is 2 and the segment runs from 1 to 3, giving t =
    // 0.25. When two keys share a time, sampling exactly there starts from the later one, which
    // makes an instant jump.
    const auto i = static_cast<std::size_t>(it - times.begin());
    if (interpolation == KeyInterpolation::Step) {
        return values[i - 1];
    }
    const float span = times[i] - times[i - 1];
    // Sorted keys give a positive span here, since times[i] is above the time and times[i - 1] is
    // not. The test guards the division when a model's keys are out of order.
    const float t = span > 0.0f ? (time - times[i - 1]) / span : 1.0f;
    return Blend(property, values[i - 1], values[i], t);
}

ClipWrap AnimationClip::EffectiveWrap(ClipWrap override) const {
    if (override != ClipWrap::Default) {
        return override;
    }
    return wrap == ClipWrap::Default ? ClipWrap::Loop : wrap;
}

// For a clip of length 2 at time 3.5, Loop gives 1.5, PingPong is on its way back at 0.5, and Once
// and ClampForever stay at 2.
float AnimationClip::LocalTime(float time, ClipWrap wrapMode) const {
    // An empty clip has no range to wrap into, and a NaN or infinite time has no place in one, so
    // both read as the start.
    if (!(length > 0.0f) || !std::isfinite(time)) {
        return 0.0f;
    }
    switch (EffectiveWrap(wrapMode)) {
        case ClipWrap::Loop:
            return Mathf::Repeat(time, length);
        case ClipWrap::PingPong:
            return Mathf::PingPong(time, length);
        default:
            return std::clamp(time, 0.0f, length);
    }
}

// The clip keeps its default wrap, and its length is the latest last key of the channels used:
// channels ending at 1.2 and 2.0 give 2.0, and the shorter one holds its final key meanwhile.
std::shared_ptr<AnimationClip> AnimationClip::FromModel(const Model& model,
                                                        const ModelAnimation& animation) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = animation.name;
    for (const ModelChannel& c : animation.channels) {
        // A channel with a bad node index or mismatched keys is dropped without failing the clip.
        // PathOf and times.back() below rely on these checks.
        if (c.node < 0 || static_cast<std::size_t>(c.node) >= model.nodes.size() ||
            c.times.empty() || c.times.size() != c.values.size()) {
            continue;
        }
        AnimationTrack t;
        t.path = model.PathOf(c.node);
        t.property = c.property;
        t.interpolation = c.interpolation;
        t.times = c.times;
        t.values = c.values;
        clip->length = std::max(clip->length, c.times.back());
        clip->tracks.push_back(std::move(t));
    }
    return clip;
}

// Stops at the first problem, so a broken file adds one error and gives no partial clip.
std::shared_ptr<AnimationClip> AnimationClip::Parse(std::string_view text, const std::string& file,
                                                    std::vector<LoadError>& errors) {
    using Json = nlohmann::json;
    // The arguments after the text turn exceptions off and comments on. Malformed text therefore
    // comes back as a discarded value, which the next check turns into an error.
    const Json doc = Json::parse(text.begin(), text.end(), nullptr, false, true);
    const auto fail = [&](std::string pointer, std::string message) {
        errors.push_back({file, std::move(pointer), std::move(message)});
        return nullptr;
    };
    if (doc.is_discarded() || !doc.is_object()) {
        return fail("", "expected a JSON object (an animation clip)");
    }
    auto clip = std::make_shared<AnimationClip>();
    // A missing or non-string name falls back to the file's stem, so "Animations/gear_down.json"
    // becomes "gear_down".
    clip->name = doc.contains("name") && doc["name"].is_string()
                     ? doc["name"].get<std::string>()
                     : std::filesystem::path(file).stem().string();
    if (doc.contains("wrap")) {
        const Json& w = doc["wrap"];
        bool known = false;
        if (w.is_string()) {
            for (const EnumName& n : EnumNames<ClipWrap>::names) {
                if (w.get<std::string>() == n.name) {
                    clip->wrap = static_cast<ClipWrap>(n.value);
                    known = true;
                }
            }
        }
        if (!known) {
            return fail("/wrap", "expected Once, Loop, PingPong or ClampForever");
        }
    }
    if (!doc.contains("tracks") || !doc["tracks"].is_array()) {
        return fail("/tracks", "expected an array of tracks");
    }
    const Json& tracks = doc["tracks"];
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const Json& t = tracks[i];
        // Start of the JSON pointer for this track's errors; a bad first key time in the third
        // track is reported at "/tracks/2/times/0".
        const std::string at = "/tracks/" + std::to_string(i);
        if (!t.is_object()) {
            return fail(at, "expected an object");
        }
        AnimationTrack track;
        if (t.contains("path")) {
            if (!t["path"].is_string()) {
                return fail(at + "/path", "expected a string");
            }
            track.path = t["path"].get<std::string>();
        }
        const std::string property = t.contains("property") && t["property"].is_string()
                                         ? t["property"].get<std::string>()
                                         : "";
        if (property == "position") {
            track.property = KeyProperty::Position;
        } else if (property == "rotation") {
            track.property = KeyProperty::Rotation;
        } else if (property == "scale") {
            track.property = KeyProperty::Scale;
        } else {
            return fail(at + "/property", "expected position, rotation or scale");
        }
        if (t.contains("interpolation")) {
            const Json& v = t["interpolation"];
            // Comparing a JSON value with a string is simply unequal for other types, so a number
            // here ends in the error branch too.
            if (v == "Step") {
                track.interpolation = KeyInterpolation::Step;
            } else if (v != "Linear") {
                return fail(at + "/interpolation", "expected Linear or Step");
            }
        }
        // Requiring at least one key is what makes track.times.back() valid after the key loop.
        if (!t.contains("times") || !t["times"].is_array() || t["times"].empty()) {
            return fail(at + "/times", "expected an array of key times");
        }
        if (!t.contains("values") || !t["values"].is_array() ||
            t["values"].size() != t["times"].size()) {
            return fail(at + "/values", "expected one value per key time");
        }
        for (std::size_t k = 0; k < t["times"].size(); ++k) {
            const Json& tk = t["times"][k];
            // The type is tested first because get<float>() throws on a non-number, and k > 0
            // keeps back() away from an empty list. Equal neighbouring times are accepted, which
            // lets a track jump.
            if (!tk.is_number() || !std::isfinite(tk.get<float>()) || tk.get<float>() < 0.0f ||
                (k > 0 && tk.get<float>() < track.times.back())) {
                return fail(at + "/times/" + std::to_string(k),
                            "expected a number of seconds, not below the key before");
            }
            track.times.push_back(tk.get<float>());
            const Json& vk = t["values"][k];
            if (!vk.is_array() || vk.size() != 3 || !vk[0].is_number() || !vk[1].is_number() ||
                !vk[2].is_number()) {
                return fail(at + "/values/" + std::to_string(k), "expected [x, y, z]");
            }
            const Vector3 v(vk[0].get<float>(), vk[1].get<float>(), vk[2].get<float>());
            // Euler degrees become quaternions once, at load, so Sample treats authored and model
            // rotations alike.
            if (track.property == KeyProperty::Rotation) {
                const Quaternion q = Quaternion::Euler(v);
                track.values.emplace_back(q.x, q.y, q.z, q.w);
            } else {
                track.values.emplace_back(v.x, v.y, v.z, 0.0f);
            }
        }
        clip->length = std::max(clip->length, track.times.back());
        clip->tracks.push_back(std::move(track));
    }
    // An explicit length replaces the one found from the keys. With the last key at 1.0 and a
    // length of 1.5, a looping clip holds its final pose for half a second before it repeats.
    if (doc.contains("length")) {
        if (!doc["length"].is_number() || !(doc["length"].get<float>() >= 0.0f)) {
            return fail("/length", "expected a number of seconds");
        }
        clip->length = doc["length"].get<float>();
    }
    return clip;
}

void ClipBinding::Bind(const AnimationClip& c, SceneObject& animated) {
    clip = &c;
    // One slot per track keeps targets and tracks on the same index; a path that resolves to
    // nothing leaves its slot null.
    targets.assign(c.tracks.size(), nullptr);
    for (std::size_t i = 0; i < c.tracks.size(); ++i) {
        const std::string& path = c.tracks[i].path;
        if (path.empty()) {
            targets[i] = &animated;
            continue;
        }
        Transform* t = animated.transform().Find(path);
        // A model's clip names paths from the model's top; an object that is itself the top
        // node (ModelInstance with that node) finds them without their first name.
        if (t == nullptr) {
            // On an object named "heli", the path "heli/rotor" is retried as "rotor", and "heli"
            // alone means the object itself. Without a slash, substr takes the whole path as the
            // first name.
            const std::size_t slash = path.find('/');
            const std::string_view first = std::string_view(path).substr(0, slash);
            if (first == animated.name()) {
                t = slash == std::string::npos ? &animated.transform()
                                               : animated.transform().Find(path.substr(slash + 1));
            }
        }
        if (t != nullptr) {
            targets[i] = &t->object();
        }
    }
}

void ClipBinding::Apply(float localTime, float weight) const {
    // The negated test also stops a NaN weight from reaching the transforms.
    if (clip == nullptr || !(weight > 0.0f)) {
        return;
    }
    // Weights above 1 count as full, so the unclamped blends below only see values between 0 and
    // 1.
    const bool full = weight >= 1.0f;
    for (std::size_t i = 0; i < targets.size() && i < clip->tracks.size(); ++i) {
        SceneObject* o = targets[i].get();
        if (o == nullptr) {
            continue;
        }
        const AnimationTrack& track = clip->tracks[i];
        const Vector4 v = track.Sample(localTime);
        Transform& t = o->transform();
        switch (track.property) {
            case KeyProperty::Position:
                // A partial weight mixes with whatever pose is there now: x = 0 with a key of 10
                // at weight 0.3 gives 3. Two clips applied in turn therefore depend on their
                // order, and repeating the call moves the target further.
                t.SetLocalPosition(
                    full ? AsVector3(v)
                         : Vector3::LerpUnclamped(t.localPosition(), AsVector3(v), weight));
                break;
            case KeyProperty::Rotation:
                t.SetLocalRotation(
                    full ? AsQuaternion(v)
                         : Quaternion::LerpUnclamped(t.localRotation(), AsQuaternion(v), weight));
                break;
            case KeyProperty::Scale:
                t.SetLocalScale(full
                                    ? AsVector3(v)
                                    : Vector3::LerpUnclamped(t.localScale(), AsVector3(v), weight));
                break;
        }
    }
}

void RegisterAnimationClipLoader(AssetDatabase& db) {
    db.RegisterLoader<AnimationClip>(
        [](AssetDatabase& d, const std::string& path) -> std::shared_ptr<AnimationClip> {
            // "Models/Heli#rotorSpin": one animation of a model.
            if (const std::size_t hash = path.find('#'); hash != std::string::npos) {
                const std::string modelPath = path.substr(0, hash);
                const std::string animation = path.substr(hash + 1);
                auto model = d.Load<Model>(modelPath);
                // A model that did not load and a model without this animation end in the same
                // report.
                const ModelAnimation* a = model ? model->FindAnimation(animation) : nullptr;
                if (a == nullptr) {
                    d.Report({path, "",
                              "expected model \"" + modelPath + "\" to have an animation named \"" +
                                  animation + "\""});
                    return nullptr;
                }
                return AnimationClip::FromModel(*model, *a);
            }
            const std::filesystem::path file = d.FindMediaFile(path, {".json"});
            if (file.empty()) {
                d.Report({path, "", "expected an animation clip (.json) at this resource path"});
                return nullptr;
            }
            std::string text;
            if (!d.ReadFile(file, text)) {
                return nullptr;
            }
            std::vector<LoadError> errors;
            auto clip = AnimationClip::Parse(text, file.string(), errors);
            // Parse knows nothing of the database, so its errors are passed on here; clip is null
            // whenever there are any.
            for (LoadError& e : errors) {
                d.Report(std::move(e));
            }
            return clip;
        });
}

}  // namespace engine
