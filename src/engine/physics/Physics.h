// The physics layer: what the game includes.
//
// A PhysicsWorld owns colliders (box, sphere, capsule, mesh, heightfield terrain), rigid bodies
// and capsule character controllers on numeric layers 0–31 with a collision matrix read from
// assets/config/physics.json; it steps at the fixed step that file names (50 Hz) and answers
// ray, line, overlap and single-collider queries against layer masks. On scene objects the
// same appears as components (colliders, rigid bodies, the character controller) run by a
// PhysicsSystem.
//
// Files: PhysicsTypes.h (layers, shape descriptions, hits), PhysicsConfig (physics.json),
// Collider, RigidBody, CharacterController, PhysicsWorld (life and step),
// PhysicsComponents (the scene side). Bullet appears only in the .cpp files and in the
// private BulletInternal.h; also behind the public classes: ColliderShapes, PhysicsQueries,
// ContinuousDetection, TerrainRay (first-hit rays on heightfields), PhysicsBackend.h.
#pragma once

#include "engine/assets/Heightmap.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsConfig.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/PhysicsWorld.h"
