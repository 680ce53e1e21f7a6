// The rendering layer's scene components: mesh renderers, cameras, skies, the sun, the
// scene's environment (ambient light and fog) and particle systems. Live ones join their
// world's RenderScene; RenderWorld(world) draws what that world's cameras see, in the frame's
// render step (engine/app/MediaSystem).
//
// Template names: "MeshRenderer", "Camera", "Skybox", "DirectionalLight", "Environment",
// "ParticleSystem". Meshes by resource path: "Primitives/Box", "Primitives/Sphere",
// "Primitives/Cylinder", "Primitives/Cone", "Primitives/Capsule", "Primitives/Plane",
// "Primitives/Quad"; textures: "Textures/terrain" (a PNG in assets/ or the generated folder).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/AssetRef.h"
#include "engine/render/CameraView.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Particles.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Sky.h"
#include "engine/scene/Scene.h"

namespace engine {

// Draws a mesh with its own material instance.
class MeshRenderer : public Component {
public:
    // Authored: the mesh, and the starting values of this renderer's material.
    Asset<Mesh> mesh;
    ShaderKind shader = ShaderKind::Lit;
    Asset<Texture> mainTexture;
    Color mainColor = Color::white();
    Color emissionColor = Color::black();
    Vector2 mainTextureScale = {1.0f, 1.0f};
    Asset<Texture> detailTexture;
    float detailScale = 0.25f;
    bool receiveFog = true;

    static void DescribeFields(FieldTable& t);
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // This renderer's material: changing it changes this renderer only.
    Material& material() { return _material; }
    const Material& material() const { return _material; }
    // The mesh drawn (a run-time mesh may replace the authored one).
    const std::shared_ptr<Mesh>& sharedMesh() const { return _mesh; }
    void SetMesh(std::shared_ptr<Mesh> m) { _mesh = std::move(m); }
    // World-space box of the mesh under the transform.
    Bounds bounds() const;

private:
    friend struct RenderScene;
    Material _material;
    std::shared_ptr<Mesh> _mesh;
    std::int32_t _sceneIndex = -1;  // place in its world's RenderScene::renderers, or -1
};

class Camera : public Component {
public:
    float fieldOfView = 60.0f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    Rect viewport = {0.0f, 0.0f, 1.0f, 1.0f};
    // Cameras draw in increasing depth; the highest-depth live camera draws last.
    float depth = 0.0f;
    ClearMode clearMode = ClearMode::Sky;
    Color backgroundColor = Color(0.19f, 0.3f, 0.47f);
    std::uint32_t cullingMask = 0xffffffffu;
    bool orthographic = false;
    float orthographicSize = 5.0f;
    // The camera main() prefers.
    bool isMain = true;

    static void DescribeFields(FieldTable& t);
    void OnEnable() override;
    void OnDisable() override;

    // The sky this camera clears to; shared, so one camera can hand it to another.
    const std::shared_ptr<Sky>& sky() const { return _sky; }
    void SetSky(std::shared_ptr<Sky> s) { _sky = std::move(s); }

    // The camera's geometry now (its transform, settings and the screen size).
    CameraView view() const;
    Rect pixelRect() const { return view().pixelRect(); }
    float aspect() const { return view().aspect(); }
    // Pixels from the bottom-left corner, z = distance in front of the camera.
    Vector3 WorldToScreenPoint(const Vector3& p) const { return view().WorldToScreenPoint(p); }
    Vector3 WorldToViewportPoint(const Vector3& p) const { return view().WorldToViewportPoint(p); }
    Vector3 ScreenToWorldPoint(const Vector3& p) const { return view().ScreenToWorldPoint(p); }
    Vector3 ViewportToWorldPoint(const Vector3& p) const { return view().ViewportToWorldPoint(p); }
    Ray ScreenPointToRay(const Vector2& p) const { return view().ScreenPointToRay(p); }
    Ray ViewportPointToRay(const Vector2& p) const { return view().ViewportPointToRay(p); }

    // The world's live camera marked isMain (the first one), else its first live camera;
    // none without cameras.
    static Camera* main(const World& world);
    // The live cameras of a world, in the order they became live.
    static std::span<Camera* const> all(const World& world);

private:
    std::shared_ptr<Sky> _sky;
};

// Authors a sky and gives it to the Camera on the same object when it wakes.
class Skybox : public Component {
public:
    SkyKind kind = SkyKind::Gradient;
    Color topColor = Sky().topColor;
    Color horizonColor = Sky().horizonColor;
    Color bottomColor = Sky().bottomColor;
    float exponent = Sky().exponent;
    float sunSize = Sky().sunSize;
    Color sunColor = Sky().sunColor;
    // Cube: six textures in CubeFace order (+x, -x, +y, -y, +z, -z).
    std::vector<Asset<Texture>> faces;
    Color tint = Color::white();

    static void DescribeFields(FieldTable& t);
    void Awake() override;
    const std::shared_ptr<Sky>& sky() const { return _sky; }

private:
    std::shared_ptr<Sky> _sky;
};

// The sun: its light travels along the object's forward. The last one enabled wins.
class DirectionalLight : public Component {
public:
    Color color = RenderSettings().sunColor;
    float intensity = 1.0f;

    static void DescribeFields(FieldTable& t);
    void OnEnable() override { Apply(); }
    void LateUpdate() override { Apply(); }

private:
    void Apply();
};

// A map's ambient light and fog, applied when it becomes live.
class Environment : public Component {
public:
    Color ambientLight = RenderSettings().ambientLight;
    bool fog = true;
    FogMode fogMode = FogMode::Linear;
    Color fogColor = RenderSettings().fogColor;
    float fogStartDistance = RenderSettings().fogStartDistance;
    float fogEndDistance = RenderSettings().fogEndDistance;
    float fogDensity = RenderSettings().fogDensity;

    static void DescribeFields(FieldTable& t);
    void OnEnable() override;
};

// A particle system on a scene object: the simulation's settings are its fields, it advances
// every frame with the object's transform and draws with its own material.
class ParticleSystem : public Component, public ParticleSimulation {
public:
    ShaderKind shader = ShaderKind::Particle;
    Asset<Texture> texture;  // none: a soft round dot
    Color tint = Color::white();
    Color colorStart = Color::white();  // colour over the lifetime, from birth...
    Color colorEnd = Color::white();    // ...to death

    static void DescribeFields(FieldTable& t);
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    const Material& material() const { return _material; }
    Material& material() { return _material; }

private:
    Material _material{ShaderKind::Particle};
};

// What one world draws: its live renderers, cameras and particle systems, in the order they
// became live, and its lighting. Made on first use (World::Ensure).
struct RenderScene {
    // Renderers join and leave in constant time (a match creates and destroys thousands);
    // leaving moves the last one into the gap, so their order is not kept.
    std::vector<MeshRenderer*> renderers;
    void Add(MeshRenderer* r);
    void Remove(MeshRenderer* r);
    std::vector<Camera*> cameras;
    std::vector<ParticleSystem*> particles;
    RenderSettings settings;
};

// Registers the component types above with the component registry and the asset loaders
// for meshes and textures with the current asset database (idempotent).
void RegisterRenderComponents();
void RegisterRenderAssetLoaders(class AssetDatabase& db);

// Draws one frame of everything the world's live cameras see (null device: statistics only).
void RenderWorld(World& world);

}  // namespace engine

RS_ENUM_NAMES(engine::ShaderKind, {"Lit", 0}, {"Unlit", 1}, {"Transparent", 2}, {"Terrain", 3},
              {"Particle", 4}, {"ParticleAdditive", 5});
RS_ENUM_NAMES(engine::ClearMode, {"Sky", 0}, {"SolidColor", 1}, {"DepthOnly", 2}, {"Nothing", 3});
RS_ENUM_NAMES(engine::SkyKind, {"Gradient", 0}, {"Cube", 1});
RS_ENUM_NAMES(engine::FogMode, {"Linear", 0}, {"Exponential", 1}, {"ExponentialSquared", 2});
RS_ENUM_NAMES(engine::SimulationSpace, {"Local", 0}, {"World", 1});
