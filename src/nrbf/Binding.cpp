/*
 * Converts between a graph of serialized nodes and typed values, in both directions. Binder reads:
 * each method checks a value's kind and range and throws, with the path to the member, instead of
 * converting with loss. Capturer writes: it adds strings, layouts and enum objects to the target
 * graph and reuses the strings and layouts it has already added.
 */
#include "nrbf/Binding.h"

#include <algorithm>
#include <cmath>

namespace nrbf {

namespace {

std::string Describe(const Graph& graph, const Value& value) {
    switch (value.kind) {
        case ValueKind::Null:
            return "null";
        case ValueKind::Primitive:
            return std::string(Name(value.type));
        case ValueKind::Reference:
            break;
    }
    const Node* node = graph.Target(value);
    if (node == nullptr) {
        return "a dangling reference";
    }
    switch (node->kind) {
        case NodeKind::String:
            return "String";
        case NodeKind::Class:
            return "an object of class " + std::string(graph.ClassName(*node));
        case NodeKind::Array:
            return "an array";
    }
    return "a value";
}

}  // namespace

std::string Binder::Path() const {
    std::string path;
    // The depth can exceed the number of steps stored, so a very deep path is cut short here. The
    // steps items, index 3 and id read as "items[3].id".
    for (std::size_t i = 0; i < std::min(_depth, kPathSteps); ++i) {
        const PathStep& step = _path[i];
        if (step.index != npos) {
            path += "[" + std::to_string(step.index) + "]";
        } else {
            if (!path.empty()) {
                path += '.';
            }
            path += step.name;
        }
    }
    return path;
}

// Does not return, which the callers rely on: they use the value right after the check, and Double
// ends with this call.
void Binder::Fail(const std::string& message) const {
    const std::string path = Path();
    throw Error(path.empty() ? message : path + ": " + message);
}

// Collected instead of thrown, so reading can go on and several mismatches can be gathered.
void Binder::NoteMismatch(std::string_view member, std::string_view problem) {
    std::string path = Path();
    if (!path.empty()) {
        path += '.';
    }
    path.append(member).append(": ").append(problem);
    _mismatches.push_back(std::move(path));
}

void Binder::Enter(const Node& node) {
    // Only the nodes still open are compared, which catches a cycle of any length. An object
    // shared by two members is no cycle as long as it has left the list before it is met again.
    for (const Node* open : _open) {
        if (open == &node) {
            Fail("the object refers back to itself");
        }
    }
    _open.push_back(&node);
}

bool Binder::Bool(const Value& value) const {
    if (!value.isPrimitive() || value.type != PrimitiveType::Boolean) {
        Fail("expected Boolean, found " + Describe(graph, value));
    }
    return value.AsBool();
}

std::int64_t Binder::Integer(const Value& value, std::int64_t min, std::int64_t max) const {
    const std::optional<std::int64_t> v = value.ExactInteger();
    if (!v) {
        Fail("expected an integer, found " + Describe(graph, value));
    }
    if (*v < min || *v > max) {
        Fail("the value " + std::to_string(*v) + " does not fit the field");
    }
    return *v;
}

std::uint64_t Binder::Unsigned(const Value& value, std::uint64_t max) const {
    // Compared as raw unsigned bits, since the upper half of this type's range does not fit the
    // signed integer used below.
    if (value.isPrimitive() && value.type == PrimitiveType::UInt64) {
        if (value.bits > max) {
            Fail("the value " + std::to_string(value.bits) + " does not fit the field");
        }
        return value.bits;
    }
    // Two steps: the signed read refuses negatives, and the limit is then compared as unsigned
    // because `max` itself may be beyond the signed range.
    const std::int64_t v = Integer(value, 0, std::numeric_limits<std::int64_t>::max());
    if (static_cast<std::uint64_t>(v) > max) {
        Fail("the value " + std::to_string(v) + " does not fit the field");
    }
    return static_cast<std::uint64_t>(v);
}

float Binder::Single(const Value& value) const {
    if (value.isPrimitive() && value.type == PrimitiveType::Single) {
        return value.AsSingle();
    }
    const double d = Double(value);
    const auto f = static_cast<float>(d);
    // Accepted only if it survives the trip to Single and back: 0.5 does, while a Double 0.1 or
    // the integer 16777217 does not. NaN is let through separately because it never equals itself.
    if (!std::isnan(d) && static_cast<double>(f) != d) {
        Fail("the value " + std::to_string(d) + " is not exactly a Single");
    }
    return f;
}

double Binder::Double(const Value& value) const {
    if (value.isPrimitive() &&
        (value.type == PrimitiveType::Single || value.type == PrimitiveType::Double)) {
        return value.AsDouble();
    }
    if (const std::optional<std::int64_t> v = value.ExactInteger()) {
        const auto d = static_cast<double>(*v);
        // The integer must come back unchanged: 9007199254740993 turns into 9007199254740992 and
        // is refused. The bound is tested first because the largest 64-bit values round up to
        // 2^63, which cannot be cast back.
        if (d < 9.2e18 && static_cast<std::int64_t>(d) == *v) {
            return d;
        }
    }
    Fail("expected a number, found " + Describe(graph, value));
}

std::optional<std::string> Binder::String(const Value& value) const {
    // Null is a legal string and stays distinct from an empty one.
    if (value.isNull()) {
        return std::nullopt;
    }
    const Node* node = graph.Target(value);
    if (node == nullptr || node->kind != NodeKind::String) {
        Fail("expected String, found " + Describe(graph, value));
    }
    return node->text;
}

const Node* Binder::Object(const Value& value, std::string_view className) const {
    if (value.isNull()) {
        return nullptr;
    }
    const Node* node = graph.Target(value);
    if (node == nullptr || node->kind != NodeKind::Class) {
        Fail("expected an object of class " + std::string(className) + ", found " +
             Describe(graph, value));
    }
    // The name must match exactly; an object of a derived class is refused too.
    if (graph.ClassName(*node) != className) {
        Fail("an object of class " + std::string(graph.ClassName(*node)) + " cannot be read as " +
             std::string(className));
    }
    return node;
}

const Node* Binder::Array(const Value& value) const {
    if (value.isNull()) {
        return nullptr;
    }
    const Node* node = graph.Target(value);
    if (node == nullptr || node->kind != NodeKind::Array) {
        Fail("expected an array, found " + Describe(graph, value));
    }
    return node;
}

std::int64_t Binder::Enum(const Value& value, std::string_view className, std::int64_t min,
                          std::int64_t max) const {
    // An enum arrives as an object whose number sits in the member value__. Object lets null
    // through, but an enum has no null, so it is refused here.
    const Node* node = Object(value, className);
    if (node == nullptr) {
        Fail("expected " + std::string(className) + ", found null");
    }
    const int index = graph.LayoutOf(*node).FindMember("value__");
    if (index < 0) {
        Fail("the " + std::string(className) + " object has no member value__");
    }
    return Integer(node->values[static_cast<std::size_t>(index)], min, max);
}

// The library is registered once, and its id goes into every class type and enum layout made here.
Capturer::Capturer(Graph& target, std::string_view libraryName)
    : graph(target), library(static_cast<std::int32_t>(target.AddLibrary(libraryName))) {}

MemberType Capturer::ClassType(std::string_view className, bool isArray) const {
    MemberType type;
    type.binaryType = BinaryType::Class;
    type.className = std::string(className);
    if (isArray) {
        type.className += "[]";
    }
    type.library = library;
    return type;
}

Value Capturer::String(const std::optional<std::string>& text) {
    if (!text) {
        return Value::Null();
    }
    // Equal texts share one node. Only strings added through this Capturer are searched, one by
    // one, so those already in the graph are not reused.
    for (const std::uint32_t index : _strings) {
        if (graph.nodes[index].text == *text) {
            return Value::Reference(index);
        }
    }
    const std::uint32_t index = graph.AddString(*text);
    _strings.push_back(index);
    return Value::Reference(index);
}

Value Capturer::Enum(std::string_view className, PrimitiveType underlying, std::int64_t value) {
    std::uint32_t layout = 0;
    bool found = false;
    for (const auto& [key, index] : _layouts) {
        // Names are matched by address, not by text. Callers should pass the same long-lived
        // literal each time: a second copy of the same name would get a layout of its own.
        if (key == className.data()) {
            layout = index;
            found = true;
            break;
        }
    }
    if (!found) {
        ClassLayout enumLayout;
        enumLayout.name = std::string(className);
        enumLayout.library = library;
        enumLayout.memberNames.emplace_back("value__");
        enumLayout.memberTypes.push_back({BinaryType::Primitive, underlying, {}, -1});
        layout = graph.AddLayout(std::move(enumLayout));
        _layouts.emplace_back(className.data(), layout);
    }
    // Only the layout is shared; each call adds a new object, even for an equal value.
    return Value::Reference(graph.AddClass(layout, {Value::Integer(underlying, value)}, true));
}

}  // namespace nrbf
