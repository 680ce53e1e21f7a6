// The four helicopters of the fleet as procedural models, their liveries and their engine
// sounds:
//   Models/heli_wasp, heli_falcon, heli_bison, heli_tempest (.glb), each with
//     root / cabin (glass, Pilot with helmet, nose, exhaustExit1/2), wings (pylons),
//     tail (tailFin, tail rotor or pusher), rotor(s) with blades wing1..wingN and a
//     "propeller" disc, gear (skids, or wheelNose / wheelLeft / wheelRight), and the weapon
//     mounts Wing, LeftWeapon, RightWeapon (empty nodes, local position from the skid line);
//     animations rotorSpin and pilotIdle, and gearUp / gearDown where the gear retracts.
//     The body's texture is named "model_skin" (the first livery), so a livery replaces it.
//   Textures/<livery> (.png): three liveries per helicopter (wasp_scout, wasp_forest, ...).
//   Sounds/snd_<heli>_start, snd_<heli>_run (.wav): the engine starting, and the running
//     loop, which wraps without a seam and is meant to be played faster as the helicopter
//     speeds up (its blade slap and turbine whine rise together).
//   sprites/fleet (.png, .json): the hangar icons Sprites/fleet#icon_heli_wasp, ...
#pragma once

#include <filesystem>
#include <string>

#include "engine/render/Model.h"

namespace assetgen {

// By template name: "heli_wasp", "heli_falcon", "heli_bison", "heli_tempest"; an unknown name
// gives an empty model.
engine::Model MakeFleetHelicopter(const std::string& id);

// Models, liveries and engine sounds of the four helicopters.
bool GenerateHelicopters(const std::filesystem::path& outDir, std::string& error);
// The engine sounds alone (HelicopterSounds.cpp).
bool GenerateHelicopterSounds(const std::filesystem::path& outDir, std::string& error);
// The hangar icons alone, the models' side silhouettes (HelicopterIcons.cpp).
bool GenerateHelicopterIcons(const std::filesystem::path& outDir, std::string& error);

}  // namespace assetgen
