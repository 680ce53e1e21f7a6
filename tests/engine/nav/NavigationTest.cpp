/*
 * Builds a navigation mesh from a sloping heightmap and a wall, then checks path finding, crowd
 * agents, rejected input and the disk cache. The path and agent tests share one mesh, built once
 * for the suite, and the agent tests each put their own crowd on it. An agent's requests take
 * effect in the crowd's Update, so tests set a destination, update, and only then read the path.
 * The cache test builds its own scene because it changes the settings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/assets/Heightmap.h"
#include "engine/nav/Navigation.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// 100 × 100 m of gently sloping ground with a 40 m wall across the middle (x = 48..52,
// z = 30..70).
struct NavScene {
    static constexpr Vector3 kWallCenter{50.0f, 3.0f, 50.0f};
    static constexpr Vector3 kWallSize{4.0f, 6.0f, 40.0f};

    NavScene() {
        Heightmap map;
        // 51 samples across 100 m put them 2 m apart.
        map.resolution = 51;
        map.size = {100.0f, 10.0f, 100.0f};
        for (int z = 0; z < map.resolution; ++z) {
            for (int x = 0; x < map.resolution; ++x) {
                // Samples are stored row by row along z, and their height depends on x alone. The
                // last one in a row is 50 * 20 = 1000, which is 1000 / 65535 * 10, or about 0.15
                // m, at x = 100.
                map.samples.push_back(static_cast<std::uint16_t>(x * 20));
            }
        }
        geometry.AddHeightmap(map);
        geometry.AddBox(kWallCenter, kWallSize, Quaternion::identity(), NavArea::Obstacle);
        settings.cellSize = 0.5f;
        settings.agentRadius = 1.0f;
        settings.agentHeight = 2.0f;
        settings.tileSize = 48;
    }
    // Whether a point lies in the wall's footprint.
    static bool InWall(const Vector3& p) {
        return std::fabs(p.x - kWallCenter.x) < kWallSize.x * 0.5f &&
               std::fabs(p.z - kWallCenter.z) < kWallSize.z * 0.5f;
    }
    NavGeometry geometry;
    NavBuildSettings settings;
};

// Building the mesh is the costly part, so it happens once in SetUpTestSuite and the tests share
// the result.
class NavigationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        // The static pointer takes over ownership from the unique_ptr; TearDownTestSuite deletes
        // it.
        mesh = NavMesh::Build(scene->geometry, scene->settings, error).release();
        ASSERT_NE(mesh, nullptr) << error;
    }
    static void TearDownTestSuite() {
        delete mesh;
        mesh = nullptr;
    }
    static inline NavScene* scene = new NavScene();
    static inline NavMesh* mesh = nullptr;
};

TEST_F(NavigationTest, APathGoesRoundTheObstacle) {
    std::vector<Vector3> corners;
    ASSERT_TRUE(mesh->FindPath({30, 0, 50}, {70, 0, 50}, corners));
    // Start, goal and at least one turn at an end of the wall; an unobstructed path would have
    // only two corners.
    ASSERT_GE(corners.size(), 3u);
    EXPECT_NEAR(corners.front().x, 30.0f, 0.1f);
    EXPECT_NEAR(corners.back().x, 70.0f, 0.1f);
    // The surface follows the slope (0.4 m per 2 m sample).
    EXPECT_NEAR(corners.back().y, 70.0f / 2.0f * 20.0f / 65535.0f * 10.0f, 0.5f);
    float length = 0.0f;
    for (std::size_t i = 1; i < corners.size(); ++i) {
        const Vector3 a = corners[i - 1];
        const Vector3 b = corners[i];
        length += Vector3::Distance(a, b);
        // Samples each segment at about every hundredth of its length, since corners clear of the
        // wall do not prove that the line between them is.
        for (float t = 0.0f; t <= 1.0f; t += 0.01f) {
            ASSERT_FALSE(NavScene::InWall(Vector3::Lerp(a, b, t)));
        }
    }
    // Passing an end of the wall means about 20 m across and 20 m along on each side: 2 * 28.3 =
    // 56.6 m, less 1 m of tolerance. The direct line is only 40 m.
    EXPECT_GT(length, 2.0f * std::hypot(20.0f, 20.0f) - 1.0f);
}

TEST_F(NavigationTest, AnAgentFollowsItsPathAndStopsAtTheDestination) {
    NavCrowd crowd(*mesh);
    NavAgent* agent = crowd.CreateAgent({.position = {30, 0, 50}, .radius = 1.0f, .height = 2.0f});
    ASSERT_NE(agent, nullptr);
    const Vector3 goal{70, 0, 50};
    // This only accepts the request. The path is found in the next Update, so it is still pending
    // here.
    ASSERT_TRUE(agent->SetDestination(goal));
    EXPECT_TRUE(agent->pathPending());
    crowd.Update(0.02f);
    EXPECT_FALSE(agent->pathPending());
    ASSERT_TRUE(agent->hasPath());
    // The first corner is at an end of the wall, not the goal behind it.
    EXPECT_GT(std::fabs(agent->steeringTarget().z - 50.0f), 19.0f);
    float last = agent->remainingDistance();
    EXPECT_GT(last, 50.0f);
    // 30 rounds of 50 steps of 0.02 s make 30 simulated seconds. The wall is checked at every
    // step, the progress once per second.
    for (int second = 0; second < 30; ++second) {
        for (int i = 0; i < 50; ++i) {
            crowd.Update(0.02f);
            ASSERT_FALSE(NavScene::InWall(agent->position()));
        }
        const float now = agent->remainingDistance();
        // Within the last metre the agent slows and settles, so the distance need not keep falling
        // there.
        if (last > 1.0f) {
            EXPECT_LT(now, last) << "after " << second + 1 << " s";
        }
        last = now;
    }
    EXPECT_LT(last, 1.0f);
    const Vector3 p = agent->position();
    EXPECT_LT(std::hypot(p.x - goal.x, p.z - goal.z), 1.0f);
    EXPECT_LT(agent->velocity().magnitude(), 0.5f);
}

TEST_F(NavigationTest, ADisabledAgentDoesNotMove) {
    NavCrowd crowd(*mesh);
    NavAgent* agent = crowd.CreateAgent({.position = {30, 0, 50}, .radius = 1.0f, .height = 2.0f});
    ASSERT_NE(agent, nullptr);
    // The destination is given before disabling, so the agent has somewhere to go and stands still
    // only because it is disabled.
    agent->SetDestination({30, 0, 20});
    agent->SetEnabled(false);
    const Vector3 start = agent->position();
    for (int i = 0; i < 100; ++i) {
        crowd.Update(0.02f);
    }
    EXPECT_EQ(agent->position(), start);
    EXPECT_FALSE(agent->hasPath());
    EXPECT_EQ(agent->velocity(), Vector3::zero());
    // Enabled again it resumes toward its destination.
    agent->SetEnabled(true);
    for (int i = 0; i < 100; ++i) {
        crowd.Update(0.02f);
    }
    // The goal lies toward smaller z, so progress lowers it; the 100 steps are 2 s.
    EXPECT_LT(agent->position().z, start.z - 5.0f);
}

TEST_F(NavigationTest, TheOwnersVelocitySetsTheSpeedAlongThePath) {
    NavCrowd crowd(*mesh);
    // The agent's own speed of 10 is well above the 2 m/s set below, so the distance covered tells
    // which of the two applies.
    NavAgent* agent = crowd.CreateAgent(
        {.position = {20, 0, 20}, .radius = 1.0f, .height = 2.0f, .speed = 10.0f});
    ASSERT_NE(agent, nullptr);
    agent->SetDestination({20, 0, 90});
    // The first update finds the path, without which there is no steering target to aim at. The
    // start is measured after it.
    crowd.Update(0.02f);
    const Vector3 start = agent->position();
    for (int i = 0; i < 100; ++i) {
        // Aimed anew before each update, because both the position and the next corner can change.
        agent->SetVelocity((agent->steeringTarget() - agent->position()).normalized() * 2.0f);
        crowd.Update(0.02f);
    }
    // 100 steps of 0.02 s at 2 m/s give 4 m; at the agent's own speed it would be near 20 m.
    EXPECT_NEAR(Vector3::Distance(agent->position(), start), 4.0f, 0.3f);
    EXPECT_NEAR(agent->velocity().magnitude(), 2.0f, 0.1f);
}

TEST_F(NavigationTest, WarpPlacesTheAgentOnTheMeshAtOnce) {
    NavCrowd crowd(*mesh);
    NavAgent* agent = crowd.CreateAgent({.position = {30, 0, 50}, .radius = 1.0f, .height = 2.0f});
    ASSERT_NE(agent, nullptr);
    // The target hangs 20 m up, so a height below 5 shows that the agent was put down on the mesh
    // instead of at the given point.
    ASSERT_TRUE(agent->Warp({80, 20, 80}));
    EXPECT_NEAR(agent->position().x, 80.0f, 0.5f);
    EXPECT_LT(agent->position().y, 5.0f);
    // 400 m outside the map there is no mesh to stand on: Warp reports false and CreateAgent gives
    // null.
    EXPECT_FALSE(agent->Warp({500, 0, 500}));
    EXPECT_EQ(crowd.CreateAgent({.position = {500, 0, 500}}), nullptr);
}

TEST(NavMeshBuild, UnusableGeometryIsAnErrorNotACrash) {
    struct Case {
        const char* name;
        NavGeometry geometry;
    };
    // Each case starts with empty geometry, and the first one is left that way.
    std::vector<Case> cases(4);
    cases[0].name = "empty";
    cases[1].name = "only obstacles";
    cases[1].geometry.AddBox({0, 0, 0}, {10, 1, 10}, Quaternion::identity(), NavArea::Obstacle);
    cases[2].name = "not finite";
    cases[2].geometry.AddBox({0, std::nanf(""), 0}, {10, 1, 10}, Quaternion::identity(),
                             NavArea::Walkable);
    cases[3].name = "index out of range";
    cases[3].geometry.AddBox({0, 0, 0}, {10, 1, 10}, Quaternion::identity(), NavArea::Walkable);
    // Starts from a valid box and points its last index far past the box's few vertices.
    cases[3].geometry.indices.back() = 1000;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::string error;
        EXPECT_EQ(NavMesh::Build(k.geometry, NavBuildSettings{}, error), nullptr);
        EXPECT_FALSE(error.empty());
    }
}

TEST(NavMeshCache, ASecondLoadReadsTheCachedMeshAndChangedInputsRebuild) {
    const fs::path dir = fs::path(RS_TEST_OUTPUT_DIR) / "navcache";
    // Files left by an earlier run would turn the first load into a cache hit.
    fs::remove_all(dir);
    NavScene scene;
    std::string error;
    // Starts as the opposite of what is expected, so the check also shows that the call wrote it.
    bool cached = true;
    auto first = NavMesh::LoadOrBuild(scene.geometry, scene.settings, dir, error, &cached);
    ASSERT_NE(first, nullptr) << error;
    EXPECT_FALSE(cached);
    auto second = NavMesh::LoadOrBuild(scene.geometry, scene.settings, dir, error, &cached);
    ASSERT_NE(second, nullptr) << error;
    EXPECT_TRUE(cached);
    EXPECT_EQ(second->polygonCount(), first->polygonCount());
    std::vector<Vector3> a;
    std::vector<Vector3> b;
    ASSERT_TRUE(first->FindPath({30, 0, 50}, {70, 0, 50}, a));
    ASSERT_TRUE(second->FindPath({30, 0, 50}, {70, 0, 50}, b));
    // Compared without tolerance: a mesh read from the cache must give the very same corners as
    // the one built.
    EXPECT_EQ(a, b);

    // Other inputs, another key.
    scene.settings.agentRadius = 1.5f;
    // Only the flag and the new file matter here, so the mesh is dropped.
    NavMesh::LoadOrBuild(scene.geometry, scene.settings, dir, error, &cached);
    EXPECT_FALSE(cached);
    // One file per set of inputs: the first agent radius and the changed one.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 2);

    // A damaged cache file is rebuilt, and rewritten.
    for (const auto& entry : fs::directory_iterator(dir)) {
        // Opening for both reading and writing keeps the contents, so seven bytes change in the
        // middle and the file keeps its length. Every file is damaged, so it does not matter which
        // one belongs to the current settings.
        std::fstream f(entry.path(), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(200);
        f.write("garbage", 7);
    }
    auto rebuilt = NavMesh::LoadOrBuild(scene.geometry, scene.settings, dir, error, &cached);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_FALSE(cached);
    // A hit now shows that the rebuild also replaced the damaged file.
    NavMesh::LoadOrBuild(scene.geometry, scene.settings, dir, error, &cached);
    EXPECT_TRUE(cached);
}

}  // namespace
}  // namespace engine
