// Templates: loading every kind of field, copying with remapped references, dumping.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "AssetTestSupport.h"

// Pointers below are checked by ASSERTs the optimiser cannot see through.
#pragma GCC diagnostic ignored "-Wnull-dereference"

namespace engine {
namespace {

using namespace engine::testing;  // NOLINT(google-build-using-namespace)

// Checks how AssetDatabase turns template JSON into object trees, how World copies those trees and
// how DumpObjectTree writes them back as JSON. The fixture writes this gun and the effect it
// refers to, then opens a database on the folder; tests either load templates by resource path or
// hand text straight to ParseTemplate. Failures collect in db->errors() as a file, a JSON pointer
// and a message, and the failure tests compare these. The BadTemplate suite runs one test for each
// row of kBadCases, while the nesting tests generate their JSON with NestedNodes and work out the
// expected place with NestedPointer.
const char* const kGun = R"({
  // every kind of field
  "name": "Gun", "layer": 14, "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
  "components": [
    {"type": "Gun", "fields": {
      "title": "Twin gun", "automatic": true, "rounds": -5, "slot": 255, "damage": 12.5,
      "spread": [0.1, 0.2], "offset": [1, 0, -1], "aim": [10, 20, 0], "tint": "#FF000080",
      "area": [0, 0, 4, 3], "mode": "Burst", "ranges": [1, 2.5], "muzzles": [[0, 0, 1], [1, 0, 0]],
      "modes": ["Auto", 0], "falloff": {"end": 50}, "barrel": {"ref": "body/barrel"},
      "part": {"ref": "body"}, "twin": {"ref": "."}, "extras": [{"ref": "body"}, null],
      "effect": {"template": "Effects/Flash"}, "icon": "Icons/gun"
    }}
  ],
  "children": [
    {"name": "body", "active": false, "components": [{"type": "Part", "enabled": false, "fields": {"id": 7}}],
     "children": [{"name": "barrel"}]}
  ]
})";

struct TemplateFixture : ::testing::Test {
    AssetFolder folder;
    std::unique_ptr<AssetDatabase> db;
    TemplateFixture() {
        RegisterTestComponents();
        folder.Write("templates/Weapons/Gun.json", kGun);
        // The gun's effect field names this template, so loading the gun loads it as well. Without
        // the file the gun could not be loaded either, as the MissingTemplate case shows.
        folder.Write("templates/Effects/Flash.json", R"({"name": "Flash"})");
        db = std::make_unique<AssetDatabase>(folder.root());
    }
};

TEST_F(TemplateFixture, LoadsEveryKindOfField) {
    SceneObject* root = db->LoadTemplate("Weapons/Gun");
    ASSERT_NE(root, nullptr);
    // No loader for Texture is registered here. The icon keeps its path and that alone must not
    // count as an error.
    EXPECT_TRUE(db->errors().empty());
    EXPECT_EQ(root->layer(), 14);
    EXPECT_EQ(root->transform().localPosition(), (Vector3{1, 2, 3}));
    EXPECT_EQ(root->transform().localScale(), (Vector3{2, 2, 2}));
    EXPECT_FALSE(root->activeInHierarchy()) << "templates are never active";
    auto* gun = root->GetComponent<Gun>();
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->title, "Twin gun");
    EXPECT_TRUE(gun->automatic);
    EXPECT_EQ(gun->rounds, -5);
    // 255 is the largest value a std::uint8_t holds; the IntegerOutOfRange case covers 256.
    EXPECT_EQ(gun->slot, 255);
    EXPECT_FLOAT_EQ(gun->damage, 12.5f);
    EXPECT_EQ(gun->spread, (Vector2{0.1f, 0.2f}));
    EXPECT_EQ(gun->aim, Quaternion::Euler(10, 20, 0));
    // The last two hex digits of "#FF000080" are alpha: 0x80 is 128.
    EXPECT_EQ(gun->tint, Color::FromBytes(255, 0, 0, 128));
    EXPECT_FLOAT_EQ(gun->area.width, 4.0f);
    EXPECT_EQ(gun->mode, Mode::Burst);
    EXPECT_EQ(gun->ranges, (std::vector<float>{1.0f, 2.5f}));
    ASSERT_EQ(gun->muzzles.size(), 2u);
    // The JSON gives "Auto" and the number 0: an enum value may be written either way, and 0 is
    // Single.
    EXPECT_EQ(gun->modes, (std::vector<Mode>{Mode::Auto, Mode::Single}));
    EXPECT_FLOAT_EQ(gun->falloff.start, 10.0f) << "unset record fields keep their defaults";
    EXPECT_FLOAT_EQ(gun->falloff.end, 50.0f);
    SceneObject* body = &root->transform().GetChild(0)->object();
    // A reference path is followed from the object that holds the component, so "body/barrel" is
    // the first child of the first child, and "." below is the gun's own object. A Ref to a
    // component type resolves to that component on the object found.
    EXPECT_EQ(gun->barrel.get(), &body->transform().GetChild(0)->object());
    EXPECT_EQ(gun->part.get(), body->GetComponent<Part>());
    EXPECT_FALSE(gun->part->enabled());
    EXPECT_EQ(gun->twin.get(), gun);
    ASSERT_EQ(gun->extras.size(), 2u);
    EXPECT_EQ(gun->extras[0].get(), body);
    // A null in the list keeps its slot as an empty reference, which is why the size above is
    // still 2.
    EXPECT_TRUE(gun->extras[1].isNull());
    // Comparing addresses works because a template is cached: the field and this call get the same
    // object.
    EXPECT_EQ(gun->effect.get(), db->LoadTemplate("Effects/Flash"));
    EXPECT_EQ(gun->icon.path(), "Icons/gun");
    EXPECT_FALSE(body->activeSelf());
    EXPECT_EQ(db->LoadTemplate("Weapons/Gun"), root) << "loaded once and cached";
}

TEST_F(TemplateFixture, CopyRemapsReferencesInsideTheTreeAndKeepsOthers) {
    World world;
    SceneObject* tpl = db->LoadTemplate("Weapons/Gun");
    ASSERT_NE(tpl, nullptr);
    // Set on the template so that a copy of the whole object would carry 99 along. The copy must
    // show 0, since only described fields are transferred.
    tpl->GetComponent<Gun>()->runtimeOnly = 99;
    SceneObject* copy = world.Instantiate(*tpl);
    auto* gun = copy->GetComponent<Gun>();
    ASSERT_NE(gun, nullptr);
    SceneObject* body = &copy->transform().GetChild(0)->object();
    // Rules out that the copy shares its child with the template; the reference checks below
    // compare against this body and would prove little otherwise.
    EXPECT_NE(body, &tpl->transform().GetChild(0)->object());
    EXPECT_EQ(gun->barrel.get(), &body->transform().GetChild(0)->object());
    EXPECT_EQ(gun->part.get(), body->GetComponent<Part>());
    EXPECT_EQ(gun->twin.get(), gun);
    EXPECT_EQ(gun->extras[0].get(), body);
    EXPECT_EQ(gun->effect.get(), db->LoadTemplate("Effects/Flash")) << "outside refs stay";
    EXPECT_EQ(gun->title, "Twin gun");
    EXPECT_EQ(gun->modes.size(), 2u);
    EXPECT_EQ(gun->runtimeOnly, 0) << "undescribed fields keep constructor defaults";
    EXPECT_EQ(copy->layer(), 14);
    EXPECT_FALSE(body->activeSelf());
    // The template itself is inactive in the hierarchy, so this state must not be carried over,
    // whereas body's own inactive flag is.
    EXPECT_TRUE(copy->activeInHierarchy());
    EXPECT_FALSE(body->GetComponent<Part>()->enabled());
    // A copy of a copy still points into itself.
    SceneObject* again = world.Instantiate(*copy);
    EXPECT_EQ(again->GetComponent<Gun>()->twin.get(), again->GetComponent<Gun>());
}

TEST_F(TemplateFixture, DumpReadsBackToTheSameTree) {
    SceneObject* tpl = db->LoadTemplate("Weapons/Gun");
    ASSERT_NE(tpl, nullptr);
    // The effect points outside the dumped tree, so it cannot be written as a path within it; it
    // has to come out as the template path "Effects/Flash".
    std::string first = DumpObjectTree(*tpl, 2, db.get());
    // The second argument is the file name that errors carry. The text comes from memory, and no
    // dump.json is written.
    auto parsed = db->ParseTemplate(first, "dump.json");
    ASSERT_NE(parsed, nullptr) << first;
    auto json = nlohmann::json::parse(first);
    EXPECT_EQ(DumpObjectTree(*parsed, 2, db.get()), first) << "exactly, rotations included";
    EXPECT_EQ(json["components"][0]["fields"]["mode"], "Burst");
    EXPECT_EQ(json["components"][0]["fields"]["barrel"]["ref"], "body/barrel");
    EXPECT_EQ(json["components"][0]["fields"]["effect"]["template"], "Effects/Flash");
}

TEST_F(TemplateFixture, TemplateNodesPlaceCopiesOfOtherTemplates) {
    // The database is already open, but a template is read when it is asked for, so a file written
    // now is still found. Keys beside "template" apply to the placed copy: Left's position
    // replaces the gun's own [1, 2, 3].
    folder.Write("templates/Units/Pair.json", R"({"name": "Pair", "children": [
        {"template": "Weapons/Gun", "name": "Left", "position": [-1, 0, 0]},
        {"template": "Weapons/Gun", "name": "Right", "components": [{"type": "Part"}]}]})");
    SceneObject* pair = db->LoadTemplate("Units/Pair");
    ASSERT_NE(pair, nullptr);
    Transform* left = pair->transform().Find("Left");
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->localPosition(), (Vector3{-1, 0, 0}));
    auto* leftGun = left->object().GetComponent<Gun>();
    ASSERT_NE(leftGun, nullptr);
    // Each placement is a copy with its references remapped, so "." means the placed gun and not
    // the one in Weapons/Gun.
    EXPECT_EQ(leftGun->twin.get(), leftGun);
    Transform* right = pair->transform().Find("Right");
    ASSERT_NE(right, nullptr);
    // The two are the Gun from the template and the Part added by the placing node; the transform
    // is not counted.
    EXPECT_EQ(right->object().components().size(), 2u);
}

struct BadCase {
    const char* name;
    const char* text;
    // The JSON pointer the error must carry, compared exactly. An empty one stands for the whole
    // document.
    const char* pointer;
    const char* expected;  // part of the message
};

// Test listings (and the ctest names made from them) show the case by name, not as the
// bytes of the struct.
void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

// The fixture is built anew for each row, so a row starts with its own folder and an empty error
// list.
class BadTemplate : public TemplateFixture, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadTemplate, IsReportedWithFilePointerAndExpectation) {
    const BadCase& c = GetParam();
    // The Itself row depends on this name: its text places the template "Bad", which is this very
    // file.
    folder.Write("templates/Bad.json", c.text);
    EXPECT_EQ(db->LoadTemplate("Bad"), nullptr);
    // The error of this file (a missing dependency reports its own error first).
    const LoadError* found = nullptr;
    for (const LoadError& e : db->errors()) {
        // Keeps the first error that belongs to this file; later ones are not looked at.
        if (e.file.find("Bad.json") != std::string::npos && !found) {
            found = &e;
        }
    }
    ASSERT_NE(found, nullptr);
    const LoadError& e = *found;
    EXPECT_EQ(e.pointer, c.pointer) << e.ToString();
    EXPECT_NE(e.message.find(c.expected), std::string::npos) << e.ToString();
}

// A rotation dumps as angles when they give it back exactly, else as its four components,
// so a dump read back dumps the same however often it goes round.
TEST_F(TemplateFixture, RotationsSurviveTheDumpExactly) {
    const struct {
        const char* rotation;
        // 3 means the dump wrote angles, 4 a quaternion. The form of the input does not decide it:
        // the row with 89.99 goes in as three angles and comes out as four numbers.
        std::size_t dumpedNumbers;
    } cases[] = {{"[0, 90, 0]", 3},
                 {"[10, 20, 30]", 3},
                 {"[89.99, 45.5, -170]", 4},  // near the pole the angles come back inexact
                 {"[0, 0, 0.7071068, 0.7071068]", 4},
                 {"[0, 0, 2, 0]", 4}};  // normalised on reading
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rotation);
        // A four-number rotation need not have unit length: [0, 0, 2, 0] has length 2 and is read
        // as [0, 0, 1, 0].
        auto tpl = db->ParseTemplate(
            std::string(R"({"name": "r", "rotation": )") + c.rotation + "}", "r.json");
        ASSERT_NE(tpl, nullptr);
        const std::string first = DumpObjectTree(*tpl);
        EXPECT_EQ(nlohmann::json::parse(first)["rotation"].size(), c.dumpedNumbers) << first;
        auto again = db->ParseTemplate(first, "dump.json");
        ASSERT_NE(again, nullptr);
        // Compared for exact equality rather than closeness, since a small error would grow with
        // each round. The comparison of the two dumps then covers the remaining components.
        EXPECT_EQ(again->transform().localRotation().x, tpl->transform().localRotation().x);
        EXPECT_EQ(again->transform().localRotation().w, tpl->transform().localRotation().w);
        EXPECT_EQ(DumpObjectTree(*again), first);
    }
}

// The pointer goes as deep as the offending value: "ranges": [1, true] fails at /ranges/1, and a
// bad reference fails at its "ref" key. Several rows sit just past a limit: layer 32 where 31 is
// the last, slot 256 where 255 is. In [1, 0, -0.5] the 0 passes as not negative and index 2 fails,
// while reloadSeconds refuses 0 because it must be above it. 1e39 fits a double but not a float,
// whose largest value is about 3.4e38.
const BadCase kBadCases[] = {
    {"NotJson", "{\"name\": ", "", "expected valid JSON"},
    {"NotAnObject", "[1, 2]", "", "expected an object node"},
    {"UnknownKey", R"({"nmae": "x"})", "/nmae", "expected one of name"},
    {"LayerOutOfRange", R"({"layer": 32})", "/layer", "0 to 31"},
    {"UnknownComponent", R"({"components": [{"type": "Nope"}]})", "/components/0/type",
     "\"Nope\" is unknown"},
    {"UnknownField", R"({"components": [{"type": "Gun", "fields": {"dmg": 1}}]})",
     "/components/0/fields/dmg", "expected a field of Gun"},
    {"WrongType", R"({"components": [{"type": "Gun", "fields": {"damage": "high"}}]})",
     "/components/0/fields/damage", "expected a number"},
    {"IntegerOutOfRange", R"({"components": [{"type": "Gun", "fields": {"slot": 256}}]})",
     "/components/0/fields/slot", "from 0 to 255"},
    {"ShortVector", R"({"components": [{"type": "Gun", "fields": {"offset": [1, 2]}}]})",
     "/components/0/fields/offset", "3 numbers"},
    {"BadArrayElement", R"({"components": [{"type": "Gun", "fields": {"ranges": [1, true]}}]})",
     "/components/0/fields/ranges/1", "expected a number"},
    {"UnknownEnumName", R"({"components": [{"type": "Gun", "fields": {"mode": "Fast"}}]})",
     "/components/0/fields/mode", "one of Single, Burst, Auto"},
    {"EnumNumberNamingNone", R"({"components": [{"type": "Gun", "fields": {"mode": 7}}]})",
     "/components/0/fields/mode", "or the number of one (0, 1, 2)"},
    {"EnumNumberInAnArray", R"({"components": [{"type": "Gun", "fields": {"modes": [1, -1]}}]})",
     "/components/0/fields/modes/1", "or the number of one"},
    {"NegativeCount", R"({"components": [{"type": "Gun", "fields": {"magazines": -1}}]})",
     "/components/0/fields/magazines", "expected a number not below 0"},
    {"ZeroDuration", R"({"components": [{"type": "Gun", "fields": {"reloadSeconds": 0}}]})",
     "/components/0/fields/reloadSeconds", "expected a number above 0"},
    {"NegativeSizeInAnArray",
     R"({"components": [{"type": "Gun", "fields": {"barrelLengths": [1, 0, -0.5]}}]})",
     "/components/0/fields/barrelLengths/2", "expected a number not below 0"},
    {"MissingRefTarget", R"({"components": [{"type": "Gun", "fields": {"barrel": {"ref": "x"}}}]})",
     "/components/0/fields/barrel/ref", "names none"},
    {"RefTargetWithoutTheComponent",
     R"({"children": [{"name": "c"}], "components": [{"type": "Gun", "fields": {"part": {"ref": "c"}}}]})",
     "/components/0/fields/part/ref", "no component"},
    {"MissingTemplate",
     R"({"components": [{"type": "Gun", "fields": {"effect": {"template": "None/Here"}}}]})",
     "/components/0/fields/effect/template", "could not be loaded"},
    {"PathOutsideTheAssets", R"({"template": "../secret"})", "/template", "could not be loaded"},
    {"Itself", R"({"template": "Bad"})", "", "does not contain itself"},
    {"BeyondFloat", R"({"position": [1, 2, 1e39]})", "/position/2", "finite"},
    {"ZeroQuaternion", R"({"rotation": [0, 0, 0, 0]})", "/rotation", "non-zero length"},
    {"TwoNumberRotation", R"({"rotation": [0, 0]})", "/rotation", "a quaternion [x, y, z, w]"},
};

// The row's name becomes part of the test's name, so names must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, BadTemplate, ::testing::ValuesIn(kBadCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Object nodes nested `levels` deep: {"children": [{"children": [... {"name": "leaf"}]}]}.
std::string NestedNodes(int levels, const std::string& leaf = R"({"name": "leaf"})") {
    std::string text;
    // Starts at 1 because the leaf is a level too: levels 1 gives the bare leaf, and levels 3
    // gives two wrappers around it.
    for (int i = 1; i < levels; ++i) {
        text += R"({"children": [)";
    }
    text += leaf;
    for (int i = 1; i < levels; ++i) {
        text += "]}";
    }
    return text;
}

// The pointer of the node at `level` (the root is level 1) of NestedNodes.
std::string NestedPointer(int level) {
    std::string pointer;
    // The root's pointer is empty and each level below adds one step, so level 3 is
    // "/children/0/children/0".
    for (int i = 1; i < level; ++i) {
        pointer += "/children/0";
    }
    return pointer;
}

// A tree too deep for the recursive reader, copier and destroyer is refused at the first node
// past the limit, and neither the JSON parser nor the reader runs out of stack on the way.
TEST_F(TemplateFixture, TreesNestedTooDeepAreRefusedAtTheirFirstNodeTooDeep) {
    const struct {
        const char* name;
        int levels;
        bool accepted;
    } cases[] = {{"at the limit", 128, true},
                 {"one past it", 129, false},
                 {"the tester's 4,000", 4000, false},
                 {"the tester's 10,000", 10000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new database for each case keeps errors()[0] from being one left by an earlier case.
        AssetDatabase fresh(folder.root());
        auto tpl = fresh.ParseTemplate(NestedNodes(c.levels), "deep.json");
        EXPECT_EQ(tpl != nullptr, c.accepted);
        if (!c.accepted) {
            ASSERT_FALSE(fresh.errors().empty());
            EXPECT_EQ(fresh.errors()[0].file, "deep.json");
            // The expected place is level 129 for all refused depths, not the deepest node:
            // reading stops at the first node over the limit, 128 steps below the root.
            EXPECT_EQ(fresh.errors()[0].pointer, NestedPointer(129));
            EXPECT_NE(fresh.errors()[0].message.find("at most 128 levels"), std::string::npos);
        }
    }
}

TEST_F(TemplateFixture, TemplatesThatMakeTheTreeTooDeepAreRefusedWhereTheyArePlaced) {
    // 100 levels, counting the leaf, are well within the limit when the template is loaded by
    // itself.
    folder.Write("templates/Deep.json", NestedNodes(100));
    ASSERT_NE(db->LoadTemplate("Deep"), nullptr);
    // 28 levels above the placed copy's root still fit; 29 do not.
    EXPECT_NE(db->ParseTemplate(NestedNodes(29, R"({"template": "Deep"})"), "fits.json"), nullptr);
    // The placing node and the copy's root share a level. Placed at level 29, the copy's last node
    // is at 29 + 99 = 128 and fits; placed at level 30, it is at 129.
    EXPECT_EQ(db->ParseTemplate(NestedNodes(30, R"({"template": "Deep"})"), "over.json"), nullptr);
    ASSERT_FALSE(db->errors().empty());
    EXPECT_EQ(db->errors().back().file, "over.json");
    // The error names the placing node in the outer file, since Deep.json is valid by itself and
    // only its position makes the tree too deep.
    EXPECT_EQ(db->errors().back().pointer, NestedPointer(30) + "/template");
}

TEST_F(TemplateFixture, DeeplyNestedValuesAreReportedNotRecursedInto) {
    // Element 0 of ranges is an array where a number is expected, so the error belongs to
    // /ranges/0 and the levels inside it need no visit. The whole text still goes through the JSON
    // parser first, which has to cope with all 100,000 levels.
    std::string deep(100000, '[');
    deep += std::string(100000, ']');
    auto tpl = db->ParseTemplate(
        R"({"components": [{"type": "Gun", "fields": {"ranges": )" + deep + "}}]}", "v.json");
    EXPECT_EQ(tpl, nullptr);
    ASSERT_FALSE(db->errors().empty());
    EXPECT_EQ(db->errors()[0].pointer, "/components/0/fields/ranges/0");
}

// A resource that cannot be found is reported at each reference to it, in the referring file:
// the loader knows only the resource path.
TEST_F(TemplateFixture, AMissingResourceIsReportedAtEachFileAndFieldReferringToIt) {
    // The loader reports the resource path in place of a file and leaves the pointer empty. The
    // database has to turn this into an error at the referring field, with the quoted path put
    // before the message. Returning a placeholder instead of null lets the templates load in spite
    // of the error.
    db->RegisterLoader<Texture>([](AssetDatabase& d, const std::string& path) {
        d.Report({path, "", "expected a texture at this resource path"});
        return std::make_shared<Texture>(Texture{path});  // the placeholder
    });
    folder.Write("templates/A.json",
                 R"({"components": [{"type": "Gun", "fields": {"icon": "Icons/zzz"}}]})");
    // The gun is the second component of the second child, so the expected pointer has non-zero
    // indices and a reader that lost count would be noticed.
    folder.Write("templates/B.json", R"({"children": [{"name": "x"},
        {"components": [{"type": "Part"}, {"type": "Gun", "fields": {"icon": "Icons/zzz"}}]}]})");
    ASSERT_NE(db->LoadTemplate("A"), nullptr) << "a placeholder stands in";
    ASSERT_NE(db->LoadTemplate("B"), nullptr);
    // Both files name the same resource, so the second reference must be reported even though the
    // path has been asked for before.
    ASSERT_EQ(db->errors().size(), 2u);
    const struct {
        const char* file;
        const char* pointer;
    } expected[] = {{"A.json", "/components/0/fields/icon"},
                    {"B.json", "/children/1/components/1/fields/icon"}};
    for (std::size_t i = 0; i < 2; ++i) {
        const LoadError& e = db->errors()[i];
        EXPECT_NE(e.file.find(expected[i].file), std::string::npos) << e.ToString();
        EXPECT_EQ(e.pointer, expected[i].pointer);
        EXPECT_EQ(e.message, "\"Icons/zzz\": expected a texture at this resource path");
    }
}

TEST_F(TemplateFixture, MissingTemplateIsReported) {
    EXPECT_EQ(db->LoadTemplate("Characters/Nobody"), nullptr);
    // Exactly one error: a missing template must not be reported twice on its way out.
    ASSERT_EQ(db->errors().size(), 1u);
    EXPECT_NE(db->errors()[0].file.find("Characters/Nobody.json"), std::string::npos);
}

TEST_F(TemplateFixture, AssetKindsLoadThroughTheirLoaders) {
    int loads = 0;
    // Has to be registered before the gun is loaded, because the icon is fetched while the
    // template is read. It captures the local counter by reference, so it may run only during this
    // test body.
    db->RegisterLoader<Texture>([&](AssetDatabase&, const std::string& path) {
        ++loads;
        return std::make_shared<Texture>(Texture{path});
    });
    SceneObject* tpl = db->LoadTemplate("Weapons/Gun");
    ASSERT_NE(tpl, nullptr);
    EXPECT_EQ(loads, 1) << "references load when the template is read, not on first use";
    auto* gun = tpl->GetComponent<Gun>();
    ASSERT_NE(gun->icon.get(), nullptr);
    EXPECT_EQ(gun->icon->path, "Icons/gun");
    Asset<Texture> same("Icons/gun");
    EXPECT_EQ(same.get(), nullptr) << "a path set at run time loads nothing by itself";
    // Resolve fills the handle from what the gun's icon already loaded, so the counter stays at 1.
    EXPECT_TRUE(db->Resolve(same));
    EXPECT_EQ(same.get(), gun->icon.get()) << "one load per path";
    EXPECT_EQ(loads, 1);
    // No loader is registered for int. Resolving a handle and loading by path must both come back
    // empty-handed and leave an error.
    Asset<int> noLoader("x");
    EXPECT_FALSE(db->Resolve(noLoader));
    EXPECT_EQ(noLoader.get(), nullptr);
    EXPECT_EQ(db->Load<int>("x"), nullptr);
    EXPECT_FALSE(db->errors().empty());
}

}  // namespace
}  // namespace engine
