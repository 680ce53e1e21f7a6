// What a drawing device does for the Graphics service (internal to the render folder).
#pragma once

#include <memory>
#include <vector>

#include "engine/render/Graphics.h"
#include "engine/render/UiBatch.h"

namespace engine {

struct BillboardVertex {
    Vector3 position;
    Vector2 uv;
    Color color;
};

// The billboards of one particle system for one camera, four vertices per particle.
struct BillboardBatch {
    const Material* material = nullptr;
    std::vector<BillboardVertex> vertices;
};

struct CameraPass {
    const CameraRender* camera = nullptr;
    const RenderSettings* settings = nullptr;
    std::vector<const DrawItem*> opaque;
    std::vector<const DrawItem*> transparent;  // far to near
    std::vector<BillboardBatch> billboards;    // far to near
};

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual void BeginFrame(int width, int height) = 0;
    virtual void DrawPass(const CameraPass& pass) = 0;
    virtual void DrawLines(const std::vector<Line2D>& lines, int width, int height) = 0;
    virtual std::shared_ptr<Texture> ReadPixels(int width, int height) = 0;
    // The widgets' 2D quads, over the cameras and under the lines (none on the null device).
    virtual void DrawUi(const UiDrawList& list, int width, int height) {
        (void)list;
        (void)width;
        (void)height;
    }
};

// Defined in GlBackend.cpp; none when the context lacks what we need.
std::unique_ptr<RenderBackend> CreateGlBackend();

}  // namespace engine
