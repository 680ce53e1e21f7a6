// The rendering layer's public header: meshes, textures, materials, the sky, lighting,
// cameras' geometry, particles, the drawing service, the screen size, and their scene
// components (MeshRenderer, Camera, Skybox, DirectionalLight, Environment, ParticleSystem).
#pragma once

#include "engine/platform/Screen.h"
#include "engine/render/CameraView.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Model.h"
#include "engine/render/Particles.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Sky.h"
#include "engine/render/Texture.h"
#include "engine/render/UiBatch.h"
