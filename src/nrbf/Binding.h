// Typed binding of C++ records onto object graphs, driven by one static field table per record.
//
// A record type R declares
//     static const nrbf::ClassDescription<R> description;
// and defines it from a table of fields, each a name and a member pointer:
//     constexpr nrbf::Field<R> kFields[] = {nrbf::MakeField<R, &R::id>("id"), ...};
//     const nrbf::ClassDescription<R> R::description{"R", kFields};
// The member's C++ type chooses how it is stored (see Codec below): bool, the integer types,
// float, double, std::optional<std::string> (a string or null), enumerations (a value-type
// object with the single member "value__"; the enum names its class by specialising
// nrbf::enumClassName), std::optional<D> for a nested record D (an object or null) and
// std::vector<D> (an array of D objects). Table order is the order written.
//
// Reading matches members by name in any order (also "Base+name", a member declared by a base
// class). Members the file lacks keep the record's defaults and members the table lacks are
// skipped, but both are noted: a strict bind (MemberCheck::Strict) refuses such a record, so a
// renamed member is never silently dropped. A field made with Presence::Optional may be absent
// (a member older files lack). Numbers convert between types only when the value is exactly
// representable.
#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "nrbf/Error.h"
#include "nrbf/Graph.h"
#include "nrbf/Reader.h"
#include "nrbf/Writer.h"

namespace nrbf {

class Binder;
class Capturer;

// Whether a member must be in the file for a strict bind.
enum class Presence : std::uint8_t { Required, Optional };

// Whether a bind refuses a record whose members do not match its field table.
enum class MemberCheck : std::uint8_t { Lenient, Strict };

template <class T>
struct Field {
    std::string_view name;
    // The member's declared type; Class types name the capture's library.
    MemberType (*type)(std::int32_t library);
    void (*read)(Binder& binder, const Value& value, T& record);
    Value (*write)(Capturer& capturer, const T& record);
    Presence presence = Presence::Required;
};

template <class T>
struct ClassDescription {
    std::string_view className;
    std::span<const Field<T>> fields;
};

// The class name an enumeration is stored under; specialise it for every enum a record holds.
template <class E>
inline constexpr std::string_view enumClassName{};

template <class R>
concept Described = requires {
    { R::description.className } -> std::convertible_to<std::string_view>;
};

// Reading context: the graph, the path of the member being read (for messages) and the
// objects being bound (a record cannot contain itself).
class Binder {
public:
    explicit Binder(const Graph& source) : graph(source) { _open.reserve(8); }

    const Graph& graph;

    bool Bool(const Value& value) const;
    std::int64_t Integer(const Value& value, std::int64_t min, std::int64_t max) const;
    std::uint64_t Unsigned(const Value& value, std::uint64_t max) const;
    float Single(const Value& value) const;
    double Double(const Value& value) const;
    std::optional<std::string> String(const Value& value) const;
    // The object a value refers to, nullptr for null; anything but an object of that class fails.
    const Node* Object(const Value& value, std::string_view className) const;
    const Node* Array(const Value& value) const;
    std::int64_t Enum(const Value& value, std::string_view className, std::int64_t min,
                      std::int64_t max) const;

    void Push(std::string_view name) { Step({name, npos}); }
    void PushIndex(std::size_t index) { Step({{}, index}); }
    void Pop() { --_depth; }
    void Enter(const Node& node);
    void Leave() { _open.pop_back(); }

    [[noreturn]] void Fail(const std::string& message) const;
    // Records a member the table lacks or a required one the file lacks, at the current path.
    void NoteMismatch(std::string_view member, std::string_view problem);
    // The members noted so far, each as "path.member: problem".
    const std::vector<std::string>& mismatches() const { return _mismatches; }

private:
    std::string Path() const;
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    struct PathStep {
        std::string_view name;
        std::size_t index;
    };
    // The path is kept for messages only; steps beyond the buffer are counted, not named.
    static constexpr std::size_t kPathSteps = 32;
    void Step(PathStep step) {
        if (_depth < kPathSteps) {
            _path[_depth] = step;
        }
        ++_depth;
    }
    PathStep _path[kPathSteps] = {};
    std::size_t _depth = 0;
    std::vector<const Node*> _open;
    std::vector<std::string> _mismatches;
};

// Writing context: builds the graph of a record, one layout per class and one node per
// distinct string.
class Capturer {
public:
    Capturer(Graph& target, std::string_view libraryName);

    Graph& graph;
    std::int32_t library;

    Value String(const std::optional<std::string>& text);
    Value Enum(std::string_view className, PrimitiveType underlying, std::int64_t value);

    template <Described R>
    Value Object(const R& record) {
        const std::uint32_t layout =
            Layout(&R::description, R::description.className, R::description.fields);
        std::vector<Value> values;
        values.reserve(R::description.fields.size());
        for (const Field<R>& field : R::description.fields) {
            values.push_back(field.write(*this, record));
        }
        return Value::Reference(graph.AddClass(layout, std::move(values)));
    }

    template <Described R>
    Value Array(const std::vector<R>& items) {
        Node array;
        array.arrayKind = ArrayKind::Binary;
        array.arrayType = BinaryArrayType::Single;
        array.lengths.push_back(static_cast<std::int32_t>(items.size()));
        array.elementType = ClassType(R::description.className, false);
        array.values.reserve(items.size());
        for (const R& item : items) {
            array.values.push_back(Object(item));
        }
        return Value::Reference(graph.AddArray(std::move(array)));
    }

    MemberType ClassType(std::string_view className, bool isArray) const;

private:
    template <class R>
    std::uint32_t Layout(const void* key, std::string_view className,
                         std::span<const Field<R>> fields) {
        for (const auto& [k, index] : _layouts) {
            if (k == key) {
                return index;
            }
        }
        ClassLayout layout;
        layout.name = std::string(className);
        layout.library = library;
        layout.memberNames.reserve(fields.size());
        layout.memberTypes.reserve(fields.size());
        for (const Field<R>& field : fields) {
            layout.memberNames.emplace_back(field.name);
            layout.memberTypes.push_back(field.type(library));
        }
        const std::uint32_t index = graph.AddLayout(std::move(layout));
        _layouts.emplace_back(key, index);
        return index;
    }

    std::vector<std::pair<const void*, std::uint32_t>> _layouts;
    std::vector<std::uint32_t> _strings;
};

template <class R>
void BindObject(Binder& binder, const Node& node, R& record) {
    const ClassLayout& layout = binder.graph.LayoutOf(node);
    binder.Enter(node);
    std::vector<bool> known(layout.memberNames.size(), false);
    for (const Field<R>& field : R::description.fields) {
        const int index = layout.FindMember(field.name);
        if (index < 0) {
            if (field.presence == Presence::Required) {
                binder.NoteMismatch(field.name, "missing");
            }
            continue;
        }
        known[static_cast<std::size_t>(index)] = true;
        binder.Push(field.name);
        field.read(binder, node.values[static_cast<std::size_t>(index)], record);
        binder.Pop();
    }
    for (std::size_t i = 0; i < known.size(); ++i) {
        if (!known[i]) {
            binder.NoteMismatch(layout.memberNames[i], "not a member of this record");
        }
    }
    binder.Leave();
}

// How a C++ member type is stored.
template <class M>
struct Codec;

template <>
struct Codec<bool> {
    static MemberType Type(std::int32_t) {
        return {BinaryType::Primitive, PrimitiveType::Boolean, {}, -1};
    }
    static void Read(Binder& b, const Value& v, bool& out) { out = b.Bool(v); }
    static Value Write(Capturer&, bool v) { return Value::Boolean(v); }
};

template <class I>
constexpr PrimitiveType IntegerType() {
    if constexpr (std::is_signed_v<I>) {
        if constexpr (sizeof(I) == 1) {
            return PrimitiveType::SByte;
        } else if constexpr (sizeof(I) == 2) {
            return PrimitiveType::Int16;
        } else if constexpr (sizeof(I) == 4) {
            return PrimitiveType::Int32;
        } else {
            return PrimitiveType::Int64;
        }
    } else {
        if constexpr (sizeof(I) == 1) {
            return PrimitiveType::Byte;
        } else if constexpr (sizeof(I) == 2) {
            return PrimitiveType::UInt16;
        } else if constexpr (sizeof(I) == 4) {
            return PrimitiveType::UInt32;
        } else {
            return PrimitiveType::UInt64;
        }
    }
}

template <class I>
requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) struct Codec<I> {
    static MemberType Type(std::int32_t) {
        return {BinaryType::Primitive, IntegerType<I>(), {}, -1};
    }
    static void Read(Binder& b, const Value& v, I& out) {
        if constexpr (std::is_signed_v<I>) {
            out = static_cast<I>(
                b.Integer(v, std::numeric_limits<I>::min(), std::numeric_limits<I>::max()));
        } else {
            out = static_cast<I>(b.Unsigned(v, std::numeric_limits<I>::max()));
        }
    }
    static Value Write(Capturer&, I v) {
        if constexpr (std::is_signed_v<I>) {
            return Value::Integer(IntegerType<I>(), static_cast<std::int64_t>(v));
        } else {
            return Value::Primitive(IntegerType<I>(), static_cast<std::uint64_t>(v));
        }
    }
};

template <>
struct Codec<float> {
    static MemberType Type(std::int32_t) {
        return {BinaryType::Primitive, PrimitiveType::Single, {}, -1};
    }
    static void Read(Binder& b, const Value& v, float& out) { out = b.Single(v); }
    static Value Write(Capturer&, float v) { return Value::Single(v); }
};

template <>
struct Codec<double> {
    static MemberType Type(std::int32_t) {
        return {BinaryType::Primitive, PrimitiveType::Double, {}, -1};
    }
    static void Read(Binder& b, const Value& v, double& out) { out = b.Double(v); }
    static Value Write(Capturer&, double v) { return Value::Double(v); }
};

template <>
struct Codec<std::optional<std::string>> {
    static MemberType Type(std::int32_t) {
        return {BinaryType::String, PrimitiveType::Null, {}, -1};
    }
    static void Read(Binder& b, const Value& v, std::optional<std::string>& out) {
        out = b.String(v);
    }
    static Value Write(Capturer& c, const std::optional<std::string>& v) { return c.String(v); }
};

template <class E>
requires std::is_enum_v<E>
struct Codec<E> {
    static_assert(!enumClassName<E>.empty(), "specialise nrbf::enumClassName for this enum");
    using Underlying = std::underlying_type_t<E>;
    static MemberType Type(std::int32_t library) {
        return {BinaryType::Class, PrimitiveType::Null, std::string(enumClassName<E>), library};
    }
    static void Read(Binder& b, const Value& v, E& out) {
        out = static_cast<E>(b.Enum(v, enumClassName<E>, std::numeric_limits<Underlying>::min(),
                                    std::numeric_limits<Underlying>::max()));
    }
    static Value Write(Capturer& c, E v) {
        return c.Enum(enumClassName<E>, IntegerType<Underlying>(),
                      static_cast<std::int64_t>(static_cast<Underlying>(v)));
    }
};

template <Described R>
struct Codec<std::optional<R>> {
    static MemberType Type(std::int32_t library) {
        return {BinaryType::Class, PrimitiveType::Null, std::string(R::description.className),
                library};
    }
    static void Read(Binder& b, const Value& v, std::optional<R>& out) {
        const Node* node = b.Object(v, R::description.className);
        if (node == nullptr) {
            out.reset();
            return;
        }
        out.emplace();
        BindObject(b, *node, *out);
    }
    static Value Write(Capturer& c, const std::optional<R>& v) {
        return v ? c.Object(*v) : Value::Null();
    }
};

template <Described R>
struct Codec<std::vector<R>> {
    static MemberType Type(std::int32_t library) {
        return {BinaryType::Class, PrimitiveType::Null,
                std::string(R::description.className) + "[]", library};
    }
    // A null array reads as an empty one; a null element is absent (the file may hold an
    // array with empty slots, which .NET writes as null records).
    static void Read(Binder& b, const Value& v, std::vector<R>& out) {
        out.clear();
        const Node* array = b.Array(v);
        if (array == nullptr) {
            return;
        }
        b.Enter(*array);
        out.reserve(array->values.size());
        for (std::size_t i = 0; i < array->values.size(); ++i) {
            b.PushIndex(i);
            const Node* node = b.Object(array->values[i], R::description.className);
            if (node != nullptr) {
                BindObject(b, *node, out.emplace_back());
            }
            b.Pop();
        }
        b.Leave();
    }
    static Value Write(Capturer& c, const std::vector<R>& v) { return c.Array(v); }
};

template <class P>
struct MemberPointer;
template <class C, class M>
struct MemberPointer<M C::*> {
    using Type = M;
};

template <class R, auto Member>
void ReadField(Binder& binder, const Value& value, R& record) {
    using M = typename MemberPointer<decltype(Member)>::Type;
    Codec<M>::Read(binder, value, record.*Member);
}

template <class R, auto Member>
Value WriteField(Capturer& capturer, const R& record) {
    using M = typename MemberPointer<decltype(Member)>::Type;
    return Codec<M>::Write(capturer, record.*Member);
}

template <class R, auto Member>
constexpr Field<R> MakeField(std::string_view name, Presence presence = Presence::Required) {
    using M = typename MemberPointer<decltype(Member)>::Type;
    return Field<R>{name, &Codec<M>::Type, &ReadField<R, Member>, &WriteField<R, Member>, presence};
}

// The record held by a graph's root; nullopt for an empty graph. Fails (nrbf::Error) when the
// root is another class or a member does not fit its field, and when strict, also when a
// member is unknown or a required one is missing (all of them named).
template <Described R>
std::optional<R> Bind(const Graph& graph, MemberCheck check = MemberCheck::Lenient) {
    Binder binder(graph);
    binder.Push(R::description.className);
    const Node* node = binder.Object(graph.root, R::description.className);
    if (node == nullptr) {
        return std::nullopt;
    }
    std::optional<R> record(std::in_place);
    BindObject(binder, *node, *record);
    if (check == MemberCheck::Strict && !binder.mismatches().empty()) {
        std::string message;
        for (const std::string& mismatch : binder.mismatches()) {
            message += (message.empty() ? "" : "; ") + mismatch;
        }
        throw Error(message);
    }
    return record;
}

template <Described R>
Graph Capture(const R& record, std::string_view library) {
    Graph graph;
    graph.nodes.reserve(64);
    Capturer capturer(graph, library);
    graph.root = capturer.Object(record);
    return graph;
}

template <Described R>
std::optional<R> Load(std::span<const std::uint8_t> bytes, const ReadLimits& limits = {},
                      MemberCheck check = MemberCheck::Lenient) {
    return Bind<R>(Read(bytes, limits), check);
}

template <Described R>
std::vector<std::uint8_t> Save(const R& record, std::string_view library) {
    return Write(Capture(record, library));
}

}  // namespace nrbf
