// A reference to another asset by resource path ("Textures/heli_skin", "Sounds/shot"),
// resolved lazily through the asset database the first time it is read. Copying a reference
// copies the path and shares whatever was already loaded.
#pragma once

#include <memory>
#include <string>
#include <typeindex>
#include <utility>

namespace engine {

namespace detail {
// Loads (or finds cached) the asset of kind `kind` at `path` through the current database;
// nullptr when it is missing or broken (the database logs why).
std::shared_ptr<void> LoadAssetOfKind(std::type_index kind, const std::string& path);
}  // namespace detail

class AssetRefBase {
public:
    AssetRefBase() = default;
    explicit AssetRefBase(std::string path) : _path(std::move(path)) {}

    const std::string& path() const { return _path; }
    void SetPath(std::string path) {
        _path = std::move(path);
        _cache.reset();
        _tried = false;
    }
    bool empty() const { return _path.empty(); }

protected:
    std::string _path;
    mutable std::shared_ptr<void> _cache;
    mutable bool _tried = false;
};

template <class T>
class Asset : public AssetRefBase {
public:
    using AssetRefBase::AssetRefBase;

    // The loaded asset, or nullptr when the path is empty, unknown or the file is broken.
    T* get() const {
        if (!_tried && !_path.empty()) {
            _tried = true;
            _cache = detail::LoadAssetOfKind(std::type_index(typeid(T)), _path);
        }
        return static_cast<T*>(_cache.get());
    }
    T* operator->() const { return get(); }
    // The loaded asset as a shared owner, for holders that must keep it alive on their own.
    std::shared_ptr<T> shared() const {
        get();
        return std::static_pointer_cast<T>(_cache);
    }
    explicit operator bool() const { return get() != nullptr; }
    // Puts an already loaded asset in (run-time made assets, tests).
    void Set(const std::string& path, std::shared_ptr<T> asset) {
        _path = path;
        _cache = std::move(asset);
        _tried = true;
    }
};

}  // namespace engine
