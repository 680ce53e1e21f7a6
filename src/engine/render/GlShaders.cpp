#include "engine/render/GlShaders.h"

namespace engine::gl {

// Shared by every lit or fogged surface: the sun, ambient light and distance fog.
#define RS_GLSL_FOG                                                                              \
    "uniform vec3 uCameraPos;\n"                                                                 \
    "uniform vec3 uFogColor;\n"                                                                  \
    "uniform vec4 uFog; /* mode (0 off, 1 linear, 2 exp, 3 exp2), start, end, density */\n"      \
    "float fogFactor(vec3 worldPos) {\n"                                                         \
    "    if (uFog.x < 0.5) return 1.0;\n"                                                        \
    "    float d = distance(worldPos, uCameraPos);\n"                                            \
    "    if (uFog.x < 1.5) return clamp((uFog.z - d) / max(uFog.z - uFog.y, 1e-4), 0.0, 1.0);\n" \
    "    if (uFog.x < 2.5) return exp(-uFog.w * d);\n"                                           \
    "    float x = uFog.w * d;\n"                                                                \
    "    return exp(-x * x);\n"                                                                  \
    "}\n"                                                                                        \
    "vec3 applyFog(vec3 c, vec3 worldPos) { return mix(uFogColor, c, fogFactor(worldPos)); }\n"

const char* const kSurfaceVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec2 aUv2;
layout(location = 4) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMatrix;
uniform vec4 uTexST;
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUv;
out vec2 vUv2;
out vec4 vColor;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorldPos = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    vUv = aUv * uTexST.xy + uTexST.zw;
    vUv2 = aUv2;
    vColor = aColor;
    gl_Position = uViewProj * world;
}
)";

const char* const kSurfaceFragment =
    "#version 330 core\n"
    "in vec3 vWorldPos;\n"
    "in vec3 vNormal;\n"
    "in vec2 vUv;\n"
    "in vec2 vUv2;\n"
    "in vec4 vColor;\n"
    "uniform sampler2D uMainTex;\n"
    "uniform sampler2D uDetailTex;\n"
    "uniform vec4 uColor;\n"
    "uniform vec3 uEmission;\n"
    "uniform int uMode; // 0 lit, 1 unlit, 2 terrain\n"
    "uniform float uDetailScale;\n"
    "uniform vec3 uSunDir;\n"
    "uniform vec3 uSunColor;\n"
    "uniform vec3 uAmbient;\n"
    "out vec4 fragColor;\n" RS_GLSL_FOG
    R"(void main() {
    vec4 albedo = texture(uMainTex, vUv) * uColor * vColor;
    if (uMode == 2) {
        // Detail multiplied in at twice its value, so a mid-grey detail keeps the colour.
        albedo.rgb *= texture(uDetailTex, vUv2 * uDetailScale).rgb * 2.0;
    }
    vec3 c = albedo.rgb;
    if (uMode != 1) {
        vec3 n = normalize(vNormal);
        float diffuse = max(dot(n, -uSunDir), 0.0);
        // Sky light from above, a little bounce from below.
        vec3 ambient = uAmbient * (0.8 + 0.2 * n.y);
        // A soft highlight keeps flat faces from looking dead.
        vec3 v = normalize(uCameraPos - vWorldPos);
        vec3 h = normalize(v - uSunDir);
        float spec = pow(max(dot(n, h), 0.0), 32.0) * 0.15 * step(0.0, diffuse);
        c = albedo.rgb * (ambient + uSunColor * diffuse) + uSunColor * spec;
    }
    c += uEmission;
    fragColor = vec4(applyFog(c, vWorldPos), albedo.a);
}
)";

const char* const kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
    // One triangle covering the screen.
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Kept in step with Sky::Sample.
const char* const kSkyFragment = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uCameraPos;
uniform int uKind; // 0 gradient, 1 cube
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uBottom;
uniform float uExponent;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform float uSunSize;
uniform vec3 uTint;
uniform sampler2D uFace[6];
out vec4 fragColor;
vec3 faceSample(int face, vec2 uv) {
    if (face == 0) return texture(uFace[0], uv).rgb;
    if (face == 1) return texture(uFace[1], uv).rgb;
    if (face == 2) return texture(uFace[2], uv).rgb;
    if (face == 3) return texture(uFace[3], uv).rgb;
    if (face == 4) return texture(uFace[4], uv).rgb;
    return texture(uFace[5], uv).rgb;
}
void main() {
    vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 d = normalize(far.xyz / far.w - uCameraPos);
    vec3 c;
    if (uKind == 1) {
        // Faces seen from inside; (right, up) of each face as a viewer at the centre sees it.
        vec3 a = abs(d);
        int face;
        vec3 r;
        vec3 u;
        float m;
        if (a.x >= a.y && a.x >= a.z) {
            m = a.x;
            if (d.x > 0.0) { face = 0; r = vec3(0, 0, -1); } else { face = 1; r = vec3(0, 0, 1); }
            u = vec3(0, 1, 0);
        } else if (a.y >= a.z) {
            m = a.y;
            r = vec3(1, 0, 0);
            if (d.y > 0.0) { face = 2; u = vec3(0, 0, -1); } else { face = 3; u = vec3(0, 0, 1); }
        } else {
            m = a.z;
            if (d.z > 0.0) { face = 4; r = vec3(1, 0, 0); } else { face = 5; r = vec3(-1, 0, 0); }
            u = vec3(0, 1, 0);
        }
        vec2 uv = vec2(dot(d, r), dot(d, u)) / m * 0.5 + 0.5;
        c = faceSample(face, uv) * uTint;
    } else {
        if (d.y >= 0.0) {
            c = mix(uHorizon, uTop, 1.0 - pow(1.0 - d.y, uExponent));
        } else {
            c = mix(uHorizon, uBottom, 1.0 - pow(1.0 + d.y, uExponent * 4.0));
        }
        if (uSunSize > 0.0) {
            float edge = cos(uSunSize);
            float glow = clamp((dot(d, -uSunDir) - edge) / (1.0 - edge), 0.0, 1.0);
            c = mix(c, uSunColor, sqrt(glow));
        }
    }
    fragColor = vec4(c, 1.0);
}
)";

const char* const kBillboardVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
out vec3 vWorldPos;
void main() {
    vUv = aUv;
    vColor = aColor;
    vWorldPos = aPosition;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

const char* const kBillboardFragment =
    "#version 330 core\n"
    "in vec2 vUv;\n"
    "in vec4 vColor;\n"
    "in vec3 vWorldPos;\n"
    "uniform sampler2D uMainTex;\n"
    "uniform vec4 uColor;\n"
    "uniform int uAdditive;\n"
    "out vec4 fragColor;\n" RS_GLSL_FOG
    R"(void main() {
    vec4 c = texture(uMainTex, vUv) * vColor * uColor;
    if (uAdditive == 1) {
        // Added light fades out in the fog rather than turning fog-coloured.
        fragColor = vec4(c.rgb * c.a * fogFactor(vWorldPos), 1.0);
    } else {
        fragColor = vec4(applyFog(c.rgb, vWorldPos), c.a);
    }
}
)";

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

const char* const kLineFragment = R"(#version 330 core
in vec4 vColor;
out vec4 fragColor;
void main() {
    fragColor = vColor;
}
)";

#undef RS_GLSL_FOG

}  // namespace engine::gl
