// GLSL 330 sources of the built-in shaders (internal to the GL backend).
#pragma once

#include <epoxy/gl.h>

namespace engine::gl {

// The surface shaders come without their #version line: the backend prefixes it and the
// define that picks the variant (SURFACE_LIT, SURFACE_UNLIT or SURFACE_TERRAIN; VERTEX_LIGHTING
// beside SURFACE_TERRAIN lights far tiles at their vertices). Per-object values (transform,
// colour, emission, texture scale and offset) come in as per-instance arrays, locations 5-14.
extern const char* const kSurfaceVertex;
extern const char* const kSurfaceFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyGradientFragment;
extern const char* const kSkyGradientNoSunFragment;
extern const char* const kSkyCubeFragment;
// The billboard shaders too, with ADDITIVE defined for added light.
extern const char* const kBillboardVertex;
extern const char* const kBillboardFragment;
extern const char* const kLineVertex;
extern const char* const kLineFragment;

// Compiles one shader stage; 0, with the driver's log under `what`, when it fails.
GLuint CompileShader(GLenum type, const char* source, const char* what);

}  // namespace engine::gl
