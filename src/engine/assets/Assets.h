// The asset database: resource paths ("Characters/Heli", "Items/crate_player",
// "Network/NetworkPlayer", "_Languages/english") mapped onto files under the assets folder,
// templates (object trees in JSON) loaded and kept as detached trees, scenes and the build
// list, per-kind loaders for other engines parts' assets, and the JSON form of object trees.
//
// Files (see assets/README.md):
//   templates  <root>/templates/<path>.json    e.g. templates/Characters/Heli.json
//   scenes     <root>/scenes/<name>.json       listed in <root>/config/build.json
//   other kinds: each registered loader maps the path itself, usually with FindFile().
//
// A bad asset never crashes: it is logged (file, JSON pointer, what was expected), recorded
// in errors(), and the load gives nothing.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/AssetRef.h"
#include "engine/core/LoadError.h"
#include "engine/scene/Scene.h"

namespace engine {

class AssetDatabase final : public SceneSource {
public:
    // Loads a whole asset of a kind from its resource path; returns nullptr (after Report())
    // when the path is unknown or the file is broken.
    using Loader = std::function<std::shared_ptr<void>(AssetDatabase& db, const std::string& path)>;

    // `root` is the assets folder (default: the source tree's assets/).
    explicit AssetDatabase(std::filesystem::path root = {});
    ~AssetDatabase() override;
    AssetDatabase(const AssetDatabase&) = delete;
    AssetDatabase& operator=(const AssetDatabase&) = delete;

    const std::filesystem::path& root() const { return _root; }
    // Makes this the database of `world`: its scene source and world.Get<AssetDatabase>().
    void Serve(World& world);

    // --- templates -------------------------------------------------------------------------
    // The template at a resource path as a detached object tree owned by the database (never
    // active, never given handlers); loaded once and cached. nullptr when missing or broken.
    SceneObject* LoadTemplate(std::string_view path);
    // Resource path a template root was loaded from ("" for anything else).
    std::string TemplatePathOf(const SceneObject* root) const;
    // Makes a detached tree from JSON text; `file` names it in errors. Its handles belong to
    // `registry` (default: the database's own, where templates live).
    std::unique_ptr<SceneObject> ParseTemplate(std::string_view text, const std::string& file,
                                               ObjectRegistry* registry = nullptr);
    // The registry of the templates' handles.
    ObjectRegistry& templateObjects() { return _objects; }

    // --- scenes ----------------------------------------------------------------------------
    // The build list (index -> scene name), read from config/build.json on first use.
    const std::vector<std::string>& buildList();
    int BuildIndexOf(std::string_view sceneName) override;
    std::string SceneNameAt(int buildIndex) override;
    // The scene file's root objects as detached trees with handles in `registry`; false when
    // the file is missing or broken (reported; nothing is built).
    bool BuildScene(std::string_view name, ObjectRegistry& registry,
                    std::vector<std::unique_ptr<SceneObject>>& roots) override;
    // Builds the scene's objects into `scene` (already created in the world) and runs their
    // creation handlers. false when the file is missing or broken (nothing is created).
    bool LoadSceneInto(World& world, Scene& scene);

    // --- other kinds -----------------------------------------------------------------------
    template <class T>
    void RegisterLoader(std::function<std::shared_ptr<T>(AssetDatabase&, const std::string&)> fn) {
        _loaders[AssetKindOf<T>()] = [fn = std::move(fn)](AssetDatabase& db, const std::string& p) {
            return std::static_pointer_cast<void>(fn(db, p));
        };
    }
    template <class T>
    std::shared_ptr<T> Load(const std::string& path) {
        return std::static_pointer_cast<T>(LoadOfKind(AssetKindOf<T>(), path));
    }
    std::shared_ptr<void> LoadOfKind(AssetKind kind, const std::string& path);
    // Loads what a reference's path names (nothing for an empty path); false when missing
    // or broken (reported).
    bool Resolve(AssetRefBase& ref, AssetKind kind);
    // The same for a reference read from `file` at `pointer`: a resource that cannot be found
    // is reported there (each referrer, not only the first), so a broken path names its file.
    bool Resolve(AssetRefBase& ref, AssetKind kind, const std::string& file,
                 const std::string& pointer);
    template <class T>
    bool Resolve(Asset<T>& ref) {
        return Resolve(ref, AssetKindOf<T>());
    }
    // The first existing file <root>/<folder>/<path><ext> over the given folders and
    // extensions; empty when there is none.
    std::filesystem::path FindFile(std::string_view path,
                                   std::initializer_list<const char*> folders,
                                   std::initializer_list<const char*> extensions) const;
    // Media files: <root>/<path><ext>, else the build's generated folder (assetgen's output),
    // over the given extensions; empty when there is none or the path is not a valid one.
    std::filesystem::path FindMediaFile(std::string_view path,
                                        std::initializer_list<const char*> extensions) const;
    // Reads a whole file; false (and reported) when it cannot be read.
    bool ReadFile(const std::filesystem::path& file, std::string& out);

    // --- errors ----------------------------------------------------------------------------
    void Report(LoadError error);
    // A field value found wrong once its object is live (it needs the world to judge): reported
    // at the field's place in the file of the object's scene, as the scene was read.
    void ReportField(const Component& component, std::string_view field, std::string message);
    const std::vector<LoadError>& errors() const { return _errors; }
    void ClearErrors() { _errors.clear(); }

private:
    struct TemplateEntry {
        std::unique_ptr<SceneObject> root;  // null when the load failed
    };

    ObjectRegistry _objects;  // before the templates: they hold slots in it
    std::filesystem::path _root;
    std::map<std::string, TemplateEntry, std::less<>> _templates;
    std::vector<std::string> _loadingTemplates;  // cycle guard
    std::vector<std::string> _buildList;
    bool _buildListRead = false;
    std::map<AssetKind, Loader> _loaders;
    std::map<std::pair<AssetKind, std::string>, std::shared_ptr<void>> _cache;
    // The reference being resolved: a loader's report about its resource path is moved to it.
    struct Referrer {
        std::string file;
        std::string pointer;
        std::string path;
    };
    std::vector<Referrer> _referrers;
    // What was wrong with each cached load that reported about its own path, for later referrers.
    std::map<std::pair<AssetKind, std::string>, std::string> _failedLoads;
    std::string _lastReferredError;  // set by Report while a referred load runs
    std::vector<LoadError> _errors;

    friend class TemplateReader;
};

// The JSON form of a live or detached object tree (the template format; field values through
// the field tables). References inside the tree are written as paths from `root`.
// References to template objects are written by the template's path when `db` is given.
std::string DumpObjectTree(const SceneObject& root, int indent = 2,
                           const AssetDatabase* db = nullptr);
// Every scene of a world as one JSON document: {"scenes": [{"name", "buildIndex", "objects"}]}.
std::string DumpWorld(const World& world, int indent = 2);

}  // namespace engine
