// GLSL 330 sources of the built-in shaders (internal to the GL backend).
#pragma once

namespace engine::gl {

extern const char* const kSurfaceVertex;
extern const char* const kSurfaceFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kBillboardVertex;
extern const char* const kBillboardFragment;
extern const char* const kLineVertex;
extern const char* const kLineFragment;

}  // namespace engine::gl
