// The navigation components on a small map: ground and a wall as colliders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "engine/nav/Nav.h"
#include "engine/physics/Physics.h"
#include "engine/time/Time.h"

namespace engine {
namespace {

// Builds a world whose ground has its top at y = 0 and spans 0..100 in x and z, with a wall over x
// = 48..52 and z = 30..70. Physics and navigation advance together through the frame loop.
class NavComponentsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterPhysicsComponents();
        RegisterNavigationComponents();
    }
    void SetUp() override {
        Clock::Reset();
        loop.AddSystem(physics);
        Box("Ground", {50, -0.5f, 50}, {100, 1, 100}, NavContribution::Walkable);
        Box("Wall", {50, 3, 50}, {4, 6, 40}, NavContribution::Obstacle);
        SceneObject* map = world.CreateObject("Map");
        // The object stays inactive until the surface has its cell and agent sizes, so activation
        // finds them set. The colliders are already in the world by then.
        map->SetActive(false);
        auto* surface = map->AddComponent<NavMeshSurface>();
        surface->cellSize = 0.5f;
        surface->agentRadius = 1.0f;
        surface->agentHeight = 2.0f;
        map->SetActive(true);
    }
    void TearDown() override { loop.RemoveSystem(physics); }
    // Configures the collider and its contributor while the object is inactive, then activates
    // both at once with their final values.
    void Box(const char* name, const Vector3& at, const Vector3& size, NavContribution use) {
        SceneObject* o = world.CreateObject(name);
        o->SetActive(false);
        o->transform().SetPosition(at);
        auto* box = o->AddComponent<BoxCollider>();
        box->size = size;
        o->AddComponent<NavContributor>()->contribution = use;
        o->SetActive(true);
    }
    NavAgentComponent* Agent(const Vector3& at) {
        SceneObject* o = world.CreateObject("Vehicle");
        o->SetActive(false);
        o->transform().SetPosition(at);
        auto* agent = o->AddComponent<NavAgentComponent>();
        // Radius and height match those the surface is built for; a wider agent could scrape the
        // wall on paths that the mesh allows.
        agent->radius = 1.0f;
        agent->height = 2.0f;
        o->SetActive(true);
        return agent;
    }
    // Advances in fixed steps of 1/60 s. Rounding in the sum of t may shift the number of steps by
    // one, so tests must not count on an exact number.
    void Run(float seconds) {
        for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f) {
            loop.Step(1.0f / 60.0f);
        }
    }
    // Physics and loop are constructed from world, so world is declared first: members are built
    // in this order and destroyed in reverse.
    World world;
    PhysicsSystem physics{world};
    FrameLoop loop{world};
};

TEST_F(NavComponentsTest, AnAgentDrivesItsObjectRoundTheWallToItsDestination) {
    NavAgentComponent* agent = Agent({30, 0, 50});
    agent->SetDestination({70, 0, 50});  // before the mesh exists: kept until it does
    EXPECT_TRUE(agent->pathPending());
    Run(0.1f);
    ASSERT_NE(NavMeshSurface::current(world)->mesh(), nullptr);
    ASSERT_NE(agent->agent(), nullptr);
    // The straight line is 40 m. Round an end of the wall with 1 m of clearance it is about 60 m,
    // so more than 50 shows that the path takes the detour.
    EXPECT_GT(agent->remainingDistance(), 50.0f);
    float closest = 100.0f;
    // Looks once per simulated second, for 30 s at most, and stops as soon as the object is within
    // 1 m of the goal.
    for (int i = 0; i < 30 && closest > 1.0f; ++i) {
        Run(1.0f);
        const Vector3 p = agent->transform().position();
        closest = std::hypot(p.x - 70.0f, p.z - 50.0f);
        // Half the wall's 4 m by 40 m footprint on each side of its centre.
        EXPECT_FALSE(std::fabs(p.x - 50.0f) < 2.0f && std::fabs(p.z - 50.0f) < 20.0f);
    }
    EXPECT_LT(closest, 1.0f);
    EXPECT_LT(agent->remainingDistance(), 1.0f);
}

TEST_F(NavComponentsTest, ADisabledAgentComponentKeepsItsObjectStill) {
    // The way from z = 20 to z = 80 at x = 30 is clear of the wall, so only the disabling can hold
    // the object back.
    NavAgentComponent* agent = Agent({30, 0, 20});
    Run(0.1f);
    agent->SetDestination({30, 0, 80});
    agent->SetEnabled(false);
    const Vector3 start = agent->transform().position();
    Run(2.0f);
    EXPECT_EQ(agent->transform().position(), start);
    EXPECT_FALSE(agent->hasPath());
}

// Each static collider gives the mesh what its object's contributor says; without one (or
// while it is disabled) a collider is an obstacle, and a moving body gives nothing.
TEST_F(NavComponentsTest, CollidersGiveTheMeshWhatTheirContributorSays) {
    using enum NavContribution;
    struct Case {
        const char* name;
        std::optional<NavContribution> contributor;  // none: no contributor on the object
        bool contributorEnabled;
        bool moving;
        std::size_t walkable, obstacle;  // triangles added by the collider
    };
    // A box has six faces of two triangles, so a contributing collider adds 12 to one area and
    // none to the other.
    const std::vector<Case> cases = {
        {"unmarked", std::nullopt, true, false, 0, 12},
        {"walkable", Walkable, true, false, 12, 0},
        {"obstacle", Obstacle, true, false, 0, 12},
        {"ignored", Ignore, true, false, 0, 0},
        {"disabled contributor", Walkable, false, false, 0, 12},
        {"moving body", Walkable, true, true, 0, 0},
    };
    // The areas list has one entry per triangle, so counting entries counts triangles.
    auto count = [](const NavGeometry& g, NavArea area) {
        return static_cast<std::size_t>(std::count(g.areas.begin(), g.areas.end(), area));
    };
    NavMeshSurface* surface = NavMeshSurface::current(world);
    ASSERT_NE(surface, nullptr);
    // Ground and wall are already in the geometry. Subtracting this baseline leaves what the
    // case's own collider added.
    const NavGeometry before = surface->CollectGeometry();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        SceneObject* o = world.CreateObject(k.name);
        o->SetActive(false);
        o->transform().SetPosition({20, 1, 20});
        o->AddComponent<BoxCollider>()->size = {2, 2, 2};
        if (k.contributor) {
            auto* contributor = o->AddComponent<NavContributor>();
            contributor->contribution = *k.contributor;
            contributor->SetEnabled(k.contributorEnabled);
        }
        // The body is added to a collider marked walkable, which shows that moving outranks the
        // contributor.
        if (k.moving) {
            o->AddComponent<RigidbodyComponent>();
        }
        o->SetActive(true);
        const NavGeometry g = surface->CollectGeometry();
        EXPECT_EQ(count(g, NavArea::Walkable) - count(before, NavArea::Walkable), k.walkable);
        EXPECT_EQ(count(g, NavArea::Obstacle) - count(before, NavArea::Obstacle), k.obstacle);
        world.Destroy(o);
        // The baseline is taken only once, so the destroyed object has to be gone before the next
        // case; if it lingered, its 12 triangles would count there too.
        loop.Step(1.0f / 60.0f);
    }
}

}  // namespace
}  // namespace engine
