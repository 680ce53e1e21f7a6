// The OpenGL 3.3 core drawing device.
#include <epoxy/gl.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <unordered_set>

#include "engine/render/GlShaders.h"
#include "engine/render/GlUiPass.h"
#include "engine/render/RenderBackend.h"

namespace engine {

namespace {

// Context generation: resources made under an older context are not freed into a new one.
unsigned gContextGeneration = 0;

// The GPU copy of a Mesh, attached to the mesh itself. GL names are reused between contexts, so
// the destructor frees them only while its generation is current; otherwise it could delete an
// unrelated object in the newer context. The context must be current when it runs.
struct GlMesh : GpuResource {
    GLuint vao = 0;
    GLuint vbo = 0;
    GLuint ibo = 0;
    GLsizei indexCount = 0;
    unsigned generation = 0;
    ~GlMesh() override {
        if (generation == gContextGeneration && vao != 0) {
            glDeleteVertexArrays(1, &vao);
            glDeleteBuffers(1, &vbo);
            glDeleteBuffers(1, &ibo);
        }
    }
};

// The GPU copy of a Texture, with the same generation rule as GlMesh.
struct GlTexture : GpuResource {
    GLuint id = 0;
    unsigned generation = 0;
    // The first mip level sampled (the texture limit as applied to this texture).
    int baseLevel = 0;
    ~GlTexture() override {
        if (generation == gContextGeneration && id != 0) {
            glDeleteTextures(1, &id);
        }
    }
};

struct GlCube : GpuResource {
    GLuint id = 0;
    unsigned generation = 0;
    // The texture and version last uploaded for each face, so UploadCube can send only the faces
    // that changed. The pointers are compared and do not keep the textures alive.
    std::array<const Texture*, 6> faces = {};
    std::array<std::uint64_t, 6> versions = {};
    ~GlCube() override {
        if (generation == gContextGeneration && id != 0) {
            glDeleteTextures(1, &id);
        }
    }
};

struct Program {
    GLuint id = 0;
    // Looks the name up in the driver on each call. A name the program does not use gives -1, and
    // GL silently ignores uniforms set at -1.
    GLint Uniform(const char* name) const { return glGetUniformLocation(id, name); }
};

// Returns a program with id 0 when a shader fails to compile or the link fails; callers test for
// that.
Program Link(const std::string& vs, const std::string& fs) {
    Program p;
    GLuint v = gl::CompileShader(GL_VERTEX_SHADER, vs.c_str(), "Shader");
    GLuint f = gl::CompileShader(GL_FRAGMENT_SHADER, fs.c_str(), "Shader");
    if (v == 0 || f == 0) {
        return p;
    }
    p.id = glCreateProgram();
    glAttachShader(p.id, v);
    glAttachShader(p.id, f);
    glLinkProgram(p.id);
    // An attached shader is only marked for deletion here and goes away with its program, so the
    // program stays usable.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (ok == 0) {
        std::string log(4096, '\0');
        GLsizei len = 0;
        glGetProgramInfoLog(p.id, static_cast<GLsizei>(log.size()), &len, log.data());
        log.resize(static_cast<std::size_t>(len));
        spdlog::error("Shader linking failed: {}", log);
        glDeleteProgram(p.id);
        p.id = 0;
    }
    return p;
}

// GL_FALSE means the array is already in column order, as GL stores matrices.
void SetMatrix(GLint loc, const Matrix4x4& m) {
    glUniformMatrix4fv(loc, 1, GL_FALSE, m.m);
}

void SetColor3(GLint loc, const Color& c, float scale = 1.0f) {
    glUniform3f(loc, c.r * scale, c.g * scale, c.b * scale);
}

void SetVector3(GLint loc, const Vector3& v) {
    glUniform3f(loc, v.x, v.y, v.z);
}

// The soft round dot used by particle systems without a texture of their own.
std::shared_ptr<Texture> SoftDot() {
    // Built on first use and kept for the process. The pixels stay on the CPU side, so after a
    // change of context Upload can send them again.
    static const std::shared_ptr<Texture> dot = [] {
        constexpr int n = 64;
        std::vector<std::uint8_t> px(static_cast<std::size_t>(n) * n * 4);
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                // Maps pixel centres to -1..1 with the dot's centre at zero. Halfway out, r = 0.5
                // gives a = 0.5 and an alpha of 0.25 × 255, rounded to 64; from r = 1 outwards the
                // alpha is 0.
                const float dx = (static_cast<float>(x) + 0.5f) / n * 2.0f - 1.0f;
                const float dy = (static_cast<float>(y) + 0.5f) / n * 2.0f - 1.0f;
                const float r = std::sqrt(dx * dx + dy * dy);
                const float a = std::clamp(1.0f - r, 0.0f, 1.0f);
                const std::size_t i = (static_cast<std::size_t>(y) * n + x) * 4;
                // White even where it is transparent, so filtering does not blend a dark rim into
                // the dot.
                px[i] = px[i + 1] = px[i + 2] = 255;
                px[i + 3] = static_cast<std::uint8_t>(std::lround(a * a * 255.0f));
            }
        }
        auto t = Texture::FromPixels(n, n, std::move(px));
        t->name = "SoftDot";
        t->wrapMode = WrapMode::Clamp;
        t->filterMode = FilterMode::Bilinear;
        return t;
    }();
    return dot;
}

// Draws camera passes, 2D lines and the UI with one GL context, which must be current for every
// call, the destructor included. Meshes, textures and skies carry their own GPU copies, made on
// first draw and refreshed when their version changes. DrawPass sets the state that its helpers
// rely on, while _current and _bound remember the program and textures in use to save repeated
// binds; code that changes either behind their back has to reset them.
class GlBackend final : public RenderBackend {
public:
    bool Init() {
        // Counts up before anything is created, so resources from an earlier context fail the
        // generation check and are made anew. The first device runs as generation 1, which also
        // keeps the default 0 from matching.
        ++gContextGeneration;
        // One shader source is compiled three times with a different define. The order fixes the
        // indices that DrawSurface uses: 0 lit, 1 unlit, 2 terrain.
        const char* variants[3] = {"SURFACE_LIT", "SURFACE_UNLIT", "SURFACE_TERRAIN"};
        for (int i = 0; i < 3; ++i) {
            // GLSL wants #version ahead of everything else, so it is put here together with the
            // define rather than in the shared source.
            const std::string head =
                std::string("#version 330 core\n#define ") + variants[i] + "\n";
            Surface& sf = _surfaces[static_cast<std::size_t>(i)];
            sf.program = Link(head + gl::kSurfaceVertex, head + gl::kSurfaceFragment);
            if (sf.program.id == 0) {
                return false;
            }
            const Program& p = sf.program;
            // These locations are set for each drawn item, so they are looked up once here instead
            // of by name in every draw.
            sf.model = p.Uniform("uModel");
            sf.normalMatrix = p.Uniform("uNormalMatrix");
            sf.texST = p.Uniform("uTexST");
            sf.color = p.Uniform("uColor");
            sf.emission = p.Uniform("uEmission");
            sf.detailScale = p.Uniform("uDetailScale");
            sf.fog = p.Uniform("uFog");
            glUseProgram(p.id);
            // A sampler's unit is stored in the program, so setting it once is enough: the main
            // texture on unit 0, the detail texture on unit 1.
            glUniform1i(p.Uniform("uMainTex"), 0);
            glUniform1i(p.Uniform("uDetailTex"), 1);
        }
        _skyGradient = Link(gl::kSkyVertex, gl::kSkyGradientFragment);
        _skyCube = Link(gl::kSkyVertex, gl::kSkyCubeFragment);
        _billboard = Link(gl::kBillboardVertex, gl::kBillboardFragment);
        _line = Link(gl::kLineVertex, gl::kLineFragment);
        if (_skyGradient.id == 0 || _skyCube.id == 0 || _billboard.id == 0 || _line.id == 0) {
            return false;
        }
        if (!_ui.Init()) {
            return false;
        }
        glGenVertexArrays(1, &_streamVao);
        glGenBuffers(1, &_streamVbo);
        glGenBuffers(1, &_quadIbo);
        glGenVertexArrays(1, &_lineVao);
        glGenBuffers(1, &_lineVbo);
        _dome = Mesh::CreateSphere(32, 16);
        _dome->name = "SkyDome";

        glUseProgram(_billboard.id);
        glUniform1i(_billboard.Uniform("uMainTex"), 0);
        glUseProgram(_skyCube.id);
        glUniform1i(_skyCube.Uniform("uCube"), 0);
        glUseProgram(0);
        spdlog::info("OpenGL device: {} ({})",
                     reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                     reinterpret_cast<const char*>(glGetString(GL_VERSION)));
        return true;
    }

    ~GlBackend() override {
        // GL ignores deletes of name 0, so these calls also work for programs and buffers that a
        // failed Init never made.
        for (const Surface& sf : _surfaces) {
            glDeleteProgram(sf.program.id);
        }
        glDeleteProgram(_skyGradient.id);
        glDeleteProgram(_skyCube.id);
        glDeleteProgram(_billboard.id);
        glDeleteProgram(_line.id);
        // The dome has to go before the generation changes below, or GlMesh would skip freeing its
        // buffers.
        _dome.reset();
        _ui.Release();
        glDeleteVertexArrays(1, &_streamVao);
        glDeleteBuffers(1, &_streamVbo);
        glDeleteBuffers(1, &_quadIbo);
        glDeleteVertexArrays(1, &_lineVao);
        glDeleteBuffers(1, &_lineVbo);
        // Meshes and textures may outlive us; their buffers die with the context.
        ++gContextGeneration;
    }

    void BeginFrame(int width, int height) override {
        glViewport(0, 0, width, height);
        // glClear obeys both the scissor box and the depth mask, so both are reset first to clear
        // the whole window. Whatever no camera covers stays black.
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    void DrawPass(const CameraPass& pass) override {
        const CameraRender& cam = *pass.camera;
        const Rect r = cam.view.pixelRect();
        const auto x = static_cast<GLint>(std::lround(r.x));
        const auto y = static_cast<GLint>(std::lround(r.y));
        const auto w = static_cast<GLsizei>(std::lround(r.width));
        const auto h = static_cast<GLsizei>(std::lround(r.height));
        // A viewport that rounds to nothing is skipped before any GL state has been changed.
        if (w <= 0 || h <= 0) {
            return;
        }
        glViewport(x, y, w, h);
        glScissor(x, y, w, h);
        // glViewport does not limit glClear, but the scissor does; without it a small camera view
        // would wipe the views drawn before it.
        glEnable(GL_SCISSOR_TEST);
        const Matrix4x4 viewProj = cam.view.viewProjectionMatrix();

        // A camera set to clear with a sky but lacking one falls back to its background colour,
        // since drawSky is then false.
        const bool drawSky = cam.clear == ClearMode::Sky && cam.sky != nullptr;
        if (cam.clear == ClearMode::Sky || cam.clear == ClearMode::SolidColor) {
            const Color& bg = drawSky && cam.sky->kind == SkyKind::Gradient ? cam.sky->horizonColor
                                                                            : cam.backgroundColor;
            glClearColor(bg.r, bg.g, bg.b, 1.0f);
            glDepthMask(GL_TRUE);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        } else if (cam.clear == ClearMode::DepthOnly) {
            glDepthMask(GL_TRUE);
            glClear(GL_DEPTH_BUFFER_BIT);
        }
        glEnable(GL_DEPTH_TEST);
        // Less-or-equal rather than less, because the sky lies at the far plane, at the same depth
        // the buffer was cleared to.
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        // Clockwise triangles count as front faces, the opposite of GL's default. Meshes wound the
        // other way would be culled.
        glFrontFace(GL_CW);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        // Uniforms belong to a program and are set on the one in use, so each variant is bound in
        // turn and given this camera's values before any item is drawn.
        for (Surface& sf : _surfaces) {
            glUseProgram(sf.program.id);
            SetFrameUniforms(sf.program, cam.view, viewProj, *pass.settings);
        }
        // The loop above left another program bound than _current says, so the first DrawSurface
        // must bind its own.
        _current = nullptr;
        for (const DrawItem* item : pass.opaque) {
            DrawSurface(*item);
        }
        // The sky goes after the opaque pass, at the far plane: it shades only the pixels
        // nothing covers.
        if (drawSky) {
            DrawSky(*cam.sky, cam.view, *pass.settings);
            // DrawSky binds its own program and turns culling off; both are put back for the
            // transparent items.
            _current = nullptr;
            glEnable(GL_CULL_FACE);
        }
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Transparent items are still hidden by nearer opaque ones but write no depth, so they do
        // not hide each other. They blend in list order, so the caller's sorting decides how they
        // overlap.
        glDepthMask(GL_FALSE);
        for (const DrawItem* item : pass.transparent) {
            DrawSurface(*item);
        }
        if (!pass.billboards.empty()) {
            // Culling is off so that billboards show whichever way their corners wind.
            glDisable(GL_CULL_FACE);
            glUseProgram(_billboard.id);
            SetFrameUniforms(_billboard, cam.view, viewProj, *pass.settings);
            for (const BillboardBatch& b : pass.billboards) {
                DrawBillboards(b);
            }
        }
        // Depth writes must be on again, or a later clear would leave the depth buffer untouched.
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glBindVertexArray(0);
        glUseProgram(0);
        glDisable(GL_SCISSOR_TEST);
    }

    void DrawLines(const std::vector<Line2D>& lines, int width, int height) override {
        if (lines.empty()) {
            return;
        }
        // The vertex layout sent to GL: two position floats, then four colour floats, 24 bytes in
        // all. The attribute offsets below depend on this order.
        struct V {
            float x, y;
            float r, g, b, a;
        };
        std::vector<V> verts;
        verts.reserve(lines.size() * 6);
        for (const Line2D& l : lines) {
            Vector2 d = l.to - l.from;
            const float len = d.magnitude();
            // A line without length has no direction, so one is chosen to avoid dividing by zero.
            if (len <= 0.0f) {
                d = {1.0f, 0.0f};
            } else {
                d = d / len;
            }
            // Each line becomes a quad of two triangles, at least one pixel wide. From (10, 20) to
            // (110, 20) with width 4, hw is 2 and n is (0, 2), so the corners are a (10, 18), b
            // (10, 22), c (110, 22) and e (110, 18).
            const float hw = std::max(l.width, 1.0f) * 0.5f;
            const Vector2 n{-d.y * hw, d.x * hw};
            const Vector2 a = l.from - n;
            const Vector2 b = l.from + n;
            const Vector2 c = l.to + n;
            const Vector2 e = l.to - n;
            const Color& k = l.color;
            for (const Vector2& p : {a, b, c, a, c, e}) {
                verts.push_back({p.x, p.y, k.r, k.g, k.b, k.a});
            }
        }
        glViewport(0, 0, width, height);
        glDisable(GL_DEPTH_TEST);
        // The winding of a quad depends on how the line runs, so nothing may be culled.
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(_line.id);
        glUniform2f(_line.Uniform("uScreen"), static_cast<float>(width),
                    static_cast<float>(height));
        glBindVertexArray(_lineVao);
        glBindBuffer(GL_ARRAY_BUFFER, _lineVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(V)),
                     verts.data(), GL_STREAM_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(V), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(V),
                              reinterpret_cast<const void*>(2 * sizeof(float)));
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts.size()));
        glBindVertexArray(0);
        glDisable(GL_BLEND);
        glUseProgram(0);
    }

    void DrawUi(const UiDrawList& list, int width, int height) override {
        // The UI pass binds its textures through BindTexture, so they are uploaded on demand and
        // _bound stays right.
        _ui.Draw(list, width, height, [this](const Texture* t) { BindTexture(0, t); });
    }

    std::shared_ptr<Texture> ReadPixels(int width, int height) override {
        std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Reads the back buffer, whose content is undefined after a swap, so this must run after
        // drawing and before the frame is presented. GL returns the bottom row first, the order
        // textures use here.
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        // The frame is opaque whatever alpha the blending left behind.
        for (std::size_t i = 3; i < px.size(); i += 4) {
            px[i] = 255;
        }
        auto t = Texture::FromPixels(width, height, std::move(px));
        t->name = "Screenshot";
        return t;
    }

private:
    // Expects p to be the program in use. Programs that lack some of these uniforms can share it,
    // because GL ignores the missing ones.
    void SetFrameUniforms(const Program& p, const CameraView& view, const Matrix4x4& viewProj,
                          const RenderSettings& s) {
        SetMatrix(p.Uniform("uViewProj"), viewProj);
        SetVector3(p.Uniform("uCameraPos"), view.position);
        SetColor3(p.Uniform("uFogColor"), s.fogColor);
        // The fog mode goes to the shader as a number: 0 none, 1 linear, 2 exponential, 3 for the
        // remaining mode.
        float mode = 0.0f;
        if (s.fog) {
            mode = s.fogMode == FogMode::Linear ? 1.0f
                                                : (s.fogMode == FogMode::Exponential ? 2.0f : 3.0f);
        }
        glUniform4f(p.Uniform("uFog"), mode, s.fogStartDistance, s.fogEndDistance, s.fogDensity);
        // Kept so that SetMaterialFog can send the same values again for each material, with the
        // mode set to 0 for those that opt out. This is why the function has to run before any
        // surface is drawn.
        _fog = {mode, s.fogStartDistance, s.fogEndDistance, s.fogDensity};
        SetVector3(p.Uniform("uSunDir"), s.sunDirection.normalized());
        SetColor3(p.Uniform("uSunColor"), s.sunColor, s.sunIntensity);
        SetColor3(p.Uniform("uAmbient"), s.ambientLight);
    }

    // Fog per material: some materials (glows, the HUD's world markers) opt out.
    void SetMaterialFog(GLint location, bool receive) {
        glUniform4f(location, receive ? _fog[0] : 0.0f, _fog[1], _fog[2], _fog[3]);
    }

    // The first mip level to sample under the texture limit: only mipmapped textures have
    // smaller levels, and the smallest is 1x1.
    static int BaseLevel(const Texture& t) {
        if (t.filterMode != FilterMode::Trilinear) {
            return 0;
        }
        int top = 0;
        // Counts the halvings down to one pixel. A 1024×512 texture has top = 10, so a limit of 2
        // samples from level 2, 256×128; a 4×4 texture has top = 2, so a limit of 3 is cut to 2.
        for (int size = std::max(t.width(), t.height()); size > 1; size /= 2) {
            ++top;
        }
        return std::min(Graphics::textureLimit(), top);
    }

    // Binds t to a unit, or plain white for null, which leaves the material's colour unchanged
    // when multiplied. The bind is skipped only if t is already there and its GPU copy is up to
    // date.
    void BindTexture(int unit, const Texture* t) {
        if (t == nullptr) {
            t = Texture::White().get();
        }
        const auto* g = dynamic_cast<const GlTexture*>(t->gpu.get());
        const int level = BaseLevel(*t);
        // The g == nullptr test also covers a new texture at the address of a destroyed one:
        // _bound would match, but it has no GPU copy yet.
        const bool stale = t->gpuVersion != t->version() || g == nullptr || g->baseLevel != level;
        if (!stale && _bound[static_cast<std::size_t>(unit)] == t) {
            return;
        }
        // The unit is chosen first because Upload binds to whichever unit is active, and the base
        // level below is set on the texture bound there.
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(GL_TEXTURE_2D, Upload(*t));
        if (auto* bound = dynamic_cast<GlTexture*>(t->gpu.get());
            bound != nullptr && bound->baseLevel != level) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, level);
            bound->baseLevel = level;
        }
        // Written after Upload, which may have cleared the whole table.
        _bound[static_cast<std::size_t>(unit)] = t;
    }

    GLuint Upload(const Texture& t) {
        auto* g = dynamic_cast<GlTexture*>(t.gpu.get());
        // Three things make the copy usable: it exists, it belongs to this context and it has the
        // texture's current version. With only the version out of date, the same GL name is kept
        // and refilled.
        if (g != nullptr && g->generation == gContextGeneration && t.gpuVersion == t.version()) {
            return g->id;
        }
        if (g == nullptr || g->generation != gContextGeneration) {
            auto fresh = std::make_unique<GlTexture>();
            fresh->generation = gContextGeneration;
            glGenTextures(1, &fresh->id);
            g = fresh.get();
            // The raw pointer g stays good, since the move hands over ownership and not the
            // object. A replaced copy from an older context skips its GL delete by the generation
            // rule.
            t.gpu = std::move(fresh);
        }
        glBindTexture(GL_TEXTURE_2D, g->id);
        // The bind above changed the active unit without going through BindTexture, so all
        // remembered bindings are dropped.
        _bound.fill(nullptr);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, t.pixels().data());
        const bool mips = t.filterMode == FilterMode::Trilinear;
        if (mips) {
            glGenerateMipmap(GL_TEXTURE_2D);
        }
        const GLint mag = t.filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
        // The filter has to agree with the levels that exist: GL treats a texture with a mipmap
        // filter but no mip levels as incomplete and does not sample it properly.
        const GLint min = t.filterMode == FilterMode::Point
                              ? GL_NEAREST
                              : (mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
        const GLint wrap = t.wrapMode == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        t.gpuVersion = t.version();
        return g->id;
    }

    // Returns the mesh's up-to-date GPU copy, or null if its data is inconsistent, in which case
    // callers skip the draw. Validation runs only when something has to be uploaded, so an
    // unchanged mesh costs just the checks here.
    GlMesh* Upload(const Mesh& m) {
        auto* g = dynamic_cast<GlMesh*>(m.gpu.get());
        if (g != nullptr && g->generation == gContextGeneration && m.gpuVersion == m.version()) {
            return g;
        }
        if (!m.IsValid()) {
            // insert reports true only for a mesh not yet in the set, so a broken mesh drawn every
            // frame is logged once.
            if (_reportedBroken.insert(&m).second) {
                spdlog::error(
                    "Mesh \"{}\" has inconsistent data ({} vertices, {} indices); "
                    "it is not drawn",
                    m.name, m.vertices.size(), m.triangles.size());
            }
            return nullptr;
        }
        if (g == nullptr || g->generation != gContextGeneration) {
            auto fresh = std::make_unique<GlMesh>();
            fresh->generation = gContextGeneration;
            glGenVertexArrays(1, &fresh->vao);
            glGenBuffers(1, &fresh->vbo);
            glGenBuffers(1, &fresh->ibo);
            g = fresh.get();
            m.gpu = std::move(fresh);
        }
        constexpr int kStride = 14;  // position 3, normal 3, uv 2, uv2 2, colour 4
        std::vector<float> data(m.vertices.size() * kStride);
        for (std::size_t i = 0; i < m.vertices.size(); ++i) {
            float* d = &data[i * kStride];
            const Vector3& p = m.vertices[i];
            // Missing attributes get defaults, so all meshes share one layout: normals point up,
            // uv is zero, uv2 repeats uv and the colour is white. The test is made per vertex, so
            // an array that is too short is filled up the same way.
            const Vector3 n = i < m.normals.size() ? m.normals[i] : Vector3::up();
            const Vector2 uv = i < m.uv.size() ? m.uv[i] : Vector2();
            const Vector2 uv2 = i < m.uv2.size() ? m.uv2[i] : uv;
            const Color c = i < m.colors.size() ? m.colors[i] : Color::white();
            const float v[kStride] = {p.x,  p.y,   p.z,   n.x, n.y, n.z, uv.x,
                                      uv.y, uv2.x, uv2.y, c.r, c.g, c.b, c.a};
            std::copy(std::begin(v), std::end(v), d);
        }
        // The vertex array records the attribute pointers and the index buffer bound while it is
        // active. Binding it first lets a draw restore everything with one call.
        glBindVertexArray(g->vao);
        glBindBuffer(GL_ARRAY_BUFFER, g->vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)),
                     data.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g->ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(m.triangles.size() * sizeof(std::uint32_t)),
                     m.triangles.data(), GL_STATIC_DRAW);
        const auto stride = static_cast<GLsizei>(kStride * sizeof(float));
        // The sizes must add up to kStride and follow the order of v above. Here 3 + 3 + 2 + 2 + 4
        // = 14 floats, giving byte offsets 0, 12, 24, 32 and 40 in a stride of 56.
        const int sizes[] = {3, 3, 2, 2, 4};
        std::size_t offset = 0;
        for (GLuint a = 0; a < 5; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(offset * sizeof(float)));
            offset += static_cast<std::size_t>(sizes[a]);
        }
        glBindVertexArray(0);
        g->indexCount = static_cast<GLsizei>(m.triangles.size());
        m.gpuVersion = m.version();
        return g;
    }

    // Draws one item with the depth, blend and cull state that DrawPass has set. A missing
    // material is replaced by the placeholder.
    void DrawSurface(const DrawItem& item) {
        GlMesh* g = Upload(*item.mesh);
        if (g == nullptr) {
            return;
        }
        const Material& mat = item.material ? *item.material : *Material::Placeholder();
        std::size_t variant = 0;
        // Particle materials on a mesh use the unlit variant; anything not named here falls to
        // variant 0, the lit one.
        if (mat.shader == ShaderKind::Unlit || mat.shader == ShaderKind::Particle ||
            mat.shader == ShaderKind::ParticleAdditive) {
            variant = 1;
        } else if (mat.shader == ShaderKind::Terrain) {
            variant = 2;
        }
        Surface& sf = _surfaces[variant];
        if (_current != &sf) {
            glUseProgram(sf.program.id);
            _current = &sf;
        }
        SetMatrix(sf.model, item.localToWorld);
        // Normals go through the inverse transpose so non-uniform scales keep them right.
        const Matrix4x4 nm = item.localToWorld.inverse().transpose();
        // Takes the upper-left 3×3 part, column by column. Elements 3 and 7 are skipped because
        // they belong to the fourth row.
        const float n3[9] = {nm.m[0], nm.m[1], nm.m[2], nm.m[4], nm.m[5],
                             nm.m[6], nm.m[8], nm.m[9], nm.m[10]};
        glUniformMatrix3fv(sf.normalMatrix, 1, GL_FALSE, n3);
        glUniform4f(sf.texST, mat.mainTextureScale.x, mat.mainTextureScale.y,
                    mat.mainTextureOffset.x, mat.mainTextureOffset.y);
        glUniform4f(sf.color, mat.mainColor.r, mat.mainColor.g, mat.mainColor.b, mat.mainColor.a);
        SetColor3(sf.emission, mat.emissionColor);
        glUniform1f(sf.detailScale, mat.detailScale);
        SetMaterialFog(sf.fog, mat.receiveFog);
        BindTexture(0, mat.mainTexture.get());
        // Only the terrain variant uses a second texture. Without a detail texture, unit 1 gets
        // white, so nothing left over from another draw is sampled.
        if (variant == 2) {
            BindTexture(1, mat.detailTexture ? mat.detailTexture.get() : nullptr);
        }
        glBindVertexArray(g->vao);
        glDrawElements(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr);
    }

    // Brings the sky's cube map up to date and leaves it bound on unit 0, where the cube program's
    // sampler reads it.
    GLuint UploadCube(const Sky& sky) {
        auto* c = dynamic_cast<GlCube*>(sky.gpu.get());
        // A new cube has no storage yet, so this forces all six faces to be sent even if the
        // pointers and versions seem to match.
        bool fresh = c == nullptr || c->generation != gContextGeneration;
        if (fresh) {
            auto made = std::make_unique<GlCube>();
            made->generation = gContextGeneration;
            glGenTextures(1, &made->id);
            c = made.get();
            sky.gpu = std::move(made);
        }
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_CUBE_MAP, c->id);
        _bound.fill(nullptr);
        for (std::size_t i = 0; i < 6; ++i) {
            const Texture* t = sky.faces[i] ? sky.faces[i].get() : Texture::Placeholder().get();
            if (!fresh && c->faces[i] == t && c->versions[i] == t->version()) {
                continue;
            }
            c->faces[i] = t;
            c->versions[i] = t->version();
            // GL's cube faces run their rows top first where ours run bottom first; the face
            // order (+x, -x, +y, -y, +z, -z) and the columns already agree.
            const int w = t->width();
            const int h = t->height();
            std::vector<std::uint8_t> flipped(t->pixels().size());
            const std::size_t row = static_cast<std::size_t>(w) * 4;
            for (int y = 0; y < h; ++y) {
                // Copies row h - 1 - y to row y. In a face four rows high, the last row lands
                // first and row 0 lands at row 3.
                std::copy_n(t->pixels().begin() + static_cast<std::ptrdiff_t>((h - 1 - y) * row),
                            row, flipped.begin() + static_cast<std::ptrdiff_t>(y * row));
            }
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(i), 0, GL_RGBA8, w, h,
                         0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
        }
        // No mip levels are made for the cube, so the minifying filter must not ask for them.
        // Clamping on all three axes avoids wrapped colours along the edges between faces.
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
        return c->id;
    }

    // Draws the dome around the camera. It leaves culling off and its own program bound, so the
    // caller has to restore both before drawing surfaces.
    void DrawSky(const Sky& sky, const CameraView& view, const RenderSettings& s) {
        GlMesh* dome = Upload(*_dome);
        if (dome == nullptr) {
            return;
        }
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        // The sky writes no depth, so the transparent items that follow are tested against the
        // opaque ones alone.
        glDepthMask(GL_FALSE);
        const bool cube = sky.kind == SkyKind::Cube;
        const Program& p = cube ? _skyCube : _skyGradient;
        glUseProgram(p.id);
        // The sky turns with the camera but never moves: only directions matter.
        CameraView atOrigin = view;
        atOrigin.position = Vector3::zero();
        SetMatrix(p.Uniform("uViewProjRotation"), atOrigin.viewProjectionMatrix());
        SetColor3(p.Uniform("uTop"), sky.topColor);
        SetColor3(p.Uniform("uHorizon"), sky.horizonColor);
        SetColor3(p.Uniform("uBottom"), sky.bottomColor);
        glUniform1f(p.Uniform("uExponent"), sky.exponent);
        if (cube) {
            UploadCube(sky);
            SetColor3(p.Uniform("uTint"), sky.tint);
        } else {
            SetVector3(p.Uniform("uSunDir"), s.sunDirection.normalized());
            SetColor3(p.Uniform("uSunColor"), sky.sunColor);
            // The edge is the cosine of the sun's angular size in radians: 0.05 gives about
            // 0.99875. No cosine reaches 2, so that value turns the disc off.
            glUniform1f(p.Uniform("uSunEdge"), sky.sunSize > 0.0f ? std::cos(sky.sunSize) : 2.0f);
        }
        glBindVertexArray(dome->vao);
        glDrawElements(GL_TRIANGLES, dome->indexCount, GL_UNSIGNED_INT, nullptr);
        glDepthMask(GL_TRUE);
    }

    // Makes sure the shared index buffer covers the given number of quads. The indices depend only
    // on a quad's position in the buffer, so they are written again only on growth. The buffer
    // attaches to the bound vertex array, so _streamVao must be bound first.
    void EnsureQuadIndices(std::size_t quads) {
        if (quads <= _quadCapacity) {
            return;
        }
        // At least doubles, so slowly growing batches do not refill it each time: with room for
        // 100, asking for 101 makes room for 200, while asking for 500 makes room for 500.
        _quadCapacity = std::max<std::size_t>(quads, _quadCapacity * 2);
        std::vector<std::uint32_t> idx;
        idx.reserve(_quadCapacity * 6);
        for (std::size_t q = 0; q < _quadCapacity; ++q) {
            const auto b = static_cast<std::uint32_t>(q * 4);
            // Two triangles that share the diagonal from the first to the third corner. Quad 1
            // starts at vertex 4 and gives 4, 5, 6 and 4, 6, 7.
            idx.insert(idx.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadIbo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint32_t)), idx.data(),
                     GL_DYNAMIC_DRAW);
    }

    // Draws one batch of quads, four vertices each in corner order. DrawPass must have bound the
    // billboard program and set its frame uniforms already.
    void DrawBillboards(const BillboardBatch& b) {
        const Material* mat = b.material;
        const bool additive = mat != nullptr && mat->shader == ShaderKind::ParticleAdditive;
        if (additive) {
            // Source and target are simply summed, so additive particles brighten what lies behind
            // them and their order does not matter. The blend function ignores alpha here, so the
            // shader is told through uAdditive.
            glBlendFunc(GL_ONE, GL_ONE);
        } else {
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
        glUniform1i(_billboard.Uniform("uAdditive"), additive ? 1 : 0);
        const Color c = mat ? mat->mainColor : Color::white();
        glUniform4f(_billboard.Uniform("uColor"), c.r, c.g, c.b, c.a);
        // A batch without a material still takes part in fog, is tinted white and, below, uses the
        // soft dot.
        SetMaterialFog(_billboard.Uniform("uFog"), mat == nullptr || mat->receiveFog);
        BindTexture(0, mat && mat->mainTexture ? mat->mainTexture.get() : SoftDot().get());
        glBindVertexArray(_streamVao);
        const std::size_t quads = b.vertices.size() / 4;
        EnsureQuadIndices(quads);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadIbo);
        glBindBuffer(GL_ARRAY_BUFFER, _streamVbo);
        // Replaces the whole buffer for each batch. GL keeps the old contents alive for draws
        // already issued, so batches can share one buffer.
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(b.vertices.size() * sizeof(BillboardVertex)),
                     b.vertices.data(), GL_STREAM_DRAW);
        const auto stride = static_cast<GLsizei>(sizeof(BillboardVertex));
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(BillboardVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(BillboardVertex, uv)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(BillboardVertex, color)));
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), GL_UNSIGNED_INT, nullptr);
        // Puts back the usual alpha blending, so an additive batch does not change what is drawn
        // next.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }

    // A surface program with its cached uniform locations. They start at -1, which GL ignores when
    // setting a uniform.
    struct Surface {
        Program program;
        GLint model = -1, normalMatrix = -1, texST = -1, color = -1, emission = -1,
              detailScale = -1, fog = -1;
    };
    std::array<Surface, 3> _surfaces;  // lit, unlit, terrain
    // The surface program DrawSurface bound last; null means unknown and forces a bind.
    const Surface* _current = nullptr;
    // The texture last bound on each unit, null when unknown. The unit passed to BindTexture
    // indexes this directly, so it must stay below 8.
    std::array<const Texture*, 8> _bound = {};
    Program _skyGradient;
    Program _skyCube;
    std::shared_ptr<Mesh> _dome;
    Program _billboard;
    Program _line;
    gl::UiPass _ui;
    GLuint _streamVao = 0;
    GLuint _streamVbo = 0;
    GLuint _quadIbo = 0;
    // Counted in quads, not indices.
    std::size_t _quadCapacity = 0;
    GLuint _lineVao = 0;
    GLuint _lineVbo = 0;
    std::array<float, 4> _fog = {0, 0, 0, 0};
    // Used only to compare addresses; the meshes are never read through it.
    std::unordered_set<const Mesh*> _reportedBroken;
};

}  // namespace

// Needs a current GL context. Returns null, after logging why, if the context is too old or Init
// fails; in the second case the half-built device is destroyed on return.
std::unique_ptr<RenderBackend> CreateGlBackend() {
    // The version comes as ten times the major number plus the minor, so 33 is 3.3 and a context
    // reporting 21 is logged as 2.1.
    if (epoxy_gl_version() < 33) {
        spdlog::error(
            "OpenGL 3.3 core is needed, the context offers {}.{}; run with --headless "
            "to play without graphics",
            epoxy_gl_version() / 10, epoxy_gl_version() % 10);
        return nullptr;
    }
    auto b = std::make_unique<GlBackend>();
    if (!b->Init()) {
        spdlog::error(
            "The built-in shaders did not compile; run with --headless to play "
            "without graphics");
        return nullptr;
    }
    return b;
}

}  // namespace engine
