/*
 * Links scene components to the drawing service. Renderers, cameras and particle systems put raw
 * pointers to themselves into their world's RenderScene when enabled and take them out when
 * disabled, so a component must leave before it is destroyed. Authored fields reach the drawing as
 * copies: Awake fills materials, skies and the colour gradient, while the light and the
 * environment write into the scene's shared RenderSettings. RenderWorld then gathers the drawable
 * entries into one RenderList and passes it to Graphics once per enabled camera, in order of
 * depth. The two Register functions supply the component names and the mesh and texture loaders,
 * which report a failed path and answer with a placeholder.
 */
#include "engine/render/RenderComponents.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <functional>
#include <map>

#include "engine/assets/Assets.h"
#include "engine/platform/Screen.h"
#include "engine/render/HeightmapTerrain.h"
#include "engine/time/Time.h"

namespace engine {

namespace {

template <class T>
void Enlist(std::vector<T*>& list, T* item) {
    // Enlisting twice must not draw an item twice. The search is linear, which suits the short
    // camera and particle lists; renderers use RenderScene::Add instead.
    if (std::find(list.begin(), list.end(), item) == list.end()) {
        list.push_back(item);
    }
}

template <class T>
void Unlist(std::vector<T*>& list, T* item) {
    // Keeps the order of the remaining items, which Camera::main and the drawing of equal-depth
    // cameras rely on. An item that is not listed changes nothing.
    std::erase(list, item);
}

// The simulation's settings live in a base class; the field table wants members of the
// component itself.
template <class M>
M ParticleSystem::*Own(M ParticleSimulation::*member) {
    // Even &ParticleSystem::loop has the type bool ParticleSimulation::*, because a member pointer
    // names the class that declares the member. The cast from base to derived is valid since every
    // ParticleSystem contains a ParticleSimulation.
    return static_cast<M ParticleSystem::*>(member);
}

// Maps full resource paths to factories, not to meshes, so no mesh is built until its path is
// asked for. The table itself is made once, on the first call.
const std::map<std::string, std::function<std::shared_ptr<Mesh>()>, std::less<>>& Primitives() {
    static const std::map<std::string, std::function<std::shared_ptr<Mesh>()>, std::less<>> p = {
        {"Primitives/Box", [] { return Mesh::CreateBox(); }},
        {"Primitives/Sphere", [] { return Mesh::CreateSphere(); }},
        {"Primitives/Cylinder", [] { return Mesh::CreateCylinder(); }},
        {"Primitives/Cone", [] { return Mesh::CreateCone(); }},
        {"Primitives/Capsule", [] { return Mesh::CreateCapsule(); }},
        {"Primitives/Plane", [] { return Mesh::CreatePlane(); }},
        {"Primitives/Quad", [] { return Mesh::CreateQuad(); }},
        {"Primitives/Tube", [] { return Mesh::CreateTube(); }},
    };
    return p;
}

}  // namespace

// --- MeshRenderer -------------------------------------------------------------------------

void MeshRenderer::DescribeFields(FieldTable& t) {
    t.Add("mesh", &MeshRenderer::mesh);
    t.Add("shader", &MeshRenderer::shader);
    t.Add("mainTexture", &MeshRenderer::mainTexture);
    t.Add("mainColor", &MeshRenderer::mainColor);
    t.Add("emissionColor", &MeshRenderer::emissionColor);
    t.Add("mainTextureScale", &MeshRenderer::mainTextureScale);
    t.Add("detailTexture", &MeshRenderer::detailTexture);
    t.Add("detailScale", &MeshRenderer::detailScale);
    t.Add("receiveFog", &MeshRenderer::receiveFog);
}

// The material is filled once from the authored fields. Changing a field such as mainColor
// afterwards does not reach the drawing; change material() instead.
void MeshRenderer::Awake() {
    _material.shader = shader;
    _material.mainTexture = mainTexture.shared();
    _material.mainColor = mainColor;
    _material.emissionColor = emissionColor;
    _material.mainTextureScale = mainTextureScale;
    _material.detailTexture = detailTexture.shared();
    _material.detailScale = detailScale;
    _material.receiveFog = receiveFog;
    // A mesh given through SetMesh before Awake stays in place of the authored one.
    if (!_mesh) {
        _mesh = mesh.shared();
    }
}

void MeshRenderer::OnEnable() {
    world()->Ensure<RenderScene>().Add(this);
}

void MeshRenderer::OnDisable() {
    world()->Ensure<RenderScene>().Remove(this);
}

// Keeps the rule that renderers[r->_sceneIndex] == r for each listed renderer. An index of 0 or
// more means it is already listed, so a second Add does nothing.
void RenderScene::Add(MeshRenderer* r) {
    if (r->_sceneIndex >= 0) {
        return;
    }
    r->_sceneIndex = static_cast<std::int32_t>(renderers.size());
    renderers.push_back(r);
}

void RenderScene::Remove(MeshRenderer* r) {
    const std::int32_t i = r->_sceneIndex;
    // Besides the -1 of an unlisted renderer, this rejects an index whose slot is out of range or
    // holds another renderer, so Remove cannot take out the wrong entry.
    if (i < 0 || static_cast<std::size_t>(i) >= renderers.size() || renderers[i] != r) {
        return;
    }
    // Swap and pop: removing B from [A, B, C, D] has i = 1, so D moves to slot 1, its index
    // changes from 3 to 1, and the list becomes [A, D, C].
    MeshRenderer* last = renderers.back();
    renderers[static_cast<std::size_t>(i)] = last;
    last->_sceneIndex = i;
    renderers.pop_back();
    // Must come after last->_sceneIndex = i: when r is itself the last entry, that line has just
    // written i into r, and r would otherwise still count as listed.
    r->_sceneIndex = -1;
}

// Computed from the current transform on each call; without a mesh the result is a default Bounds.
Bounds MeshRenderer::bounds() const {
    return _mesh ? TransformBounds(transform().localToWorldMatrix(), _mesh->bounds()) : Bounds();
}

// --- Camera -------------------------------------------------------------------------------

void Camera::DescribeFields(FieldTable& t) {
    t.Add("fieldOfView", &Camera::fieldOfView);
    t.Add("nearClipPlane", &Camera::nearClipPlane);
    t.Add("farClipPlane", &Camera::farClipPlane);
    t.Add("viewport", &Camera::viewport);
    t.Add("depth", &Camera::depth);
    t.Add("clearMode", &Camera::clearMode);
    t.Add("backgroundColor", &Camera::backgroundColor);
    t.Add("cullingMask", &Camera::cullingMask);
    t.Add("orthographic", &Camera::orthographic);
    t.Add("orthographicSize", &Camera::orthographicSize, FieldRange::NotNegative());
    t.Add("isMain", &Camera::isMain);
}

void Camera::OnEnable() {
    // A camera that is disabled and enabled again joins at the back, which can change which one
    // Camera::main returns.
    Enlist(world()->Ensure<RenderScene>().cameras, this);
}

void Camera::OnDisable() {
    Unlist(world()->Ensure<RenderScene>().cameras, this);
}

// A snapshot: later changes to the transform, the fields or the screen size show only in the next
// call.
CameraView Camera::view() const {
    CameraView v;
    v.position = transform().position();
    v.rotation = transform().rotation();
    v.fieldOfView = fieldOfView;
    v.nearClipPlane = nearClipPlane;
    v.farClipPlane = farClipPlane;
    v.orthographic = orthographic;
    v.orthographicSize = orthographicSize;
    v.viewport = viewport;
    v.screenSize = {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    return v;
}

// The span looks straight into the scene's vector, so enabling or disabling a camera while holding
// it can invalidate it. A world without a RenderScene gives an empty span, and none is created.
std::span<Camera* const> Camera::all(const World& world) {
    if (const RenderScene* rs = world.Get<RenderScene>()) {
        return rs->cameras;
    }
    return {};
}

Camera* Camera::main(const World& world) {
    const std::span<Camera* const> cameras = all(world);
    // isMain defaults to true, so among cameras left at the default the one enabled earliest wins;
    // depth plays no part.
    for (Camera* c : cameras) {
        if (c->isMain) {
            return c;
        }
    }
    return cameras.empty() ? nullptr : cameras.front();
}

// --- Skybox -------------------------------------------------------------------------------

void Skybox::DescribeFields(FieldTable& t) {
    t.Add("kind", &Skybox::kind);
    t.Add("topColor", &Skybox::topColor);
    t.Add("horizonColor", &Skybox::horizonColor);
    t.Add("bottomColor", &Skybox::bottomColor);
    t.Add("exponent", &Skybox::exponent);
    t.Add("sunSize", &Skybox::sunSize, FieldRange::NotNegative());
    t.Add("sunColor", &Skybox::sunColor);
    t.Add("faces", &Skybox::faces);
    t.Add("tint", &Skybox::tint);
}

void Skybox::Awake() {
    _sky = std::make_shared<Sky>();
    _sky->kind = kind;
    _sky->topColor = topColor;
    _sky->horizonColor = horizonColor;
    _sky->bottomColor = bottomColor;
    _sky->exponent = exponent;
    _sky->sunSize = sunSize;
    _sky->sunColor = sunColor;
    _sky->tint = tint;
    // A wrong count is only logged and waking goes on: with 4 faces, slots 0 to 3 are filled and 4
    // and 5 stay as Sky made them; with 8, the last two are ignored.
    if (kind == SkyKind::Cube && faces.size() != 6) {
        spdlog::error(
            "Skybox on \"{}\" has {} faces, a cube needs 6; the missing ones show the "
            "placeholder",
            object().name(), faces.size());
    }
    for (std::size_t i = 0; i < 6 && i < faces.size(); ++i) {
        _sky->faces[i] = faces[i].shared();
    }
    // The camera shares this Sky object rather than copying it. The lookup happens only here, so a
    // camera added to the object later must be given sky() by hand.
    if (Camera* cam = GetComponent<Camera>()) {
        cam->SetSky(_sky);
    }
}

// --- DirectionalLight and Environment ------------------------------------------------------

void DirectionalLight::DescribeFields(FieldTable& t) {
    t.Add("color", &DirectionalLight::color);
    t.Add("intensity", &DirectionalLight::intensity);
}

// Runs on enabling and again in each LateUpdate, so a turning or recoloured light is followed. All
// lights write the same three settings, so the one applied last before drawing is seen.
void DirectionalLight::Apply() {
    RenderSettings& s = world()->Ensure<RenderScene>().settings;
    s.sunDirection = transform().forward();
    s.sunColor = color;
    s.sunIntensity = intensity;
}

void Environment::DescribeFields(FieldTable& t) {
    t.Add("ambientLight", &Environment::ambientLight);
    t.Add("fog", &Environment::fog);
    t.Add("fogMode", &Environment::fogMode);
    t.Add("fogColor", &Environment::fogColor);
    t.Add("fogStartDistance", &Environment::fogStartDistance, FieldRange::NotNegative());
    t.Add("fogEndDistance", &Environment::fogEndDistance, FieldRange::NotNegative());
    t.Add("fogDensity", &Environment::fogDensity);
}

// Copied only on enabling: later edits to these fields take effect when the component is next
// enabled, and another Environment enabled later overwrites them all.
void Environment::OnEnable() {
    RenderSettings& s = world()->Ensure<RenderScene>().settings;
    s.ambientLight = ambientLight;
    s.fog = fog;
    s.fogMode = fogMode;
    s.fogColor = fogColor;
    s.fogStartDistance = fogStartDistance;
    s.fogEndDistance = fogEndDistance;
    s.fogDensity = fogDensity;
}

// --- ParticleSystem -----------------------------------------------------------------------

void ParticleSystem::DescribeFields(FieldTable& t) {
    t.Add("loop", Own(&ParticleSimulation::loop));
    t.Add("duration", Own(&ParticleSimulation::duration), FieldRange::NotNegative());
    t.Add("playOnAwake", Own(&ParticleSimulation::playOnAwake));
    t.Add("startDelay", Own(&ParticleSimulation::startDelay), FieldRange::NotNegative());
    t.Add("startLifetime", Own(&ParticleSimulation::startLifetime), FieldRange::NotNegative());
    t.Add("startLifetimeRandom", Own(&ParticleSimulation::startLifetimeRandom),
          FieldRange::NotNegative());
    t.Add("startSpeed", Own(&ParticleSimulation::startSpeed));
    t.Add("startSpeedRandom", Own(&ParticleSimulation::startSpeedRandom));
    t.Add("startSize", Own(&ParticleSimulation::startSize), FieldRange::NotNegative());
    t.Add("startSizeRandom", Own(&ParticleSimulation::startSizeRandom), FieldRange::NotNegative());
    t.Add("startRotationRandom", Own(&ParticleSimulation::startRotationRandom));
    t.Add("startColor", Own(&ParticleSimulation::startColor));
    t.Add("gravityModifier", Own(&ParticleSimulation::gravityModifier));
    t.Add("drag", Own(&ParticleSimulation::drag));
    t.Add("simulationSpace", Own(&ParticleSimulation::simulationSpace));
    t.Add("maxParticles", Own(&ParticleSimulation::maxParticles), FieldRange::NotNegative());
    t.Add("emissionRate", Own(&ParticleSimulation::emissionRate), FieldRange::NotNegative());
    t.Add("burstCount", Own(&ParticleSimulation::burstCount), FieldRange::NotNegative());
    t.Add("shapeAngle", Own(&ParticleSimulation::shapeAngle));
    t.Add("shapeRadius", Own(&ParticleSimulation::shapeRadius), FieldRange::NotNegative());
    t.Add("sizeOverLifetimeStart", Own(&ParticleSimulation::sizeOverLifetimeStart));
    t.Add("sizeOverLifetimeEnd", Own(&ParticleSimulation::sizeOverLifetimeEnd));
    t.Add("colorStart", &ParticleSystem::colorStart);
    t.Add("colorEnd", &ParticleSystem::colorEnd);
    t.Add("shader", &ParticleSystem::shader);
    t.Add("texture", &ParticleSystem::texture);
    t.Add("tint", &ParticleSystem::tint);
}

void ParticleSystem::Awake() {
    // Replaces a gradient set before Awake with a two-key blend. For more keys, set
    // colorOverLifetime after this has run.
    colorOverLifetime = ColorGradient::FromTo(colorStart, colorEnd);
    _material.shader = shader;
    _material.mainTexture = texture.shared();
    _material.mainColor = tint;
}

void ParticleSystem::Start() {
    if (playOnAwake) {
        Play();
    }
}

void ParticleSystem::OnEnable() {
    Enlist(world()->Ensure<RenderScene>().particles, this);
}

void ParticleSystem::OnDisable() {
    // Only ends the drawing; the particles stay in the simulation and are listed again with it on
    // the next enable.
    Unlist(world()->Ensure<RenderScene>().particles, this);
}

void ParticleSystem::Update() {
    Simulate(Clock::deltaTime(), transform().localToWorldMatrix());
}

// --- registration and the frame's drawing ---------------------------------------------------

void RegisterRenderComponents() {
    auto& r = ComponentRegistry::Global();
    r.Add<MeshRenderer>("MeshRenderer");
    r.Add<Camera>("Camera");
    r.Add<Skybox>("Skybox");
    r.Add<DirectionalLight>("DirectionalLight");
    r.Add<Environment>("Environment");
    r.Add<ParticleSystem>("ParticleSystem");
    r.Add<HeightmapTerrain>("HeightmapTerrain");
}

void RegisterRenderAssetLoaders(AssetDatabase& db) {
    db.RegisterLoader<Mesh>([](AssetDatabase& d, const std::string& path) {
        const auto& prims = Primitives();
        auto it = prims.find(path);
        if (it != prims.end()) {
            return it->second();
        }
        d.Report({path, "", "expected a mesh: one of the Primitives/ names"});
        auto m = Mesh::Placeholder();
        m->name = path;
        return m;
    });
    db.RegisterLoader<Texture>([](AssetDatabase& d, const std::string& path) {
        // Hand-made textures sit in assets/, generated ones in the build tree.
        const std::filesystem::path file = d.FindMediaFile(path, {".png", ".jpg"});
        if (file.empty()) {
            d.Report({path, "", "expected a texture (.png or .jpg) at this resource path"});
            // Copied so that setting the name does not rename the texture that Placeholder()
            // handed out.
            auto t = std::make_shared<Texture>(*Texture::Placeholder());
            t->name = path;
            return t;
        }
        auto t = Texture::Load(file.string());
        // A file that exists but cannot be decoded is reported under its file path, whereas a
        // missing one is reported under its resource path.
        if (t->isPlaceholder()) {
            d.Report({file.string(), "", "expected a readable image"});
        }
        t->name = path;
        return t;
    });
}

// The list borrows raw pointers to meshes, materials, systems and settings, so none of them may be
// destroyed or replaced before EndFrame.
void RenderWorld(World& world) {
    RenderScene& scene = world.Ensure<RenderScene>();
    RenderList& list = world.Ensure<RenderList>();
    list.Clear();
    list.settings = &scene.settings;
    for (MeshRenderer* r : scene.renderers) {
        if (r->isActiveAndEnabled() && r->sharedMesh()) {
            list.meshes.push_back({r->sharedMesh().get(), &r->material(),
                                   r->transform().localToWorldMatrix(), r->object().layer()});
        }
    }
    for (ParticleSystem* p : scene.particles) {
        if (p->isActiveAndEnabled() && p->particleCount() > 0) {
            list.particles.push_back(
                {p, &p->material(), p->transform().localToWorldMatrix(), p->object().layer()});
        }
    }
    // Sorted in a copy, because scene.cameras must keep its enabling order for Camera::main.
    std::vector<Camera*> cameras;
    for (Camera* c : scene.cameras) {
        if (c->isActiveAndEnabled()) {
            cameras.push_back(c);
        }
    }
    // Stable, so equal depths keep their enabling order: A at 0, B at -1 and C at 0 draw as B, A,
    // C.
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    Graphics::BeginFrame();
    // Every camera gets the same full list; its culling mask and each entry's layer go along, as
    // nothing is filtered by layer here.
    for (Camera* c : cameras) {
        CameraRender cr;
        cr.view = c->view();
        cr.sky = c->sky().get();
        cr.backgroundColor = c->backgroundColor;
        cr.clear = c->clearMode;
        cr.cullingMask = c->cullingMask;
        Graphics::RenderCamera(cr, list);
    }
    Graphics::EndFrame();
}

}  // namespace engine
