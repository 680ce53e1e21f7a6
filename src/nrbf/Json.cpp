/*
 * Turns an object graph into a JSON view and builds a graph from such JSON. Going out, a first
 * walk from the root counts references and finds the libraries in use, then a recursive print uses
 * those results to choose ids and number libraries. Coming in, libraries are read first, values
 * are built depth first in document order, and references between objects are patched at the end,
 * once the ids are known. Both directions share the "$" tags, the escape for member names and the
 * depth limit, so a change to one side's notation needs the same change on the other.
 */
#include "nrbf/Json.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "nrbf/Error.h"
#include "nrbf/Utf8.h"

namespace nrbf {

using Json = nlohmann::ordered_json;

namespace {

// Print and Build recurse once per level, so this bounds their stack use. Both count the root as 0
// and a member or element as one more than its holder: depth 512 is accepted and 513 throws.
constexpr int kMaxDepth = 512;

// Keys that start with '$' are the view's own tags; a member whose name starts with one gets a
// second, so "$single" the member and {"$single": "NaN"} the value never meet.
std::string EscapeMember(const std::string& name) {
    // One "$" is added whatever follows, so undoing it means dropping exactly one: "$id" becomes
    // "$$id" and "$$x" becomes "$$$x". BuildClass strips the first character of keys that start
    // with "$$".
    return !name.empty() && name[0] == '$' ? "$" + name : name;
}

// A declared member or element type: a primitive by its name ("Int32"), "String", "Object",
// "Object[]", "String[]", a primitive array as "Int32[]", {"$systemClass": name} or
// {"$class": name, "$library": index}.
Json TypeToJson(const MemberType& type, const std::vector<std::int32_t>& libraryIndex) {
    // Class is the one case that leaves the switch, because it also needs its library translated
    // to the number used in the JSON. ParseType reads these forms back, so a new form has to be
    // added in both places.
    switch (type.binaryType) {
        case BinaryType::Primitive:
            return std::string(Name(type.primitive));
        case BinaryType::String:
            return "String";
        case BinaryType::Object:
            return "Object";
        case BinaryType::ObjectArray:
            return "Object[]";
        case BinaryType::StringArray:
            return "String[]";
        case BinaryType::PrimitiveArray:
            return std::string(Name(type.primitive)) + "[]";
        case BinaryType::SystemClass:
            return Json{{"$systemClass", type.className}};
        case BinaryType::Class:
            break;
    }
    // The index in the type refers to the graph's library list, while the JSON lists a renumbered
    // subset. An index outside the graph's list prints as null instead of being looked up.
    const bool known =
        type.library >= 0 && static_cast<std::size_t>(type.library) < libraryIndex.size();
    return Json{{"$class", type.className},
                {"$library", known ? Json(libraryIndex[static_cast<std::size_t>(type.library)])
                                   : Json(nullptr)}};
}

// Null and String are left out because they cannot stand as primitive values. PrimitiveNamed
// therefore refuses "Null", and ParseType has to handle "String" and "String[]" itself.
constexpr PrimitiveType kPrimitiveTypes[] = {
    PrimitiveType::Boolean, PrimitiveType::Byte,   PrimitiveType::Char,     PrimitiveType::Decimal,
    PrimitiveType::Double,  PrimitiveType::Int16,  PrimitiveType::Int32,    PrimitiveType::Int64,
    PrimitiveType::SByte,   PrimitiveType::Single, PrimitiveType::TimeSpan, PrimitiveType::DateTime,
    PrimitiveType::UInt16,  PrimitiveType::UInt32, PrimitiveType::UInt64};

// Searches by the same Name() that TypeToJson prints, so the spelling of a type lives in one
// place. The match is exact, including case, and an unknown name gives nullopt so that the caller
// can word the error.
std::optional<PrimitiveType> PrimitiveNamed(std::string_view name) {
    for (const PrimitiveType type : kPrimitiveTypes) {
        if (Name(type) == name) {
            return type;
        }
    }
    return std::nullopt;
}

// The array record a node is built as when the JSON names none.
ArrayKind InferredArrayKind(const Node& node) {
    return node.lengths.size() == 1 && node.lowerBounds.empty() ? ArrayKind::SingleObject
                                                                : ArrayKind::Binary;
}

// Serves both directions: Print writes these names as "$record", and BuildObject finds the kind by
// comparing the given text with the name of each kind.
std::string_view ArrayRecordName(ArrayKind kind) {
    switch (kind) {
        case ArrayKind::SinglePrimitive:
            return "ArraySinglePrimitive";
        case ArrayKind::SingleObject:
            return "ArraySingleObject";
        case ArrayKind::SingleString:
            return "ArraySingleString";
        case ArrayKind::Binary:
            break;
    }
    return "BinaryArray";
}

// JSON has no literal for NaN or the infinities, so they travel as text under a tag that keeps the
// width, such as {"$single": "-Infinity"}. NaN is tested first because it fails v > 0 and would
// otherwise come out as "-Infinity". NonFiniteValue reads the same three texts.
Json NonFinite(const char* tag, double v) {
    const char* text = std::isnan(v) ? "NaN" : (v > 0 ? "Infinity" : "-Infinity");
    return Json{{tag, text}};
}

// Prints one graph once. The constructor gathers reference counts and library numbers that Print
// relies on, and Print then marks nodes and layouts as it goes, so a second Run on the same object
// would find the root already printed. The graph is held by reference and must outlive the
// printer.
class Printer {
public:
    explicit Printer(const Graph& graph)
        : _graph(graph),
          _uses(graph.nodes.size(), 0),
          _printed(graph.nodes.size(), false),
          _typesPrinted(graph.layouts.size(), false) {
        // Only references met on the way from the root count: a stream may carry objects
        // nothing reachable refers to, and their references must not mark a printed object as
        // shared (it would get an "$id" that no "$ref" uses, and lose it when written).
        std::vector<bool> seen(graph.nodes.size(), false);
        // An explicit stack keeps this walk independent of nesting depth; a graph that is too deep
        // is reported later by Print.
        std::vector<std::uint32_t> stack;
        auto visit = [&](const Value& v) {
            // References past the last node are skipped here to keep the indexing in range. Print
            // throws an Error when it reaches one.
            if (!v.isReference() || v.node >= _uses.size()) {
                return;
            }
            // The count goes up for each reference met, before the seen test, while the node is
            // queued just once. A node in a cycle is thus walked a single time but still counts
            // the reference that closes the cycle.
            ++_uses[v.node];
            if (!seen[v.node]) {
                seen[v.node] = true;
                stack.push_back(v.node);
            }
        };
        // The root's own reference counts as one use. A root that one of its descendants points
        // back to therefore reaches 2 and gets the "$id" which that "$ref" needs.
        visit(graph.root);
        // Indexed like graph.libraries. Marking first and numbering afterwards keeps the libraries
        // in graph order, not in the order the walk happens to meet them.
        std::vector<bool> used(graph.libraries.size(), false);
        while (!stack.empty()) {
            const std::uint32_t index = stack.back();
            stack.pop_back();
            const Node& node = graph.nodes[index];
            const auto use = [&used](std::int32_t library) {
                if (library >= 0 && static_cast<std::size_t>(library) < used.size()) {
                    used[static_cast<std::size_t>(library)] = true;
                }
            };
            if (node.kind == NodeKind::Class && node.layout < graph.layouts.size()) {
                const ClassLayout& layout = graph.layouts[node.layout];
                use(layout.library);
                // A declared class type names its library even when no object of it is here.
                for (const MemberType& type : layout.memberTypes) {
                    if (type.binaryType == BinaryType::Class) {
                        use(type.library);
                    }
                }
            } else if (node.kind == NodeKind::Array &&
                       node.elementType.binaryType == BinaryType::Class) {
                use(node.elementType.library);
            }
            for (const Value& v : node.values) {
                visit(v);
            }
        }
        // Likewise only the libraries of printed classes are listed (renumbered in their
        // order): one no printed class names cannot be written back.
        _libraryIndex.assign(graph.libraries.size(), -1);
        // With libraries A, B and C of which A and C are used, the index becomes 0, -1, 1 and the
        // printed list is A, C.
        for (std::size_t i = 0; i < used.size(); ++i) {
            if (used[i]) {
                _libraryIndex[i] = static_cast<std::int32_t>(_libraries.size());
                _libraries.push_back(graph.libraries[i]);
            }
        }
    }

    Json Run() {
        Json out = Json::object();
        out["libraries"] = _libraries;
        out["root"] = Print(_graph.root, 0);
        return out;
    }

private:
    // An id of 0 means the node was built and not read from a stream, so its index plus one stands
    // in: node 0 prints as 1. The "$id" and "$ref" of a node both come from here and so agree.
    std::int64_t IdOf(std::uint32_t index) const {
        const std::int32_t id = _graph.nodes[index].id;
        return id != 0 ? id : static_cast<std::int64_t>(index) + 1;
    }

    // Types that JSON numbers and booleans can carry are printed bare, the others under a tag
    // naming the type. The numeric width is not visible in a bare number; it comes from the
    // "$types" or "$type" printed with the holder.
    Json Primitive(const Value& v) const {
        switch (v.type) {
            case PrimitiveType::Boolean:
                return v.AsBool();
            case PrimitiveType::SByte:
            case PrimitiveType::Int16:
            case PrimitiveType::Int32:
            case PrimitiveType::Int64:
                return v.AsInt64();
            case PrimitiveType::Byte:
            case PrimitiveType::UInt16:
            case PrimitiveType::UInt32:
            case PrimitiveType::UInt64:
                // Unsigned values are printed from the raw bits, since AsInt64 would turn a UInt64
                // above the int64 maximum into a negative number.
                return v.bits;
            case PrimitiveType::Single: {
                // A Single is widened to double, which is exact, so the printed number converts
                // back without loss. The float nearest 0.1 prints as about 0.10000000149, which
                // Coerce accepts for a Single, whereas a plain 0.1 is refused.
                const double d = v.AsDouble();
                return std::isfinite(d) ? Json(d) : NonFinite("$single", d);
            }
            case PrimitiveType::Double: {
                const double d = v.AsDouble();
                return std::isfinite(d) ? Json(d) : NonFinite("$double", d);
            }
            case PrimitiveType::Char: {
                std::string text;
                AppendUtf8(text, static_cast<std::uint32_t>(v.bits & 0xFFFF));
                return Json{{"$char", SanitizeUtf8(text)}};
            }
            case PrimitiveType::Decimal: {
                // A Decimal keeps its digits in a text node named by v.node although the value is
                // not a reference. The walk in the constructor does not follow it, so the index is
                // checked here, with "0" as the fallback.
                const Node* text = v.node < _graph.nodes.size() ? &_graph.nodes[v.node] : nullptr;
                return Json{{"$decimal", text != nullptr ? text->text : std::string("0")}};
            }
            case PrimitiveType::TimeSpan:
                return Json{{"$timeSpan", v.AsInt64()}};
            case PrimitiveType::DateTime:
                return Json{{"$dateTime", v.AsInt64()}};
            case PrimitiveType::Null:
            case PrimitiveType::String:
                break;
        }
        return nullptr;
    }

    // Objects and arrays are printed in full where they are first met in document order, and as a
    // "$ref" after that. Builder reads in the same order, which is what lets type declarations
    // appear with the first object alone.
    Json Print(const Value& v, int depth) {
        if (depth > kMaxDepth) {
            throw Error("the graph nests deeper than " + std::to_string(kMaxDepth) + " levels");
        }
        switch (v.kind) {
            case ValueKind::Null:
                return nullptr;
            case ValueKind::Primitive:
                return Primitive(v);
            case ValueKind::Reference:
                break;
        }
        if (v.node >= _graph.nodes.size()) {
            throw Error("a reference points past the graph's nodes");
        }
        const Node& node = _graph.nodes[v.node];
        // Strings get no "$id" even when shared, because Builder joins equal texts into one node
        // by itself.
        if (node.kind == NodeKind::String) {
            return node.text;
        }
        if (_printed[v.node]) {
            return Json{{"$ref", IdOf(v.node)}};
        }
        // Set before the members are printed, so that a reference back to this node from inside it
        // becomes a "$ref". Setting it afterwards would make a cycle recurse until the depth
        // limit.
        _printed[v.node] = true;
        const bool shared = _uses[v.node] > 1;
        if (node.kind == NodeKind::Class) {
            const ClassLayout& layout = _graph.LayoutOf(node);
            Json out = Json::object();
            out["$class"] = layout.name;
            // A system class prints an explicit null. Leaving "$library" out would mean something
            // else to BuildClass, which then applies the default library.
            const bool system = layout.library < 0 ||
                                static_cast<std::size_t>(layout.library) >= _libraryIndex.size();
            out["$library"] = system
                                  ? Json(nullptr)
                                  : Json(_libraryIndex[static_cast<std::size_t>(layout.library)]);
            if (shared) {
                out["$id"] = IdOf(v.node);
            }
            // The member types go with the first object of its class record; later objects
            // of the record share them, as they share the record in the stream.
            if (layout.hasMemberTypes && node.layout < _typesPrinted.size() &&
                !_typesPrinted[node.layout]) {
                // Marked before the members are printed: a nested object of the same layout must
                // leave the types out, since its holder comes first in the document and already
                // carries them.
                _typesPrinted[node.layout] = true;
                Json types = Json::object();
                for (std::size_t i = 0; i < layout.memberTypes.size(); ++i) {
                    // A type without a matching member name is listed under its position, which
                    // keeps the lookup in range when the two lists differ in length.
                    const std::string name = i < layout.memberNames.size()
                                                 ? EscapeMember(layout.memberNames[i])
                                                 : std::to_string(i);
                    types[name] = TypeToJson(layout.memberTypes[i], _libraryIndex);
                }
                out["$types"] = std::move(types);
            }
            // Stops at the shorter of values and names, so a node whose value count differs from
            // its layout is not read past the end.
            for (std::size_t i = 0; i < node.values.size() && i < layout.memberNames.size(); ++i) {
                out[EscapeMember(layout.memberNames[i])] = Print(node.values[i], depth + 1);
            }
            return out;
        }
        Json items = Json::array();
        for (const Value& element : node.values) {
            items.push_back(Print(element, depth + 1));
        }
        const ArrayKind inferred = InferredArrayKind(node);
        // Object is the element type a MemberType starts with, so it is left out here and a
        // missing "$type" yields it again on reading.
        const bool declaresType =
            (node.arrayKind == ArrayKind::Binary || node.arrayKind == ArrayKind::SinglePrimitive) &&
            node.elementType.binaryType != BinaryType::Object;
        // A one-dimensional object array with no lower bounds needs no tags and prints as a bare
        // JSON array, which Build turns back into the same kind. A shared one cannot take this
        // form, because a JSON array has no place for its "$id".
        if (inferred == ArrayKind::SingleObject && node.arrayKind == inferred && !shared) {
            return items;
        }
        Json out = Json::object();
        if (shared) {
            out["$id"] = IdOf(v.node);
        }
        if (node.arrayKind != inferred) {
            out["$record"] = ArrayRecordName(node.arrayKind);
        }
        if (declaresType) {
            out["$type"] = TypeToJson(node.elementType, _libraryIndex);
        }
        out["$lengths"] = node.lengths;
        if (!node.lowerBounds.empty()) {
            out["$lowerBounds"] = node.lowerBounds;
        }
        out["$items"] = std::move(items);
        return out;
    }

    const Graph& _graph;
    // References to each node reachable from the root, counted by the constructor. More than one
    // makes an object or array carry an "$id".
    std::vector<int> _uses;
    std::vector<bool> _printed;
    std::vector<bool> _typesPrinted;          // per layout
    std::vector<std::string> _libraries;      // those printed classes name
    std::vector<std::int32_t> _libraryIndex;  // graph library -> index in _libraries
};

// Builds one graph from one JSON document. Nodes are created before their contents, so a slot can
// be named by node and position while the contents are still being read. Run moves the finished
// graph out, which leaves the builder good for a single use.
class Builder {
public:
    explicit Builder(std::string_view defaultLibrary) : _defaultLibrary(defaultLibrary) {}

    Graph Run(const Json& json) {
        if (!json.is_object() || !json.contains("root")) {
            throw Error("the JSON is not an object with a \"root\"");
        }
        // Read before the root because "$library" numbers are checked against this list while
        // classes and types are parsed. The const operator[] requires an existing key, hence the
        // contains test before such lookups.
        if (json.contains("libraries")) {
            const Json& libraries = json["libraries"];
            if (!libraries.is_array()) {
                throw Error("\"libraries\" is not an array");
            }
            for (const Json& name : libraries) {
                if (!name.is_string()) {
                    throw Error("a library name is not a string");
                }
                // Appended directly and not through AddLibrary, which reuses equal names: with a
                // repeated name, the numbers after it would no longer match positions in the JSON
                // list.
                _graph.libraries.push_back(name.get<std::string>());
            }
        }
        _path = "root";
        _graph.root = Build(json["root"], 0);
        // Runs after the whole tree is built, so a "$ref" may point forward, backward or to an
        // object that encloses it. By now each node has received its values, and the slot recorded
        // in the fixup exists.
        for (const Fixup& fixup : _fixups) {
            const auto it = _ids.find(fixup.id);
            if (it == _ids.end()) {
                // Uses the path saved with the fixup, since _path has returned to "root" and would
                // not tell where the reference stands.
                throw Error(fixup.path + ": $ref " + std::to_string(fixup.id) +
                            " names no object with that $id");
            }
            Value& target =
                fixup.node == kRoot ? _graph.root : _graph.nodes[fixup.node].values[fixup.index];
            target = Value::Reference(it->second);
        }
        return std::move(_graph);
    }

private:
    static constexpr std::uint32_t kRoot = 0xFFFFFFFFu;

    // A reference waiting for its target. The slot is held as indexes and not as a pointer,
    // because the node list grows and each value list is moved into its node after the fixup is
    // recorded.
    struct Fixup {
        std::uint32_t node;
        std::size_t index;
        std::int64_t id;
        std::string path;
    };

    [[noreturn]] void Fail(const std::string& message) const {
        throw Error(_path + ": " + message);
    }

    std::int64_t Integer(const Json& j) const {
        // True for signed and unsigned JSON integers but not for floating-point numbers, so 1.0 is
        // refused where 1 is accepted.
        if (!j.is_number_integer()) {
            Fail("expected an integer");
        }
        // Without this test, a value above the int64 maximum would wrap to a negative number in
        // the conversion below. Signed JSON numbers cannot exceed it.
        if (j.is_number_unsigned() &&
            j.get<std::uint64_t>() >
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            Fail("the integer is too large");
        }
        return j.get<std::int64_t>();
    }

    double NonFiniteValue(const Json& j) const {
        // A plain number is accepted besides the three texts, so {"$double": 3} is a way to write
        // a Double that would otherwise be read as an Int32.
        if (j.is_number()) {
            return j.get<double>();
        }
        const std::string text = j.is_string() ? j.get<std::string>() : std::string();
        if (text == "NaN") {
            return std::numeric_limits<double>::quiet_NaN();
        }
        if (text == "Infinity") {
            return std::numeric_limits<double>::infinity();
        }
        if (text == "-Infinity") {
            return -std::numeric_limits<double>::infinity();
        }
        Fail("expected a number, \"NaN\", \"Infinity\" or \"-Infinity\"");
    }

    // Links the object's "$id", when it has one, to its node for the fixups in Run. The node must
    // already be in the graph. The order relative to the children does not matter for resolving,
    // as no "$ref" is looked up before the tree is complete.
    void RegisterId(const Json& object, std::uint32_t node) {
        if (!object.contains("$id")) {
            return;
        }
        const std::int64_t id = Integer(object["$id"]);
        // emplace leaves an existing entry alone and reports it, so a repeated id is an error and
        // does not silently redirect earlier references.
        if (!_ids.emplace(id, node).second) {
            Fail("$id " + std::to_string(id) + " is used twice");
        }
        // Kept as the node's id, so the graph prints with the ids it was read with.
        if (id != 0 && id >= std::numeric_limits<std::int32_t>::min() &&
            id <= std::numeric_limits<std::int32_t>::max()) {
            // An id of 0 is not stored because Node uses 0 for "no id". Ids beyond 32 bits are not
            // stored either; both still work for resolving references within the document.
            _graph.nodes[node].id = static_cast<std::int32_t>(id);
        }
    }

    // Values that refer to other nodes are filled in by the caller's slot.
    Value Build(const Json& j, int depth) {
        if (depth > kMaxDepth) {
            Fail("the JSON nests deeper than " + std::to_string(kMaxDepth) + " levels");
        }
        // Picks the type from the JSON value alone; Coerce converts the result where a primitive
        // type was declared. Integers take the smallest of Int32, Int64 and UInt64 that holds
        // them: 5 is an Int32, 3000000000 an Int64, and 9223372036854775808 a UInt64.
        switch (j.type()) {
            case Json::value_t::null:
                return Value::Null();
            case Json::value_t::boolean:
                return Value::Boolean(j.get<bool>());
            case Json::value_t::number_integer: {
                const auto v = j.get<std::int64_t>();
                // Both ends of the range are tested because this JSON type can also hold positive
                // numbers when the document was made in code and not parsed.
                return v >= std::numeric_limits<std::int32_t>::min() &&
                               v <= std::numeric_limits<std::int32_t>::max()
                           ? Value::Int32(static_cast<std::int32_t>(v))
                           : Value::Int64(v);
            }
            case Json::value_t::number_unsigned: {
                const auto v = j.get<std::uint64_t>();
                if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
                    return Value::Int32(static_cast<std::int32_t>(v));
                }
                if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                    return Value::Int64(static_cast<std::int64_t>(v));
                }
                return Value::UInt64(v);
            }
            case Json::value_t::number_float:
                return Value::Double(j.get<double>());
            case Json::value_t::string: {
                // Equal texts are one string object, as the game writes them (and .NET does
                // for the same string), so the shared one is a reference again.
                std::string text = j.get<std::string>();
                // The text is copied in as the key, which leaves the original free to be moved
                // into the graph. The 0 is a placeholder, replaced at once when the entry is new.
                const auto [it, added] = _strings.try_emplace(text, 0);
                if (added) {
                    it->second = _graph.AddString(std::move(text));
                }
                return Value::Reference(it->second);
            }
            case Json::value_t::array: {
                Node array;
                array.arrayKind = ArrayKind::SingleObject;
                array.lengths.push_back(static_cast<std::int32_t>(j.size()));
                return Value::Reference(BuildArray(std::move(array), j, depth));
            }
            case Json::value_t::object:
                return BuildObject(j, depth);
            default:
                Fail("unsupported JSON value");
        }
    }

    // Adds the array node first and fills it last, so the fixups of its elements can name it by
    // index. The caller has already set kind, type and lengths.
    std::uint32_t BuildArray(Node array, const Json& items, int depth) {
        // Both facts are copied out before the node is moved into the graph; afterwards the local
        // array can no longer be relied on.
        const bool primitive = array.elementType.binaryType == BinaryType::Primitive;
        const PrimitiveType elementType = array.elementType.primitive;
        const std::uint32_t index = _graph.AddArray(std::move(array));
        // Elements are collected in a local list because building one may add nodes, and a
        // reference into the node list could then dangle.
        std::vector<Value> values;
        values.reserve(items.size());
        const std::string path = _path;
        for (std::size_t i = 0; i < items.size(); ++i) {
            // Nested builds extend _path and put it back, so the saved prefix is the base for each
            // element, giving paths like root.items[2].
            _path = path + "[" + std::to_string(i) + "]";
            values.push_back(primitive ? Coerce(items[i], elementType, depth)
                                       : Slot(items[i], index, i, depth));
        }
        _path = path;
        _graph.nodes[index].values = std::move(values);
        return index;
    }

    // A value declared of a primitive type, converted to it when it holds exactly.
    Value Coerce(const Json& j, PrimitiveType type, int depth) {
        const std::string expected = "expected " + std::string(Name(type));
        // A fixup would later put an object reference in a slot declared primitive, so a "$ref" is
        // refused here before Slot could record it.
        if (j.is_object() && j.contains("$ref")) {
            Fail(expected + ", found a $ref");
        }
        const Value v = Build(j, depth + 1);
        // Strings, arrays and class objects come back as references and null as Null, so none of
        // them can fill a primitive slot. A null for an Int32 member is an error, not 0.
        if (!v.isPrimitive()) {
            Fail(expected);
        }
        // Covers tagged values such as {"$char": "A"} for a Char, and also a UInt64 above the
        // int64 maximum, which the int64 range test further down could not express.
        if (v.type == type) {
            return v;
        }
        const std::optional<std::int64_t> integer = v.ExactInteger();
        if (IsSignedInteger(type) || IsUnsignedInteger(type)) {
            if (type == PrimitiveType::UInt64 && v.type == PrimitiveType::UInt64) {
                return v;
            }
            // The range follows from the width: SByte has 8 bits, giving -128 to 127, and UInt16
            // has 16, giving 0 to 65535. The 64-bit cases are split off because their shifts would
            // overflow int64.
            const std::size_t bits = FixedSize(type) * 8;
            const std::int64_t min = !IsSignedInteger(type) ? 0
                                     : bits == 64 ? std::numeric_limits<std::int64_t>::min()
                                                  : -(std::int64_t{1} << (bits - 1));
            const std::int64_t max = bits == 64 ? std::numeric_limits<std::int64_t>::max()
                                     : IsSignedInteger(type) ? (std::int64_t{1} << (bits - 1)) - 1
                                                             : (std::int64_t{1} << bits) - 1;
            // The number has to come from a JSON integer. A float is refused even when it is
            // whole, so 2.0 does not fill an Int32.
            if (!integer || (v.type != PrimitiveType::Int32 && v.type != PrimitiveType::Int64 &&
                             v.type != PrimitiveType::UInt64)) {
                Fail(expected);
            }
            if (*integer < min || *integer > max) {
                Fail("the value " + std::to_string(*integer) + " does not fit " +
                     std::string(Name(type)));
            }
            return IsSignedInteger(type)
                       ? Value::Integer(type, *integer)
                       : Value::Primitive(type, static_cast<std::uint64_t>(*integer));
        }
        if (type == PrimitiveType::Single || type == PrimitiveType::Double) {
            double d = 0.0;
            if (v.type == PrimitiveType::Double || v.type == PrimitiveType::Single) {
                d = v.AsDouble();
            } else if (integer &&
                       (v.type == PrimitiveType::Int32 || v.type == PrimitiveType::Int64)) {
                d = static_cast<double>(*integer);
            } else {
                Fail(expected);
            }
            if (type == PrimitiveType::Double) {
                return Value::Double(d);
            }
            // The round trip through float detects lost precision: 16777217 becomes 16777216 and
            // is refused, while 0.5 passes. NaN is exempt because it compares unequal to itself.
            const auto f = static_cast<float>(d);
            if (!std::isnan(d) && static_cast<double>(f) != d) {
                Fail("the value " + std::to_string(d) + " is not exactly a Single");
            }
            return Value::Single(f);
        }
        // Boolean, Char, Decimal, TimeSpan and DateTime have no conversions, so their value must
        // already have arrived in that type, by JSON boolean or by tag.
        Fail(expected);
    }

    // Reads the forms that TypeToJson writes. Library numbers are checked against the graph's
    // list, so "libraries" has to be loaded first.
    MemberType ParseType(const Json& j) const {
        MemberType type;
        if (j.is_string()) {
            const std::string name = j.get<std::string>();
            if (name == "String") {
                type.binaryType = BinaryType::String;
            } else if (name == "Object") {
                type.binaryType = BinaryType::Object;
            } else if (name == "Object[]") {
                type.binaryType = BinaryType::ObjectArray;
            } else if (name == "String[]") {
                type.binaryType = BinaryType::StringArray;
            } else if (name.ends_with("[]") && PrimitiveNamed(name.substr(0, name.size() - 2))) {
                type.binaryType = BinaryType::PrimitiveArray;
                type.primitive = *PrimitiveNamed(name.substr(0, name.size() - 2));
            } else if (PrimitiveNamed(name)) {
                type.binaryType = BinaryType::Primitive;
                type.primitive = *PrimitiveNamed(name);
            } else {
                Fail("unknown member type \"" + name + "\"");
            }
            return type;
        }
        if (j.is_object() && j.contains("$systemClass") && j["$systemClass"].is_string()) {
            type.binaryType = BinaryType::SystemClass;
            type.className = j["$systemClass"].get<std::string>();
            return type;
        }
        if (j.is_object() && j.contains("$class") && j["$class"].is_string() &&
            j.contains("$library")) {
            // A null or negative "$library" is refused here, unlike in BuildClass, where null
            // marks a system class. A system type has its own "$systemClass" form.
            const std::int64_t library = Integer(j["$library"]);
            if (library < 0 || static_cast<std::size_t>(library) >= _graph.libraries.size()) {
                Fail("a member type's $library " + std::to_string(library) +
                     " is not in \"libraries\"");
            }
            type.binaryType = BinaryType::Class;
            type.className = j["$class"].get<std::string>();
            type.library = static_cast<std::int32_t>(library);
            return type;
        }
        Fail("a member type is a type name, {\"$systemClass\"} or {\"$class\", \"$library\"}");
    }

    // A value in a slot of a node; a $ref is resolved once every $id is known.
    Value Slot(const Json& j, std::uint32_t node, std::size_t index, int depth) {
        if (j.is_object() && j.contains("$ref")) {
            // Null holds the place until Run overwrites it. The slot's path is copied now, since
            // an unknown id is not noticed before the whole document has been read.
            _fixups.push_back({node, index, Integer(j["$ref"]), _path});
            return Value::Null();
        }
        return Build(j, depth + 1);
    }

    // Recognises an object by the first tag found in the order tested. "$class" comes before the
    // value tags, so an object with both "$class" and "$items" goes to BuildClass, which rejects
    // "$items" as no tag of a class.
    Value BuildObject(const Json& j, int depth) {
        if (j.contains("$ref")) {
            if (depth == 0) {
                Fail("the root cannot be a $ref");
            }
            Fail("a $ref stands only as a member or element");
        }
        if (j.contains("$class")) {
            return BuildClass(j, depth);
        }
        if (j.contains("$char")) {
            const std::string text = j["$char"].is_string() ? j["$char"].get<std::string>() : "";
            std::uint32_t unit = 0;
            // Bytes are viewed as unsigned so that the comparisons and masks work where plain char
            // is signed.
            const auto bytes = reinterpret_cast<const unsigned char*>(text.data());
            if (text.size() == 1 && bytes[0] < 0x80) {
                unit = bytes[0];
            } else if (text.size() == 2 && (bytes[0] & 0xE0) == 0xC0) {
                // Joins the payload bits of a two-byte UTF-8 sequence: for "é", C3 gives 3 and A9
                // gives 0x29, and (3 << 6) | 0x29 is 0xE9. The three-byte case works likewise, so
                // E2 82 AC gives 0x20AC. Longer sequences lie beyond one UTF-16 unit and are
                // refused.
                unit = ((bytes[0] & 0x1Fu) << 6) | (bytes[1] & 0x3Fu);
            } else if (text.size() == 3 && (bytes[0] & 0xF0) == 0xE0) {
                unit = ((bytes[0] & 0x0Fu) << 12) | ((bytes[1] & 0x3Fu) << 6) | (bytes[2] & 0x3Fu);
            } else {
                Fail("$char holds not exactly one character of the Basic Multilingual Plane");
            }
            return Value::Primitive(PrimitiveType::Char, unit);
        }
        if (j.contains("$decimal")) {
            if (!j["$decimal"].is_string()) {
                Fail("$decimal is not a string");
            }
            Value v = Value::Primitive(PrimitiveType::Decimal, 0);
            // The digits get a node of their own, outside the table of shared strings, and the
            // value names it by index while staying a primitive.
            v.node = _graph.AddString(j["$decimal"].get<std::string>());
            return v;
        }
        if (j.contains("$timeSpan")) {
            return Value::Integer(PrimitiveType::TimeSpan, Integer(j["$timeSpan"]));
        }
        if (j.contains("$dateTime")) {
            return Value::Integer(PrimitiveType::DateTime, Integer(j["$dateTime"]));
        }
        if (j.contains("$single")) {
            return Value::Single(static_cast<float>(NonFiniteValue(j["$single"])));
        }
        if (j.contains("$double")) {
            return Value::Double(NonFiniteValue(j["$double"]));
        }
        if (j.contains("$items")) {
            const Json& items = j["$items"];
            if (!items.is_array()) {
                Fail("$items is not an array");
            }
            Node array;
            array.arrayKind = ArrayKind::Binary;
            if (j.contains("$record")) {
                const std::string record =
                    j["$record"].is_string() ? j["$record"].get<std::string>() : std::string();
                bool found = false;
                for (const ArrayKind kind : {ArrayKind::SinglePrimitive, ArrayKind::SingleObject,
                                             ArrayKind::SingleString, ArrayKind::Binary}) {
                    if (ArrayRecordName(kind) == record) {
                        array.arrayKind = kind;
                        found = true;
                    }
                }
                if (!found) {
                    Fail("$record names no array record");
                }
            }
            if (j.contains("$type")) {
                array.elementType = ParseType(j["$type"]);
            }
            // An array of this kind holds bare primitives, so a missing "$type", which would leave
            // the element type as Object, is an error too.
            if (array.arrayKind == ArrayKind::SinglePrimitive &&
                array.elementType.binaryType != BinaryType::Primitive) {
                Fail("an ArraySinglePrimitive needs a primitive $type");
            }
            std::size_t count = 1;
            if (j.contains("$lengths")) {
                if (!j["$lengths"].is_array()) {
                    Fail("$lengths is not an array");
                }
                for (const Json& length : j["$lengths"]) {
                    const std::int64_t n = Integer(length);
                    if (n < 0 || n > std::numeric_limits<std::int32_t>::max()) {
                        Fail("an array length is out of range");
                    }
                    array.lengths.push_back(static_cast<std::int32_t>(n));
                }
                // A zero anywhere makes the array empty however large the other lengths are;
                // otherwise the product is checked as it grows, so it cannot overflow.
                if (std::find(array.lengths.begin(), array.lengths.end(), 0) !=
                    array.lengths.end()) {
                    // Needs its own branch, because the running check below would refuse lengths 3
                    // and 0 with no items: the product is 3 after the first step, already above 0.
                    count = 0;
                } else {
                    for (const std::int32_t n : array.lengths) {
                        count *= static_cast<std::size_t>(n);
                        // Before each step the product is at most the number of items, and a
                        // length is below 2^31, which keeps the next product small enough. Lengths
                        // 70000 and 70000 with ten items fail at the first step.
                        if (count > items.size()) {
                            Fail("$lengths do not match the number of $items");
                        }
                    }
                }
            } else {
                array.lengths.push_back(static_cast<std::int32_t>(items.size()));
            }
            // An empty "$lengths" leaves count at 1 and would match a single item, so it is
            // refused separately: an array needs at least one dimension.
            if (array.lengths.empty() || count != items.size()) {
                Fail("$lengths do not match the number of $items");
            }
            if (j.contains("$lowerBounds")) {
                if (!j["$lowerBounds"].is_array()) {
                    Fail("$lowerBounds is not an array");
                }
                for (const Json& bound : j["$lowerBounds"]) {
                    const std::int64_t b = Integer(bound);
                    if (b < std::numeric_limits<std::int32_t>::min() ||
                        b > std::numeric_limits<std::int32_t>::max()) {
                        Fail("a lower bound is out of range");
                    }
                    array.lowerBounds.push_back(static_cast<std::int32_t>(b));
                }
                if (array.lowerBounds.size() != array.lengths.size()) {
                    Fail("$lowerBounds and $lengths differ in rank");
                }
            }
            const bool rectangular = array.lengths.size() > 1;
            const bool offset = !array.lowerBounds.empty();
            if (array.arrayKind != ArrayKind::Binary && (rectangular || offset)) {
                Fail("only a BinaryArray has several dimensions or lower bounds");
            }
            // The shape is worked out from rank and bounds and has no tag of its own: lengths 2
            // and 3 give Rectangular, and the same with lower bounds gives RectangularOffset.
            array.arrayType =
                rectangular
                    ? (offset ? BinaryArrayType::RectangularOffset : BinaryArrayType::Rectangular)
                    : (offset ? BinaryArrayType::SingleOffset : BinaryArrayType::Single);
            const std::uint32_t index = BuildArray(std::move(array), items, depth);
            RegisterId(j, index);
            return Value::Reference(index);
        }
        Fail(
            "an object needs a \"$class\" name (or one of the tags $char, $decimal, $timeSpan, "
            "$dateTime, $single, $double, $items, $ref)");
    }

    // Splits the keys into tags and members, settles the class record, then builds the member
    // values. Members keep the order of the JSON keys, and the names, types and values must stay
    // parallel by index throughout.
    Value BuildClass(const Json& j, int depth) {
        if (!j["$class"].is_string()) {
            Fail("\"$class\" is not a string");
        }
        ClassLayout layout;
        layout.name = j["$class"].get<std::string>();
        // ClassLayout starts with this set to true; it is cleared so that LayoutFor can tell an
        // object that brings "$types" from one that relies on an earlier record.
        layout.hasMemberTypes = false;
        if (j.contains("$types") && !j["$types"].is_object()) {
            Fail("$types is not an object of member types");
        }
        if (!j.contains("$library")) {
            // A missing "$library" takes the default and an explicit null means a system class,
            // for which the layout's initial -1 is left in place.
            layout.library = DefaultLibrary();
        } else if (!j["$library"].is_null()) {
            const std::int64_t library = Integer(j["$library"]);
            if (library < 0 || static_cast<std::size_t>(library) >= _graph.libraries.size()) {
                Fail("$library " + std::to_string(library) + " is not in \"libraries\"");
            }
            layout.library = static_cast<std::int32_t>(library);
        }
        // Points into the JSON document, which outlives this call, so large member values are not
        // copied.
        std::vector<const Json*> members;
        for (const auto& [key, value] : j.items()) {
            if (key == "$class" || key == "$library" || key == "$id" || key == "$types") {
                continue;
            }
            if (key.starts_with("$$")) {
                // Removes the "$" that EscapeMember added. Other keys starting with "$" are
                // rejected, so a misspelt tag does not turn into a member.
                layout.memberNames.push_back(key.substr(1));
            } else if (key.starts_with("$")) {
                std::string message = "\"";
                message.append(key).append("\" is no tag of a class object (a member named so ");
                message.append("is written \"$").append(key).append("\")");
                Fail(message);
            } else {
                layout.memberNames.push_back(key);
            }
            members.push_back(&value);
        }
        // Types go by member name, so JSON whose keys were reordered still fits.
        if (j.contains("$types")) {
            const Json& types = j["$types"];
            for (const auto& [key, value] : j.items()) {
                if (key == "$class" || key == "$library" || key == "$id" || key == "$types") {
                    continue;
                }
                // Keys are compared in their escaped form on both sides, since Print escapes the
                // names in "$types" the same way as the members.
                if (!types.contains(key)) {
                    Fail("$types gives no type for member \"" + key + "\"");
                }
                layout.memberTypes.push_back(ParseType(types[key]));
            }
            // Each member has found its type by now, so a larger "$types" must contain a name that
            // the object lacks.
            if (types.size() != layout.memberTypes.size()) {
                Fail("$types names a member the object does not have");
            }
            layout.hasMemberTypes = true;
        }
        // An enumeration is stored as a class with the single member "value__", so that shape
        // marks the node as a value type.
        const bool isEnum = layout.memberNames.size() == 1 && layout.memberNames[0] == "value__";
        const std::uint32_t layoutIndex = LayoutFor(std::move(layout));
        // Added without values, so that the members' fixups have a node index to refer to; the
        // values follow once they are built.
        const std::uint32_t index = _graph.AddClass(layoutIndex, {}, isEnum);
        RegisterId(j, index);
        std::vector<Value> values;
        values.reserve(members.size());
        const std::string path = _path;
        for (std::size_t i = 0; i < members.size(); ++i) {
            // Read from the graph because the local layout has been moved away and an earlier,
            // typed record may have been chosen instead. The reference is fetched anew for each
            // member, as building a nested object can add layouts and move the list.
            const ClassLayout& built = _graph.layouts[layoutIndex];
            _path = path + "." + built.memberNames[i];
            // An object without "$types" that shares a typed record has its primitives converted
            // as well. When the record has no types, a number keeps the type Build chose for it.
            const bool primitive =
                built.hasMemberTypes && built.memberTypes[i].binaryType == BinaryType::Primitive;
            values.push_back(primitive ? Coerce(*members[i], built.memberTypes[i].primitive, depth)
                                       : Slot(*members[i], index, i, depth));
        }
        _path = path;
        _graph.nodes[index].values = std::move(values);
        return Value::Reference(index);
    }

    // An object that declares its member types starts a class record of its own; one that does
    // not shares the latest record of its class, library and members (as objects written
    // after the first of their class do), or starts an untyped one.
    std::uint32_t LayoutFor(ClassLayout layout) {
        if (!layout.hasMemberTypes) {
            // Runs backwards so that the latest match wins; the index is decremented inside the
            // test, which lets an unsigned counter stop cleanly at 0. Member names must match in
            // order too, because values are stored by position.
            for (std::size_t i = _graph.layouts.size(); i-- > 0;) {
                const ClassLayout& earlier = _graph.layouts[i];
                if (earlier.name == layout.name && earlier.library == layout.library &&
                    earlier.memberNames == layout.memberNames) {
                    return static_cast<std::uint32_t>(i);
                }
            }
        }
        return _graph.AddLayout(std::move(layout));
    }

    // The library of a class that names none; -1 (a system class) when there is no default.
    std::int32_t DefaultLibrary() {
        if (_defaultLibrary.empty()) {
            return -1;
        }
        // Reuses a library the document already lists, and appends the name just once otherwise.
        // Appending at the end leaves the numbers used by the JSON unchanged.
        for (std::size_t i = 0; i < _graph.libraries.size(); ++i) {
            if (_graph.libraries[i] == _defaultLibrary) {
                return static_cast<std::int32_t>(i);
            }
        }
        _graph.libraries.emplace_back(_defaultLibrary);
        return static_cast<std::int32_t>(_graph.libraries.size() - 1);
    }

    // A view of the caller's text, which has to stay valid until Run returns.
    std::string_view _defaultLibrary;
    Graph _graph;
    // Where the build currently is, for error messages. BuildArray and BuildClass extend it for
    // each child and restore it afterwards.
    std::string _path;
    std::unordered_map<std::int64_t, std::uint32_t> _ids;
    // Maps each text to its string node, so equal strings in the document share one node. Decimal
    // digits are not entered here.
    std::unordered_map<std::string, std::uint32_t> _strings;
    std::vector<Fixup> _fixups;
};

}  // namespace

Json ToJson(const Graph& graph) {
    // A new Printer per call, since its marks of what has been printed belong to one run.
    return Printer(graph).Run();
}

Graph FromJson(const Json& json, std::string_view defaultLibrary) {
    // Throws nrbf::Error for JSON that does not fit the view. An empty default library makes
    // classes without a "$library" system classes.
    return Builder(defaultLibrary).Run(json);
}

}  // namespace nrbf
