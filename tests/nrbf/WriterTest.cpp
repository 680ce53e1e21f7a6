// Graphs the writer must keep as they are on the way through the bytes: value-type objects
// that are shared, refer to themselves or nest deeper than a reader takes inline.
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "nrbf/Nrbf.h"

namespace nrbf {
namespace {

using test::Bytes;

const Node& Root(const Graph& graph) {
    const Node* node = graph.Target(graph.root);
    if (node == nullptr) {
        throw std::runtime_error("no root");
    }
    return *node;
}

// Written, read back and written again: the graph read back is returned, and writing it gives
// the same bytes.
Graph ThroughTheBytes(const Graph& graph) {
    const std::vector<std::uint8_t> bytes = Write(graph);
    Graph back = Read(bytes);
    EXPECT_EQ(Write(back), bytes);
    return back;
}

TEST(Writer, KeepsAValueTypeObjectThatIsReferencedTwiceShared) {
    // Holder{a: an inline enum-like value-type object -2, b: a reference to -2}.
    Bytes b;
    b.Header().U8(2).I32(1).Str("Holder").I32(2).Str("a").Str("b");
    b.U8(4).I32(-2).Str("Mode").I32(1).Str("value__").U8(0).U8(8).I32(201);
    b.U8(9).I32(-2);
    b.End();
    const Graph read = Read(b.data);
    ASSERT_EQ(Root(read).values[0].node, Root(read).values[1].node);
    const Graph back = ThroughTheBytes(read);
    EXPECT_EQ(Root(back).values[0].node, Root(back).values[1].node);

    // The same graph written by hand as JSON prints the same after the bytes.
    const auto json = nlohmann::ordered_json::parse(R"({"libraries": [], "root": {
        "$class": "Holder", "$library": null,
        "a": {"$class": "Mode", "$library": null, "$id": 2, "value__": 201},
        "b": {"$ref": 2}}})");
    const Graph built = FromJson(json);
    ASSERT_TRUE(built.nodes[Root(built).values[0].node].isValueType);
    const nlohmann::ordered_json printed = ToJson(ThroughTheBytes(built))["root"];
    ASSERT_TRUE(printed["a"].contains("$id")) << printed.dump();
    EXPECT_EQ(printed["b"], (nlohmann::ordered_json{{"$ref", printed["a"]["$id"]}}));
}

TEST(Writer, WritesAValueTypeObjectThatRefersToItself) {
    // Holder{a: inline value-type object -2 whose member refers to -2}.
    Bytes b;
    b.Header().U8(2).I32(1).Str("Holder").I32(1).Str("a");
    b.U8(2).I32(-2).Str("Loop").I32(1).Str("self").U8(9).I32(-2);
    b.End();
    const Graph back = ThroughTheBytes(Read(b.data));
    const Node* loop = back.Target(Root(back).values[0]);
    ASSERT_NE(loop, nullptr);
    EXPECT_TRUE(loop->isValueType);
    EXPECT_EQ(back.Target(loop->values[0]), loop);
}

TEST(Writer, WritesAChainOfValueTypeObjectsLongerThanAReaderNestsInline) {
    // Value-type objects -2 .. -101 stand at the top level, each referring to the next; written
    // inline they would nest past the reader's default depth.
    constexpr int kLength = 100;
    Bytes b;
    b.Header().U8(2).I32(1).Str("Holder").I32(1).Str("next").U8(9).I32(-2);
    b.U8(2).I32(-2).Str("Link").I32(1).Str("next").U8(9).I32(-3);
    for (int i = 3; i <= kLength + 1; ++i) {
        b.U8(1).I32(-i).I32(-2);
        if (i <= kLength) {
            b.U8(9).I32(-(i + 1));
        } else {
            b.U8(10);
        }
    }
    b.End();
    const Graph back = ThroughTheBytes(Read(b.data));
    int length = 0;
    for (const Node* link = back.Target(Root(back).values[0]); link != nullptr;
         link = back.Target(link->values[0])) {
        ASSERT_LE(++length, kLength);
        EXPECT_TRUE(link->isValueType);
    }
    EXPECT_EQ(length, kLength);
}

}  // namespace
}  // namespace nrbf
