// Models: a tree of named nodes with their placement, meshes (one mesh per primitive, each with
// a material), textures and node animations, read from glTF 2.0 files (.glb or .gltf) and
// written back as .glb by the asset generator. A template object names a model and one of its
// nodes with a ModelInstance component, which builds the node's objects and renderers under
// it when it wakes.
//
// Our frame is left-handed (x right, y up, z forward); glTF's is right-handed with +z as the
// model's front and +x on its left. Reading mirrors x (positions and normals negate x,
// rotations negate y and z), flips v and reverses each triangle's order: the shape is the same
// in space, but glTF's fronts are counter-clockwise and ours clockwise. A model exported
// facing +z faces forward here.
//
// A broken file never crashes and never gives nothing: the load reports each problem as an
// LoadError (file, JSON pointer, message) and keeps what it could read; a bad mesh becomes the
// placeholder mesh, a missing texture the placeholder texture, and a file that cannot be read
// at all one node with the placeholder mesh.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/math/Math.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"
#include "engine/scene/Scene.h"

namespace engine {

class MeshRenderer;

// A texture drawn instead of one of a model's own (by the model texture's name), e.g. a
// livery over the body's default paint.
struct ModelTextureSwap {
    std::string name;
    std::shared_ptr<Texture> texture;
    std::string path;  // its resource path, shown in the renderers' fields
};

struct ModelMaterial {
    std::string name;
    Color baseColor = Color::white();
    int baseColorTexture = -1;  // index into Model::textures, -1 for none
    Color emission = Color::black();
    bool transparent = false;  // glTF alpha mode BLEND
};

struct ModelPrimitive {
    std::shared_ptr<Mesh> mesh;
    int material = -1;  // index into Model::materials, -1 for the default white material
};

struct ModelMesh {
    std::string name;
    std::vector<ModelPrimitive> primitives;
};

struct ModelNode {
    std::string name;
    int parent = -1;
    std::vector<int> children;
    Vector3 position;
    Quaternion rotation = Quaternion::identity();
    Vector3 scale = Vector3::one();
    int mesh = -1;  // index into Model::meshes
};

// What one animation channel keys, and how values between keys are found.
enum class KeyProperty : std::uint8_t { Position, Rotation, Scale };
enum class KeyInterpolation : std::uint8_t { Step, Linear };

// Keyframes of one property of one node. Values are (x, y, z, 0) for position and scale and
// quaternions (x, y, z, w) for rotation; times are seconds, increasing.
struct ModelChannel {
    int node = -1;
    KeyProperty property = KeyProperty::Position;
    KeyInterpolation interpolation = KeyInterpolation::Linear;
    std::vector<float> times;
    std::vector<Vector4> values;
};

struct ModelAnimation {
    std::string name;
    std::vector<ModelChannel> channels;
};

class Model {
public:
    std::string name;
    std::vector<ModelNode> nodes;
    std::vector<int> roots;  // the scene's top nodes, in order
    std::vector<ModelMesh> meshes;
    std::vector<ModelMaterial> materials;
    std::vector<std::shared_ptr<Texture>> textures;
    std::vector<ModelAnimation> animations;
    // The file could not be read at all and this is the stand-in.
    bool isPlaceholder = false;

    // The node at a path of names from the scene's top ("root/rotor/blade1"), or the first
    // node (in file order) with that name when the path has no '/'; -1 when there is none.
    int FindNode(std::string_view path) const;
    // The path of names from the scene's top down to the node ("root/cabin/glass").
    std::string PathOf(int node) const;
    const ModelAnimation* FindAnimation(std::string_view animationName) const;

    // Builds the objects of node `node` (or, with -1, of every top node) in `target`'s world:
    // with -1, each top node becomes a child of `target`; otherwise `target` itself is that
    // node (keeping its own placement) and the node's children become its children. A child
    // of the same name that already exists is used as the node's object (so a template can add
    // components to a model's node); otherwise a new one is made. Every primitive becomes a
    // MeshRenderer with the primitive's material. `assetPath` names the meshes and textures
    // in the renderers' fields (shown in scene dumps). Cheap: no file access, meshes and
    // textures are shared.
    // With `swap`, renderers whose model texture has the swap's name draw its texture instead.
    void Build(SceneObject& target, int node, const std::string& assetPath = {},
               const ModelTextureSwap* swap = nullptr) const;

    // One node named `modelName` drawing the placeholder mesh.
    static std::shared_ptr<Model> Placeholder(const std::string& modelName);

private:
    void BuildNode(SceneObject& object, int node, bool place, const std::string& assetPath,
                   const ModelTextureSwap* swap) const;
    void AddRenderers(SceneObject& object, const ModelMesh& mesh, const std::string& assetPath,
                      const ModelTextureSwap* swap) const;
};

// Reads external files a .gltf names (buffers, images) by their URI relative to the model's
// folder; false when there is no such file. A null reader refuses every external file.
using ModelFileReader =
    std::function<bool(const std::string& uri, std::vector<std::uint8_t>& bytes)>;

// Reads a glTF model (binary .glb or JSON .gltf, told apart by the content) from memory. Never
// null: problems are appended to `errors` (with `file` as their file) and what could not be
// read is replaced by placeholders.
std::shared_ptr<Model> LoadModel(std::span<const std::uint8_t> bytes, const std::string& file,
                                 const ModelFileReader& readExternal,
                                 std::vector<LoadError>& errors);

// Writes a model as a self-contained .glb (buffers and PNG-encoded textures inside). The
// inverse of LoadModel: reading the bytes back gives the same nodes, meshes, materials,
// textures and animations.
std::vector<std::uint8_t> WriteModelGlb(const Model& model);
bool SaveModelGlb(const Model& model, const std::filesystem::path& file, std::string& error);

// Names one model and which of its nodes this object is ("" = the whole model, its top nodes
// built as children). Builds them when it wakes; `built` is then set, so a copy of a live,
// already built object (whose copied children are the model's) does not build them twice.
// `skin`, when set, is drawn instead of the model's texture named `skinTexture`.
class ModelInstance : public Component {
public:
    Asset<Model> model;
    std::string node;
    Asset<Texture> skin;
    std::string skinTexture = "model_skin";
    bool built = false;

    static void DescribeFields(FieldTable& t);
    void Awake() override;
};

// Registers ModelInstance, and the Model loader ("Models/Heli" -> Models/Heli.glb or .gltf
// in assets/ or the generated folder) with a database.
void RegisterModelComponents();
void RegisterModelLoader(AssetDatabase& db);

}  // namespace engine
