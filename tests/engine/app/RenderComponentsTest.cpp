// The render and audio components in a headless world: templates, camera queries, material
// instances, sky hand-over, particles and sound timing through the frame loop.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/app/App.h"
#include "engine/app/MediaSystem.h"
#include "engine/assets/Assets.h"
#include "engine/audio/SoundComponents.h"
#include "engine/render/Render.h"
#include "engine/render/RenderComponents.h"
#include "engine/time/Time.h"

// Pointers below are checked by ASSERTs the optimiser cannot see through.
#pragma GCC diagnostic ignored "-Wnull-dereference"

namespace engine {
namespace {

// Spawns a template with a renderer, camera, sky, listener, particles and sound into a headless
// world and checks each component after a known amount of simulated time. The fixture writes this
// template and a short sound to a folder of its own, connects an asset database to the world and
// puts the media system in the frame loop. Tests call Spawn for a copy, Frames to advance time,
// then read the components, the drawing counts or the database's errors. The texture named here is
// not written, which one test relies on.
const char* const kTower = R"({
  "name": "Tower",
  "components": [{"type": "MeshRenderer", "fields": {
      "mesh": "Primitives/Cylinder", "mainColor": "#FF0000", "emissionColor": [0, 0, 0.5]}}],
  "children": [
    {"name": "eye", "position": [0, 10, 0], "rotation": [10, 45, 0], "components": [
      {"type": "Camera", "fields": {"fieldOfView": 40, "farClipPlane": 800}},
      {"type": "Skybox", "fields": {"topColor": "#0000FF", "sunSize": 0}},
      {"type": "SoundListener"}]},
    {"name": "smoke", "components": [{"type": "ParticleSystem", "fields": {
      "emissionRate": 50, "startLifetime": 1, "loop": true, "simulationSpace": "World"}}]},
    {"name": "horn", "components": [{"type": "SoundSource", "fields": {
      "clip": "Sounds/beep", "playOnAwake": true, "spatialBlend": 1}}]},
    {"name": "flag", "components": [{"type": "MeshRenderer", "fields": {
      "mesh": "Primitives/Quad", "mainTexture": "Textures/missing"}}]}
  ]
})";

// Sets up a fresh folder, database, world and loop for each test on the null graphics and audio
// devices. The database is declared before the world and so outlives it at teardown.
struct RenderWorldFixture : ::testing::Test {
    std::filesystem::path root;
    std::unique_ptr<AssetDatabase> db;
    std::unique_ptr<World> world;
    std::unique_ptr<FrameLoop> loop;
    std::unique_ptr<MediaSystem> media;

    RenderWorldFixture() {
        RegisterEngineComponents();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = std::filesystem::path(RS_TEST_OUTPUT_DIR) / "assets" / info->name();
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "templates");
        std::filesystem::create_directories(root / "Sounds");
        std::ofstream(root / "templates" / "Tower.json") << kTower;
        // 4410 mono samples at 44100 Hz last 0.1 s, the length the sound test counts its frames
        // against.
        AudioClip::Create("beep", std::vector<std::int16_t>(4410, 1000), 1, 44100)
            ->SaveWav((root / "Sounds" / "beep.wav").string());
        db = std::make_unique<AssetDatabase>(root);
        // The media loaders are registered before a template is loaded, since the template's mesh,
        // texture and clip fields are resolved through this database.
        RegisterMediaLoaders(*db);
        world = std::make_unique<World>();
        db->Serve(*world);
        loop = std::make_unique<FrameLoop>(*world);
        media = std::make_unique<MediaSystem>(*world);
        loop->AddSystem(*media, FrameOrder::Media);
        Graphics::Initialize(GraphicsDevice::Null);
        Audio::Initialize(AudioDevice::Null);
        Clock::Reset();
    }
    ~RenderWorldFixture() override {
        // The loop refers to the world, so it goes first.
        loop.reset();
        world.reset();
        Clock::Reset();
        // The media step moved the process's one listener to this world's camera.
        Audio::SetListener(Vector3::zero(), Quaternion::identity());
    }

    // Puts a new copy at z = 50. A template that fails to load is recorded as a failure and gives
    // null, so callers assert on the result before using it.
    SceneObject* Spawn() {
        SceneObject* t = db->LoadTemplate("Tower");
        EXPECT_NE(t, nullptr);
        return t ? world->Instantiate(*t, Vector3(0, 0, 50), Quaternion::identity()) : nullptr;
    }
    // Each frame is 0.02 s, so 50 of them make one simulated second.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            loop->Step(0.02f);
        }
    }
};

TEST_F(RenderWorldFixture, TemplateRenderersGetTheirOwnMaterialInstances) {
    SceneObject* a = Spawn();
    SceneObject* b = Spawn();
    ASSERT_TRUE(a && b);
    auto* ra = a->GetComponent<MeshRenderer>();
    auto* rb = b->GetComponent<MeshRenderer>();
    ASSERT_TRUE(ra && rb);
    // The hex string and the three-number array in the template are two spellings of a colour, and
    // both must arrive.
    EXPECT_EQ(ra->material().mainColor, Color::red());
    EXPECT_EQ(ra->material().emissionColor, Color(0, 0, 0.5f));
    ASSERT_TRUE(ra->sharedMesh());
    EXPECT_EQ(ra->sharedMesh()->name, "Cylinder");
    // If the two copies shared one material, this write would turn the second tower green too.
    ra->material().mainColor = Color::green();
    EXPECT_EQ(rb->material().mainColor, Color::red());
    Frames(1);
    // Each tower brings its own eye, so two copies mean two cameras drawn in the frame.
    EXPECT_EQ(Graphics::stats().cameras, 2);
}

TEST_F(RenderWorldFixture, MissingTextureIsReportedAndShownAsThePlaceholder) {
    SceneObject* a = Spawn();
    ASSERT_TRUE(a);
    auto* flag = a->transform().Find("flag")->object().GetComponent<MeshRenderer>();
    ASSERT_TRUE(flag && flag->material().mainTexture);
    EXPECT_TRUE(flag->material().mainTexture->isPlaceholder());
    ASSERT_FALSE(db->errors().empty());
    // The loading error is the last one in the list and names the path that was asked for.
    EXPECT_NE(db->errors().back().ToString().find("Textures/missing"), std::string::npos);
}

TEST_F(RenderWorldFixture, CameraComponentAnswersQueriesFromItsTransform) {
    SceneObject* a = Spawn();
    ASSERT_TRUE(a);
    auto* cam = a->transform().Find("eye")->object().GetComponent<Camera>();
    ASSERT_TRUE(cam);
    EXPECT_EQ(Camera::main(*world), cam);
    const Transform& eye = cam->transform();
    // A point 3 right, 2 down and 40 ahead in the eye's own axes, so the result doesn't depend on
    // the template's tilt and turn.
    const Vector3 target = eye.position() + eye.rotation() * Vector3(3, -2, 40);
    const Vector3 s = cam->WorldToScreenPoint(target);
    // The screen point's z is the depth along the view axis, not the distance to the point, which
    // would be about 40.16.
    EXPECT_NEAR(s.z, 40.0f, 1e-3f);
    const Ray r = cam->ScreenPointToRay({s.x, s.y});
    // Takes the point on the ray nearest to the target by projecting the target onto the
    // direction. It meets the target only if the ray really passes through it.
    const Vector3 back = r.GetPoint(Vector3::Dot(target - r.origin, r.direction));
    EXPECT_NEAR(Vector3::Distance(back, target), 0.0f, 1e-2f);
    // Feeding the screen point back with its depth must undo the projection.
    EXPECT_NEAR(Vector3::Distance(cam->ScreenToWorldPoint(s), target), 0.0f, 1e-2f);
    EXPECT_FLOAT_EQ(cam->view().fieldOfView, 40.0f);
    EXPECT_FLOAT_EQ(cam->view().screenSize.x, static_cast<float>(Screen::width()));
}

TEST_F(RenderWorldFixture, SkyIsGivenToTheCameraAndCanBeHandedOn) {
    SceneObject* a = Spawn();
    ASSERT_TRUE(a);
    auto* cam = a->transform().Find("eye")->object().GetComponent<Camera>();
    ASSERT_TRUE(cam && cam->sky());
    EXPECT_EQ(cam->sky()->topColor, Color::blue());
    SceneObject* rig = world->CreateObject("rig");
    auto* other = rig->AddComponent<Camera>();
    // A camera without a Skybox beside it starts with no sky, so what it has later can only come
    // from SetSky.
    EXPECT_FALSE(other->sky());
    other->SetSky(cam->sky());
    // Compares addresses: the sky is shared between the two cameras, not copied.
    EXPECT_EQ(other->sky().get(), cam->sky().get());
}

TEST_F(RenderWorldFixture, ParticleSystemRunsWithTheFrameAndFinishesAfterStop) {
    SceneObject* a = Spawn();
    ASSERT_TRUE(a);
    auto* ps = a->transform().Find("smoke")->object().GetComponent<ParticleSystem>();
    ASSERT_TRUE(ps);
    // 60 frames are 1.2 s, longer than the 1 s lifetime, so births and deaths balance at 50 per
    // second times 1 s, or about 50 particles.
    Frames(60);
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_NEAR(ps->particleCount(), 50, 3);
    EXPECT_EQ(Graphics::stats().particlesDrawn, ps->particleCount()) << "the eye sees the smoke";
    ps->Stop();
    // Stop ends the emission but leaves the living particles alone. After 0.5 s some must remain;
    // after 1.1 s in total the youngest has passed its 1 s lifetime.
    Frames(25);
    EXPECT_GT(ps->particleCount(), 0);
    Frames(30);
    EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(RenderWorldFixture, SoundSourcePlaysOnAwakeAndStopsWhenItsClipEnds) {
    SceneObject* a = Spawn();
    ASSERT_TRUE(a);
    auto* horn = a->transform().Find("horn")->object().GetComponent<SoundSource>();
    ASSERT_TRUE(horn);
    Frames(1);
    EXPECT_TRUE(horn->isPlaying());
    Frames(6);  // 0.12 s of a 0.1 s clip
    EXPECT_FALSE(horn->isPlaying());
    // A source that ended by itself can be started again. This also gives the destroy below a
    // playing sound to silence.
    horn->Play();
    EXPECT_TRUE(horn->isPlaying());
    world->Destroy(a);
    // Destroy takes effect during a frame, so one step is needed before the sound is gone from the
    // count.
    Frames(1);
    EXPECT_EQ(Audio::playingCount(), 0);
}

TEST_F(RenderWorldFixture, MissingClipIsReportedAndPlaysAsSilence) {
    SceneObject* o = world->CreateObject("speaker");
    auto* s = o->AddComponent<SoundSource>();
    s->clip.SetPath("Sounds/none");
    // Sets the path and resolves it by hand, the work that loading a template does for the other
    // sources.
    db->Resolve(s->clip);
    s->Play();
    // Play on a clip that could not be found must not leave the source marked as playing.
    EXPECT_FALSE(s->isPlaying());
    ASSERT_FALSE(db->errors().empty());
    EXPECT_NE(db->errors().back().ToString().find("Sounds/none"), std::string::npos);
}

}  // namespace
}  // namespace engine
