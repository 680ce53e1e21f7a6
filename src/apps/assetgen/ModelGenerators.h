// The game's procedural models, written as .glb into "Models/" so that any of them can be
// swapped for one exported from a 3D editor with the same node names:
//   Models/Heli    root, cabin (glass, Pilot, nose, lights, exhaustExit1/2), wings (pylons),
//                  tail (tailFin, tailRotor with two blades), rotor (blade1..4), gear (struts,
//                  skids); animations rotorSpin, gearUp, gearDown, pilotIdle.
//   Models/Jeep    root, body, cabin, windshield, wheelFL/FR/BL/BR, lights; animation drive.
//   Models/Turret  root, base, head (barrel with muzzle); animations traverse, recoil.
#pragma once

#include <filesystem>
#include <string>

#include "engine/render/Model.h"

namespace assetgen {

// The models themselves, before they are written.
engine::Model MakeHelicopter();
engine::Model MakeJeep();
engine::Model MakeTurret();

bool GenerateModels(const std::filesystem::path& outDir, std::string& error);

}  // namespace assetgen
