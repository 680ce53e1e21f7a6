#include "engine/render/Model.h"

#include <spdlog/spdlog.h>

#include <fstream>

#include "engine/render/RenderComponents.h"

namespace engine {

// A bare name is searched through the whole node array; a path with '/' is walked level by level,
// so "root/rotor" matches "root" among the top nodes, then "rotor" among its children.
int Model::FindNode(std::string_view path) const {
    if (path.find('/') == std::string_view::npos) {
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            if (nodes[i].name == path) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    const std::vector<int>* level = &roots;
    int found = -1;
    std::size_t start = 0;
    // The <= gives a path ending in '/' one more pass with an empty part, so "root/" looks for an
    // unnamed child and does not return root itself.
    while (start <= path.size()) {
        const std::size_t end = path.find('/', start);
        const std::string_view part =
            path.substr(start, end == std::string_view::npos ? end : end - start);
        found = -1;
        // The first sibling of that name wins, and the walk does not come back to try a later one
        // if the next part is missing below it.
        for (int c : *level) {
            if (nodes[static_cast<std::size_t>(c)].name == part) {
                found = c;
                break;
            }
        }
        if (found < 0 || end == std::string_view::npos) {
            break;
        }
        level = &nodes[static_cast<std::size_t>(found)].children;
        start = end + 1;
    }
    return found;
}

// Climbs the parent links and puts each name in front: "glass", "cabin/glass", "root/cabin/glass".
// An index out of range gives an empty string. The climb ends at parent -1, so the links must not
// form a cycle.
std::string Model::PathOf(int node) const {
    std::string path;
    for (int n = node; n >= 0 && static_cast<std::size_t>(n) < nodes.size();
         n = nodes[static_cast<std::size_t>(n)].parent) {
        path = path.empty() ? nodes[static_cast<std::size_t>(n)].name
                            : nodes[static_cast<std::size_t>(n)].name + "/" + path;
    }
    return path;
}

// The pointer leads into `animations`, so it holds only while that vector is left unchanged.
const ModelAnimation* Model::FindAnimation(std::string_view animationName) const {
    for (const ModelAnimation& a : animations) {
        if (a.name == animationName) {
            return &a;
        }
    }
    return nullptr;
}

// Root 0, node 0, mesh 0 and material 0 are linked by hand, so Build handles this model like a
// loaded one.
std::shared_ptr<Model> Model::Placeholder(const std::string& modelName) {
    auto m = std::make_shared<Model>();
    m->name = modelName;
    m->isPlaceholder = true;
    ModelMaterial mat;
    mat.name = "Placeholder";
    mat.baseColor = Color(1.0f, 0.0f, 1.0f);
    m->materials.push_back(mat);
    m->meshes.push_back({"Placeholder", {{Mesh::Placeholder(), 0}}});
    ModelNode n;
    n.name = modelName;
    n.mesh = 0;
    m->nodes.push_back(n);
    m->roots.push_back(0);
    return m;
}

namespace {

// The existing direct child of that name, else a new one placed under `parent`.
SceneObject& ChildNamed(SceneObject& parent, const std::string& name) {
    // Only direct children are compared, and by name alone, so sibling nodes need different names
    // to get an object each.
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
    child->transform().SetParent(&parent.transform(), false);
    return *child;
}

}  // namespace

// Adds new renderers on each call without looking for earlier ones, so it must run once per
// object.
void Model::AddRenderers(SceneObject& object, const ModelMesh& mesh,
                         const std::string& assetPath) const {
    for (std::size_t p = 0; p < mesh.primitives.size(); ++p) {
        const ModelPrimitive& prim = mesh.primitives[p];
        // The skipped primitive still counts in `p`, so the names of the later ones keep matching
        // their index.
        if (!prim.mesh) {
            continue;
        }
        auto* r = object.AddComponent<MeshRenderer>();
        // The second primitive of mesh "Body" in "Models/Heli" is named "Models/Heli#Body/1".
        const std::string meshPath = assetPath + "#" + mesh.name + "/" + std::to_string(p);
        r->mesh.Set(meshPath, prim.mesh);
        r->SetMesh(prim.mesh);
        Material& m = r->material();
        // Without a valid material index the renderer's fields keep the values they had, and those
        // are what the material receives below.
        if (prim.material >= 0 && static_cast<std::size_t>(prim.material) < materials.size()) {
            const ModelMaterial& src = materials[static_cast<std::size_t>(prim.material)];
            r->shader = src.transparent ? ShaderKind::Transparent : ShaderKind::Lit;
            r->mainColor = src.baseColor;
            r->emissionColor = src.emission;
            if (src.baseColorTexture >= 0 &&
                static_cast<std::size_t>(src.baseColorTexture) < textures.size()) {
                const auto& tex = textures[static_cast<std::size_t>(src.baseColorTexture)];
                r->mainTexture.Set(assetPath + "#" + (tex ? tex->name : std::string("texture")),
                                   tex);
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

// Depth first: placement, renderers, then children. `place` is false only for the node Build was
// asked for, whose object keeps its own placement.
void Model::BuildNode(SceneObject& object, int node, bool place,
                      const std::string& assetPath) const {
    const ModelNode& n = nodes[static_cast<std::size_t>(node)];
    if (place) {
        object.transform().SetLocalPositionAndRotation(n.position, n.rotation);
        object.transform().SetLocalScale(n.scale);
    }
    if (n.mesh >= 0 && static_cast<std::size_t>(n.mesh) < meshes.size()) {
        AddRenderers(object, meshes[static_cast<std::size_t>(n.mesh)], assetPath);
    }
    for (int c : n.children) {
        BuildNode(ChildNamed(object, nodes[static_cast<std::size_t>(c)].name), c, true, assetPath);
    }
}

void Model::Build(SceneObject& target, int node, const std::string& assetPath) const {
    // Without an asset path the model's name stands in front of the '#', so the renderers' fields
    // still tell which model they came from.
    const std::string& path = assetPath.empty() ? name : assetPath;
    // Any index outside the array, not just -1, falls through to building every top node.
    if (node >= 0 && static_cast<std::size_t>(node) < nodes.size()) {
        BuildNode(target, node, false, path);
        return;
    }
    for (int r : roots) {
        BuildNode(ChildNamed(target, nodes[static_cast<std::size_t>(r)].name), r, true, path);
    }
}

// --- ModelInstance ------------------------------------------------------------------------

void ModelInstance::DescribeFields(FieldTable& t) {
    t.Add("model", &ModelInstance::model);
    t.Add("node", &ModelInstance::node);
    t.Add("built", &ModelInstance::built);
}

// The failing exits leave `built` false, as nothing has been made by then.
void ModelInstance::Awake() {
    if (built) {
        return;
    }
    const Model* m = model.get();
    if (m == nullptr) {
        // An instance with no model named is left quietly empty; only a named model that gave
        // nothing is an error.
        if (!model.empty()) {
            spdlog::error("ModelInstance on \"{}\": model \"{}\" is missing", object().name(),
                          model.path());
        }
        return;
    }
    int n = -1;
    if (!node.empty()) {
        n = m->FindNode(node);
        // FindNode's -1 must not reach Build, where it means the whole model: a misspelt node name
        // would build every top node.
        if (n < 0) {
            spdlog::error("ModelInstance on \"{}\": model \"{}\" has no node \"{}\"",
                          object().name(), model.path(), node);
            return;
        }
    }
    m->Build(object(), n, model.path());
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
        // The stream opens at its end, so tellg gives the size at once; a file that does not open
        // counts as size -1 and is refused.
        ModelFileReader reader = [folder](const std::string& uri, std::vector<std::uint8_t>& out) {
            std::ifstream f(folder / uri, std::ios::binary | std::ios::ate);
            const std::streamoff size = f ? static_cast<std::streamoff>(f.tellg()) : -1;
            if (size < 0) {
                return false;
            }
            out.resize(static_cast<std::size_t>(size));
            f.seekg(0);
            f.read(reinterpret_cast<char*>(out.data()), size);
            // A short read puts the stream in a failed state and returns false; `out` has its full
            // size by then, so its content counts only on true.
            return static_cast<bool>(f);
        };
        std::vector<LoadError> errors;
        auto model =
            LoadModel(std::span<const std::uint8_t>(
                          reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                      file.string(), reader, errors);
        // Errors can come with a usable model, so they are reported whatever LoadModel returned.
        for (LoadError& e : errors) {
            d.Report(std::move(e));
        }
        return model;
    });
}

}  // namespace engine
