/*
 * Converts primitives to and from the 64-bit field they share, and grows and queries the graph's
 * tables. The Add methods return the index of an entry in a vector, so links between nodes are
 * plain numbers that stay valid as the vectors grow, while references and pointers into them may
 * not. AddLibrary is the one that may return an existing entry instead of appending.
 */
#include "nrbf/Graph.h"

#include <bit>
#include <cmath>

namespace nrbf {

// Widening through int64 first sign-extends, so -1 is stored as 64 one bits and AsInt64 gives -1
// back.
Value Value::Int32(std::int32_t v) {
    return Primitive(PrimitiveType::Int32,
                     static_cast<std::uint64_t>(static_cast<std::int64_t>(v)));
}

Value Value::Int64(std::int64_t v) {
    return Primitive(PrimitiveType::Int64, static_cast<std::uint64_t>(v));
}

Value Value::Single(float v) {
    return Primitive(PrimitiveType::Single, std::bit_cast<std::uint32_t>(v));
}

Value Value::Double(double v) {
    return Primitive(PrimitiveType::Double, std::bit_cast<std::uint64_t>(v));
}

Value Value::Integer(PrimitiveType type, std::int64_t v) {
    return Primitive(type, static_cast<std::uint64_t>(v));
}

// A Double is narrowed by conversion and may lose precision; for other types the low 32 bits are
// reinterpreted as a float.
float Value::AsSingle() const {
    if (type == PrimitiveType::Double) {
        return static_cast<float>(AsDouble());
    }
    return std::bit_cast<float>(static_cast<std::uint32_t>(bits));
}

double Value::AsDouble() const {
    if (type == PrimitiveType::Single) {
        return static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
    }
    return std::bit_cast<double>(bits);
}

int ClassLayout::FindMember(std::string_view memberName) const {
    for (std::size_t i = 0; i < memberNames.size(); ++i) {
        if (memberNames[i] == memberName) {
            return static_cast<int>(i);
        }
    }
    // An exact match at any position wins over a base-class one, hence the second pass. For "name"
    // against "Base+name" the lengths are 4 and 9, so position 9 - 4 - 1 = 4 must hold the '+',
    // with at least one character before it.
    for (std::size_t i = 0; i < memberNames.size(); ++i) {
        const std::string& candidate = memberNames[i];
        if (candidate.size() > memberName.size() + 1 && candidate.ends_with(memberName) &&
            candidate[candidate.size() - memberName.size() - 1] == '+') {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::uint32_t Graph::AddLibrary(std::string_view name) {
    for (std::size_t i = 0; i < libraries.size(); ++i) {
        if (libraries[i] == name) {
            return static_cast<std::uint32_t>(i);
        }
    }
    libraries.emplace_back(name);
    return static_cast<std::uint32_t>(libraries.size() - 1);
}

std::uint32_t Graph::AddLayout(ClassLayout layout) {
    layouts.push_back(std::move(layout));
    return static_cast<std::uint32_t>(layouts.size() - 1);
}

std::uint32_t Graph::AddString(std::string text) {
    Node node;
    node.kind = NodeKind::String;
    node.text = std::move(text);
    nodes.push_back(std::move(node));
    return static_cast<std::uint32_t>(nodes.size() - 1);
}

std::uint32_t Graph::AddClass(std::uint32_t layout, std::vector<Value> values, bool valueType) {
    Node node;
    node.kind = NodeKind::Class;
    node.layout = layout;
    node.isValueType = valueType;
    node.values = std::move(values);
    nodes.push_back(std::move(node));
    return static_cast<std::uint32_t>(nodes.size() - 1);
}

std::uint32_t Graph::AddArray(Node array) {
    array.kind = NodeKind::Array;
    nodes.push_back(std::move(array));
    return static_cast<std::uint32_t>(nodes.size() - 1);
}

// A Decimal also yields nullptr: it is a primitive, even though its node field points at its text.
const Node* Graph::Target(const Value& value) const {
    if (value.kind != ValueKind::Reference || value.node >= nodes.size()) {
        return nullptr;
    }
    return &nodes[value.node];
}

std::string_view Graph::ClassName(const Node& node) const {
    if (node.kind != NodeKind::Class || node.layout >= layouts.size()) {
        return {};
    }
    return layouts[node.layout].name;
}

}  // namespace nrbf
