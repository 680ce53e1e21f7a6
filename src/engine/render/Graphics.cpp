#include "engine/render/Graphics.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Context.h"
#include "engine/platform/Screen.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/UiBatch.h"

namespace engine {

namespace {

struct GraphicsState {
    GraphicsDevice device = GraphicsDevice::Null;
    std::unique_ptr<RenderBackend> backend;
    // Lines and widget lists wait for the EndFrame of the world that made them (the context
    // current when they were handed in): a world stepped without a render step of its own
    // never shows in another world's frame.
    struct PendingLine {
        const Context* context;
        Line2D line;
    };
    std::vector<PendingLine> lines;
    std::vector<Line2D> frameLines;
    // The frame each context last drew lines in: lines of an earlier frame that its world never
    // rendered are dropped, so a world without a render step does not pile them up.
    std::vector<std::pair<const Context*, std::int64_t>> lineFrames;
    // The widgets' lists handed in for their world's coming EndFrame. Their owners keep them
    // (and the textures they name) alive and withdraw them when they go, so a list never
    // outlives what it draws, and a run without a render step does not pile up quads.
    struct PendingUi {
        const Context* context;
        const UiDrawList* list;
    };
    std::vector<PendingUi> uiLists;
    UiDrawList ui;  // the lists merged at EndFrame
    RenderStats stats;
    bool inFrame = false;
    int textureLimit = 0;
};

// Built on the first call, so it does not depend on the order in which static objects of other
// files are constructed.
GraphicsState& State() {
    static GraphicsState state;
    return state;
}

// The range test comes first because shifting a 32-bit value by 32 or more, or by a negative
// count, is undefined. Mask 5 (binary 101) accepts layers 0 and 2.
bool OnLayer(std::uint32_t mask, int layer) {
    return layer >= 0 && layer < 32 && (mask & (1u << static_cast<unsigned>(layer))) != 0;
}

// Builds camera-facing quads; the batch is sorted far to near afterwards by its caller.
void BuildBillboards(const ParticleDraw& draw, const CameraView& view, BillboardBatch& batch) {
    const Vector3 right = view.rotation * Vector3::right();
    const Vector3 up = view.rotation * Vector3::up();
    const Vector3 fwd = view.forward();
    const ParticleSimulation& ps = *draw.system;
    // Far to near within the system, so alpha blending layers correctly.
    struct Entry {
        Vector3 pos;
        float depth;
        const Particle* p;
    };
    std::vector<Entry> entries;
    entries.reserve(ps.particles().size());
    // Depth is the distance along the view direction, not the straight distance to the camera, so
    // it can be compared with the clip planes below. The entries point into the system's own
    // particle list, which must not change until the quads are built.
    for (const Particle& p : ps.particles()) {
        const Vector3 w = ps.WorldPosition(p, draw.localToWorld);
        entries.push_back({w, Vector3::Dot(w - view.position, fwd), &p});
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.depth > b.depth; });
    batch.vertices.reserve(entries.size() * 4);
    for (const Entry& e : entries) {
        // Only depth is tested; particles off to the side of the view still become quads.
        if (e.depth < view.nearClipPlane || e.depth > view.farClipPlane) {
            continue;
        }
        const float half = ps.CurrentSize(*e.p) * 0.5f;
        const Color c = ps.CurrentColor(*e.p);
        const float a = e.p->rotation * Mathf::Deg2Rad;
        const float cs = std::cos(a);
        const float sn = std::sin(a);
        // Turns the camera's axes by the particle's angle: at 90 degrees r becomes up and u
        // becomes minus right. Both are scaled to half the size, so a particle of size 2 reaches 1
        // unit each way from its centre.
        const Vector3 r = (right * cs + up * sn) * half;
        const Vector3 u = (up * cs - right * sn) * half;
        batch.vertices.push_back({e.pos - r - u, {0, 0}, c});
        batch.vertices.push_back({e.pos - r + u, {0, 1}, c});
        batch.vertices.push_back({e.pos + r + u, {1, 1}, c});
        batch.vertices.push_back({e.pos + r - u, {1, 0}, c});
    }
}

}  // namespace

bool Graphics::Initialize(GraphicsDevice device) {
    GraphicsState& s = State();
    // The old backend is destroyed before a new one is created, and the device stays Null unless
    // creation succeeds, so a failed start leaves a working null device.
    s.backend.reset();
    s.device = GraphicsDevice::Null;
    if (device == GraphicsDevice::OpenGL) {
        s.backend = CreateGlBackend();
        if (!s.backend) {
            return false;
        }
        s.device = GraphicsDevice::OpenGL;
    }
    return true;
}

void Graphics::Shutdown() {
    GraphicsState& s = State();
    s.backend.reset();
    s.device = GraphicsDevice::Null;
    // What was queued for the old device belongs to no frame of the next one.
    s.uiLists.clear();
    s.ui.Clear();
    s.lines.clear();
    s.lineFrames.clear();
    s.inFrame = false;
}

void Graphics::SetTextureLimit(int limit) {
    State().textureLimit = std::max(0, limit);
}

int Graphics::textureLimit() {
    return State().textureLimit;
}

GraphicsDevice Graphics::device() {
    return State().device;
}

void Graphics::BeginFrame() {
    GraphicsState& s = State();
    s.stats = RenderStats();
    s.inFrame = true;
    if (s.backend) {
        s.backend->BeginFrame(Screen::width(), Screen::height());
    }
}

void Graphics::RenderCamera(const CameraRender& camera, const RenderList& list) {
    GraphicsState& s = State();
    ++s.stats.cameras;
    CameraPass pass;
    pass.camera = &camera;
    static const RenderSettings kDefaults;
    pass.settings = list.settings ? list.settings : &kDefaults;
    const CameraView& view = camera.view;
    const auto planes = view.FrustumPlanes();
    struct Sorted {
        const DrawItem* item;
        float depth;
    };
    std::vector<Sorted> transparent;
    std::vector<Sorted> opaque;
    for (const DrawItem& item : list.meshes) {
        if (item.mesh == nullptr || !OnLayer(camera.cullingMask, item.layer) ||
            item.mesh->triangles.empty()) {
            continue;
        }
        const Bounds world = TransformBounds(item.localToWorld, item.mesh->bounds());
        if (!TestPlanesAABB(planes, world)) {
            ++s.stats.meshesCulled;
            continue;
        }
        ++s.stats.meshesDrawn;
        s.stats.triangles += static_cast<std::int64_t>(item.mesh->triangles.size() / 3);
        const Material* m = item.material ? item.material : Material::Placeholder().get();
        if (m->isTransparent()) {
            transparent.push_back(
                {&item, Vector3::Dot(world.center - view.position, view.forward())});
        } else {
            // Nearest first, so the depth test rejects hidden pixels before shading them;
            // by centre, so a big terrain comes after what stands on it.
            opaque.push_back({&item, (world.center - view.position).sqrMagnitude()});
        }
    }
    std::sort(opaque.begin(), opaque.end(),
              [](const Sorted& a, const Sorted& b) { return a.depth < b.depth; });
    for (const Sorted& o : opaque) {
        pass.opaque.push_back(o.item);
    }
    std::sort(transparent.begin(), transparent.end(),
              [](const Sorted& a, const Sorted& b) { return a.depth > b.depth; });
    for (const Sorted& t : transparent) {
        pass.transparent.push_back(t.item);
    }
    // Whole systems are ordered by the depth of their origin; particles within each by theirs.
    struct SortedSystem {
        const ParticleDraw* draw;
        float depth;
    };
    std::vector<SortedSystem> systems;
    for (const ParticleDraw& d : list.particles) {
        if (d.system == nullptr || d.system->particleCount() == 0 ||
            !OnLayer(camera.cullingMask, d.layer)) {
            continue;
        }
        systems.push_back(
            {&d, Vector3::Dot(d.localToWorld.GetPosition() - view.position, view.forward())});
    }
    std::sort(systems.begin(), systems.end(),
              [](const SortedSystem& a, const SortedSystem& b) { return a.depth > b.depth; });
    for (const SortedSystem& sys : systems) {
        BillboardBatch batch;
        batch.material = sys.draw->material;
        BuildBillboards(*sys.draw, view, batch);
        s.stats.particlesDrawn += static_cast<int>(batch.vertices.size() / 4);
        if (!batch.vertices.empty()) {
            pass.billboards.push_back(std::move(batch));
        }
    }
    if (s.backend) {
        s.backend->DrawPass(pass);
    }
}

void Graphics::DrawLine2D(const Vector2& from, const Vector2& to, float width, const Color& color) {
    GraphicsState& s = State();
    const Context* context = &Context::Current();
    const std::int64_t frame = context->clock.frameCount;
    auto it = std::find_if(s.lineFrames.begin(), s.lineFrames.end(),
                           [context](const auto& f) { return f.first == context; });
    if (it == s.lineFrames.end()) {
        s.lineFrames.emplace_back(context, frame);
    } else if (it->second != frame) {
        it->second = frame;
        std::erase_if(s.lines, [context](const GraphicsState::PendingLine& p) {
            return p.context == context;
        });
    }
    s.lines.push_back({context, {from, to, width, color}});
}

void Graphics::DrawUi(const UiDrawList& list) {
    auto& lists = State().uiLists;
    const Context* context = &Context::Current();
    auto it = std::find_if(lists.begin(), lists.end(),
                           [&list](const GraphicsState::PendingUi& p) { return p.list == &list; });
    if (it == lists.end()) {
        lists.push_back({context, &list});
    } else {
        it->context = context;
    }
}

void Graphics::WithdrawUi(const UiDrawList& list) {
    std::erase_if(State().uiLists,
                  [&list](const GraphicsState::PendingUi& p) { return p.list == &list; });
}

void Graphics::EndFrame() {
    GraphicsState& s = State();
    const Context* context = &Context::Current();
    s.ui.Clear();
    std::erase_if(s.uiLists, [&s, context](const GraphicsState::PendingUi& p) {
        if (p.context != context) {
            return false;
        }
        s.ui.Append(*p.list);
        return true;
    });
    s.stats.uiQuads = static_cast<int>(s.ui.quadCount());
    s.stats.uiBatches = static_cast<int>(s.ui.commands().size());
    if (s.backend && !s.ui.empty()) {
        s.backend->DrawUi(s.ui, Screen::width(), Screen::height());
    }
    s.ui.Clear();
    s.frameLines.clear();
    std::erase_if(s.lines, [&s, context](const GraphicsState::PendingLine& p) {
        if (p.context != context) {
            return false;
        }
        s.frameLines.push_back(p.line);
        return true;
    });
    s.stats.lines = static_cast<int>(s.frameLines.size());
    if (s.backend) {
        s.backend->DrawLines(s.frameLines, Screen::width(), Screen::height());
    }
    s.frameLines.clear();
    s.inFrame = false;
}

std::shared_ptr<Texture> Graphics::CaptureFrame() {
    GraphicsState& s = State();
    if (!s.backend) {
        return nullptr;
    }
    return s.backend->ReadPixels(Screen::width(), Screen::height());
}

bool Graphics::SaveScreenshot(const std::string& path) {
    auto frame = CaptureFrame();
    if (!frame) {
        spdlog::warn("No screenshot \"{}\": nothing is drawn without a graphics device", path);
        return false;
    }
    // A failed write returns false without a message from here.
    if (!frame->SavePng(path)) {
        return false;
    }
    spdlog::info("Screenshot written to \"{}\"", path);
    return true;
}

const RenderStats& Graphics::stats() {
    return State().stats;
}

}  // namespace engine
