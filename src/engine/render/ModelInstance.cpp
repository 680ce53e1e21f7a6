// Building a model's objects in a world (ModelInstance) and the Model asset loader; the
// model data itself needs none of this (Model.cpp, GltfLoader.cpp), so the fuzzer reads
// models without the renderer.
#include <spdlog/spdlog.h>

#include <algorithm>
#include <fstream>

#include "engine/render/Model.h"
#include "engine/render/RenderComponents.h"

namespace engine {

namespace {

// The existing direct child of that name, else a new one placed under `parent`.
SceneObject& ChildNamed(SceneObject& parent, const std::string& name) {
    // A match lets a template's own object, with its components, serve as the model node's object;
    // grandchildren are not searched.
    for (Transform* c : parent.transform().children()) {
        if (c->object().name() == name) {
            return c->object();
        }
    }
    if (World* w = parent.world()) {
        return *w->CreateObject(name, &parent.transform());
    }
    // A detached tree (a template being read): the child's handle joins the parent's registry.
    auto* child = new SceneObject(*parent.registry(), name);
    // BuildNode writes the local position, rotation and scale right after this, so the new object
    // ends up placed by its node.
    child->transform().SetParent(&parent.transform(), false);
    return *child;
}

}  // namespace

// One renderer per primitive that has a mesh, added without checking for existing ones; the
// `built` flag in ModelInstance is what keeps a second pass away.
void Model::AddRenderers(SceneObject& object, const ModelMesh& mesh, const std::string& assetPath,
                         const ModelTextureSwap* swap) const {
    for (std::size_t p = 0; p < mesh.primitives.size(); ++p) {
        const ModelPrimitive& prim = mesh.primitives[p];
        if (!prim.mesh) {
            continue;
        }
        auto* r = object.AddComponent<MeshRenderer>();
        // `p` is the position in the full primitive list, skipped ones included: the third
        // primitive of "Body" ends in "#Body/2" even if the first had no mesh.
        const std::string meshPath = assetPath + "#" + mesh.name + "/" + std::to_string(p);
        r->mesh.Set(meshPath, prim.mesh);
        r->SetMesh(prim.mesh);
        Material& m = r->material();
        // An index of -1 or one past the end leaves the renderer's own field values in place, and
        // these go to the material below.
        if (prim.material >= 0 && static_cast<std::size_t>(prim.material) < materials.size()) {
            const ModelMaterial& src = materials[static_cast<std::size_t>(prim.material)];
            r->shader = src.transparent ? ShaderKind::Transparent : ShaderKind::Lit;
            r->mainColor = src.baseColor;
            r->emissionColor = src.emission;
            if (src.baseColorTexture >= 0 &&
                static_cast<std::size_t>(src.baseColorTexture) < textures.size()) {
                const auto& tex = textures[static_cast<std::size_t>(src.baseColorTexture)];
                // The swap is decided per material by exact texture name: with the name
                // "model_skin", a primitive painted with "model_skin" takes the new texture while
                // one using "glass" keeps its own. A material with no base texture never gets
                // here, so a swap cannot add one.
                if (swap != nullptr && swap->texture && tex && tex->name == swap->name) {
                    // The field takes the swap's own resource path, not a "#name" inside the
                    // model, so it names the texture really drawn.
                    r->mainTexture.Set(swap->path, swap->texture);
                } else {
                    r->mainTexture.Set(assetPath + "#" + (tex ? tex->name : std::string("texture")),
                                       tex);
                }
            }
        }
        // The renderer may already be awake (a live object): its material takes the values
        // now; a detached one takes them from the fields when it wakes.
        m.shader = r->shader;
        m.mainColor = r->mainColor;
        m.emissionColor = r->emissionColor;
        m.mainTexture = r->mainTexture.shared();
    }
}

// Recurses through the children with the same path and swap, so a skin reaches the whole subtree.
// The child links must form a tree, as a cycle would never end.
void Model::BuildNode(SceneObject& object, int node, bool place, const std::string& assetPath,
                      const ModelTextureSwap* swap) const {
    const ModelNode& n = nodes[static_cast<std::size_t>(node)];
    if (place) {
        object.transform().SetLocalPositionAndRotation(n.position, n.rotation);
        object.transform().SetLocalScale(n.scale);
    }
    if (n.mesh >= 0 && static_cast<std::size_t>(n.mesh) < meshes.size()) {
        AddRenderers(object, meshes[static_cast<std::size_t>(n.mesh)], assetPath, swap);
    }
    for (int c : n.children) {
        BuildNode(ChildNamed(object, nodes[static_cast<std::size_t>(c)].name), c, true, assetPath,
                  swap);
    }
}

// With a valid index `target` stands for that node itself; with any other index the top nodes
// become its children, and `target` gets no renderers of its own.
void Model::Build(SceneObject& target, int node, const std::string& assetPath,
                  const ModelTextureSwap* swap) const {
    // The reference binds to the argument or to the model's name, both of which outlive the call.
    const std::string& path = assetPath.empty() ? name : assetPath;
    if (node >= 0 && static_cast<std::size_t>(node) < nodes.size()) {
        BuildNode(target, node, false, path, swap);
        return;
    }
    for (int r : roots) {
        BuildNode(ChildNamed(target, nodes[static_cast<std::size_t>(r)].name), r, true, path, swap);
    }
}

// --- ModelInstance ------------------------------------------------------------------------

void ModelInstance::DescribeFields(FieldTable& t) {
    t.Add("model", &ModelInstance::model);
    t.Add("node", &ModelInstance::node);
    t.Add("skin", &ModelInstance::skin);
    t.Add("skinTexture", &ModelInstance::skinTexture);
    t.Add("built", &ModelInstance::built);
}

// Checks run before anything is built: a missing model or node ends the wake with no objects made
// and `built` still false.
void ModelInstance::Awake() {
    if (built) {
        return;
    }
    const Model* m = model.get();
    if (m == nullptr) {
        if (!model.empty()) {
            spdlog::error("ModelInstance on \"{}\": model \"{}\" is missing", object().name(),
                          model.path());
        }
        return;
    }
    // -1 asks Build for the whole model, which is why a failed FindNode, also -1, has to return
    // before that call.
    int n = -1;
    if (!node.empty()) {
        n = m->FindNode(node);
        if (n < 0) {
            spdlog::error("ModelInstance on \"{}\": model \"{}\" has no node \"{}\"",
                          object().name(), model.path(), node);
            return;
        }
    }
    // A name that matches nothing is only a warning, since the model is still built, with its own
    // textures. Empty texture slots are passed over, and a skin that gave no texture skips the
    // check.
    if (skin.shared() && std::none_of(m->textures.begin(), m->textures.end(),
                                      [&](const auto& t) { return t && t->name == skinTexture; })) {
        spdlog::warn("ModelInstance on \"{}\": model \"{}\" has no texture \"{}\" for skin \"{}\"",
                     object().name(), model.path(), skinTexture, skin.path());
    }
    // The swap lives on the stack; Build uses the pointer only during the call, and the renderers
    // get the shared texture itself.
    const ModelTextureSwap swap{skinTexture, skin.shared(), skin.path()};
    m->Build(object(), n, model.path(), skin.shared() ? &swap : nullptr);
    // Set last, once the objects exist, so the next wake of this component leaves them alone.
    built = true;
}

void RegisterModelComponents() {
    ComponentRegistry::Global().Add<ModelInstance>("ModelInstance");
}

void RegisterModelLoader(AssetDatabase& db) {
    db.RegisterLoader<Model>([](AssetDatabase& d, const std::string& path) {
        const std::filesystem::path file = d.FindMediaFile(path, {".glb", ".gltf"});
        if (file.empty()) {
            d.Report({path, "", "expected a model (.glb or .gltf) at this resource path"});
            return Model::Placeholder(path);
        }
        std::string bytes;
        if (!d.ReadFile(file, bytes)) {
            return Model::Placeholder(path);
        }
        const std::filesystem::path folder = file.parent_path();
        // `folder` is captured by value, so the reader does not depend on this function's local.
        // URIs are resolved against it, the folder of the model file.
        ModelFileReader reader = [folder](const std::string& uri, std::vector<std::uint8_t>& out) {
            std::ifstream f(folder / uri, std::ios::binary | std::ios::ate);
            const std::streamoff size = f ? static_cast<std::streamoff>(f.tellg()) : -1;
            if (size < 0) {
                return false;
            }
            out.resize(static_cast<std::size_t>(size));
            // The stream was opened at its end to learn the size, so it must go back to the start
            // before reading.
            f.seekg(0);
            f.read(reinterpret_cast<char*>(out.data()), size);
            return static_cast<bool>(f);
        };
        std::vector<LoadError> errors;
        // The span only views `bytes`, which must stay alive and unchanged until LoadModel
        // returns.
        auto model =
            LoadModel(std::span<const std::uint8_t>(
                          reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                      file.string(), reader, errors);
        for (LoadError& e : errors) {
            d.Report(std::move(e));
        }
        return model;
    });
}

}  // namespace engine
