// Record kinds the game's own files do not use, and malformed streams.
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "nrbf/Nrbf.h"

namespace nrbf {
namespace {

using test::Bytes;

// Streams put together byte by byte are read into a Graph, and then its nodes are checked or the
// text of the Error is compared. Root() is the shared way in: it resolves the root value to its
// node and throws when there is none, which ends the test instead of dereferencing null. Its
// result refers into the graph, so the graph must outlive it. Some tests also write the graph
// again. They compare with the input where the input already has the writer's own numbering, and
// otherwise with the result of a second pass.
const Node& Root(const Graph& graph) {
    const Node* node = graph.Target(graph.root);
    if (node == nullptr) {
        throw std::runtime_error("no root");
    }
    return *node;
}

TEST(Reader, ReadsSystemClassesUntypedMembersAndForwardReferences) {
    // Root: System.Object-like class without types, members: a boxed Int16, a forward
    // reference to a string defined at the top level afterwards, a null.
    Bytes b;
    // Record 2 gives member names without types, so each of the three values has to be a full
    // record that states its own type.
    b.Header().U8(2).I32(1).Str("Sys.Holder").I32(3).Str("a").Str("b").Str("c");
    b.U8(8).U8(7).Raw({0xFE, 0xFF});  // MemberPrimitiveTyped Int16 -2
    // Object 5 is defined further down, after the root is complete, so the reader cannot resolve
    // this reference when it meets it.
    b.U8(9).I32(5);                   // MemberReference to 5
    b.U8(10);                         // ObjectNull
    b.U8(6).I32(5).Str("later");      // BinaryObjectString 5
    b.End();
    const Graph graph = Read(b.data);
    const Node& root = Root(graph);
    // -1 stands for a class without a library, so check for it before using the number as an
    // index.
    EXPECT_EQ(graph.LayoutOf(root).library, -1);
    EXPECT_FALSE(graph.LayoutOf(root).hasMemberTypes);
    EXPECT_EQ(root.values[0].type, PrimitiveType::Int16);
    EXPECT_EQ(root.values[0].AsInt64(), -2);
    ASSERT_NE(graph.Target(root.values[1]), nullptr);
    EXPECT_EQ(graph.Target(root.values[1])->text, "later");
    EXPECT_TRUE(root.values[2].isNull());
    // The input is no yardstick here, because its string has id 5 and the writer gives out ids of
    // its own. A second pass must give stable bytes instead.
    EXPECT_EQ(Write(graph), Write(Read(Write(graph))));
}

TEST(Reader, ReadsEveryPrimitiveTypeInArraysAndClassWithMembers) {
    Bytes b;
    b.Header().Library(2, "Lib");
    b.U8(3).I32(1).Str("Holder").I32(1).Str("items").I32(2);  // ClassWithMembers, library 2
    b.U8(9).I32(3);
    // The element type is stated once, so the two values follow as bare groups of four bytes with
    // no record around them.
    b.U8(15).I32(3).I32(2).U8(8).I32(7).I32(-1);  // ArraySinglePrimitive Int32 {7, -1}
    b.End();
    const Graph graph = Read(b.data);
    const Node* array = graph.Target(Root(graph).values[0]);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->arrayKind, ArrayKind::SinglePrimitive);
    ASSERT_EQ(array->values.size(), 2u);
    EXPECT_EQ(array->values[1].AsInt64(), -1);

    // One value of every type through an object array of MemberPrimitiveTyped records.
    Bytes all;
    // Type codes 1 to 16 without 4 make 15 elements. In an object array each one carries its type
    // in front of its value.
    all.Header().U8(16).I32(1).I32(15);
    all.U8(8).U8(1).U8(1);                                // Boolean
    all.U8(8).U8(2).U8(200);                              // Byte
    all.U8(8).U8(3).Raw({0xC3, 0xA9});                    // Char é
    all.U8(8).U8(5).Str("12.50");                         // Decimal
    all.U8(8).U8(6).Raw({0, 0, 0, 0, 0, 0, 0xF8, 0x3F});  // Double 1.5
    all.U8(8).U8(7).Raw({0x00, 0x80});                    // Int16 min
    all.U8(8).U8(8).I32(-5);                              // Int32
    all.U8(8).U8(9).Raw({1, 0, 0, 0, 0, 0, 0, 0x80});     // Int64
    all.U8(8).U8(10).U8(0xFF);                            // SByte -1
    all.U8(8).U8(11).Raw({0, 0, 0x40, 0x3F});             // Single 0.75
    all.U8(8).U8(12).Raw({10, 0, 0, 0, 0, 0, 0, 0});      // TimeSpan
    all.U8(8).U8(13).Raw({1, 0, 0, 0, 0, 0, 0, 0x40});    // DateTime with kind bits
    all.U8(8).U8(14).Raw({0xFF, 0xFF});                   // UInt16
    all.U8(8).U8(15).Raw({0xFF, 0xFF, 0xFF, 0xFF});       // UInt32
    all.U8(8).U8(16).Raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});  // UInt64
    all.End();
    const Graph g = Read(all.data);
    const std::vector<Value>& v = Root(g).values;
    ASSERT_EQ(v.size(), 15u);
    EXPECT_TRUE(v[0].AsBool());
    EXPECT_EQ(v[1].bits, 200u);
    // The two UTF-8 bytes C3 A9 are stored decoded, as the code point U+00E9.
    EXPECT_EQ(v[2].bits, 0xE9u);
    // A Decimal keeps its text in a node of its own, and the value holds that node's index. The
    // closing zero of "12.50" would be lost in a number.
    EXPECT_EQ(g.nodes[v[3].node].text, "12.50");
    EXPECT_EQ(v[4].AsDouble(), 1.5);
    // AsInt64 extends the sign from the width of the stored type: the bytes 00 80 are 0x8000,
    // which is -32768 as an Int16.
    EXPECT_EQ(v[5].AsInt64(), -32768);
    EXPECT_EQ(v[6].AsInt64(), -5);
    EXPECT_EQ(v[7].bits, 0x8000000000000001u);
    EXPECT_EQ(v[8].AsInt64(), -1);
    EXPECT_EQ(v[9].AsSingle(), 0.75f);
    EXPECT_EQ(v[10].AsInt64(), 10);
    // The whole 64-bit pattern is kept, kind bits included, so that writing can give back the same
    // bytes.
    EXPECT_EQ(v[11].bits, 0x4000000000000001u);
    EXPECT_EQ(v[12].bits, 0xFFFFu);
    EXPECT_EQ(v[13].bits, 0xFFFFFFFFu);
    EXPECT_EQ(v[14].bits, ~0ull);
    EXPECT_EQ(Write(g), all.data);
}

TEST(Reader, ReadsJaggedAndRectangularArraysWithLowerBounds) {
    Bytes b;
    b.Header();
    // int[2..3, 0..1] as a rectangular array with lower bounds {2, 0}: 2x2 Int32.
    b.U8(7).I32(1).U8(5).I32(2).I32(2).I32(2).I32(2).I32(0).U8(0).U8(8);
    b.I32(1).I32(2).I32(3).I32(4);
    b.End();
    const Graph rect = Read(b.data);
    const Node& r = Root(rect);
    EXPECT_EQ(r.arrayType, BinaryArrayType::RectangularOffset);
    EXPECT_EQ(r.lengths, (std::vector<std::int32_t>{2, 2}));
    EXPECT_EQ(r.lowerBounds, (std::vector<std::int32_t>{2, 0}));
    // The elements lie flat in stream order, and their count is the product of the lengths, 2 * 2.
    // Lower bounds do not change where an element is stored.
    ASSERT_EQ(r.values.size(), 4u);
    EXPECT_EQ(r.values[3].AsInt64(), 4);
    EXPECT_EQ(Write(rect), b.data);

    // string[][] jagged: { {"x"}, null, <back-reference to the first> }.
    Bytes j;
    j.Header();
    // One dimension of length 3 whose elements are string arrays. This element kind needs no
    // further type information, so the elements start right away.
    j.U8(7).I32(1).U8(1).I32(1).I32(3).U8(6);
    j.U8(9).I32(2).U8(10).U8(9).I32(2);
    j.U8(17).I32(2).I32(1).U8(6).I32(3).Str("x");
    j.End();
    const Graph jagged = Read(j.data);
    const Node& outer = Root(jagged);
    ASSERT_EQ(outer.values.size(), 3u);
    // Both references must lead to the same node; two equal copies would lose the sharing.
    EXPECT_EQ(outer.values[0].node, outer.values[2].node);
    EXPECT_TRUE(outer.values[1].isNull());
    const Node* inner = jagged.Target(outer.values[0]);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->arrayKind, ArrayKind::SingleString);
}

TEST(Reader, ExpandsRunsOfNullsAndWritesThemBackTheSameWay) {
    Node array;
    array.arrayKind = ArrayKind::SingleObject;
    Graph graph;
    const std::uint32_t text = graph.AddString("s");
    // 306 values: a null at 0, the string at 1, nulls at 2 to 4, the Int32 at 5 and nulls from 6
    // to 305.
    std::vector<Value> values(1 + 1 + 3 + 1 + 300, Value::Null());
    values[1] = Value::Reference(text);
    values[5] = Value::Int32(9);
    // Copied rather than moved, because the loop at the end compares against values.
    array.values = values;
    array.lengths = {static_cast<std::int32_t>(values.size())};
    graph.root = Value::Reference(graph.AddArray(std::move(array)));
    const std::vector<std::uint8_t> bytes = Write(graph);
    // ObjectNull, the string, ObjectNullMultiple256 of 3, the Int32, ObjectNullMultiple of 300.
    const std::vector<std::uint8_t> tail = {10, 6, 2, 0, 0, 0,  1,  's', 13, 3, 8,
                                            8,  9, 0, 0, 0, 14, 44, 1,   0,  0, 11};
    // Guards the iterator arithmetic below, which would step before the start of a shorter vector.
    ASSERT_GE(bytes.size(), tail.size());
    // A lone null is the plain record 10, a run of 3 takes a one-byte count, and 300 does not fit
    // a byte, so it takes four: 44 + 1 * 256. The closing 11 ends the message. The bytes before
    // this tail are left open.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - static_cast<std::ptrdiff_t>(tail.size()),
                                        bytes.end()),
              tail);
    const Graph back = Read(bytes);
    const Node& root = Root(back);
    ASSERT_EQ(root.values.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Kinds are compared rather than whole values, since node indices may differ after
        // reading.
        EXPECT_EQ(root.values[i].kind, values[i].kind) << i;
    }
}

TEST(Reader, TakesLibrariesDeclaredBetweenMembersAndCyclesOfReferences) {
    Bytes b;
    b.Header().Library(2, "A");
    // Two members: next is of class Node from library 2, and value is an untyped object. The class
    // name and library that follow the two kinds belong to next alone.
    b.U8(5).I32(1).Str("Node").I32(2).Str("next").Str("value").U8(4).U8(2).Str("Node").I32(2);
    b.I32(2);
    b.U8(9).I32(3);                              // next -> 3
    // A library record is not a value. The reader has to take it in and go on waiting for the
    // member value, which is the next record.
    b.U8(12).I32(4).Str("B");                    // a library declared in the middle of the values
    // The negative id marks a value-type object, as the isValueType check below shows. It stands
    // in the member's place instead of behind a reference.
    b.U8(5).I32(-5).Str("Other").I32(0).I32(4);  // an inline value-type object of library B
    // Record 1 reuses the member list of object 1 under the new id 3, so two values follow with no
    // names or types.
    b.U8(1).I32(3).I32(1).U8(9).I32(1).U8(10);   // object 3 of class Node: next -> 1 (cycle)
    b.End();
    const Graph graph = Read(b.data);
    const Node& root = Root(graph);
    const Node* next = graph.Target(root.values[0]);
    ASSERT_NE(next, nullptr);
    // Comparing addresses shows that the cycle closes on the root node itself and not on a copy.
    EXPECT_EQ(graph.Target(next->values[0]), &root);
    const Node* other = graph.Target(root.values[1]);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->isValueType);
    EXPECT_EQ(graph.libraries[static_cast<std::size_t>(graph.LayoutOf(*other).library)], "B");
    // The writer follows the cycle once and numbers it as BinaryFormatter would.
    EXPECT_EQ(Write(Read(Write(graph))), Write(graph));
}

TEST(Reader, RejectsMalformedStreamsWithAPreciseMessage) {
    // Returns a Bytes by value. The copy is made before the temporary that Header() worked on is
    // gone, so each case can extend its own stream.
    const auto header = [] { return Bytes().Header(); };
    // message is a part of the expected text. The header takes 1 + 4 * 4 = 17 bytes, so "at byte
    // 17" is the start of the first record after it. Counts must be checked before memory is
    // reserved for them: 1000 elements of Int64 would need 8000 bytes that are not there. A run of
    // 2000000000 nulls takes just a few bytes of input, so that case needs the limit on values
    // instead.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"empty", {}, "at byte 0: the stream does not start with a SerializedStreamHeader"},
        {"another record first", Bytes().U8(11).data, "does not start with a Serialized"},
        {"version 2.0", Bytes().U8(0).I32(1).I32(-1).I32(2).I32(0).data, "version 2.0 is not 1.0"},
        {"unknown record", header().U8(19).data, "at byte 17: unknown record type 19"},
        {"no MessageEnd", header().U8(6).I32(1).Str("x").data, "ends before MessageEnd"},
        {"method call", header().U8(21).data, "MethodCall record cannot stand at the top level"},
        {"negative member count", header().U8(4).I32(1).Str("C").I32(-1).data,
         "member count is negative (-1)"},
        {"member count beyond the bytes", header().U8(2).I32(1).Str("C").I32(1000).End().data,
         "at byte 17 in SystemClassWithMembers: member count 1000 exceeds the"},
        {"string beyond the bytes", header().U8(6).I32(1).U8(50).data,
         "string needs 50 bytes, 0 left"},
        {"length prefix too long", header().U8(6).I32(1).Raw({0x80, 0x80, 0x80, 0x80, 0x80}).data,
         "runs over 5 bytes"},
        {"object id twice", header().U8(6).I32(1).Str("a").U8(6).I32(1).Str("b").End().data,
         "object id 1 is used twice"},
        {"object id zero", header().U8(6).I32(0).Str("a").End().data, "object id 0"},
        {"undefined reference", header().U8(16).I32(1).I32(1).U8(9).I32(7).End().data,
         "in MemberReference: object 7 is never defined"},
        {"unknown metadata", header().U8(1).I32(1).I32(9).End().data,
         "metadata id 9 names no class record"},
        {"undeclared library", header().U8(3).I32(1).Str("C").I32(0).I32(4).End().data,
         "library id 4 was not declared before"},
        {"library twice", header().Library(2, "a").Library(2, "b").End().data,
         "library id 2 is declared twice"},
        {"nulls overrun the array", header().U8(16).I32(1).I32(2).U8(13).U8(3).End().data,
         "3 nulls at element 0 overrun the 2 elements"},
        {"zero nulls", header().U8(16).I32(1).I32(2).U8(13).U8(0).End().data,
         "a run of zero nulls"},
        {"nulls in a class", header().U8(2).I32(1).Str("C").I32(1).Str("m").U8(13).U8(2).End().data,
         "a run of nulls can only stand in an array"},
        {"a huge array of nulls",
         header().U8(16).I32(1).I32(2000000000).U8(14).I32(2000000000).End().data,
         "the graph holds more than 1048576 values"},
        {"primitive elements beyond the bytes", header().U8(15).I32(1).I32(1000).U8(9).End().data,
         "1000 elements of Int64 exceed the"},
        {"primitive type 4", header().U8(15).I32(1).I32(0).U8(4).End().data,
         "element type 4 is not a primitive type"},
        {"primitive type String", header().U8(8).data, "cannot stand at the top level"},
        {"typed String value", header().U8(16).I32(1).I32(1).U8(8).U8(18).End().data,
         "primitive type 18 is not a primitive type that can hold a value"},
        {"rank 2 single array", header().U8(7).I32(1).U8(0).I32(2).I32(1).I32(1).End().data,
         "rank 2 does not fit a Single array"},
        {"negative length", header().U8(7).I32(1).U8(0).I32(1).I32(-3).End().data,
         "array length is negative (-3)"},
        {"member twice", header().U8(2).I32(1).Str("C").I32(2).Str("m").Str("m").End().data,
         "at byte 17 in SystemClassWithMembers: member \"m\" is declared twice"},
        {"member twice among many",
         [&] {
             // Declares 40 members and gives m0 to m38 plus a second m7, which is exactly 40, so
             // the repeated name is the fault that gets reported.
             Bytes b = header();
             b.U8(2).I32(1).Str("C").I32(40);
             for (int i = 0; i < 39; ++i) {
                 b.Str("m" + std::to_string(i));
             }
             return b.Str("m7").End().data;
         }(),
         "member \"m7\" is declared twice"},
        {"members equal once invalid UTF-8 is replaced",
         header().U8(2).I32(1).Str("C").I32(2).Str("m\xFF").Str("m\xFE").End().data,
         "member \"m\xEF\xBF\xBD\" is declared twice"},
        {"unknown member type", header().U8(4).I32(1).Str("C").I32(1).Str("m").U8(9).End().data,
         "member type 9 is unknown"},
        {"invalid char", header().U8(15).I32(1).I32(1).U8(3).U8(0xFF).End().data,
         "does not start a Char"},
        {"root never defined", Bytes().Header(4).U8(6).I32(1).Str("a").End().data,
         "the root object 4 is never defined"},
    };
    for (const auto& c : cases) {
        try {
            Read(c.bytes);
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << c.name << ": read without error";
        } catch (const Error& e) {
            // An Error for the wrong reason must not pass, so the text is searched and printed in
            // full when it does not match.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.name << ": " << e.what();
        }
    }
}

TEST(Reader, BoundsTheNestingOfInlineRecords) {
    // Value-type objects nested 100 deep, each holding the next inline.
    Bytes b;
    b.Header(-1);
    // The class is described once, for object -1. Its member v is an untyped object, so its value
    // can be a further record that stands inline.
    b.U8(4).I32(-1).Str("V").I32(1).Str("v").U8(2);
    for (int i = 2; i <= 100; ++i) {
        // Each of these 99 records is the value of v in the one before it, and so the depth grows
        // by one each time.
        b.U8(1).I32(-i).I32(-1);
    }
    // One null closes the whole chain, as the value of v in the innermost object.
    b.U8(10).End();
    EXPECT_THROW(Read(b.data), Error);
    ReadLimits deep;
    // The same bytes pass with a higher limit, which shows that the depth alone made the first
    // read fail.
    deep.maxDepth = 200;
    EXPECT_NO_THROW(Read(b.data, deep));
}

TEST(Reader, ReplacesInvalidUtf8InStrings) {
    Bytes b;
    b.Header().U8(6).I32(1).U8(3).Raw({'a', 0xFF, 'b'}).End();
    const Graph graph = Read(b.data);
    // The byte FF becomes U+FFFD, three bytes in UTF-8, so the text grows from 3 to 5 bytes. The
    // literal is split because b is a hex digit and would be read as part of the escape before it.
    EXPECT_EQ(Root(graph).text,
              "a\xEF\xBF\xBD"
              "b");
}

TEST(Reader, TakesAnEmptyGraphAsANullRoot) {
    // Root id 0 stands for no object at all. Reading accepts that, but a null root leaves nothing
    // to write, so Write must throw.
    const Graph graph = Read(Bytes().Header(0).End().data);
    EXPECT_TRUE(graph.root.isNull());
    EXPECT_THROW(Write(graph), Error);
}

}  // namespace
}  // namespace nrbf
