/*
 * Clones a tree in two passes. CopyNode first builds the objects and components and leaves in each
 * original a pointer to its clone. Only then does Copy run the field tables, so a reference to a
 * later sibling already finds its clone. CopyValue follows those pointers and recurses through
 * records and arrays. Copy clears them at the end, as a leftover pointer would redirect references
 * in a later copy.
 */
#include "engine/scene/Copy.h"

#include <spdlog/spdlog.h>

#include <cstring>

namespace engine {

struct ObjectCopier::State {
    // Everything whose _copy was set and must be reset, objects and components alike.
    std::vector<Object*> originals;
    // Source and clone pairs whose fields the second pass copies.
    std::vector<std::pair<Component*, Component*>> components;
};

SceneObject* ObjectCopier::CopyNode(const SceneObject& src, ObjectRegistry& into, State& state) {
    auto* dst = new SceneObject(into, src._name);
    dst->_layer = src._layer;
    dst->_activeSelf = src._activeSelf;
    const Transform& st = src._transform;
    Transform& dt = dst->_transform;
    dt._localPosition = st._localPosition;
    dt._localRotation = st._localRotation;
    dt._localScale = st._localScale;
    auto* original =
        const_cast<SceneObject*>(&src);  // NOLINT(cppcoreguidelines-pro-type-const-cast)
    // Marking writes to the source, hence the cast above; the mark lasts only until Copy returns.
    original->_copy = dst;
    state.originals.push_back(original);
    dst->_components.reserve(src._components.size());
    for (Component* c : src._components) {
        Component* nc = c->_type->create ? c->_type->create() : nullptr;
        if (!nc) {
            spdlog::warn("cannot copy component \"{}\" of \"{}\": its type cannot be made",
                         c->_type->name, src._name);
            // A skipped component gets no mark, so references to it keep naming the original.
            continue;
        }
        nc->_object = dst;
        nc->_type = c->_type;
        nc->_enabled = c->_enabled;
        // Registers the clone with `into` before the second pass asks for its handle to write into
        // remapped references.
        into.Add(*nc);
        dst->_components.push_back(nc);
        c->_copy = nc;
        state.originals.push_back(c);
        state.components.emplace_back(c, nc);
    }
    dt._children.reserve(st._children.size());
    for (Transform* child : st._children) {
        SceneObject* cc = CopyNode(child->object(), into, state);
        // Only children are given a parent, so the root stays detached even when the source has
        // one.
        cc->_transform._parent = &dt;
        dt._children.push_back(&cc->_transform);
    }
    return dst;
}

std::unique_ptr<SceneObject> ObjectCopier::Copy(const SceneObject& original, ObjectRegistry& into) {
    // Scratch kept between copies so that a copy allocates only what it creates.
    static State state;
    state.originals.clear();
    state.components.clear();
    std::unique_ptr<SceneObject> root(CopyNode(original, into, state));
    for (auto& [src, dst] : state.components) {
        // Both arguments become void* from Component*, the type FieldInfo::address casts back to
        // before reaching the derived class.
        CopyFields(src->_type->fields, dst, src);
    }
    for (Object* o : state.originals) {
        o->_copy = nullptr;
    }
    return root;
}

void ObjectCopier::CopyFields(const FieldTable& table, void* dst, const void* src) {
    void* s = const_cast<void*>(src);  // NOLINT(cppcoreguidelines-pro-type-const-cast)
    for (const FieldInfo& f : table.fields()) {
        CopyValue(*f.type, f.address(dst), f.address(s));
    }
}

void ObjectCopier::CopyValue(const FieldType& type, void* dst, const void* src) {
    switch (type.kind) {
        case FieldKind::Bool:
            *static_cast<bool*>(dst) = *static_cast<const bool*>(src);
            break;
        case FieldKind::Int:
        case FieldKind::Enum:
            // The width comes from the field's type, so a 16-bit integer or enum copies exactly 2
            // bytes.
            std::memcpy(dst, src, type.size);
            break;
        case FieldKind::Float:
            *static_cast<float*>(dst) = *static_cast<const float*>(src);
            break;
        case FieldKind::String:
            *static_cast<std::string*>(dst) = *static_cast<const std::string*>(src);
            break;
        case FieldKind::Vector2:
            *static_cast<Vector2*>(dst) = *static_cast<const Vector2*>(src);
            break;
        case FieldKind::Vector3:
            *static_cast<Vector3*>(dst) = *static_cast<const Vector3*>(src);
            break;
        case FieldKind::Vector4:
            *static_cast<Vector4*>(dst) = *static_cast<const Vector4*>(src);
            break;
        case FieldKind::Quaternion:
            *static_cast<Quaternion*>(dst) = *static_cast<const Quaternion*>(src);
            break;
        case FieldKind::Color:
            *static_cast<Color*>(dst) = *static_cast<const Color*>(src);
            break;
        case FieldKind::Rect:
            *static_cast<Rect*>(dst) = *static_cast<const Rect*>(src);
            break;
        case FieldKind::Ref: {
            // Every Ref<T> is one Handle.
            Handle h = *static_cast<const Handle*>(src);
            Object* target = Object::Resolve(h);
            // A handle that resolves to nothing, or to an object outside the copied tree, is
            // written unchanged.
            if (target && target->_copy) {
                h = target->_copy->handle();
            }
            *static_cast<Handle*>(dst) = h;
            break;
        }
        case FieldKind::Asset:
            *static_cast<AssetRefBase*>(dst) = *static_cast<const AssetRefBase*>(src);
            break;
        case FieldKind::Record:
            CopyFields(type.record(), dst, src);
            break;
        case FieldKind::Array: {
            std::size_t n = type.arraySize(src);
            // Sized first so that arrayAt has an element for each index. Defaults from the
            // constructor do not survive: three default entries and a source of two leave two.
            type.arrayResize(dst, n);
            void* s = const_cast<void*>(src);  // NOLINT(cppcoreguidelines-pro-type-const-cast)
            for (std::size_t i = 0; i < n; ++i) {
                CopyValue(*type.element, type.arrayAt(dst, i), type.arrayAt(s, i));
            }
            break;
        }
    }
}

}  // namespace engine
