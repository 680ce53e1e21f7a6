/*
 * Turns resource paths and JSON files into shared assets, template trees and scene roots, and
 * keeps every reported problem with its file and JSON pointer. References go through Resolve to
 * LoadOfKind, which runs the loader registered for the kind and caches the result; templates have
 * a cache of their own. Templates and scenes share one reader, which builds a detached tree first
 * and connects references between objects only once the whole tree exists. A scene's roots reach
 * the world only if its file read without a failure. Failed loads are cached as null, so a broken
 * file is read once while later references to it can still be reported.
 */
#include <spdlog/spdlog.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <utility>

#include "engine/assets/Assets.h"
#include "engine/assets/FieldJson.h"
#include "engine/assets/Heightmap.h"
#include "engine/scene/Copy.h"

namespace engine {

using detail::Json;
using detail::PointerJoin;
using detail::ReadContext;

// An empty reference counts as resolved: it is bound to null and gives true. False means that a
// path was given but no asset came of it, either now or in an earlier load whose null is still
// cached.
bool AssetDatabase::Resolve(AssetRefBase& ref, AssetKind kind) {
    if (ref.empty()) {
        ref.Bind(nullptr);
        return true;
    }
    if (_loaders.find(kind) == _loaders.end()) {
        // A database without that layer's loaders (a tool, a test of another layer) keeps the
        // path and loads nothing.
        ref.Bind(nullptr);
        return false;
    }
    ref.Bind(LoadOfKind(kind, ref.path()));
    return ref.resolved();
}

// Same result as the shorter overload, but with the place of the reference on record, so that a
// missing asset is reported at the file and pointer that asked for it.
bool AssetDatabase::Resolve(AssetRefBase& ref, AssetKind kind, const std::string& file,
                            const std::string& pointer) {
    // Nothing will be loaded in these two cases, so no referrer is needed and the plain overload
    // settles the binding.
    if (ref.empty() || _loaders.find(kind) == _loaders.end()) {
        return Resolve(ref, kind);
    }
    // Report looks at the top of this stack while the loader runs. Loads nest, a model asking for
    // its textures for instance, so the entry must be popped again before returning or later
    // errors would be blamed on this reference.
    _referrers.push_back({file, pointer, ref.path()});
    // LoadOfKind answers a repeated path from its cache without running the loader, so without
    // this lookup only the first of several references to a broken asset would show up in the
    // errors.
    if (auto failed = _failedLoads.find(std::make_pair(kind, ref.path()));
        failed != _failedLoads.end()) {
        Report({file, pointer, failed->second});  // cached: this referrer is broken too
    }
    const bool resolved = Resolve(ref, kind);
    _referrers.pop_back();
    return resolved;
}

namespace {

// Resource paths stay inside the assets folder: relative, no "..", no empty segments.
bool ValidResourcePath(std::string_view path) {
    // Checked before the segments, so a leading or trailing slash never reaches the loop, and an
    // empty path is refused too.
    if (path.empty() || path.size() > 512 || path.front() == '/' || path.back() == '/') {
        return false;
    }
    std::size_t start = 0;
    // Walks the segments between slashes. For "a//b" the first part is "a", start becomes 2, the
    // next slash is also at 2, and the empty part refuses the path.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        std::string_view part =
            path.substr(start, end == std::string_view::npos ? end : end - start);
        // A backslash separates folders on Windows and would carry ".." past the segment check; a
        // zero byte would end the name early once it is handed to the system as a C string.
        if (part.empty() || part == "." || part == ".." ||
            part.find('\\') != std::string_view::npos ||
            part.find('\0') != std::string_view::npos) {
            return false;
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return true;
}

// The deepest object tree a template or scene may build (its templates' trees included): deep
// enough for any model's hierarchy, shallow enough that the recursive reader, copier and
// destroyer never run out of stack.
constexpr int kMaxTreeDepth = 128;

// Levels of the tree under and including root.
int TreeHeight(const Transform& root) {
    // An object without children leaves this at 0 and has height 1; a root with one child has
    // height 2.
    int below = 0;
    for (const Transform* child : root.children()) {
        below = std::max(below, TreeHeight(*child));
    }
    return below + 1;
}

// A new node key has to be added here, in the message of ReadNode's key check, and as a branch in
// ReadNode; a key missing from this list is reported as a failure even if it is read.
const char* const kNodeKeys[] = {"name",  "layer",      "active",   "position", "rotation",
                                 "scale", "components", "children", "template"};

}  // namespace

// Builds detached trees from the template format.
class TemplateReader {
public:
    // The registry decides where the built objects are registered: the database's own for cached
    // templates, the world's for a scene. References by path collect in the context until
    // ResolveRefs.
    TemplateReader(AssetDatabase& db, std::string file, ObjectRegistry& registry)
        : _db(db), _registry(registry) {
        _ctx.db = &db;
        _ctx.file = std::move(file);
    }

    ReadContext& context() { return _ctx; }

    // depth: the node's level in the tree being built (a root is 1).
    std::unique_ptr<SceneObject> ReadNode(const Json& node, const std::string& pointer,
                                          int depth = 1) {
        // Tested before anything is built, so the recursion stops at level 129 however deep the
        // file goes on.
        if (depth > kMaxTreeDepth) {
            _ctx.Fail(pointer,
                      fmt::format("expected objects nested at most {} levels deep", kMaxTreeDepth));
            return nullptr;
        }
        if (!node.is_object()) {
            _ctx.Fail(pointer, "expected an object node {\"name\": ..., \"components\": [...]}");
            return nullptr;
        }
        // An unknown key fails the file, but reading carries on, so one load can report several
        // mistakes. The callers look at the context's ok flag only at the end.
        for (const auto& [key, value] : node.items()) {
            (void)value;
            if (std::find(std::begin(kNodeKeys), std::end(kNodeKeys), key) == std::end(kNodeKeys)) {
                _ctx.Fail(PointerJoin(pointer, key),
                          "expected one of name, layer, active, position, rotation, scale, "
                          "components, children, template");
            }
        }
        std::unique_ptr<SceneObject> obj;
        // The template comes first because it supplies the starting object; the name, layer,
        // transform, components and children below are then applied on top of the copy.
        if (auto it = node.find("template"); it != node.end()) {
            if (!it->is_string()) {
                _ctx.Fail(PointerJoin(pointer, "template"), "expected a resource path (a string)");
                return nullptr;
            }
            SceneObject* tpl = _db.LoadTemplate(it->get<std::string>());
            if (!tpl) {
                _ctx.Fail(PointerJoin(pointer, "template"),
                          fmt::format("expected the resource path of a template; \"{}\" could "
                                      "not be loaded",
                                      it->get<std::string>()));
                return nullptr;
            }
            // The template's root takes this node's place, so its level is counted once. At depth
            // 3 a template of height 126 gives 2 + 126 = 128 and fits; height 127 gives 129 and is
            // refused.
            if (depth - 1 + TreeHeight(tpl->transform()) > kMaxTreeDepth) {
                _ctx.Fail(PointerJoin(pointer, "template"),
                          fmt::format("expected objects nested at most {} levels deep; "
                                      "template \"{}\" goes deeper here",
                                      kMaxTreeDepth, it->get<std::string>()));
                return nullptr;
            }
            // The loaded template stays in the cache as the master; each use gets its own copy,
            // registered where the rest of this tree is.
            obj = ObjectCopier::Copy(*tpl, _registry);
        } else {
            obj = std::make_unique<SceneObject>(_registry);
        }
        if (auto it = node.find("name"); it != node.end()) {
            if (it->is_string()) {
                obj->SetName(it->get<std::string>());
            } else {
                _ctx.Fail(PointerJoin(pointer, "name"), "expected a string");
            }
        }
        if (auto it = node.find("layer"); it != node.end()) {
            // The range is tested at 64 bits before narrowing to int. Otherwise 4294967297 could
            // wrap to 1 and pass as a valid layer.
            if (it->is_number_integer() && it->get<std::int64_t>() >= 0 &&
                it->get<std::int64_t>() <= 31) {
                obj->SetLayer(it->get<int>());
            } else {
                _ctx.Fail(PointerJoin(pointer, "layer"), "expected an integer from 0 to 31");
            }
        }
        if (auto it = node.find("active"); it != node.end()) {
            if (it->is_boolean()) {
                obj->SetActive(it->get<bool>());
            } else {
                _ctx.Fail(PointerJoin(pointer, "active"), "expected true or false");
            }
        }
        Transform& t = obj->transform();
        if (auto it = node.find("position"); it != node.end()) {
            Vector3 p;
            // The value is applied only when it reads correctly; a bad one leaves the position
            // that the template or the new object already had. Rotation and scale work the same
            // way.
            if (detail::ReadValue(FieldTypeOf<Vector3>(), &p, *it, PointerJoin(pointer, "position"),
                                  _ctx)) {
                t.SetLocalPosition(p);
            }
        }
        if (auto it = node.find("rotation"); it != node.end()) {
            Quaternion q;
            if (detail::ReadValue(FieldTypeOf<Quaternion>(), &q, *it,
                                  PointerJoin(pointer, "rotation"), _ctx)) {
                t.SetLocalRotation(q);
            }
        }
        if (auto it = node.find("scale"); it != node.end()) {
            Vector3 s;
            if (detail::ReadValue(FieldTypeOf<Vector3>(), &s, *it, PointerJoin(pointer, "scale"),
                                  _ctx)) {
                t.SetLocalScale(s);
            }
        }
        // Placing the object from its file should not look like a move to code that watches this
        // flag, so it is cleared after the last setter above.
        t.SetHasChanged(false);
        if (auto it = node.find("components"); it != node.end()) {
            std::string cp = PointerJoin(pointer, "components");
            if (!it->is_array()) {
                _ctx.Fail(cp, "expected an array of components");
            } else {
                for (std::size_t i = 0; i < it->size(); ++i) {
                    ReadComponent(*obj, (*it)[i], PointerJoin(cp, i));
                }
            }
        }
        if (auto it = node.find("children"); it != node.end()) {
            std::string cp = PointerJoin(pointer, "children");
            if (!it->is_array()) {
                _ctx.Fail(cp, "expected an array of object nodes");
            } else {
                for (std::size_t i = 0; i < it->size(); ++i) {
                    if (auto child = ReadNode((*it)[i], PointerJoin(cp, i), depth + 1)) {
                        // The parent's tree takes over ownership here, so the unique_ptr has to
                        // let go. A child that came back null is left out, while the pointers of
                        // its siblings still use their index in the file.
                        child.release()->transform().SetParent(&t, false);
                    }
                }
            }
        }
        return obj;
    }

    // Resolves the references by path against the container: a template root, or the list of
    // a scene's roots.
    void ResolveRefs(const std::vector<SceneObject*>& roots, bool isScene) {
        // Runs after the whole tree is read, since a reference may name an object further down the
        // file. Each entry holds the address of a field inside a built component, so those objects
        // must still be alive at this point.
        for (const auto& r : _ctx.refs) {
            SceneObject* target = Find(roots, isScene, r.path);
            if (!target) {
                _ctx.Fail(PointerJoin(r.pointer, "ref"),
                          fmt::format("expected the path of an object in this {}; \"{}\" names "
                                      "none",
                                      isScene ? "scene" : "template", r.path));
                continue;
            }
            // The field's type chooses what it wants from the object found. Null means that the
            // path was right but the object has nothing of that type, which gets a message of its
            // own.
            Object* picked = r.type->pick(*target);
            if (!picked) {
                _ctx.Fail(
                    PointerJoin(r.pointer, "ref"),
                    fmt::format("object \"{}\" has no component of the field's type", r.path));
                continue;
            }
            *r.dst = picked->handle();
        }
        _ctx.refs.clear();
    }

private:
    static SceneObject* Find(const std::vector<SceneObject*>& roots, bool isScene,
                             std::string_view path) {
        if (roots.empty()) {
            return nullptr;
        }
        // In a template the path starts below the single root, so it goes to the root's Find
        // unchanged. In a scene the first segment names a root: "Hud/Score" looks for "Hud" and
        // then for "Score" under it.
        if (!isScene) {
            Transform* t = roots.front()->transform().Find(path);
            return t ? &t->object() : nullptr;
        }
        std::size_t slash = path.find('/');
        std::string_view first = path.substr(0, slash);
        for (SceneObject* r : roots) {
            // The first root with the name decides. If the rest of the path is not found under it,
            // later roots of the same name are not tried.
            if (r->name() == first) {
                if (slash == std::string_view::npos) {
                    return r;
                }
                Transform* t = r->transform().Find(path.substr(slash + 1));
                return t ? &t->object() : nullptr;
            }
        }
        return nullptr;
    }

    void ReadComponent(SceneObject& obj, const Json& jc, const std::string& pointer) {
        if (!jc.is_object()) {
            _ctx.Fail(pointer, "expected a component {\"type\": ..., \"fields\": {...}}");
            return;
        }
        for (const auto& [key, value] : jc.items()) {
            (void)value;
            if (key != "type" && key != "enabled" && key != "fields") {
                _ctx.Fail(PointerJoin(pointer, key), "expected one of type, enabled, fields");
            }
        }
        auto typeIt = jc.find("type");
        if (typeIt == jc.end() || !typeIt->is_string()) {
            _ctx.Fail(PointerJoin(pointer, "type"), "expected the name of a component type");
            return;
        }
        const auto name = typeIt->get<std::string>();
        const ComponentType* type = ComponentRegistry::Global().Find(name);
        // A type can be registered without a create function; it cannot be built from a file and
        // is reported like an unknown name.
        if (!type || !type->create) {
            _ctx.Fail(PointerJoin(pointer, "type"),
                      fmt::format("expected the name of a registered component type; \"{}\" is "
                                  "unknown",
                                  name));
            return;
        }
        // The component is added before its fields are read because ReadFields writes straight
        // into it. Problems from here on leave it in place, and the tree is dropped later if the
        // file failed.
        Component* c = obj.AddComponent(*type);
        if (auto it = jc.find("enabled"); it != jc.end()) {
            if (it->is_boolean()) {
                c->SetEnabled(it->get<bool>());
            } else {
                _ctx.Fail(PointerJoin(pointer, "enabled"), "expected true or false");
            }
        }
        if (auto it = jc.find("fields"); it != jc.end()) {
            if (!it->is_object()) {
                _ctx.Fail(PointerJoin(pointer, "fields"), "expected an object of field values");
            } else {
                detail::ReadFields(type->fields, static_cast<void*>(c), *it,
                                   PointerJoin(pointer, "fields"), _ctx, name);
            }
        }
        if (type->checkFields != nullptr) {
            // Reported, not refused: the component works without the entries found wrong.
            std::vector<FieldProblem> problems;
            type->checkFields(*c, problems);
            for (FieldProblem& p : problems) {
                // Goes to the database directly and not through the context's Fail, which leaves
                // the ok flag alone and lets the tree load. The problem's pointer is appended as
                // it stands, so it has to bring its own leading slash.
                _db.Report(
                    {_ctx.file, PointerJoin(pointer, "fields") + p.pointer, std::move(p.message)});
            }
        }
    }

    AssetDatabase& _db;
    ObjectRegistry& _registry;
    // One reader serves one document: the file name for messages, the pending references and the
    // ok flag all belong to it.
    ReadContext _ctx;
};

namespace {
bool ParseJson(AssetDatabase& db, std::string_view text, const std::string& file, Json& out) {
    // The last two arguments turn exceptions off and let comments in the JSON be skipped, so a bad
    // document comes back as a discarded value. The second parse below must accept the same syntax
    // for its message to fit.
    out = Json::parse(text.begin(), text.end(), nullptr, false, true);
    if (out.is_discarded()) {
        // Parse again with exceptions for the position and reason of the error.
        std::string reason = "expected valid JSON";
        try {
            Json ignored = Json::parse(text.begin(), text.end(), nullptr, true, true);
            (void)ignored;
        } catch (const Json::exception& e) {
            reason = fmt::format("expected valid JSON ({})", e.what());
        }
        db.Report({file, "", reason});
        return false;
    }
    return true;
}
}  // namespace

// An empty root means the assets folder fixed at build time. Heightmaps get their loader here, so
// they load even in a database where no other layer has registered anything.
AssetDatabase::AssetDatabase(std::filesystem::path root)
    : _root(root.empty() ? std::filesystem::path(RS_ASSETS_DIR) : std::move(root)) {
    RegisterHeightmapLoader(*this);
}

AssetDatabase::~AssetDatabase() {
    // Cached assets and template trees are released in the destructor's body, while the database's
    // other members still exist.
    _cache.clear();
    _templates.clear();
}

// The world is given this database's address both as scene source and as a service, so the
// database has to outlive the world's use of it.
void AssetDatabase::Serve(World& world) {
    world.SetSceneSource(this);
    world.Set<AssetDatabase>(this);
}

void AssetDatabase::Report(LoadError error) {
    // A loader names only the resource path it could not find; the reference that asked for it
    // knows the file and the place in it.
    if (!_referrers.empty() && error.pointer.empty() && error.file == _referrers.back().path) {
        const Referrer& r = _referrers.back();
        error = {r.file, r.pointer, fmt::format("\"{}\": {}", r.path, error.message)};
        // Kept for LoadOfKind, which stores it under the asset's key so that later references can
        // repeat the message.
        _lastReferredError = error.message;
    }
    spdlog::error("asset error: {}", error.ToString());
    _errors.push_back(std::move(error));
}

// Rebuilds the JSON pointer of a live component from its present place in the tree, working from
// the field outwards. The field "speed" of the second component on the first child of root 2 gives
// /objects/2/children/0/components/1/fields/speed.
void AssetDatabase::ReportField(const Component& component, std::string_view field,
                                std::string message) {
    const SceneObject& object = component.object();
    const auto& parts = object.components();
    const auto at = std::find(parts.begin(), parts.end(), &component);
    std::string pointer = PointerJoin(
        PointerJoin(PointerJoin("/components", static_cast<std::size_t>(at - parts.begin())),
                    "fields"),
        field);
    // Up the tree: each level's index among its parent's children, then among the roots.
    const Transform* t = &object.transform();
    for (; t->parent() != nullptr; t = t->parent()) {
        const auto siblings = t->parent()->children();
        const auto i = std::find(siblings.begin(), siblings.end(), t) - siblings.begin();
        pointer = PointerJoin("/children", static_cast<std::size_t>(i)) + pointer;
    }
    std::string file = "(no scene)";
    // The loop has stopped at the topmost object, so t is the root here. A tree outside any scene
    // keeps the placeholder file name and a pointer without /objects.
    if (const Scene* scene = t->object().scene()) {
        const auto roots = scene->roots();
        const auto i = std::find(roots.begin(), roots.end(), &t->object()) - roots.begin();
        pointer = PointerJoin("/objects", static_cast<std::size_t>(i)) + pointer;
        file = (_root / "scenes" / (scene->name() + ".json")).string();
    }
    Report({std::move(file), std::move(pointer), std::move(message)});
}

bool AssetDatabase::ReadFile(const std::filesystem::path& file, std::string& out) {
    // Binary mode hands the bytes over without newline translation. If the file does not open, out
    // is left as it was.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Report({file.string(), "", "expected a readable file"});
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

std::filesystem::path AssetDatabase::FindFile(std::string_view path,
                                              std::initializer_list<const char*> folders,
                                              std::initializer_list<const char*> extensions) const {
    if (!ValidResourcePath(path)) {
        return {};
    }
    // Folders are tried in order and, within each, extensions in order; the first regular file
    // wins. Nothing is reported here, since an empty result is for the caller to explain.
    for (const char* folder : folders) {
        for (const char* ext : extensions) {
            // The extension is appended, not swapped in, so a resource path with a dot in it, such
            // as "rock.v2", keeps its full name.
            std::filesystem::path p = _root / folder / (std::string(path) + ext);
            // With an error code the check does not throw; a path that cannot be examined simply
            // counts as no match.
            std::error_code ec;
            if (std::filesystem::is_regular_file(p, ec)) {
                return p;
            }
        }
    }
    return {};
}

std::filesystem::path AssetDatabase::FindMediaFile(
    std::string_view path, std::initializer_list<const char*> extensions) const {
    std::filesystem::path file = FindFile(path, {"."}, extensions);
    // FindFile returns empty for a refused path as well as for a missing file. Checking again
    // keeps a path with ".." from being tried against the generated folder.
    if (!file.empty() || !ValidResourcePath(path)) {
        return file;
    }
    for (const char* ext : extensions) {
        std::filesystem::path g =
            std::filesystem::path(RS_GENERATED_DIR) / (std::string(path) + ext);
        std::error_code ec;
        if (std::filesystem::is_regular_file(g, ec)) {
            return g;
        }
    }
    return {};
}

std::unique_ptr<SceneObject> AssetDatabase::ParseTemplate(std::string_view text,
                                                          const std::string& file,
                                                          ObjectRegistry* registry) {
    Json doc;
    if (!ParseJson(*this, text, file, doc)) {
        return nullptr;
    }
    // Without a registry the tree is registered in the database's own, as the cached templates
    // are.
    TemplateReader reader(*this, file, registry ? *registry : _objects);
    std::unique_ptr<SceneObject> root = reader.ReadNode(doc, "");
    if (root) {
        reader.ResolveRefs({root.get()}, false);
    }
    // A root can come back even though something below it failed, so the flag decides and not the
    // pointer; a partly read tree is never returned.
    if (!reader.context().ok) {
        return nullptr;
    }
    return root;
}

SceneObject* AssetDatabase::LoadTemplate(std::string_view path) {
    // A null root in the cache is an earlier failure: it is returned at once, without reading or
    // reporting the file again. The tree stays owned by the cache, and callers copy it.
    if (auto it = _templates.find(path); it != _templates.end()) {
        return it->second.root.get();
    }
    std::string key(path);
    // Holds the templates now being parsed, outermost first. If A uses B and B uses A, the inner
    // request for A stops here with null; B then fails and so does A. Nothing is cached at this
    // point because the outer call stores A's result itself.
    if (std::find(_loadingTemplates.begin(), _loadingTemplates.end(), key) !=
        _loadingTemplates.end()) {
        Report({(_root / "templates" / (key + ".json")).string(), "",
                "expected a template that does not contain itself"});
        return nullptr;
    }
    std::filesystem::path file = FindFile(path, {"templates"}, {".json"});
    std::unique_ptr<SceneObject> root;
    if (!ValidResourcePath(path)) {
        Report({key, "", "expected a resource path inside the assets folder"});
    } else if (file.empty()) {
        Report({(_root / "templates" / (key + ".json")).string(), "",
                fmt::format("expected a template at resource path \"{}\"", key)});
    } else {
        std::string text;
        if (ReadFile(file, text)) {
            _loadingTemplates.push_back(key);
            root = ParseTemplate(text, file.string());
            _loadingTemplates.pop_back();
        }
    }
    SceneObject* result = root.get();
    _templates[key].root = std::move(root);
    return result;
}

std::string AssetDatabase::TemplatePathOf(const SceneObject* root) const {
    for (const auto& [path, entry] : _templates) {
        // Failed templates are stored with a null root, so without the second test a null argument
        // would match one of them.
        if (entry.root.get() == root && root) {
            return path;
        }
    }
    return {};
}

const std::vector<std::string>& AssetDatabase::buildList() {
    if (_buildListRead) {
        return _buildList;
    }
    // Set before reading, so a missing or malformed file is reported once and the list then stays
    // empty.
    _buildListRead = true;
    std::filesystem::path file = _root / "config" / "build.json";
    std::string text;
    if (!ReadFile(file, text)) {
        return _buildList;
    }
    Json doc;
    if (!ParseJson(*this, text, file.string(), doc)) {
        return _buildList;
    }
    if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array()) {
        Report({file.string(), doc.is_object() ? "/scenes" : "",
                "expected {\"scenes\": [scene names in build order]}"});
        return _buildList;
    }
    for (const auto& [key, value] : doc.items()) {
        (void)value;
        if (key != "scenes") {
            Report({file.string(), PointerJoin("", key), "expected only \"scenes\""});
        }
    }
    // A refused entry keeps its index, empty: loading it reports that no scene is there.
    const Json& scenes = doc["scenes"];
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        const std::string pointer = PointerJoin("/scenes", i);
        if (!scenes[i].is_string()) {
            Report({file.string(), pointer, "expected a scene name (a string)"});
            _buildList.emplace_back();
            continue;
        }
        std::string name = scenes[i].get<std::string>();
        // A name listed twice would make "the next scene" of the first one itself again.
        if (auto it = std::find(_buildList.begin(), _buildList.end(), name);
            it != _buildList.end()) {
            Report({file.string(), pointer,
                    fmt::format("expected each scene once; \"{}\" is already at index {}", name,
                                it - _buildList.begin())});
            // The cleared name is still pushed below. With ["Menu", "Level", "Menu"] the list
            // becomes "Menu", "Level" and an empty entry, and indices after it do not shift.
            name.clear();
        } else if (FindFile(name, {"scenes"}, {".json"}).empty()) {
            Report(
                {file.string(), pointer,
                 fmt::format("expected the name of a scene in scenes/; \"{}\" has no file", name)});
            name.clear();
        }
        _buildList.push_back(std::move(name));
    }
    return _buildList;
}

// Gives -1 for a scene that is not in the build list; such a scene can still be loaded by name.
int AssetDatabase::BuildIndexOf(std::string_view sceneName) {
    const auto& list = buildList();
    auto it = std::find(list.begin(), list.end(), sceneName);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

std::string AssetDatabase::SceneNameAt(int buildIndex) {
    const auto& list = buildList();
    if (buildIndex < 0 || buildIndex >= static_cast<int>(list.size())) {
        Report({(_root / "config" / "build.json").string(), "",
                fmt::format("no scene at build index {}", buildIndex)});
        return {};
    }
    return list[static_cast<std::size_t>(buildIndex)];
}

bool AssetDatabase::LoadSceneInto(World& world, Scene& scene) {
    std::vector<std::unique_ptr<SceneObject>> roots;
    // The roots are built to one side first, so a scene that fails to load adds no objects to the
    // scene it was meant for.
    if (!BuildScene(scene.name(), world.objects(), roots)) {
        return false;
    }
    world.AdoptAll(std::move(roots), scene);
    return true;
}

bool AssetDatabase::BuildScene(std::string_view name, ObjectRegistry& registry,
                               std::vector<std::unique_ptr<SceneObject>>& roots) {
    const std::string sceneName(name);
    std::filesystem::path file = FindFile(sceneName, {"scenes"}, {".json"});
    if (file.empty()) {
        Report({(_root / "scenes" / (sceneName + ".json")).string(), "",
                fmt::format("expected a scene named \"{}\"", sceneName)});
        return false;
    }
    std::string text;
    if (!ReadFile(file, text)) {
        return false;
    }
    Json doc;
    if (!ParseJson(*this, text, file.string(), doc)) {
        return false;
    }
    TemplateReader reader(*this, file.string(), registry);
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
        reader.context().Fail(doc.is_object() ? "/objects" : "",
                              "expected {\"objects\": [object nodes]}");
        return false;
    }
    for (const auto& [key, value] : doc.items()) {
        (void)value;
        if (key != "objects") {
            reader.context().Fail(PointerJoin("", key), "expected only \"objects\"");
        }
    }
    // Failures before this point leave the caller's list untouched; from here on it holds this
    // scene's roots or, after a failure, nothing.
    roots.clear();
    const Json& objects = doc["objects"];
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (auto o = reader.ReadNode(objects[i], PointerJoin("/objects", i))) {
            roots.push_back(std::move(o));
        }
    }
    // ResolveRefs only needs to look at the roots, so it gets plain pointers while the caller's
    // list keeps ownership.
    std::vector<SceneObject*> raw;
    raw.reserve(roots.size());
    for (auto& r : roots) {
        raw.push_back(r.get());
    }
    reader.ResolveRefs(raw, true);
    if (!reader.context().ok) {
        for (auto& r : roots) {
            // Each detached tree is handed to DeleteDetached, so its unique_ptr must release it
            // first; the null entries left behind are then cleared.
            SceneObject::DeleteDetached(r.release());
        }
        roots.clear();
        return false;
    }
    return true;
}

std::shared_ptr<void> AssetDatabase::LoadOfKind(AssetKind kind, const std::string& path) {
    // The kind is part of the key because one path may be asked for as two kinds of asset, and the
    // cached pointer is void: mixing them up would hand out the wrong type.
    auto key = std::make_pair(kind, path);
    if (auto it = _cache.find(key); it != _cache.end()) {
        return it->second;
    }
    std::shared_ptr<void> asset;
    auto loader = _loaders.find(kind);
    if (loader == _loaders.end()) {
        Report({path, "", "expected a loader for this kind of asset"});
    } else if (!ValidResourcePath(path)) {
        Report({path, "", "expected a resource path inside the assets folder"});
    } else {
        // Loads inside this one (a model's textures) keep their own record.
        std::string outer = std::exchange(_lastReferredError, {});
        asset = loader->second(*this, path);
        if (!_lastReferredError.empty()) {
            _failedLoads[key] = std::move(_lastReferredError);
        }
        _lastReferredError = std::move(outer);
    }
    // Null is cached too, so a failed load is not tried again on the next request.
    _cache[key] = asset;
    return asset;
}

std::string DumpObjectTree(const SceneObject& root, int indent, const AssetDatabase* db) {
    detail::WriteContext ctx;
    // The context names the tree being written, whereas DumpWorld below gives the world instead,
    // since its objects are spread over several scenes.
    ctx.root = &root;
    ctx.db = db;
    return detail::WriteNode(root, ctx).dump(indent);
}

std::string DumpWorld(const World& world, int indent) {
    detail::WriteContext ctx;
    ctx.world = &world;
    ctx.db = world.Get<AssetDatabase>();
    Json scenes = Json::array();
    for (Scene* s : world.scenes()) {
        Json js = Json::object();
        js["name"] = s->name();
        js["buildIndex"] = s->buildIndex();
        Json objects = Json::array();
        for (SceneObject* r : s->roots()) {
            objects.push_back(detail::WriteNode(*r, ctx));
        }
        js["objects"] = std::move(objects);
        scenes.push_back(std::move(js));
    }
    // The inner braces form a key and a value, so this builds an object with a single "scenes"
    // member. A negative indent gives everything on one line.
    return Json{{"scenes", scenes}}.dump(indent);
}

}  // namespace engine
