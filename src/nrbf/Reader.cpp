/*
 * Walks the byte stream once and builds a Graph from it, then links references in a second pass.
 * StreamReader::Run reads the header and loops over top-level records until MessageEnd; class and
 * array records read their contents through ReadValueRecord, which calls ReadClass, ReadArray and
 * ReadString again for nested records. These methods share one cursor, one value budget, one depth
 * counter and three id tables. References are noted as fixups while reading, because their targets
 * may come later, and ResolveReferences patches them once the nodes hold their values. A fault
 * throws Error, which abandons the reader together with its half-built graph.
 */
#include "nrbf/Reader.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "nrbf/Error.h"
#include "nrbf/Utf8.h"

namespace nrbf {

namespace {

constexpr int kMaxRank = 32;  // the most dimensions an array may have

// Says only that the code has a name in RecordType, not that the reader accepts it: a code such as
// 21 passes here and is then refused by the default branch of whichever switch meets it.
bool IsKnownRecord(std::uint8_t code) {
    return code <= 17 || code == 21 || code == 22;
}

// Object and library ids, which writers number densely from 1 (value types from -1): small
// ids live in flat tables, others in a hash map.
class IdMap {
public:
    // Stored values are indexes, and 0 is a valid one, so absence needs a marker of its own at the
    // far end of the range.
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    // A slot past the end of its table and a gap inside it both come back as kNone, so callers
    // need not know how far a table has grown.
    std::uint32_t Find(std::int32_t id) const {
        if (const std::size_t slot = Slot(id); slot != kFar) {
            const std::vector<std::uint32_t>& table = id > 0 ? _positive : _negative;
            return slot < table.size() ? table[slot] : kNone;
        }
        const auto it = _far.find(id);
        return it == _far.end() ? kNone : it->second;
    }
    bool Contains(std::int32_t id) const { return Find(id) != kNone; }
    // On an id already present the flat table overwrites while the hash map keeps the first value.
    // Callers must therefore rule out duplicates first: NewNode and ReadLibrary do so with
    // Contains, and ReadClass inserts metadata only after NewNode has accepted the same id.
    void Insert(std::int32_t id, std::uint32_t value) {
        if (const std::size_t slot = Slot(id); slot != kFar) {
            std::vector<std::uint32_t>& table = id > 0 ? _positive : _negative;
            if (slot >= table.size()) {
                // Growing to at least double keeps dense numbering cheap: with 6 slots in use, id
                // 6 needs 7 but gets 12. New slots are filled with kNone so that ids skipped over
                // read as absent.
                table.resize(std::max<std::size_t>(slot + 1, table.size() * 2), kNone);
            }
            table[slot] = value;
            return;
        }
        _far.emplace(id, value);
    }
    void Reserve(std::size_t count) { _positive.reserve(count); }

private:
    static constexpr std::size_t kFar = static_cast<std::size_t>(-1);
    // Bounds what one stray id can cost: 65535 is the largest magnitude that may stretch a flat
    // table, and anything from 65536 up takes a single hash entry instead.
    static constexpr std::int64_t kFlatLimit = 1 << 16;

    // Id 5 and id -5 both give slot 5, and the sign picks the table. The magnitude is worked out
    // in 64 bits because negating the smallest 32-bit id would overflow. Id 0 gives kFar, so
    // looking it up searches the hash map, where it is never found since objects and libraries
    // refuse it.
    static std::size_t Slot(std::int32_t id) {
        const std::int64_t magnitude = id > 0 ? id : -static_cast<std::int64_t>(id);
        return id != 0 && magnitude < kFlatLimit ? static_cast<std::size_t>(magnitude) : kFar;
    }

    std::vector<std::uint32_t> _positive;
    std::vector<std::uint32_t> _negative;
    std::unordered_map<std::int32_t, std::uint32_t> _far;
};

class StreamReader {
public:
    // The span does not own the bytes, so they must outlive the reader. The value budget starts
    // full here and is only ever drawn down.
    StreamReader(std::span<const std::uint8_t> bytes, const ReadLimits& limits)
        : _bytes(bytes), _limits(limits), _valuesLeft(limits.maxValues) {}

    // Can be called once per reader, since it moves the graph out at the end. MessageEnd ends the
    // loop only here; met where a value belongs, it is refused by ReadValueRecord.
    ReadResult Run() {
        // Every object takes at least a few bytes; reserving by size saves regrowth.
        const std::size_t estimate = std::min<std::size_t>(_bytes.size() / 24 + 4, 4096);
        // The cap of 4096 keeps a large input from reserving memory in proportion to its size:
        // 2400 bytes give an estimate of 104, while 1 MB stops at the cap. The vectors still grow
        // past it, so a reference to a node must not be held across the reading of another record.
        _graph.nodes.reserve(estimate);
        _objects.Reserve(estimate);
        _metadata.Reserve(estimate);
        _fixups.reserve(estimate / 2);
        ReadHeader();
        for (;;) {
            BeginRecord();
            const RecordType type = _context.record;
            if (type == RecordType::MessageEnd) {
                break;
            }
            switch (type) {
                case RecordType::BinaryLibrary:
                    ReadLibrary();
                    break;
                case RecordType::ClassWithId:
                case RecordType::SystemClassWithMembers:
                case RecordType::ClassWithMembers:
                case RecordType::SystemClassWithMembersAndTypes:
                case RecordType::ClassWithMembersAndTypes:
                    ReadClass(type);
                    break;
                case RecordType::BinaryObjectString:
                    ReadString();
                    break;
                case RecordType::BinaryArray:
                case RecordType::ArraySinglePrimitive:
                case RecordType::ArraySingleObject:
                case RecordType::ArraySingleString:
                    ReadArray(type);
                    break;
                default:
                    Fail("a " + std::string(Name(type)) + " record cannot stand at the top level");
            }
        }
        const std::size_t consumed = _pos;
        // Has to wait until the loop is over: a reference may name an object defined later, and an
        // owner's values are moved into its node only when its whole record has been read.
        ResolveReferences();
        ReadResult result;
        result.graph = std::move(_graph);
        result.consumed = consumed;
        return result;
    }

private:
    // A reference still to be linked: values[index] of the owning node is to point at the object
    // called id. The offset is that of the MemberReference record, so that a missing target can be
    // reported there although reading has long moved on.
    struct Fixup {
        std::uint32_t node;
        std::uint32_t index;
        std::int32_t id;
        std::size_t offset;
    };

    // Where the current record started and what it is, for error messages.
    struct Context {
        std::size_t start = 0;
        RecordType record = RecordType::SerializedStreamHeader;
    };

    [[noreturn]] void Fail(std::string_view message) const {
        throw Error(_context.start, Name(_context.record), message);
    }

    // Cannot wrap below zero, because each advance of _pos is preceded by a check that the bytes
    // are there. New reading code has to keep to that.
    std::size_t Left() const { return _bytes.size() - _pos; }

    void Need(std::size_t count, std::string_view what) const {
        if (count > Left()) [[unlikely]] {
            FailNeed(count, what);
        }
    }

    // Kept apart from Need and out of line, so that building the message adds no code to the check
    // that runs before each read.
    [[noreturn]] [[gnu::noinline]] void FailNeed(std::size_t count, std::string_view what) const {
        Fail(std::string(what) + " needs " + std::to_string(count) + " bytes, " +
             std::to_string(Left()) + " left");
    }

    std::uint8_t U8(std::string_view what) {
        Need(1, what);
        return _bytes[_pos++];
    }

    // Assembles the value low byte first whatever the machine's own byte order: the bytes 2A 01
    // give 0x012A, which is 298. The upper bits stay zero, so signed types have to be narrowed by
    // the caller to get their sign back.
    std::uint64_t Bits(std::size_t size, std::string_view what) {
        Need(size, what);
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < size; ++i) {
            v |= static_cast<std::uint64_t>(_bytes[_pos + i]) << (8 * i);
        }
        _pos += size;
        return v;
    }

    std::int32_t I32(std::string_view what) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(Bits(4, what)));
    }

    // Refuses negative numbers before they are cast to std::size_t, where -1 would become a huge
    // count.
    std::int32_t Count(std::string_view what) {
        const std::int32_t n = I32(what);
        if (n < 0) {
            Fail(std::string(what) + " is negative (" + std::to_string(n) + ")");
        }
        return n;
    }

    // Must be called before memory for the values is allocated, as it is what bounds that
    // allocation. Comparing with what is left, instead of subtracting first, keeps the budget from
    // wrapping round.
    void TakeValues(std::size_t count) {
        if (count > _valuesLeft) {
            Fail("the graph holds more than " + std::to_string(_limits.maxValues) + " values");
        }
        _valuesLeft -= count;
    }

    std::string LengthPrefixedString(std::string_view what) {
        // 7 bits per byte, low groups first, at most 5 bytes for a 31-bit length.
        std::uint32_t length = 0;
        // The bytes AC 02 give 0x2C + (2 << 7) = 44 + 256 = 300.
        for (int shift = 0;; shift += 7) {
            if (shift > 28) {
                Fail(std::string(what) + ": the length prefix runs over 5 bytes");
            }
            const std::uint8_t b = U8(what);
            length |= static_cast<std::uint32_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0) {
                // The fifth byte starts at bit 28, so only its low 3 bits fit a 31-bit length:
                // 0x07 is the largest allowed, giving 2^31-1 when the lower groups are full. A
                // fifth byte with its continuation bit set is caught by the shift test on the next
                // turn.
                if (shift == 28 && b > 0x07) {
                    Fail(std::string(what) + ": the length exceeds 2^31-1");
                }
                break;
            }
        }
        Need(length, what);
        const auto* begin = reinterpret_cast<const char*>(_bytes.data() + _pos);
        _pos += length;
        return SanitizeUtf8(std::string_view(begin, length));
    }

    // Makes the record starting at _pos the current one, so errors raised from here on name it and
    // its offset. Until the code has been read the context says MessageEnd, which is what the
    // stream lacks if it stops here.
    void BeginRecord() {
        _context.start = _pos;
        _context.record = RecordType::MessageEnd;
        if (Left() == 0) {
            Fail("the stream ends before MessageEnd");
        }
        const std::uint8_t code = _bytes[_pos++];
        if (!IsKnownRecord(code)) {
            _context.record = RecordType::MessageEnd;
            throw Error(_context.start, "",
                        "unknown record type " + std::to_string(static_cast<int>(code)));
        }
        _context.record = static_cast<RecordType>(code);
    }

    void ReadHeader() {
        // Resets the context to offset 0 and the header record, so that a short or wrong header is
        // reported as such.
        _context = {};
        if (Left() == 0 || _bytes[0] != 0) {
            throw Error(0, "", "the stream does not start with a SerializedStreamHeader");
        }
        _pos = 1;
        _rootId = I32("root id");
        // Read only to step over it; the value is not kept.
        I32("header id");
        const std::int32_t major = I32("major version");
        const std::int32_t minor = I32("minor version");
        if (major != 1 || minor != 0) {
            Fail("version " + std::to_string(major) + "." + std::to_string(minor) + " is not 1.0");
        }
    }

    // Maps the stream's own library id to the index the graph gives the name, so the rest of the
    // graph deals in indexes. The id is checked after the name has been read, but before the
    // library is added.
    void ReadLibrary() {
        const std::int32_t id = I32("library id");
        std::string name = LengthPrefixedString("library name");
        if (id == 0 || _libraries.Contains(id)) {
            Fail("library id " + std::to_string(id) + " is declared twice or is 0");
        }
        _libraries.Insert(id, _graph.AddLibrary(name));
    }

    // Unlike object references, library ids are looked up at once, so a library record has to come
    // before the first class or type that names it.
    std::int32_t LibraryIndex(std::int32_t id) const {
        const std::uint32_t index = _libraries.Find(id);
        if (index == IdMap::kNone) {
            Fail("library id " + std::to_string(id) + " was not declared before");
        }
        return static_cast<std::int32_t>(index);
    }

    // Returns an index and not a reference, since nodes may move as the vector grows. The id is
    // registered before the contents are read, so a nested record that reuses its owner's id is
    // refused.
    std::uint32_t NewNode(NodeKind kind, std::int32_t id) {
        if (id == 0) {
            Fail("object id 0 is not allowed");
        }
        if (_objects.Contains(id)) {
            Fail("object id " + std::to_string(id) + " is used twice");
        }
        Node& node = _graph.nodes.emplace_back();
        node.kind = kind;
        node.id = id;
        const auto index = static_cast<std::uint32_t>(_graph.nodes.size() - 1);
        _objects.Insert(id, index);
        ++_objectCount;
        return index;
    }

    // Used wherever the stream names a primitive type: members, array elements and single typed
    // values. Checking here means a type without a readable value is refused at its declaration,
    // even if no value of it ever follows.
    PrimitiveType ValuePrimitive(std::string_view what) {
        const std::uint8_t code = U8(what);
        const auto type = static_cast<PrimitiveType>(code);
        if (code == 0 || code == 4 || code > 18 || !IsValuePrimitive(type)) {
            Fail(std::string(what) + " " + std::to_string(static_cast<int>(code)) +
                 " is not a primitive type that can hold a value");
        }
        return type;
    }

    // Reads the extra data that follows a type code. How much there is depends on the type, so
    // leaving a case out or reading too much would shift the cursor for everything after it.
    MemberType ReadAdditionalInfo(BinaryType binaryType) {
        MemberType type;
        type.binaryType = binaryType;
        switch (binaryType) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray:
                type.primitive = ValuePrimitive("primitive type");
                break;
            case BinaryType::SystemClass:
                type.className = LengthPrefixedString("system class name");
                break;
            case BinaryType::Class:
                type.className = LengthPrefixedString("class name");
                type.library = LibraryIndex(I32("library id"));
                break;
            case BinaryType::String:
            case BinaryType::Object:
            case BinaryType::ObjectArray:
            case BinaryType::StringArray:
                break;
        }
        return type;
    }

    BinaryType ReadBinaryType() {
        const std::uint8_t code = U8("member type");
        // Codes 0 to 7 are the eight types that ReadAdditionalInfo switches over; that switch has
        // no default, so other values must be stopped here.
        if (code > 7) {
            Fail("member type " + std::to_string(static_cast<int>(code)) + " is unknown");
        }
        return static_cast<BinaryType>(code);
    }

    // Called by ReadClass and ReadArray, which can recurse through ReadValueRecord; strings hold
    // nothing nested and skip it. A top-level record is level 1, so with a limit of 64 the 65th
    // level fails. Each successful return has to lower _depth again, while a throw need not,
    // because the reader is then given up.
    void Enter() {
        if (++_depth > _limits.maxDepth) {
            Fail("records nest deeper than " + std::to_string(_limits.maxDepth) + " levels");
        }
    }

    // Members are told apart by name (a base class's carry its name as a prefix), so a class
    // naming one twice is damaged; so is one whose names meet once invalid UTF-8 is replaced.
    void RefuseRepeatedMembers(const std::vector<std::string>& names) const {
        if (names.size() <= 32) {  // the usual class: no allocation
            // Compares each name with those before it, at most 32 * 31 / 2 = 496 comparisons.
            // Longer lists are sorted below, where equal names end up side by side, so a class
            // declaring thousands of members does not cost quadratic time.
            for (std::size_t i = 1; i < names.size(); ++i) {
                for (std::size_t j = 0; j < i; ++j) {
                    if (names[i] == names[j]) {
                        Fail("member \"" + names[i] + "\" is declared twice");
                    }
                }
            }
            return;
        }
        std::vector<std::string_view> sorted(names.begin(), names.end());
        std::sort(sorted.begin(), sorted.end());
        if (const auto it = std::adjacent_find(sorted.begin(), sorted.end()); it != sorted.end()) {
            Fail("member \"" + std::string(*it) + "\" is declared twice");
        }
    }

    // Works in three steps: find or read the layout, register the node, then read one value per
    // member. A ClassWithId record carries no names or types and borrows the layout of an earlier
    // class object, named by that object's id.
    std::uint32_t ReadClass(RecordType type) {
        Enter();
        const std::int32_t id = I32("object id");
        std::uint32_t layoutIndex = 0;
        if (type == RecordType::ClassWithId) {
            const std::int32_t metadataId = I32("metadata id");
            layoutIndex = _metadata.Find(metadataId);
            if (layoutIndex == IdMap::kNone) {
                Fail("metadata id " + std::to_string(metadataId) +
                     " names no class record read before");
            }
        } else {
            ClassLayout layout;
            layout.name = LengthPrefixedString("class name");
            const std::int32_t count = Count("member count");
            // Each member name takes at least its one-byte length prefix, so more members than
            // bytes left cannot be real. The test comes before reserve, which would otherwise
            // allocate for whatever count was declared.
            if (static_cast<std::size_t>(count) > Left()) {
                Fail("member count " + std::to_string(count) + " exceeds the " +
                     std::to_string(Left()) + " bytes left");
            }
            layout.memberNames.reserve(static_cast<std::size_t>(count));
            for (std::int32_t i = 0; i < count; ++i) {
                layout.memberNames.push_back(LengthPrefixedString("member name"));
            }
            RefuseRepeatedMembers(layout.memberNames);
            const bool typed = type == RecordType::ClassWithMembersAndTypes ||
                               type == RecordType::SystemClassWithMembersAndTypes;
            layout.hasMemberTypes = typed;
            if (typed) {
                // The stream holds the type codes of all members first and their extra data after
                // that, in the same order, so two passes are needed.
                std::vector<BinaryType> kinds;
                kinds.reserve(static_cast<std::size_t>(count));
                for (std::int32_t i = 0; i < count; ++i) {
                    kinds.push_back(ReadBinaryType());
                }
                layout.memberTypes.reserve(kinds.size());
                for (const BinaryType kind : kinds) {
                    layout.memberTypes.push_back(ReadAdditionalInfo(kind));
                }
            }
            if (type == RecordType::ClassWithMembersAndTypes ||
                type == RecordType::ClassWithMembers) {
                layout.library = LibraryIndex(I32("library id"));
            }
            layoutIndex = _graph.AddLayout(std::move(layout));
        }
        const std::uint32_t node = NewNode(NodeKind::Class, id);
        // Done for ClassWithId objects too, so a later record may name any earlier class object as
        // its metadata, not just the one that spelled the layout out.
        _metadata.Insert(id, layoutIndex);
        _graph.nodes[node].layout = layoutIndex;
        _graph.nodes[node].isValueType = id < 0;

        const ClassLayout& layout = _graph.layouts[layoutIndex];
        const std::size_t count = layout.memberNames.size();
        // Matters most for ClassWithId: a record of a few bytes can call for as many values as its
        // layout has members, and the member count was checked against the bytes left only when
        // the layout was first read.
        TakeValues(count);
        const bool typed = layout.hasMemberTypes;
        std::vector<Value> values(count);
        for (std::size_t i = 0; i < count; ++i) {
            // Looked up afresh each time: nested records may grow the layout vector.
            const MemberType* memberType =
                typed ? &_graph.layouts[layoutIndex].memberTypes[i] : nullptr;
            // A member declared primitive stands in the stream as bare bytes with no record code
            // before it. Every other member, and each member of a class without types, is a record
            // of its own.
            if (memberType != nullptr && memberType->binaryType == BinaryType::Primitive) {
                values[i] = ReadPrimitive(memberType->primitive, "member value");
            } else {
                values[i] = ReadValueRecord(node, static_cast<std::uint32_t>(i), false, nullptr);
            }
        }
        // The values are collected in a local vector because nested records add nodes meanwhile.
        // The node is looked up by index again here for the same reason.
        _graph.nodes[node].values = std::move(values);
        --_depth;
        return node;
    }

    std::uint32_t ReadString() {
        const std::int32_t id = I32("object id");
        std::string text = LengthPrefixedString("string");
        TakeValues(1);
        const std::uint32_t node = NewNode(NodeKind::String, id);
        _graph.nodes[node].text = std::move(text);
        return node;
    }

    // Reads the shape and element type into a local node first and registers it only when they
    // have passed the checks. Elements of several dimensions end up in one flat vector, with
    // lengths telling the shape: 3 by 4 gives 12 values.
    std::uint32_t ReadArray(RecordType type) {
        Enter();
        const std::int32_t id = I32("object id");
        Node array;
        array.kind = NodeKind::Array;
        std::size_t count = 0;
        if (type == RecordType::BinaryArray) {
            array.arrayKind = ArrayKind::Binary;
            const std::uint8_t shape = U8("array type");
            if (shape > 5) {
                Fail("array type " + std::to_string(static_cast<int>(shape)) + " is unknown");
            }
            array.arrayType = static_cast<BinaryArrayType>(shape);
            const std::int32_t rank = I32("rank");
            const bool rectangular = array.arrayType == BinaryArrayType::Rectangular ||
                                     array.arrayType == BinaryArrayType::RectangularOffset;
            // Only the two rectangular kinds may have more than one dimension. The upper bound
            // also limits how many lengths and lower bounds are read.
            if (rank < 1 || rank > kMaxRank || (!rectangular && rank != 1)) {
                Fail("rank " + std::to_string(rank) + " does not fit a " +
                     std::string(Name(array.arrayType)) + " array");
            }
            count = 1;
            for (std::int32_t i = 0; i < rank; ++i) {
                const std::int32_t length = Count("array length");
                array.lengths.push_back(length);
                count *= static_cast<std::size_t>(length);
                // Tested after each dimension so that the product is stopped soon after it passes
                // the budget: with the default limit of 2^20, one more length below 2^31 keeps it
                // under 2^51, far from overflowing 64 bits.
                if (count > _valuesLeft) {
                    TakeValues(count);  // fails with the limit
                }
            }
            if (HasLowerBounds(array.arrayType)) {
                for (std::int32_t i = 0; i < rank; ++i) {
                    array.lowerBounds.push_back(I32("lower bound"));
                }
            }
            array.elementType = ReadAdditionalInfo(ReadBinaryType());
        } else {
            count = static_cast<std::size_t>(Count("array length"));
            array.lengths.push_back(static_cast<std::int32_t>(count));
            if (type == RecordType::ArraySinglePrimitive) {
                array.arrayKind = ArrayKind::SinglePrimitive;
                array.elementType.binaryType = BinaryType::Primitive;
                array.elementType.primitive = ValuePrimitive("element type");
            } else if (type == RecordType::ArraySingleString) {
                array.arrayKind = ArrayKind::SingleString;
                array.elementType.binaryType = BinaryType::String;
            } else {
                array.arrayKind = ArrayKind::SingleObject;
                array.elementType.binaryType = BinaryType::Object;
            }
        }
        const bool primitive = array.elementType.binaryType == BinaryType::Primitive;
        // Dividing the bytes left avoids a product that might overflow: with 39 bytes left and 4
        // bytes per element at most 9 fit, so a count of 10 fails. Other element types have no
        // such test, because a short run of nulls may stand for many elements; for them the value
        // budget is the bound.
        if (primitive && count > Left() / MinimumSize(array.elementType.primitive)) {
            Fail(std::to_string(count) + " elements of " +
                 std::string(Name(array.elementType.primitive)) + " exceed the " +
                 std::to_string(Left()) + " bytes left");
        }
        TakeValues(count);
        const std::uint32_t node = NewNode(NodeKind::Array, id);
        // The local node never got the id, and the move below overwrites the whole registered
        // node, so the id is saved and put back.
        const std::int32_t keepId = _graph.nodes[node].id;
        _graph.nodes[node] = std::move(array);
        _graph.nodes[node].id = keepId;

        std::vector<Value> values(count);
        if (primitive) {
            const PrimitiveType elementType = _graph.nodes[node].elementType.primitive;
            for (std::size_t i = 0; i < count; ++i) {
                values[i] = ReadPrimitive(elementType, "element");
            }
        } else {
            // The index moves on inside the body, by one for a value and by the length of the run
            // for nulls. Elements covered by a run are simply skipped, since a default Value
            // already is null.
            for (std::size_t i = 0; i < count;) {
                std::size_t nulls = 0;
                const Value v = ReadValueRecord(node, static_cast<std::uint32_t>(i), true, &nulls);
                if (nulls > 0) {
                    // Compared with the elements left: in an array of 10, a run of 4 at element 7
                    // fails because only 3 remain.
                    if (nulls > count - i) {
                        Fail(std::to_string(nulls) + " nulls at element " + std::to_string(i) +
                             " overrun the " + std::to_string(count) + " elements");
                    }
                    i += nulls;
                } else {
                    values[i] = v;
                    ++i;
                }
            }
        }
        _graph.nodes[node].values = std::move(values);
        --_depth;
        return node;
    }

    // Reads a bare value whose type is already known. Signed types of up to 32 bits are narrowed
    // first so that the sign carries over: the byte FF becomes -1 as an SByte. The remaining
    // fixed-size types keep their raw bits, so a Single or Double is stored without any
    // conversion.
    Value ReadPrimitive(PrimitiveType type, std::string_view what) {
        switch (type) {
            case PrimitiveType::Boolean:
                return Value::Boolean(U8(what) != 0);
            case PrimitiveType::SByte:
                return Value::Integer(type, static_cast<std::int8_t>(Bits(1, what)));
            case PrimitiveType::Int16:
                return Value::Integer(type, static_cast<std::int16_t>(Bits(2, what)));
            case PrimitiveType::Int32:
                return Value::Integer(type, static_cast<std::int32_t>(Bits(4, what)));
            case PrimitiveType::Byte:
            case PrimitiveType::UInt16:
            case PrimitiveType::UInt32:
            case PrimitiveType::UInt64:
            case PrimitiveType::Int64:
            case PrimitiveType::Single:
            case PrimitiveType::Double:
            case PrimitiveType::TimeSpan:
            case PrimitiveType::DateTime:
                return Value::Primitive(type, Bits(FixedSize(type), what));
            case PrimitiveType::Char:
                return Value::Primitive(type, ReadChar(what));
            case PrimitiveType::Decimal: {
                // A Decimal arrives as text and needs a string besides the slot its owner has
                // already paid for, so it draws one more from the budget. That string does not go
                // through NewNode: it has no stream id and no reference can name it.
                TakeValues(1);
                Value v = Value::Primitive(type, 0);
                v.node = _graph.AddString(LengthPrefixedString(what));
                return v;
            }
            case PrimitiveType::Null:
            case PrimitiveType::String:
                break;
        }
        Fail(std::string(what) + ": " + std::string(Name(type)) + " cannot be read as a value");
    }

    // One UTF-16 unit written as UTF-8 (1 to 3 bytes).
    std::uint64_t ReadChar(std::string_view what) {
        const std::uint8_t lead = U8(what);
        if (lead < 0x80) {
            return lead;
        }
        std::size_t extra = 0;
        std::uint32_t cp = 0;
        // Leads C0 and C1 could only spell characters below 0x80 in two bytes, and leads from F0
        // up start characters that need two UTF-16 units, so neither is taken.
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            cp = lead & 0x0F;
        } else {
            Fail(std::string(what) + ": byte " + std::to_string(lead) + " does not start a Char");
        }
        for (std::size_t i = 0; i < extra; ++i) {
            const std::uint8_t b = U8(what);
            if ((b & 0xC0) != 0x80) {
                Fail(std::string(what) + ": a Char holds invalid UTF-8");
            }
            // Each following byte adds 6 bits: E2 82 AC gives 0x02, then 0x82, then 0x20AC.
            cp = (cp << 6) | (b & 0x3F);
        }
        // Refuses three-byte forms of values that fit in two bytes, and surrogate halves. A
        // two-byte form needs no test for excess length, as its lead is at least C2.
        if ((extra == 2 && cp < 0x800) || (cp >= 0xD800 && cp <= 0xDFFF)) {
            Fail(std::string(what) + ": a Char holds invalid UTF-8");
        }
        return cp;
    }

    // A record standing where a value belongs (a member or an array element).
    Value ReadValueRecord(std::uint32_t owner, std::uint32_t index, bool inArray,
                          std::size_t* nulls) {
        // Nested records overwrite the context, so the owner's is saved and put back at the end;
        // later errors in the owner then name the owner. Library records may stand before the
        // value and are taken in passing, which is why the loop goes round again after one. A run
        // of nulls is reported through nulls, which may be a null pointer only when inArray is
        // false.
        const Context outer = _context;
        Value result;
        for (bool done = false; !done;) {
            BeginRecord();
            done = true;
            switch (_context.record) {
                case RecordType::BinaryLibrary:
                    ReadLibrary();
                    done = false;
                    break;
                case RecordType::ClassWithId:
                case RecordType::SystemClassWithMembers:
                case RecordType::ClassWithMembers:
                case RecordType::SystemClassWithMembersAndTypes:
                case RecordType::ClassWithMembersAndTypes:
                    result = Value::Reference(ReadClass(_context.record));
                    break;
                case RecordType::BinaryObjectString:
                    result = Value::Reference(ReadString());
                    break;
                case RecordType::BinaryArray:
                case RecordType::ArraySinglePrimitive:
                case RecordType::ArraySingleObject:
                case RecordType::ArraySingleString:
                    result = Value::Reference(ReadArray(_context.record));
                    break;
                case RecordType::MemberPrimitiveTyped:
                    result = ReadPrimitive(ValuePrimitive("primitive type"), "value");
                    break;
                case RecordType::MemberReference: {
                    const std::int32_t id = I32("reference id");
                    // The 0 in the placeholder below is no real target; ResolveReferences
                    // overwrites it or throws, so it does not survive into a finished graph.
                    _fixups.push_back({owner, index, id, _context.start});
                    result = Value::Reference(0);
                    break;
                }
                case RecordType::ObjectNull:
                    break;
                case RecordType::ObjectNullMultiple256:
                case RecordType::ObjectNullMultiple: {
                    if (!inArray) {
                        Fail("a run of nulls can only stand in an array");
                    }
                    const std::size_t n = _context.record == RecordType::ObjectNullMultiple256
                                              ? U8("null count")
                                              : static_cast<std::size_t>(Count("null count"));
                    // ReadArray takes a count of 0 to mean that no run was read, so an empty run
                    // let through would be stored as one null element.
                    if (n == 0) {
                        Fail("a run of zero nulls");
                    }
                    *nulls = n;
                    break;
                }
                default:
                    Fail("a " + std::string(Name(_context.record)) +
                         " record cannot stand where a value belongs");
            }
        }
        _context = outer;
        return result;
    }

    // Needs the nodes complete, as it indexes straight into their values. Cycles and references to
    // the owner itself need no special care, because only indexes are written.
    void ResolveReferences() {
        for (const Fixup& fixup : _fixups) {
            const std::uint32_t target = _objects.Find(fixup.id);
            if (target == IdMap::kNone) {
                throw Error(fixup.offset, Name(RecordType::MemberReference),
                            "object " + std::to_string(fixup.id) + " is never defined");
            }
            _graph.nodes[fixup.node].values[fixup.index].node = target;
        }
        if (const std::uint32_t root = _objects.Find(_rootId); root != IdMap::kNone) {
            // A stream without any object leaves the root null and is not an error; once there is
            // at least one object, the root id must name one. The error points at offset 1, where
            // the root id follows the header's record code.
            _graph.root = Value::Reference(root);
        } else if (_objectCount > 0) {
            throw Error(1, Name(RecordType::SerializedStreamHeader),
                        "the root object " + std::to_string(_rootId) + " is never defined");
        }
    }

    std::span<const std::uint8_t> _bytes;
    std::size_t _pos = 0;
    ReadLimits _limits;
    // One budget for the whole stream, shared by members, array elements, strings and the texts of
    // decimals, so many small records are bounded just as one large array is.
    std::size_t _valuesLeft;
    int _depth = 0;
    std::int32_t _rootId = 0;
    Context _context;
    Graph _graph;
    IdMap _objects;
    IdMap _libraries;
    // From a class object's id to the index of its layout. Kept apart from _objects because ids of
    // strings and arrays must not be accepted as metadata.
    IdMap _metadata;
    std::size_t _objectCount = 0;
    std::vector<Fixup> _fixups;
};

}  // namespace

// Builds a fresh reader for each call, so no ids or budget carry over from one stream to the next.
ReadResult ReadWithSize(std::span<const std::uint8_t> bytes, const ReadLimits& limits) {
    return StreamReader(bytes, limits).Run();
}

// Drops the consumed size; a caller with more data behind the graph needs ReadWithSize to learn
// where it starts.
Graph Read(std::span<const std::uint8_t> bytes, const ReadLimits& limits) {
    return ReadWithSize(bytes, limits).graph;
}

}  // namespace nrbf
