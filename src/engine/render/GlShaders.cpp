/*
 * Holds the GLSL sources for lit, unlit and terrain surfaces, the sky, billboards and screen-space
 * lines, and turns a source string into a compiled shader object. Surface and billboard sources
 * carry no version line, so a prefix with the version and defines must be joined on before they
 * reach CompileShader; sky and line sources are complete as they stand. Each vertex stage hands
 * its results to the fragment stage through variables matched by name, so a rename or a define has
 * to be applied to both. The fog text is a macro pasted into two vertex sources, which keeps one
 * formula for surfaces and billboards: a factor of 1 means no fog and 0 means full fog colour.
 */
#include "engine/render/GlShaders.h"

#include <spdlog/spdlog.h>

#include <string>

namespace engine::gl {

// Fog is worked out per vertex: far cheaper on software rasterisers, and the fog's slow
// change over distance interpolates well.
#define RS_GLSL_FOG                                                                              \
    "uniform vec3 uCameraPos;\n"                                                                 \
    "uniform vec4 uFog; /* mode (0 off, 1 linear, 2 exp, 3 exp2), start, end, density */\n"      \
    "float fogFactor(vec3 worldPos) {\n"                                                         \
    "    if (uFog.x < 0.5) return 1.0;\n"                                                        \
    "    float d = distance(worldPos, uCameraPos);\n"                                            \
    "    if (uFog.x < 1.5) return clamp((uFog.z - d) / max(uFog.z - uFog.y, 1e-4), 0.0, 1.0);\n" \
    "    if (uFog.x < 2.5) return exp(-uFog.w * d);\n"                                           \
    "    float x = uFog.w * d;\n"                                                                \
    "    return exp(-x * x);\n"                                                                  \
    "}\n"

// Prefixed with "#version 330 core" and one of SURFACE_LIT, SURFACE_UNLIT, SURFACE_TERRAIN
// (the last optionally with VERTEX_LIGHTING).
const char* const kSurfaceVertex =
    "layout(location = 0) in vec3 aPosition;\n"
    "layout(location = 1) in vec3 aNormal;\n"
    "layout(location = 2) in vec2 aUv;\n"
    "layout(location = 3) in vec2 aUv2;\n"
    "layout(location = 4) in vec4 aColor;\n"
    "// Per instance: the object's transform and its material's colours.\n"
    "layout(location = 5) in mat4 iModel;\n"
    "layout(location = 9) in mat3 iNormalMatrix;\n"
    "layout(location = 12) in vec4 iColor;\n"
    "layout(location = 13) in vec3 iEmission;\n"
    "layout(location = 14) in vec4 iTexST;\n"
    "uniform mat4 uViewProj;\n"
    "out vec3 vWorldPos;\n"
    "out vec3 vNormal;\n"
    "out vec2 vUv;\n"
    "out vec2 vUv2;\n"
    "out vec4 vColor;\n"
    "flat out vec3 vEmission;\n"
    "out float vFog;\n"
    "#ifdef VERTEX_LIGHTING\n"
    "uniform vec3 uSunDir;\n"
    "uniform vec3 uSunColor;\n"
    "uniform vec3 uAmbient;\n"
    "out vec3 vLight;\n"
    "#endif\n" RS_GLSL_FOG
    R"(void main() {
    vec4 world = iModel * vec4(aPosition, 1.0);
    vWorldPos = world.xyz;
    vNormal = iNormalMatrix * aNormal;
    vUv = aUv * iTexST.xy + iTexST.zw;
    vUv2 = aUv2;
    vColor = aColor * iColor;
    vEmission = iEmission;
    vFog = fogFactor(world.xyz);
#ifdef VERTEX_LIGHTING
    // Far terrain: the light changes little across a tile's cells, so it is worked out at
    // the corners, as the fragment stage would, and blended.
    vec3 n = normalize(vNormal);
    vLight = uAmbient * (0.8 + 0.2 * n.y) + uSunColor * max(dot(n, -uSunDir), 0.0);
#endif
    gl_Position = uViewProj * world;
}
)";

// Needs the same defines as the vertex stage: with VERTEX_LIGHTING only here, vLight would have no
// writer and linking would fail. Normals are normalised again because interpolation shortens them.
// Steepness runs from 0 at a normal y of 0.78 to 1 at 0.53, so 0.655 gives 0.5. For albedo (0.6,
// 0.4, 0.2) the tone is 0.42 and the rock factor 0.85 * 0.42 / 0.6 + 0.25 = 0.845. The step on
// diffuse stops the highlight showing on faces turned from the sun. Emission is added after
// lighting but before fog, so distant glow fades too.
const char* const kSurfaceFragment = R"(in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
in vec2 vUv2;
in vec4 vColor;
flat in vec3 vEmission;
in float vFog;
#ifdef VERTEX_LIGHTING
in vec3 vLight;
#endif
uniform sampler2D uMainTex;
uniform sampler2D uDetailTex;
uniform float uDetailScale;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
out vec4 fragColor;
void main() {
    vec4 albedo = texture(uMainTex, vUv) * vColor;
#ifdef SURFACE_TERRAIN
    // Detail multiplied in at twice its value, so a mid-grey detail keeps the colour. Laid
    // from above it stretches down a cliff, and so does the map-wide colour: steep faces
    // (from about 40 degrees) blend in the detail laid from the side they face most, and
    // lean to bare rock. Gentle ground keeps its one fetch; a near cliff costs one more.
    vec3 tn = normalize(vNormal);
    float steep = clamp((0.78 - abs(tn.y)) * 4.0, 0.0, 1.0);
    vec3 detail = texture(uDetailTex, vUv2 * uDetailScale).rgb;
    if (steep > 0.0) {
#ifndef VERTEX_LIGHTING
        // Far tiles are a few pixels a cell: their cliffs only lean to rock.
        vec3 p = vWorldPos * uDetailScale;
        vec2 side = abs(tn.x) > abs(tn.z) ? p.zy : p.xy;
        detail = mix(detail, texture(uDetailTex, side).rgb, steep);
#endif
        // Bare rock keeps the ground's hue at an even, slightly darker tone, so that the
        // colour map's streaks fade without greying the cliffs.
        float tone = dot(albedo.rgb, vec3(0.3, 0.5, 0.2));
        vec3 rock = albedo.rgb * (0.85 * tone / max(max(albedo.r, albedo.g), 1e-3) + 0.25);
        albedo.rgb = mix(albedo.rgb, rock, steep * 0.6);
    }
    albedo.rgb *= detail * 2.0;
#endif
#if defined(SURFACE_UNLIT)
    vec3 c = albedo.rgb;
#elif defined(VERTEX_LIGHTING)
    vec3 c = albedo.rgb * vLight;
#else
    vec3 n = normalize(vNormal);
    float diffuse = max(dot(n, -uSunDir), 0.0);
    // Sky light from above, a little less from below.
    vec3 ambient = uAmbient * (0.8 + 0.2 * n.y);
    vec3 c = albedo.rgb * (ambient + uSunColor * diffuse);
#ifdef SURFACE_LIT
    // A soft highlight keeps flat faces from looking dead (x^32 by squaring).
    vec3 h = normalize(normalize(uCameraPos - vWorldPos) - uSunDir);
    float s = max(dot(n, h), 0.0);
    s *= s; s *= s; s *= s; s *= s; s *= s;
    c += uSunColor * (s * 0.15 * step(0.0001, diffuse));
#endif
#endif
    c += vEmission;
    fragColor = vec4(mix(uFogColor, c, vFog), albedo.a);
}
)";

// A dome around the camera at the far plane; the gradient is worked out per vertex.
const char* const kSkyVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
uniform mat4 uViewProjRotation;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uBottom;
uniform float uExponent;
out vec3 vDir;
out vec3 vColor;
void main() {
    vec3 d = normalize(aPosition);
    vDir = d;
    // Kept in step with Sky::Sample.
    if (d.y >= 0.0) {
        vColor = mix(uHorizon, uTop, 1.0 - pow(1.0 - d.y, uExponent));
    } else {
        vColor = mix(uHorizon, uBottom, 1.0 - pow(1.0 + d.y, uExponent * 4.0));
    }
    vec4 p = uViewProjRotation * vec4(d, 1.0);
    gl_Position = p.xyww;
}
)";

// uSunDir points away from the sun, hence the negation before comparing it with the view
// direction. With uSunEdge 0.99, a cosine of 0.995 gives (0.995 - 0.99) / 0.01 = 0.5, and the
// square root lifts that to about 0.71, so the disc brightens quickly inside its rim. Testing for
// 1 or more first also avoids dividing by zero at exactly 1. The shared sky vertex stage sets z
// equal to w, which puts the dome at depth 1; against a depth buffer cleared to 1 it passes with
// GL_LEQUAL but not with GL_LESS.
const char* const kSkyGradientFragment = R"(#version 330 core
in vec3 vDir;
in vec3 vColor;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform float uSunEdge; // cos of the sun's angular radius; above 1 hides it
out vec4 fragColor;
void main() {
    float glow = uSunEdge >= 1.0 ? 0.0
        : clamp((dot(normalize(vDir), -uSunDir) - uSunEdge) / (1.0 - uSunEdge), 0.0, 1.0);
    fragColor = vec4(mix(vColor, uSunColor, sqrt(glow)), 1.0);
}
)";

// The same sky while the sun is out of view: the colour worked out per vertex, nothing more.
const char* const kSkyGradientNoSunFragment = R"(#version 330 core
in vec3 vDir;
in vec3 vColor;
out vec4 fragColor;
void main() {
    fragColor = vec4(vColor, 1.0);
}
)";

// vDir goes in without normalising, since a cube map lookup depends only on direction and not on
// length. The gradient colour does not affect the result, so the linker may drop the vertex
// stage's gradient uniforms and report their locations as -1.
const char* const kSkyCubeFragment = R"(#version 330 core
in vec3 vDir;
in vec3 vColor;
uniform samplerCube uCube;
uniform vec3 uTint;
out vec4 fragColor;
void main() {
    fragColor = vec4(texture(uCube, vDir).rgb * uTint, 1.0);
}
)";

// Prefixed with "#version 330 core" and, for added light, ADDITIVE. Particles cover many
// pixels many times over, so colour and fog are folded per vertex into one scale and one
// offset, leaving a texture fetch and a multiply-add to each pixel.
const char* const kBillboardVertex =
    "layout(location = 0) in vec3 aPosition;\n"
    "layout(location = 1) in vec2 aUv;\n"
    "layout(location = 2) in vec4 aColor;\n"
    "uniform mat4 uViewProj;\n"
    "uniform vec4 uColor;\n"
    "uniform vec3 uFogColor;\n"
    "out vec2 vUv;\n"
    "out vec4 vScale;\n"
    "out vec3 vAdd;\n" RS_GLSL_FOG
    R"(void main() {
    vUv = aUv;
    vec4 c = aColor * uColor;
    float fog = fogFactor(aPosition);
#ifdef ADDITIVE
    // Added light fades out in the fog rather than turning fog-coloured.
    vScale = vec4(c.rgb * (c.a * fog), 1.0);
    vAdd = vec3(0.0);
#else
    // mix(fog colour, texel * c, fog) as texel * (c * fog) + fog colour * (1 - fog).
    vScale = vec4(c.rgb * fog, c.a);
    vAdd = uFogColor * (1.0 - fog);
#endif
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// Must be built with the same ADDITIVE choice as the vertex stage, because the meaning of vScale
// changes with it. In the plain case, texel 0.8, colour 1, fog 0.75 and fog colour 0.4 give 0.8 *
// 0.75 + 0.1 = 0.7, the same as mixing per pixel. The additive case multiplies the texel's alpha
// into the colour and writes alpha 1, so transparent texels add nothing under additive blending.
const char* const kBillboardFragment = R"(in vec2 vUv;
in vec4 vScale;
in vec3 vAdd;
uniform sampler2D uMainTex;
out vec4 fragColor;
void main() {
    vec4 t = texture(uMainTex, vUv);
#ifdef ADDITIVE
    fragColor = vec4(t.rgb * (t.a * vScale.rgb), 1.0);
#else
    fragColor = vec4(t.rgb * vScale.rgb + vAdd, t.a * vScale.a);
#endif
}
)";

// Positions are in the units of uScreen with the origin at the bottom left: on an 800 by 600
// screen, (400, 150) becomes (0, -0.5). Neither component of uScreen may be zero, as it is a
// divisor.
const char* const kLineVertex = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec4 aColor;
uniform vec2 uScreen;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Colour blends between a line's two ends when their vertex colours differ; alpha is passed on and
// has an effect only if the caller enables blending.
const char* const kLineFragment = R"(#version 330 core
in vec4 vColor;
out vec4 fragColor;
void main() {
    fragColor = vColor;
}
)";

#undef RS_GLSL_FOG

// Needs a current GL context. Returns a shader the caller owns, or 0 on failure, so the result
// must be checked before attaching it. The what argument only labels the log message.
GLuint CompileShader(GLenum type, const char* source, const char* what) {
    GLuint s = glCreateShader(type);
    // One string with no length array means GL reads up to the terminating null, so any prefix
    // must already be joined on. GL copies the text, and the caller may free it afterwards.
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    // Starting at 0 makes a query that writes nothing count as failure, as happens when
    // glCreateShader returned 0.
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok == 0) {
        // A longer log is cut to 4095 characters, since GL keeps one place for the terminator.
        std::string log(4096, '\0');
        GLsizei len = 0;
        glGetShaderInfoLog(s, static_cast<GLsizei>(log.size()), &len, log.data());
        // The reported length leaves out the terminator, so this trims the unused zeros; if
        // nothing was written, the log becomes empty.
        log.resize(static_cast<std::size_t>(len));
        spdlog::error("{} compilation failed: {}", what, log);
        // The failed object is freed here because the caller gets only 0 and could not delete it;
        // deleting name 0 is silently ignored.
        glDeleteShader(s);
        return 0;
    }
    // Compiling does not link: mismatches between stages appear only when the program is linked.
    return s;
}

}  // namespace engine::gl
