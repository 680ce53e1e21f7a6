// The object graph of one MS-NRBF stream: class objects with named, typed members, arrays,
// strings and primitives, with every reference resolved to a node of the graph.
//
// Nodes are addressed by index; a reference value holds the index of its target, so shared
// objects and cycles are represented as they are in the stream.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nrbf/Format.h"

namespace nrbf {

enum class ValueKind : std::uint8_t { Null, Primitive, Reference };

// A member value or array element: null, a primitive, or a reference to a node.
struct Value {
    ValueKind kind = ValueKind::Null;
    PrimitiveType type = PrimitiveType::Null;  // the primitive's type
    std::uint32_t node = 0;                    // the referenced node; for a Decimal its text node
    // The primitive's bits: integers sign- or zero-extended, Boolean 0/1, Char its UTF-16
    // unit, Single and Double their IEEE bits, TimeSpan and DateTime their 64 raw bits.
    std::uint64_t bits = 0;

    static Value Null() { return {}; }
    static Value Reference(std::uint32_t target) {
        return {ValueKind::Reference, PrimitiveType::Null, target, 0};
    }
    static Value Primitive(PrimitiveType type, std::uint64_t bits) {
        return {ValueKind::Primitive, type, 0, bits};
    }
    static Value Boolean(bool v) { return Primitive(PrimitiveType::Boolean, v ? 1 : 0); }
    static Value Int32(std::int32_t v);
    static Value Int64(std::int64_t v);
    static Value UInt64(std::uint64_t v) { return Primitive(PrimitiveType::UInt64, v); }
    static Value Single(float v);
    static Value Double(double v);
    // An integer of the given integer type; the value must fit it.
    static Value Integer(PrimitiveType type, std::int64_t v);

    bool isNull() const { return kind == ValueKind::Null; }
    bool isPrimitive() const { return kind == ValueKind::Primitive; }
    bool isReference() const { return kind == ValueKind::Reference; }

    bool AsBool() const { return bits != 0; }
    // Signed integers, Char, TimeSpan and DateTime as int64; unsigned ones by their bits.
    std::int64_t AsInt64() const { return static_cast<std::int64_t>(bits); }
    float AsSingle() const;
    double AsDouble() const;  // Single or Double
    // The integer value when the primitive is an integer type that fits int64 exactly.
    std::optional<std::int64_t> ExactInteger() const {
        if (kind != ValueKind::Primitive) {
            return std::nullopt;
        }
        if (IsSignedInteger(type)) {
            return static_cast<std::int64_t>(bits);
        }
        if (IsUnsignedInteger(type) && bits <= 0x7FFFFFFFFFFFFFFFull) {
            return static_cast<std::int64_t>(bits);
        }
        return std::nullopt;
    }
};

enum class NodeKind : std::uint8_t { String, Class, Array };

// Which array record a node came from (and is written as).
enum class ArrayKind : std::uint8_t { SinglePrimitive, SingleObject, SingleString, Binary };

// The declared type of a member or of array elements.
struct MemberType {
    BinaryType binaryType = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::Null;  // Primitive and PrimitiveArray
    std::string className;                          // SystemClass and Class
    std::int32_t library = -1;                      // Class: index into Graph::libraries
};

// What a class record declares: its name, library and members. Objects of one class share it.
struct ClassLayout {
    std::string name;
    std::int32_t library = -1;  // index into Graph::libraries; -1 for a system class
    bool hasMemberTypes = true;
    std::vector<std::string> memberNames;
    std::vector<MemberType> memberTypes;  // empty when !hasMemberTypes

    // The index of a member: the exact name first, else a member declared by a base class
    // ("Base+name"); -1 when there is none.
    int FindMember(std::string_view memberName) const;
};

struct Node {
    NodeKind kind = NodeKind::String;
    std::int32_t id = 0;       // the object id in the stream it was read from (0 when built)
    bool isValueType = false;  // a class object written inline (negative id)
    std::string text;          // String
    std::uint32_t layout = 0;  // Class: index into Graph::layouts
    // Array
    ArrayKind arrayKind = ArrayKind::SingleObject;
    BinaryArrayType arrayType = BinaryArrayType::Single;
    MemberType elementType;
    std::vector<std::int32_t> lengths;
    std::vector<std::int32_t> lowerBounds;
    // Class: member values in layout order; Array: elements in row-major order.
    std::vector<Value> values;
};

class Graph {
public:
    std::vector<std::string> libraries;
    std::vector<ClassLayout> layouts;
    std::vector<Node> nodes;
    Value root;

    std::uint32_t AddLibrary(std::string_view name);  // reuses an equal name
    std::uint32_t AddLayout(ClassLayout layout);
    std::uint32_t AddString(std::string text);
    std::uint32_t AddClass(std::uint32_t layout, std::vector<Value> values, bool valueType = false);
    std::uint32_t AddArray(Node array);

    // The node a value refers to, or nullptr for a null or primitive value.
    const Node* Target(const Value& value) const;
    const ClassLayout& LayoutOf(const Node& classNode) const { return layouts[classNode.layout]; }
    // The class name of a class node, empty otherwise.
    std::string_view ClassName(const Node& node) const;
};

}  // namespace nrbf
