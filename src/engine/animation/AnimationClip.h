// Animation clips: keyframed position, rotation and scale of named children of an animated
// object, sampled with step or linear interpolation. Clips come from a model's node animations
// ("Models/Heli#rotorSpin") or from authored JSON files ("Animations/gear_down" ->
// Animations/gear_down.json in assets/ or the generated folder); both are the asset kind
// AnimationClip.
//
// JSON form (comments allowed):
//     {
//       "name": "gear_down",          // default: the file's name
//       "wrap": "Once",               // Once, Loop (default), PingPong, ClampForever
//       "length": 1.5,                // default: the last key's time
//       "tracks": [
//         {"path": "gear/left",       // from the animated object; "" is the object itself
//          "property": "rotation",    // position, rotation (Euler degrees) or scale
//          "interpolation": "Linear", // or "Step"
//          "times": [0, 1.5],
//          "values": [[0, 0, 0], [80, 0, 0]]}
//       ]
//     }
// Rotation keys blend along the shorter arc, so neighbouring keys must be less than 180
// degrees apart (a full turn needs at least three steps).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/math/Math.h"
#include "engine/render/Model.h"
#include "engine/scene/Scene.h"

namespace engine {

// How time past a clip's end is read. Default: the clip's own choice.
enum class ClipWrap : std::uint8_t { Default, Once, Loop, PingPong, ClampForever };

struct AnimationTrack {
    std::string path;
    KeyProperty property = KeyProperty::Position;
    KeyInterpolation interpolation = KeyInterpolation::Linear;
    std::vector<float> times;     // increasing
    std::vector<Vector4> values;  // (x, y, z, 0), or a quaternion for rotation

    // The value at `time` (clamped to the first and last keys).
    Vector4 Sample(float time) const;
};

class AnimationClip {
public:
    std::string name;
    float length = 0.0f;
    ClipWrap wrap = ClipWrap::Loop;
    std::vector<AnimationTrack> tracks;

    // The wrap that applies: `override` unless it is Default, else the clip's (Loop when the
    // clip says Default too).
    ClipWrap EffectiveWrap(ClipWrap override) const;
    // The time inside the clip for `time` seconds since it started.
    float LocalTime(float time, ClipWrap wrapMode) const;
    // A Once clip is over once its time reached the end.
    bool IsOver(float time, ClipWrap wrapMode) const {
        return EffectiveWrap(wrapMode) == ClipWrap::Once && time >= length;
    }

    // The clip of one of a model's animations; track paths are the nodes' paths from the
    // model's top ("root/rotor"), which is what a ModelInstance of the whole model builds.
    static std::shared_ptr<AnimationClip> FromModel(const Model& model,
                                                    const ModelAnimation& animation);
    // Reads the JSON form; nullptr (with errors appended) when it is broken.
    static std::shared_ptr<AnimationClip> Parse(std::string_view text, const std::string& file,
                                                std::vector<LoadError>& errors);
};

// A clip's tracks resolved against one animated object: handles to the objects they move.
// Made once per object and clip; a target destroyed since reads as missing and is skipped.
struct ClipBinding {
    const AnimationClip* clip = nullptr;
    std::vector<Ref<SceneObject>> targets;  // one per track, null when the path names nothing

    void Bind(const AnimationClip& c, SceneObject& animated);
    // Poses the targets at clip time `localTime`, blended over their current pose by
    // `weight` (1 = the clip's pose exactly).
    void Apply(float localTime, float weight) const;
};

// Registers the AnimationClip loader (model animations and JSON clips) with a database.
void RegisterAnimationClipLoader(AssetDatabase& db);

}  // namespace engine

RS_ENUM_NAMES(engine::ClipWrap, {"Default", 0}, {"Once", 1}, {"Loop", 2}, {"PingPong", 3},
              {"ClampForever", 4});
