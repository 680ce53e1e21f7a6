/*
 * Turns a graph into one stream by working through a queue of nodes that grows as it is read.
 * Write makes an Emitter, whose Run numbers the root, writes the header and then writes each
 * queued node. The values of a node put strings and most value-type objects in place, and queue
 * other objects behind a reference. Objects, value types and libraries draw their ids from one
 * counter, so the order of those draws decides the bytes. An inconsistency that the checks find
 * ends in an Error.
 */
#include "nrbf/Writer.h"

#include <string>
#include <string_view>

#include "nrbf/Error.h"
#include "nrbf/Reader.h"
#include "nrbf/Utf8.h"

namespace nrbf {

namespace {

// Inline records below a top-level one, as deep as a reader with default limits takes them.
constexpr int kMaxInlineDepth = ReadLimits{}.maxDepth - 1;
constexpr std::uint32_t kNoNode = 0xFFFFFFFFu;

// The counter and the id tables are set up in the constructor and never reset, so one Emitter
// serves one Run. In all three tables 0 means no id yet, which works because the counter starts at
// 1.
class Emitter {
public:
    Emitter(const Graph& graph, std::vector<std::uint8_t>& out)
        : _graph(graph),
          _out(out),
          _ids(graph.nodes.size(), 0),
          _layoutIds(graph.layouts.size(), 0),
          _libraryIds(graph.libraries.size(), 0) {}

    // The root is looked up before the header because the header carries its id; as the first draw
    // from the counter, that id is 1. Nodes the root does not lead to are not written.
    void Run() {
        if (!_graph.root.isReference() || _graph.root.node >= _graph.nodes.size()) {
            throw Error("the graph has no root object to write");
        }
        const std::uint32_t root = _graph.root.node;
        const std::int32_t rootId = Lookup(root).first;
        Byte(static_cast<std::uint8_t>(RecordType::SerializedStreamHeader));
        Int32(rootId);
        Int32(-1);
        Int32(1);
        Int32(0);
        _queue.reserve(_graph.nodes.size());
        _queue.push_back(root);
        // WriteNode may append to the queue while the loop runs, hence the index and the size read
        // again on each turn. A queued node already has its id, which references written earlier
        // name.
        for (std::size_t next = 0; next < _queue.size(); ++next) {
            const std::uint32_t node = _queue[next];
            WriteNode(node, _ids[node]);
        }
        Byte(static_cast<std::uint8_t>(RecordType::MessageEnd));
    }

private:
    // The id of a node, numbered as BinaryFormatter numbers objects: every lookup but a repeat
    // of the one before advances the counter, whether or not the object is new.
    std::pair<std::int32_t, bool> Lookup(std::uint32_t node) {
        // With _counter at 2, looking up new nodes A, A, B, A gives 2, 2, 3, 2: the second A draws
        // nothing, while the last one draws 4 and drops it, so the next new node becomes 5. The
        // bool tells whether the object still has to be written or queued.
        if (node == _previous) {
            return {_ids[node], false};
        }
        _previous = node;
        const std::int32_t candidate = _counter++;
        if (_ids[node] != 0) {
            return {_ids[node], false};
        }
        _ids[node] = candidate;
        return {candidate, true};
    }

    // Drawn from the same counter but negated, so a counter at 5 gives -5. _previous is left
    // alone: lookups of one node before and after this still count as a repeat.
    std::int32_t ValueTypeId() { return -(_counter++); }

    // Returns the library's id and, the first time, writes its BinaryLibrary record straight away.
    // It must therefore run before the first byte of the record that needs the id, or the library
    // would land inside that record.
    std::int32_t LibraryId(std::int32_t library) {
        if (library < 0 || static_cast<std::size_t>(library) >= _libraryIds.size()) {
            throw Error("a class names library " + std::to_string(library) +
                        ", which the graph does not hold");
        }
        std::int32_t& id = _libraryIds[static_cast<std::size_t>(library)];
        if (id == 0) {
            // An id drawn for a library ends a run of repeats, so the next lookup advances the
            // counter even for the same node as before.
            _previous = kNoNode;
            id = _counter++;
            Byte(static_cast<std::uint8_t>(RecordType::BinaryLibrary));
            Int32(id);
            String(_graph.libraries[static_cast<std::size_t>(library)]);
        }
        return id;
    }

    void Byte(std::uint8_t b) { _out.push_back(b); }

    // Writes the low size bytes of v, lowest first, whatever the byte order of the machine: 258 in
    // four bytes gives 02 01 00 00. size may be at most 8, the length of the buffer.
    void Bits(std::uint64_t v, std::size_t size) {
        std::uint8_t buffer[8];
        for (std::size_t i = 0; i < size; ++i) {
            buffer[i] = static_cast<std::uint8_t>(v >> (8 * i));
        }
        _out.insert(_out.end(), buffer, buffer + size);
    }

    void Int32(std::int32_t v) { Bits(static_cast<std::uint32_t>(v), 4); }

    // The length goes first, in bytes and not characters, seven bits at a time from the lowest,
    // with the high bit set on all but the last byte. A length of 300 becomes AC 02; an empty text
    // is the single byte 00.
    void String(std::string_view text) {
        auto length = static_cast<std::uint32_t>(text.size());
        while (length >= 0x80) {
            Byte(static_cast<std::uint8_t>(length | 0x80));
            length >>= 7;
        }
        Byte(static_cast<std::uint8_t>(length));
        _out.insert(_out.end(), text.begin(), text.end());
    }

    // Writes the bare value, so a reader must know its type from what came before. A value of
    // another type is refused because its size could differ and shift everything after it.
    void Primitive(const Value& v, PrimitiveType type) {
        if (!v.isPrimitive() || v.type != type) {
            throw Error(
                "a value declared " + std::string(Name(type)) + " holds " +
                (v.isPrimitive() ? std::string(Name(v.type)) : std::string("no primitive")));
        }
        switch (type) {
            case PrimitiveType::Char: {
                std::string text;
                AppendUtf8(text, static_cast<std::uint32_t>(v.bits & 0xFFFF));
                _out.insert(_out.end(), text.begin(), text.end());
                return;
            }
            // A decimal travels as text, held by the node that v.node names; an index past the
            // nodes is written as "0".
            case PrimitiveType::Decimal: {
                const Node* text = v.node < _graph.nodes.size() ? &_graph.nodes[v.node] : nullptr;
                String(text != nullptr ? std::string_view(text->text) : std::string_view("0"));
                return;
            }
            case PrimitiveType::Boolean:
                Byte(v.bits != 0 ? 1 : 0);
                return;
            default:
                Bits(v.bits, FixedSize(type));
                return;
        }
    }

    // For a Class the library id is read straight from the table, so DeclareLibraries must have
    // run for the same type first; otherwise the id could still be 0.
    void AdditionalInfo(const MemberType& type) {
        switch (type.binaryType) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray:
                Byte(static_cast<std::uint8_t>(type.primitive));
                break;
            case BinaryType::SystemClass:
                String(type.className);
                break;
            case BinaryType::Class:
                String(type.className);
                Int32(_libraryIds[static_cast<std::size_t>(type.library)]);
                break;
            default:
                break;
        }
    }

    void DeclareLibraries(const MemberType& type) {
        if (type.binaryType == BinaryType::Class) {
            LibraryId(type.library);
        }
    }

    // The String case is met only when the root itself is a string, since WriteValueRecord writes
    // the others in place instead of queueing them.
    void WriteNode(std::uint32_t index, std::int32_t id) {
        const Node& node = _graph.nodes[index];
        switch (node.kind) {
            case NodeKind::String:
                Byte(static_cast<std::uint8_t>(RecordType::BinaryObjectString));
                Int32(id);
                String(node.text);
                break;
            case NodeKind::Class:
                WriteClass(node, id);
                break;
            case NodeKind::Array:
                WriteArray(node, id);
                break;
        }
    }

    void WriteClass(const Node& node, std::int32_t id) {
        if (node.layout >= _graph.layouts.size()) {
            throw Error("an object names a class layout the graph does not hold");
        }
        const ClassLayout& layout = _graph.layouts[node.layout];
        if (node.values.size() != layout.memberNames.size() ||
            (layout.hasMemberTypes && layout.memberTypes.size() != layout.memberNames.size())) {
            throw Error("an object of class " + layout.name + " holds " +
                        std::to_string(node.values.size()) + " values for " +
                        std::to_string(layout.memberNames.size()) + " members");
        }
        std::int32_t& metadataId = _layoutIds[node.layout];
        if (metadataId != 0) {
            Byte(static_cast<std::uint8_t>(RecordType::ClassWithId));
            Int32(id);
            Int32(metadataId);
        } else {
            // Set before the members are written: an inline member that shares the layout is
            // written within this call and must already find it. The id is the object's own, so if
            // object 7 is the first of its layout, later ones name 7.
            metadataId = id;
            const bool system = layout.library < 0;
            if (!system) {
                LibraryId(layout.library);
            }
            for (const MemberType& type : layout.memberTypes) {
                DeclareLibraries(type);
            }
            RecordType record = RecordType::ClassWithMembersAndTypes;
            if (layout.hasMemberTypes) {
                record = system ? RecordType::SystemClassWithMembersAndTypes
                                : RecordType::ClassWithMembersAndTypes;
            } else {
                record = system ? RecordType::SystemClassWithMembers : RecordType::ClassWithMembers;
            }
            Byte(static_cast<std::uint8_t>(record));
            Int32(id);
            String(layout.name);
            Int32(static_cast<std::int32_t>(layout.memberNames.size()));
            for (const std::string& name : layout.memberNames) {
                String(name);
            }
            if (layout.hasMemberTypes) {
                // The bytes of all binary types come first and only then the additional infos, so
                // the two loops cannot be merged.
                for (const MemberType& type : layout.memberTypes) {
                    Byte(static_cast<std::uint8_t>(type.binaryType));
                }
                for (const MemberType& type : layout.memberTypes) {
                    AdditionalInfo(type);
                }
            }
            if (!system) {
                Int32(_libraryIds[static_cast<std::size_t>(layout.library)]);
            }
        }
        for (std::size_t i = 0; i < node.values.size(); ++i) {
            const Value& value = node.values[i];
            // A member declared primitive is written bare, its type being known from the layout.
            // Any other value carries a record of its own, and nulls are not gathered into runs
            // here.
            if (layout.hasMemberTypes &&
                layout.memberTypes[i].binaryType == BinaryType::Primitive) {
                Primitive(value, layout.memberTypes[i].primitive);
            } else {
                WriteValueRecord(value);
            }
        }
    }

    void WriteArray(const Node& node, std::int32_t id) {
        // The product of the lengths must equal the number of values: 2 by 3 needs 6, and a length
        // of 0 needs none. Starting from 1, an array without lengths would pass with one value, so
        // it is refused separately.
        std::size_t count = 1;
        for (const std::int32_t length : node.lengths) {
            if (length < 0) {
                throw Error("an array has a negative length");
            }
            count *= static_cast<std::size_t>(length);
        }
        if (node.lengths.empty() || count != node.values.size()) {
            throw Error("an array's lengths do not match its " +
                        std::to_string(node.values.size()) + " elements");
        }
        const MemberType& element = node.elementType;
        switch (node.arrayKind) {
            case ArrayKind::SinglePrimitive:
                Byte(static_cast<std::uint8_t>(RecordType::ArraySinglePrimitive));
                Int32(id);
                Int32(static_cast<std::int32_t>(count));
                Byte(static_cast<std::uint8_t>(element.primitive));
                break;
            case ArrayKind::SingleObject:
            case ArrayKind::SingleString:
                Byte(static_cast<std::uint8_t>(node.arrayKind == ArrayKind::SingleObject
                                                   ? RecordType::ArraySingleObject
                                                   : RecordType::ArraySingleString));
                Int32(id);
                Int32(static_cast<std::int32_t>(count));
                break;
            case ArrayKind::Binary:
                DeclareLibraries(element);
                Byte(static_cast<std::uint8_t>(RecordType::BinaryArray));
                Int32(id);
                Byte(static_cast<std::uint8_t>(node.arrayType));
                Int32(static_cast<std::int32_t>(node.lengths.size()));
                for (const std::int32_t length : node.lengths) {
                    Int32(length);
                }
                if (HasLowerBounds(node.arrayType)) {
                    for (std::size_t i = 0; i < node.lengths.size(); ++i) {
                        Int32(i < node.lowerBounds.size() ? node.lowerBounds[i] : 0);
                    }
                }
                Byte(static_cast<std::uint8_t>(element.binaryType));
                AdditionalInfo(element);
                break;
        }
        if (element.binaryType == BinaryType::Primitive) {
            for (const Value& value : node.values) {
                Primitive(value, element.primitive);
            }
            return;
        }
        for (std::size_t i = 0; i < node.values.size();) {
            if (!node.values[i].isNull()) {
                WriteValueRecord(node.values[i]);
                ++i;
                continue;
            }
            // Counts the nulls from i on. For 3 nulls, a value and 300 nulls this writes
            // ObjectNullMultiple256 with 3, the value's record, then ObjectNullMultiple with 300
            // in four bytes; a lone null takes the short ObjectNull.
            std::size_t run = 1;
            while (i + run < node.values.size() && node.values[i + run].isNull()) {
                ++run;
            }
            if (run == 1) {
                Byte(static_cast<std::uint8_t>(RecordType::ObjectNull));
            } else if (run < 256) {
                Byte(static_cast<std::uint8_t>(RecordType::ObjectNullMultiple256));
                Byte(static_cast<std::uint8_t>(run));
            } else {
                Byte(static_cast<std::uint8_t>(RecordType::ObjectNullMultiple));
                Int32(static_cast<std::int32_t>(run));
            }
            i += run;
        }
    }

    void WriteValueRecord(const Value& value) {
        switch (value.kind) {
            case ValueKind::Null:
                Byte(static_cast<std::uint8_t>(RecordType::ObjectNull));
                return;
            case ValueKind::Primitive:
                if (!IsValuePrimitive(value.type)) {
                    throw Error("a primitive value has type " + std::string(Name(value.type)));
                }
                Byte(static_cast<std::uint8_t>(RecordType::MemberPrimitiveTyped));
                Byte(static_cast<std::uint8_t>(value.type));
                Primitive(value, value.type);
                return;
            case ValueKind::Reference:
                break;
        }
        if (value.node >= _graph.nodes.size()) {
            throw Error("a reference points past the graph's nodes");
        }
        const Node& target = _graph.nodes[value.node];
        if (target.kind == NodeKind::String) {
            const auto [id, isNew] = Lookup(value.node);
            if (isNew) {
                Byte(static_cast<std::uint8_t>(RecordType::BinaryObjectString));
                Int32(id);
                String(target.text);
            } else {
                Reference(id);
            }
            return;
        }
        // A value-type object is written inline where first met. .NET never refers to one
        // again, but a stream may (its negative id is an id like any other): later references
        // and its own members name that id, so the object stays one object and a cycle ends.
        // Deeper than a reader nests inline records, it stands at the top level instead.
        if (target.kind == NodeKind::Class && target.isValueType && _ids[value.node] == 0) {
            const std::int32_t id = ValueTypeId();
            _ids[value.node] = id;
            // _inlineDepth counts the inline objects now open; WriteClass may come back here for
            // its members, so it is raised and lowered around the call. A queued object keeps its
            // negative id, which Run later passes to WriteNode.
            if (_inlineDepth < kMaxInlineDepth) {
                ++_inlineDepth;
                WriteClass(target, id);
                --_inlineDepth;
            } else {
                _queue.push_back(value.node);
                Reference(id);
            }
            return;
        }
        const auto [id, isNew] = Lookup(value.node);
        if (isNew) {
            _queue.push_back(value.node);
        }
        Reference(id);
    }

    void Reference(std::int32_t id) {
        Byte(static_cast<std::uint8_t>(RecordType::MemberReference));
        Int32(id);
    }

    const Graph& _graph;
    std::vector<std::uint8_t>& _out;
    std::vector<std::int32_t> _ids;
    std::vector<std::int32_t> _layoutIds;
    std::vector<std::int32_t> _libraryIds;
    std::vector<std::uint32_t> _queue;  // first-reference order
    std::int32_t _counter = 1;
    std::uint32_t _previous = kNoNode;
    int _inlineDepth = 0;
};

}  // namespace

// Bytes already in out stay in front. If an Error is thrown midway, what was appended until then
// remains, so a caller that goes on using out has to cut it back to its former size.
void Write(const Graph& graph, std::vector<std::uint8_t>& out) {
    Emitter(graph, out).Run();
}

std::vector<std::uint8_t> Write(const Graph& graph) {
    std::vector<std::uint8_t> out;
    out.reserve(64 + graph.nodes.size() * 32);
    Write(graph, out);
    return out;
}

}  // namespace nrbf
