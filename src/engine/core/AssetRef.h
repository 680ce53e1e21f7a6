// A reference to another asset by resource path ("Textures/heli_skin", "Sounds/shot"). The
// asset database resolves it when the template or scene holding it is read (never by a disk
// read in the middle of a frame); a path set at run time is resolved with
// AssetDatabase::Resolve. Copying a reference copies the path and shares what was loaded.
#pragma once

#include <memory>
#include <string>
#include <utility>

namespace engine {

// Names a kind of asset (the T of Asset<T>) without needing T to be a complete type, so a
// component's field table can say what its references load.
using AssetKind = const void*;
namespace detail {
template <class T>
inline constexpr char kAssetKindTag = 0;
}  // namespace detail
template <class T>
constexpr AssetKind AssetKindOf() {
    return &detail::kAssetKindTag<T>;
}

class AssetRefBase {
public:
    AssetRefBase() = default;
    explicit AssetRefBase(std::string path) : _path(std::move(path)) {}

    const std::string& path() const { return _path; }
    // A new path; the reference reads as empty until it is resolved again.
    void SetPath(std::string path) {
        _path = std::move(path);
        _cache.reset();
    }
    bool empty() const { return _path.empty(); }
    // The path names an asset that was found and loaded.
    bool resolved() const { return _cache != nullptr; }
    // The loaded asset behind the path (the database's resolver; nullptr: missing or broken).
    void Bind(std::shared_ptr<void> asset) { _cache = std::move(asset); }

protected:
    std::string _path;
    std::shared_ptr<void> _cache;
};

template <class T>
class Asset : public AssetRefBase {
public:
    using AssetRefBase::AssetRefBase;
    using Kind = T;

    // The loaded asset, or nullptr when the path is empty, unknown, broken or not resolved.
    T* get() const { return static_cast<T*>(_cache.get()); }
    T* operator->() const { return get(); }
    // The loaded asset as a shared owner, for holders that must keep it alive on their own.
    std::shared_ptr<T> shared() const { return std::static_pointer_cast<T>(_cache); }
    explicit operator bool() const { return get() != nullptr; }
    // Puts an already loaded asset in (run-time made assets, tests).
    void Set(const std::string& path, std::shared_ptr<T> asset) {
        _path = path;
        _cache = std::move(asset);
    }
};

}  // namespace engine
