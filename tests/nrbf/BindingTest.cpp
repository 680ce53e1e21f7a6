// Binding records through their field tables, and the JSON view.
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "nrbf/Nrbf.h"
#include "nrbf/Safe.h"

namespace nrbf {

// Sample records with static field tables go through Save and Load, Bind and the JSON view, and
// come back equal or are refused with an Error. A record turns into a Graph and then into bytes or
// JSON, and the way back ends in Bind, which fills a fresh record. Many tests enter midway, with a
// byte stream built by hand or a JSON text, to reach shapes that Full() does not have. The tests
// share nothing but the constant tables and Full(), so their order does not matter. The last test
// covers the Try functions, which report through a Fault.
enum class Color : std::int16_t { Red = 1, Blue = -2 };
// This must stand before the Color field is instantiated in kSampleFields, and outside the unnamed
// namespace. The text is the "$class" that the JSON of a color carries.
template <>
inline constexpr std::string_view enumClassName<Color> = "Color";

namespace {

using test::Bytes;

struct Part {
    // Declared here and defined after the field table, because the table takes pointers to members
    // and so needs the finished struct.
    static const ClassDescription<Part> description;
    // The default is a text, not nullopt, so a member that is missing (keeps "default") can be
    // told from one that is null (becomes nullopt).
    std::optional<std::string> label = "default";
    std::int64_t big = 0;
    bool operator==(const Part&) const = default;
};

struct Base {
    std::int32_t version = 7;
    bool operator==(const Base&) const = default;
};

struct Sample : Base {
    static const ClassDescription<Sample> description;
    std::optional<std::string> name;
    float ratio = 0.5f;
    double precise = 0.0;
    std::uint8_t small = 0;
    Color color = Color::Red;
    std::optional<Part> part;
    std::vector<Part> parts;
    // The defaulted comparison covers the Base part too, so a lost version makes two samples
    // differ. Floats compare exactly, so the test values must survive without rounding.
    bool operator==(const Sample&) const = default;
};

// A record that can hold itself, to see cycles refused.
struct Tree {
    static const ClassDescription<Tree> description;
    // A vector may be a member while its element type is still incomplete; an optional<Tree> here
    // would not compile.
    std::vector<Tree> children;
};

constexpr Field<Part> kPartFields[] = {MakeField<Part, &Part::label>("label"),
                                       MakeField<Part, &Part::big>("big")};
// Binding goes by the names in this table. &Sample::version has the type of a pointer to a member
// of Base, so MakeField has to accept an inherited member for a Sample.
constexpr Field<Sample> kSampleFields[] = {
    MakeField<Sample, &Sample::version>("version"), MakeField<Sample, &Sample::name>("name"),
    MakeField<Sample, &Sample::ratio>("ratio"),     MakeField<Sample, &Sample::precise>("precise"),
    MakeField<Sample, &Sample::small>("small"),     MakeField<Sample, &Sample::color>("color"),
    MakeField<Sample, &Sample::part>("part"),       MakeField<Sample, &Sample::parts>("parts")};
constexpr Field<Tree> kTreeFields[] = {MakeField<Tree, &Tree::children>("children")};

const ClassDescription<Part> Part::description{"Part", kPartFields};
const ClassDescription<Sample> Sample::description{"Sample", kSampleFields};
const ClassDescription<Tree> Tree::description{"Tree", kTreeFields};

// Each field differs from its default, so one that is dropped on the way shows up in the
// comparison. The values also probe edges: 255 is the top of uint8_t, 1 << 40 needs more than 32
// bits, and Blue is negative.
Sample Full() {
    Sample s;
    s.version = 3;
    s.name = "ünï";
    s.ratio = -1.25f;
    s.precise = 1e300;
    s.small = 255;
    s.color = Color::Blue;
    s.part = Part{std::nullopt, -5};
    s.parts = {Part{"a", 1}, Part{"ünï", 1ll << 40}};
    return s;
}

TEST(Binding, RoundTripsEveryKindOfField) {
    const Sample s = Full();
    const std::optional<Sample> back = Load<Sample>(Save(s, "Lib"));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, s);
}

TEST(Binding, MatchesMembersByNameInAnyOrderAndKeepsDefaultsOfMissingOnes) {
    // Sample with members "Base+version", "extra", "name" only, in that order.
    Bytes b;
    b.Header().Library(2, "L");
    b.U8(5).I32(1).Str("Sample").I32(3).Str("Base+version").Str("extra").Str("name");
    // The kinds of the three members are one primitive and two strings. Only the primitive needs a
    // further type byte, 8 for Int32, and the last number is the library id declared above.
    b.Raw({0, 1, 1}).U8(8).I32(2);
    // The Int32 stands bare because its type was declared, while each string is a record of its
    // own with an id. "extra" has no field in Sample, and its value must still be consumed to
    // reach "name".
    b.I32(42).U8(6).I32(3).Str("ignored").U8(6).I32(4).Str("Ann");
    b.End();
    const std::optional<Sample> s = Load<Sample>(b.data);
    ASSERT_TRUE(s.has_value());
    // "Base+version" lands in version, so the class prefix before the plus sign does not count in
    // the match.
    EXPECT_EQ(s->version, 42);
    EXPECT_EQ(s->name, "Ann");
    EXPECT_EQ(s->ratio, 0.5f);
    EXPECT_EQ(s->color, Color::Red);
    EXPECT_FALSE(s->part.has_value());
}

TEST(Binding, ConvertsNumbersOnlyWhenExact) {
    const auto bind = [](const char* member, const std::string& json) {
        // For "ratio" and "0.75" this gives {"root":{"$class":"Sample","ratio":0.75}}; the other
        // members are absent and keep their defaults.
        const std::string text =
            std::string(R"({"root":{"$class":"Sample",")") + member + "\":" + json + "}}";
        return Bind<Sample>(FromJson(nlohmann::ordered_json::parse(text)));
    };
    EXPECT_EQ(bind("ratio", "0.75")->ratio, 0.75f);
    EXPECT_EQ(bind("ratio", "3")->ratio, 3.0f);
    EXPECT_EQ(bind("small", "200")->small, 200);
    EXPECT_EQ(bind("version", "-7")->version, -7);
    // 0.75 is a sum of powers of two and fits a float exactly. 0.1 is rounded differently as a
    // double and as a float, so narrowing would change the value.
    EXPECT_THROW(bind("ratio", "0.1"), Error);
    EXPECT_THROW(bind("small", "256"), Error);
    EXPECT_THROW(bind("small", "-1"), Error);
    // This is 2^31, one past the largest int32_t.
    EXPECT_THROW(bind("version", "2147483648"), Error);
    // A JSON number with a fraction part is a floating-point value, and it is refused for an
    // integer field even when it is whole.
    EXPECT_THROW(bind("version", "1.0"), Error);
    EXPECT_THROW(bind("version", "true"), Error);
    EXPECT_THROW(bind("name", "5"), Error);
    // A bare 1 is refused although Red is 1: an enum has to come as an object of its class with a
    // value__ member.
    EXPECT_THROW(bind("color", "1"), Error);
    EXPECT_EQ(bind("color", R"({"$class":"Color","value__":-2})")->color, Color::Blue);
    // 40000 is above 32767, the top of the int16_t under Color.
    EXPECT_THROW(bind("color", R"({"$class":"Color","value__":40000})"), Error);
    EXPECT_THROW(bind("part", R"({"$class":"Sample"})"), Error);
}

TEST(Binding, NamesThePathOfAMemberThatDoesNotFit) {
    const char* json =
        R"({"root":{"$class":"Sample","parts":[{"$class":"Part"},{"$class":"Part","big":"x"}]}})";
    try {
        Bind<Sample>(FromJson(nlohmann::ordered_json::parse(json)));
        // Reached when Bind throws nothing; without it the test would pass with no check made.
        FAIL() << "bound";
    } catch (const Error& e) {
        // The path starts at the root class and adds a member name or an index at each step down.
        // The first Part is empty and fits, so the index must be 1.
        EXPECT_STREQ(e.what(), "Sample.parts[1].big: expected an integer, found String");
    }
}

TEST(Binding, RefusesAnotherRootClassAndSkipsNullElements) {
    EXPECT_THROW(Load<Part>(Save(Full(), "L")), Error);
    // A vector of Part has no place for a null, so four elements shrink to one and the Part from
    // index 1 ends up at index 0.
    const char* json =
        R"({"root":{"$class":"Sample","parts":[null,{"$class":"Part","big":3},null,null]}})";
    const std::optional<Sample> sample =
        Bind<Sample>(FromJson(nlohmann::ordered_json::parse(json)));
    ASSERT_TRUE(sample);
    ASSERT_EQ(sample->parts.size(), 1u);
    EXPECT_EQ(sample->parts[0].big, 3);
    const char* nullArray = R"({"root":{"$class":"Sample","parts":null}})";
    EXPECT_TRUE(Bind<Sample>(FromJson(nlohmann::ordered_json::parse(nullArray)))->parts.empty());
}

TEST(Binding, RefusesARecordThatContainsItself) {
    // A Tree whose children array holds the tree itself.
    Bytes b;
    b.Header().Library(2, "L");
    b.U8(5).I32(1).Str("Tree").I32(1).Str("children").U8(4).Str("Tree[]").I32(2).I32(2);
    b.U8(9).I32(3);
    // Array 3 has one dimension of length 1, its elements are of class Tree from library 2, and
    // its single element refers back to object 1.
    b.U8(7).I32(3).U8(0).I32(1).I32(1).U8(4).Str("Tree").I32(2).U8(9).I32(1);
    b.End();
    const Graph graph = Read(b.data);
    EXPECT_THROW(Bind<Tree>(graph), Error);
    // A Graph links nodes by reference, so a cycle is fine there and in the bytes. A Tree holds
    // its children by value, and unrolling the cycle into one would never end.
    EXPECT_NO_THROW(Write(graph));
    const nlohmann::ordered_json json = ToJson(graph);
    EXPECT_EQ(json["root"]["$id"], 1);
    EXPECT_EQ(json["root"]["children"]["$record"], "BinaryArray");
    EXPECT_EQ(json["root"]["children"]["$items"][0], (nlohmann::ordered_json{{"$ref", 1}}));
    const Graph rebuilt = FromJson(json);
    EXPECT_EQ(ToJson(rebuilt), json);
}

TEST(Json, ShowsTheGraphAndBuildsItBack) {
    const Graph graph = Capture(Full(), "Lib");
    const nlohmann::ordered_json json = ToJson(graph);
    // Braces around one string make a JSON array with one element, not a string.
    EXPECT_EQ(json["libraries"], (nlohmann::ordered_json{"Lib"}));
    EXPECT_EQ(json["root"]["$class"], "Sample");
    // "$library" is an index into "libraries", so 0 means "Lib". Objects of ordered_json compare
    // with their key order, so the expected keys must stand in the printed order.
    EXPECT_EQ(json["root"]["color"], (nlohmann::ordered_json{{"$class", "Color"},
                                                             {"$library", 0},
                                                             {"$types", {{"value__", "Int16"}}},
                                                             {"value__", -2}}));
    EXPECT_EQ(json["root"]["part"]["label"], nullptr);
    EXPECT_EQ(json["root"]["parts"]["$items"][1]["big"], 1ll << 40);
    // Going through a Sample and going straight from the JSON graph must both end in the bytes of
    // the captured graph.
    EXPECT_EQ(Save(*Bind<Sample>(FromJson(json)), "Lib"), Write(graph));
    EXPECT_EQ(Write(FromJson(json)), Write(graph));
    EXPECT_EQ(Bind<Sample>(FromJson(json)), Full());
}

TEST(Json, TagsPrimitivesJsonCannotTellApart) {
    Bytes all;
    all.Header().U8(16).I32(1).I32(6);
    all.U8(8).U8(3).Raw({0xC3, 0xA9});
    all.U8(8).U8(5).Str("12.50");
    all.U8(8).U8(12).Raw({10, 0, 0, 0, 0, 0, 0, 0});
    // Little-endian 0x4000000000000001, which is 2^62 + 1 or 4611686018427387905. The view prints
    // all 64 bits as one number, so the kind bits at the top are kept.
    all.U8(8).U8(13).Raw({1, 0, 0, 0, 0, 0, 0, 0x40});
    all.U8(8).U8(11).Raw({0, 0, 0xC0, 0x7F});             // NaN
    all.U8(8).U8(6).Raw({0, 0, 0, 0, 0, 0, 0xF0, 0xFF});  // -Infinity
    all.End();
    const Graph graph = Read(all.data);
    const nlohmann::ordered_json json = ToJson(graph);
    EXPECT_EQ(json["root"], nlohmann::ordered_json::parse(
                                R"([{"$char":"é"},{"$decimal":"12.50"},{"$timeSpan":10},
                                    {"$dateTime":4611686018427387905},{"$single":"NaN"},
                                    {"$double":"-Infinity"}])"));
    EXPECT_EQ(Write(FromJson(json)), all.data);
}

// Members named like the view's tags ("$single", "$class") or starting with "$$" keep their
// names and values through the JSON and back to the same bytes.
TEST(Json, EscapesMembersWhoseNamesStartWithADollar) {
    Bytes b;
    b.Header();
    b.U8(4).I32(1).Str("Odd").I32(4).Str("$single").Str("$class").Str("$$x").Str("plain");
    // Four member kinds come first, then a type byte for each of the three primitives; the string
    // has none.
    b.U8(0).U8(1).U8(0).U8(0).U8(8).U8(8).U8(8);
    b.I32(5).U8(6).I32(2).Str("v").I32(7).I32(9);
    b.End();
    const Graph graph = Read(b.data);
    const nlohmann::ordered_json json = ToJson(graph);
    EXPECT_EQ(json["root"], nlohmann::ordered_json::parse(
                                R"({"$class":"Odd","$library":null,
                                    "$types":{"$$single":"Int32","$$class":"String","$$$x":"Int32","plain":"Int32"},"$$single":5,
                                    "$$class":"v","$$$x":7,"plain":9})"));
    const Graph rebuilt = FromJson(json);
    EXPECT_EQ(ToJson(rebuilt), json);
    EXPECT_EQ(rebuilt.LayoutOf(*rebuilt.Target(rebuilt.root)).memberNames,
              (std::vector<std::string>{"$single", "$class", "$$x", "plain"}));
}

// An object that nothing reachable refers to does not make what it refers to shared: the
// dump gets no "$id" that no "$ref" uses, and a library no printed class names is not listed
// (neither would survive write).
TEST(Json, ShowsOnlyWhatIsReachableFromTheRoot) {
    Bytes b;
    b.Header().Library(9, "Unused");
    b.U8(4).I32(1).Str("Holder").I32(1).Str("a").U8(2).U8(9).I32(2);
    b.U8(4).I32(2).Str("Leaf").I32(1).Str("x").U8(0).U8(8).I32(5);
    // Leaf now has two referrers, but one of them cannot be reached from the root, so Leaf must
    // print without "$id".
    b.U8(4).I32(3).Str("Orphan").I32(1).Str("a").U8(2).U8(9).I32(2);
    b.End();
    const nlohmann::ordered_json json = ToJson(Read(b.data));
    EXPECT_EQ(json["libraries"], nlohmann::ordered_json::array());
    EXPECT_EQ(json["root"]["a"],
              nlohmann::ordered_json::parse(
                  R"({"$class":"Leaf","$library":null,"$types":{"x":"Int32"},"x":5})"));
    EXPECT_EQ(ToJson(Read(Write(FromJson(json)))), json);
}

// An array with a zero length in any dimension is empty, however long the others are.
TEST(Json, BuildsEmptyRectangularArrays) {
    // 779 * 0 is 0 elements, which agrees with the empty "$items".
    const auto json = nlohmann::ordered_json::parse(
        R"({"libraries":[],"root":{"$lengths":[779,0],"$lowerBounds":[0,263],"$items":[]}})");
    const Graph graph = FromJson(json);
    EXPECT_EQ(ToJson(graph), json);
    EXPECT_EQ(ToJson(Read(Write(graph))), json);
}

TEST(Json, RefusesMalformedInput) {
    // The faults, in order: a root that is no object, no class name, two references to unknown
    // ids, a library index outside the list, 2 items for a length of 3, two characters in a Char,
    // a tag name used as a member without its extra dollar, lengths that are no array, and 1 item
    // where 2 * 0 leaves room for none.
    for (const char* text :
         {R"([])", R"({"root":{"x":1}})", R"({"root":{"$ref":1}})", R"({"root":[{"$ref":9}]})",
          R"({"root":{"$class":"A","$library":3}})", R"({"root":{"$items":[1,2],"$lengths":[3]}})",
          R"({"root":{"$char":"ab"}})", R"({"root":{"$class":"A","$single":1}})",
          R"({"root":{"$items":[],"$lengths":5}})",
          R"({"root":{"$items":[1],"$lengths":[2,0]}})"}) {
        EXPECT_THROW(FromJson(nlohmann::ordered_json::parse(text)), Error) << text;
    }
}

}  // namespace
}  // namespace nrbf

namespace nrbf {
namespace {

// The boundary other layers use: faults come back as values, never as exceptions.
TEST(SafeBoundary, FaultsComeBackAsValuesWithTheirOffset) {
    const std::vector<std::uint8_t> garbage = {1, 2, 3, 4, 5};
    Fault fault;
    EXPECT_FALSE(TryRead(garbage, fault).has_value());
    EXPECT_NE(fault.offset, Error::npos);
    EXPECT_FALSE(fault.message.empty());

    // A fresh Fault, so that the message of the first refusal cannot satisfy the check of the
    // second.
    Fault jsonFault;
    EXPECT_FALSE(TryFromJson(nlohmann::ordered_json::parse(R"({"root": {"$ref": 99}})"), jsonFault)
                     .has_value());
    EXPECT_FALSE(jsonFault.message.empty());

    Fault readFault;
    const std::optional<Graph> user = TryRead(test::ReadFixture("user"), readFault);
    // Stops the test here on a failed read, since the optional is dereferenced below.
    ASSERT_TRUE(user.has_value()) << readFault.message;
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(TryWrite(*user, bytes, readFault)) << readFault.message;
    EXPECT_TRUE(TryRead(bytes, readFault).has_value()) << readFault.message;
}

}  // namespace
}  // namespace nrbf
