// Scenes: the build list, single and additive loads, objects kept across loads, unloading.
#include <gtest/gtest.h>

#include "AssetTestSupport.h"
#include "engine/app/App.h"

#pragma GCC diagnostic ignored "-Wnull-dereference"

namespace engine {
namespace {

using namespace engine::testing;  // NOLINT(google-build-using-namespace)

// Drives scene loading through World and FrameLoop and checks which scenes and objects are live
// after a step. The fixture writes a build list and three scenes, then joins database, world and
// loop. Noter components append their Awake and OnDestroy calls to gEvents, which lets a test
// compare their exact order. The list is global because the components are created from JSON by
// type name, so a test has no chance to hand them its own. A requested load takes effect during
// loop->Step, so a test steps before it looks at the result.
std::vector<std::string> gEvents;

class Noter : public Component {
public:
    std::string label;
    Ref<Part> partner;
    static void DescribeFields(FieldTable& t) {
        t.Add("label", &Noter::label);
        t.Add("partner", &Noter::partner);
    }
    void Awake() override {
        // The whole scene exists when its handlers run.
        gEvents.push_back(label + (partner ? ":awake+partner" : ":awake"));
    }
    void OnDestroy() override { gEvents.push_back(label + ":destroy"); }
};

struct SceneFixture : ::testing::Test {
    // Members are destroyed in reverse order: the loop goes before the world it was built on, and
    // the world before the database that serves it.
    AssetFolder folder;
    std::unique_ptr<AssetDatabase> db;
    std::unique_ptr<World> world;
    std::unique_ptr<FrameLoop> loop;

    SceneFixture() {
        // The list outlives a test, so entries from an earlier one in the same process would spoil
        // the comparison.
        gEvents.clear();
        RegisterTestComponents();
        ComponentRegistry::Global().Add<Noter>("Noter");
        folder.Write("config/build.json", R"({"scenes": ["boot", "lobby", "map"]})");
        folder.Write("scenes/boot.json", R"({"objects": [
            {"name": "Keeper", "components": [{"type": "Noter", "fields": {"label": "keeper"}}]}]})");
        // Menu refers forward to an object listed after it, so it logs "menu:awake+partner" only
        // if references are resolved before its Awake runs. The path leads to the object inner,
        // and the Ref<Part> picks the Part on it.
        folder.Write("scenes/lobby.json", R"({"objects": [
            {"name": "Menu", "components": [{"type": "Noter",
              "fields": {"label": "menu", "partner": {"ref": "Later/inner"}}}]},
            {"name": "Later", "children": [{"name": "inner", "components": [{"type": "Part"}]}]}]})");
        folder.Write("scenes/map.json", R"({"objects": [
            {"name": "Game", "components": [{"type": "Noter", "fields": {"label": "game"}}]}]})");
        db = std::make_unique<AssetDatabase>(folder.root());
        world = std::make_unique<World>();
        db->Serve(*world);
        loop = std::make_unique<FrameLoop>(*world);
    }
};

TEST_F(SceneFixture, BuildListMapsIndicesToNames) {
    EXPECT_EQ(db->buildList(), (std::vector<std::string>{"boot", "lobby", "map"}));
    EXPECT_EQ(db->BuildIndexOf("map"), 2);
    EXPECT_EQ(db->BuildIndexOf("nowhere"), -1);
}

TEST_F(SceneFixture, LoadsHappenBetweenFramesAndSingleReplacesTheOldScenes) {
    world->LoadScene(0);
    EXPECT_TRUE(gEvents.empty()) << "nothing happens before the frame ends";
    loop->Step(0.02f);
    EXPECT_EQ(world->activeScene().name(), "boot");
    EXPECT_EQ(world->activeScene().buildIndex(), 0);
    // Moves Keeper out of boot, so that replacing boot with lobby does not destroy it.
    world->KeepAcrossLoads(world->activeScene().FindRoot("Keeper"));

    world->LoadScene("lobby");
    loop->Step(0.02f);
    EXPECT_EQ(world->activeScene().name(), "lobby");
    EXPECT_EQ(world->activeScene().buildIndex(), 1);
    EXPECT_EQ(world->FindScene("boot"), nullptr);
    EXPECT_NE(world->persistentScene().FindRoot("Keeper"), nullptr) << "kept across loads";

    world->LoadScene("map", SceneLoadMode::Additive);
    loop->Step(0.02f);
    EXPECT_EQ(world->activeScene().name(), "lobby") << "additive loads keep the active scene";
    ASSERT_NE(world->FindScene("map"), nullptr);

    world->UnloadScene(*world->FindScene("map"));
    loop->Step(0.02f);
    EXPECT_EQ(world->FindScene("map"), nullptr);
    // Only the unloaded map's object has a destroy entry: lobby is still loaded, and Keeper
    // survived the single load.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"keeper:awake", "menu:awake+partner", "game:awake",
                                                 "game:destroy"}));
}

TEST_F(SceneFixture, BrokenSceneCreatesNothingAndIsReported) {
    // Object 0 is valid and object 1 has a number for a name. The empty root list below shows that
    // A is not left behind when a later object fails.
    folder.Write("scenes/map.json", R"({"objects": [{"name": "A"}, {"name": 5}]})");
    world->LoadScene("map");
    loop->Step(0.02f);
    EXPECT_TRUE(world->activeScene().roots().empty());
    ASSERT_FALSE(db->errors().empty());
    EXPECT_EQ(db->errors()[0].pointer, "/objects/1/name");
    EXPECT_NE(db->errors()[0].file.find("map.json"), std::string::npos);
}

TEST_F(SceneFixture, MissingScenesAreReported) {
    world->LoadScene("nowhere");
    // The build list ends at index 2, so 7 names no scene. Both requests fall in one frame and
    // still give one error each.
    world->LoadScene(7);
    loop->Step(0.02f);
    EXPECT_EQ(db->errors().size(), 2u);
}

// A build list that names a scene twice (boot would reload itself as its own next scene), a
// scene without a file or an unknown key is refused where it says so; the good entries keep
// their indices.
TEST_F(SceneFixture, BadBuildListsAreReportedAtTheirEntry) {
    const struct {
        const char* name;
        const char* list;
        const char* pointer;
        const char* expected;
    } cases[] = {
        {"twice", R"({"scenes": ["boot", "boot", "lobby"]})", "/scenes/1", "already at index 0"},
        {"missing", R"({"scenes": ["boot", "nowhere", "lobby"]})", "/scenes/1", "has no file"},
        {"unknown key", R"({"scenes": ["boot", "x", "lobby"], "scene": []})", "/scene",
         "expected only \"scenes\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder.Write("config/build.json", c.list);
        AssetDatabase fresh(folder.root());
        // Lobby is third in each list, so index 2 shows that a refused second entry keeps its slot
        // instead of shifting the later ones.
        EXPECT_EQ(fresh.BuildIndexOf("lobby"), 2);
        ASSERT_FALSE(fresh.errors().empty());
        // In the unknown key case the entry x has no scene file either, yet the error about the
        // key has to come first.
        const LoadError& e = fresh.errors()[0];
        EXPECT_NE(e.file.find("build.json"), std::string::npos);
        EXPECT_EQ(e.pointer, c.pointer);
        EXPECT_NE(e.message.find(c.expected), std::string::npos) << e.ToString();
        EXPECT_EQ(fresh.SceneNameAt(1), "") << "the refused entry names no scene";
    }
}

// A scene's object nodes are bounded like a template's: a root nesting 10,000 deep is refused
// (and builds nothing) instead of overflowing the stack.
TEST_F(SceneFixture, ObjectsNestedTooDeepAreRefused) {
    std::string deep = R"({"objects": [)";
    for (int i = 0; i < 10000; ++i) {
        deep += R"({"children": [)";
    }
    deep += R"({"name": "leaf"})";
    for (int i = 0; i < 10000; ++i) {
        deep += "]}";
    }
    // Each opened level was closed by its own "]}"; this last one closes the scene's objects array
    // and the scene itself.
    folder.Write("scenes/map.json", deep + "]}");
    world->LoadScene("map");
    loop->Step(0.02f);
    EXPECT_TRUE(world->activeScene().roots().empty());
    ASSERT_FALSE(db->errors().empty());
    EXPECT_NE(db->errors()[0].file.find("map.json"), std::string::npos);
    // rfind with position 0 can match only at the start, so this is a prefix test; the exact depth
    // of the refused node is left open.
    EXPECT_EQ(db->errors()[0].pointer.rfind("/objects/0/children/0/", 0), 0u);
    EXPECT_NE(db->errors()[0].message.find("levels deep"), std::string::npos);
}

}  // namespace
}  // namespace engine
