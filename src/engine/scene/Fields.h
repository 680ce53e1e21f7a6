// Field tables: a component (or a plain record embedded in one) lists its stored fields once,
// and that one table loads templates, copies live trees and dumps scenes. No per-class load,
// copy or dump code exists anywhere.
//
//     struct Gun : engine::Component {
//         float damage = 10.0f;                       // constructor defaults...
//         FiringMode mode = FiringMode::Single;
//         std::vector<engine::Vector3> muzzles;
//         engine::ObjectRef barrel;                   // reference inside the tree, by path
//         engine::Ref<Gun> twin;                      // component reference
//         engine::Asset<Texture> icon;                // other asset, by resource path
//         static void DescribeFields(engine::FieldTable& t) {
//             t.Add("damage", &Gun::damage);          // ...file values applied over them
//             t.Add("mode", &Gun::mode);
//             t.Add("muzzles", &Gun::muzzles);
//             t.Add("barrel", &Gun::barrel);
//             t.Add("twin", &Gun::twin);
//             t.Add("icon", &Gun::icon);
//         }
//     };
//
// A derived class calls its base's DescribeFields first. A record type (a struct embedded by
// value) gets the same static DescribeFields and is then a field type of its own.
//
// Supported field types: bool; integers of 8/16/32/64 bits; float; std::string; Vector2,
// Vector3, Vector4, Quaternion (written as Euler angles), Color, Rect; enums (by name when
// EnumNames<E> is specialised, else by number); Ref<SceneObject> and Ref<C> of a component C;
// Asset<T>; records; std::vector of any of these except bool.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/AssetRef.h"
#include "engine/core/Handle.h"
#include "engine/math/Math.h"

namespace engine {

class Component;
class SceneObject;
class FieldTable;

// One name of an enumeration, as written in assets.
struct EnumName {
    const char* name;
    std::int64_t value;
};

// Specialise to let assets name an enum's values (numbers are always accepted):
//     template <> struct engine::EnumNames<ObjectType> {
//         static constexpr engine::EnumName names[] = {{"None", 0}, {"Heli", 1}};
//     };
// or use RS_ENUM_NAMES(ObjectType, {"None", 0}, {"Heli", 1}) at global scope.
template <class E>
struct EnumNames {};

#define RS_ENUM_NAMES(EnumType, ...)                               \
    template <>                                                    \
    struct engine::EnumNames<EnumType> {                           \
        static constexpr engine::EnumName names[] = {__VA_ARGS__}; \
    }

enum class FieldKind : std::uint8_t {
    Bool,
    Int,
    Float,
    String,
    Vector2,
    Vector3,
    Vector4,
    Quaternion,
    Color,
    Rect,
    Enum,
    Ref,    // Ref<SceneObject> or Ref<component>
    Asset,  // Asset<T>
    Record,
    Array,
};

// What a field holds, as data: the JSON and copy logic works from this alone.
struct FieldType {
    FieldKind kind = FieldKind::Bool;
    std::uint8_t size = 0;  // bytes of an Int or Enum
    bool isSigned = true;   // of an Int or Enum
    std::span<const EnumName> enumNames;
    // Ref: the object a reference on `obj` names (obj itself or one of its components of the
    // field's type), and whether a live object is of the field's type.
    Object* (*pick)(SceneObject& obj) = nullptr;
    bool (*accepts)(const Object* target) = nullptr;
    const char* refTypeName = nullptr;  // "object" or "component"
    // Asset: the kind of asset the reference loads (the T of Asset<T>).
    AssetKind assetKind = nullptr;
    // Record
    const FieldTable& (*record)() = nullptr;
    // Array
    const FieldType* element = nullptr;
    std::size_t (*arraySize)(const void* array) = nullptr;
    void (*arrayResize)(void* array, std::size_t n) = nullptr;
    void* (*arrayAt)(void* array, std::size_t i) = nullptr;
};

// The numbers a field accepts, both ends included unless `aboveMin`: checked on each number the
// file gives it (every element of an array of numbers). Counts, durations and sizes take
// NotNegative(), map sizes and game times Positive().
struct FieldRange {
    double min = -std::numeric_limits<double>::infinity();
    double max = std::numeric_limits<double>::infinity();
    bool aboveMin = false;  // min itself is refused

    static constexpr FieldRange NotNegative() { return {0.0}; }
    static constexpr FieldRange Positive() {
        return {0.0, std::numeric_limits<double>::infinity(), true};
    }
    static constexpr FieldRange Between(double min, double max) { return {min, max}; }
    bool Contains(double v) const { return (aboveMin ? v > min : v >= min) && v <= max; }
    // "not below 0", "above 0", "from 1 to 8".
    std::string Describe() const;
};

struct FieldInfo {
    std::string name;
    const FieldType* type = nullptr;
    // Address of the field inside an owner (a Component* or a record, passed as void*).
    std::function<void*(void* owner)> address;
    std::optional<FieldRange> range;
};

template <class M>
const FieldType& FieldTypeOf();

// The stored fields of one component type or record type, in declaration order.
class FieldTable {
public:
    // `member` may belong to the described class or to any of its bases.
    template <class C, class M>
    FieldTable& Add(std::string name, M C::*member, FieldRange range) {
        Add(std::move(name), member);
        _fields.back().range = range;
        return *this;
    }
    template <class C, class M>
    FieldTable& Add(std::string name, M C::*member) {
        static_assert(!std::is_same_v<M, std::vector<bool>>,
                      "std::vector<bool> has no element addresses; use std::vector<uint8_t>");
        FieldInfo f;
        f.name = std::move(name);
        f.type = &FieldTypeOf<M>();
        if constexpr (std::is_base_of_v<Component, C>) {
            f.address = [member](void* owner) -> void* {
                return &(static_cast<C*>(static_cast<Component*>(owner))->*member);
            };
        } else {
            f.address = [member](void* owner) -> void* {
                return &(static_cast<C*>(owner)->*member);
            };
        }
        _fields.push_back(std::move(f));
        return *this;
    }

    const std::vector<FieldInfo>& fields() const { return _fields; }
    const FieldInfo* Find(std::string_view name) const;

private:
    std::vector<FieldInfo> _fields;
};

namespace detail {

template <class T>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {
    using Element = E;
};
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};
template <class T>
concept HasEnumNames = requires {
    EnumNames<T>::names;
};
template <class T>
concept Described = requires(FieldTable& t) {
    T::DescribeFields(t);
};

template <class T>
const FieldTable& RecordTable() {
    static const FieldTable table = [] {
        FieldTable t;
        T::DescribeFields(t);
        return t;
    }();
    return table;
}

// Defined with SceneObject; looks up the first component of type T.
template <class T>
Object* PickComponent(SceneObject& obj);
Object* PickObject(SceneObject& obj);

template <class M>
FieldType MakeFieldType() {
    FieldType t;
    if constexpr (std::is_same_v<M, bool>) {
        t.kind = FieldKind::Bool;
    } else if constexpr (std::is_integral_v<M>) {
        t.kind = FieldKind::Int;
        t.size = sizeof(M);
        t.isSigned = std::is_signed_v<M>;
    } else if constexpr (std::is_same_v<M, float>) {
        t.kind = FieldKind::Float;
    } else if constexpr (std::is_same_v<M, std::string>) {
        t.kind = FieldKind::String;
    } else if constexpr (std::is_same_v<M, Vector2>) {
        t.kind = FieldKind::Vector2;
    } else if constexpr (std::is_same_v<M, Vector3>) {
        t.kind = FieldKind::Vector3;
    } else if constexpr (std::is_same_v<M, Vector4>) {
        t.kind = FieldKind::Vector4;
    } else if constexpr (std::is_same_v<M, Quaternion>) {
        t.kind = FieldKind::Quaternion;
    } else if constexpr (std::is_same_v<M, Color>) {
        t.kind = FieldKind::Color;
    } else if constexpr (std::is_same_v<M, Rect>) {
        t.kind = FieldKind::Rect;
    } else if constexpr (std::is_enum_v<M>) {
        t.kind = FieldKind::Enum;
        t.size = sizeof(M);
        t.isSigned = std::is_signed_v<std::underlying_type_t<M>>;
        if constexpr (HasEnumNames<M>) {
            t.enumNames = std::span<const EnumName>(EnumNames<M>::names);
        }
    } else if constexpr (IsRef<M>::value) {
        using Target = typename IsRef<M>::Target;
        t.kind = FieldKind::Ref;
        if constexpr (std::is_same_v<Target, SceneObject>) {
            t.pick = &PickObject;
            t.refTypeName = "object";
        } else {
            t.pick = &PickComponent<Target>;
            t.refTypeName = "component";
        }
        t.accepts = [](const Object* o) { return dynamic_cast<const Target*>(o) != nullptr; };
    } else if constexpr (std::is_base_of_v<AssetRefBase, M>) {
        t.kind = FieldKind::Asset;
        t.assetKind = AssetKindOf<typename M::Kind>();
    } else if constexpr (IsVector<M>::value) {
        using E = typename IsVector<M>::Element;
        t.kind = FieldKind::Array;
        t.element = &FieldTypeOf<E>();
        t.arraySize = [](const void* a) { return static_cast<const M*>(a)->size(); };
        t.arrayResize = [](void* a, std::size_t n) { static_cast<M*>(a)->resize(n); };
        t.arrayAt = [](void* a, std::size_t i) -> void* { return &(*static_cast<M*>(a))[i]; };
    } else if constexpr (Described<M>) {
        t.kind = FieldKind::Record;
        t.record = &RecordTable<M>;
    } else {
        static_assert(sizeof(M) == 0, "unsupported field type");
    }
    return t;
}

}  // namespace detail

template <class M>
const FieldType& FieldTypeOf() {
    static const FieldType type = detail::MakeFieldType<M>();
    return type;
}

}  // namespace engine
