// The drawing service: draws what cameras see from a list of meshes and particle systems,
// then the 2D line overlay, on the device chosen at start-up. The null device draws nothing
// but does the same culling and bookkeeping, so headless runs and tests see the same
// statistics and every camera query keeps working.
//
// A frame: BeginFrame, RenderCamera for each camera in depth order, DrawLine2D at any time
// during the frame, EndFrame; then the window presents it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/CameraView.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Particles.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Sky.h"

namespace engine {

enum class GraphicsDevice { Null, OpenGL };

enum class ClearMode {
    Sky,         // the camera's sky, or its background colour without one
    SolidColor,  // the background colour
    DepthOnly,   // keeps what earlier cameras drew (overlays, picture-in-picture)
    Nothing,
};

struct DrawItem {
    const Mesh* mesh = nullptr;
    const Material* material = nullptr;
    Matrix4x4 localToWorld = Matrix4x4::identity();
    int layer = 0;
};

struct ParticleDraw {
    const ParticleSimulation* system = nullptr;
    const Material* material = nullptr;  // none: soft white dots, alpha-blended
    Matrix4x4 localToWorld = Matrix4x4::identity();
    int layer = 0;
};

// Everything one frame may draw; cameras pick from it by their culling masks.
struct RenderList {
    std::vector<DrawItem> meshes;
    std::vector<ParticleDraw> particles;
    // The world's sun, ambient light and fog (defaults when none is given).
    const RenderSettings* settings = nullptr;

    void Clear() {
        meshes.clear();
        particles.clear();
    }
};

struct CameraRender {
    CameraView view;
    const Sky* sky = nullptr;
    Color backgroundColor = Color(0.19f, 0.3f, 0.47f);
    ClearMode clear = ClearMode::Sky;
    std::uint32_t cullingMask = 0xffffffffu;  // bit per layer
};

// A 2D line in screen pixels (origin bottom-left), drawn over everything.
struct Line2D {
    Vector2 from;
    Vector2 to;
    float width = 1.0f;
    Color color = Color::white();
};

struct RenderStats {
    int cameras = 0;
    int meshesDrawn = 0;
    int meshesCulled = 0;
    int particlesDrawn = 0;
    int lines = 0;
    int uiQuads = 0;    // widgets' quads of the frame
    int uiBatches = 0;  // their draw calls (texture or clip changes)
    std::int64_t triangles = 0;
};

class UiDrawList;

class Graphics {
public:
    // OpenGL needs the window's context current on this thread. False (logged) when the
    // device cannot start; the caller may fall back to the null device.
    static bool Initialize(GraphicsDevice device);
    static void Shutdown();
    static GraphicsDevice device();
    static bool isHeadless() { return device() == GraphicsDevice::Null; }

    static void BeginFrame();
    static void RenderCamera(const CameraRender& camera, const RenderList& list);
    static void DrawLine2D(const Vector2& from, const Vector2& to, float width, const Color& color);
    // The widgets' quads: kept until EndFrame, which draws them over the cameras and under
    // the 2D lines. Several lists in one frame are drawn in the order given.
    static void DrawUi(const UiDrawList& list);
    static void EndFrame();

    // The last drawn frame's pixels (call after EndFrame, before the window presents it).
    // None on the null device.
    static std::shared_ptr<Texture> CaptureFrame();
    static bool SaveScreenshot(const std::string& path);

    static const RenderStats& stats();

    // Texture resolution reduction: 0 full, 1 half, 2 quarter, ... Mipmapped (trilinear)
    // textures are sampled from that many levels down, never below 1x1; textures without
    // mips (glyphs, sprite atlases, point-filtered ones) keep full resolution. Negative: 0.
    static void SetTextureLimit(int limit);
    static int textureLimit();
};

}  // namespace engine
