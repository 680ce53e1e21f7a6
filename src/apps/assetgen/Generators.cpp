/*
 * Keeps the fixed table that pairs each generator's name and description with the function to run,
 * and hands it out as a read-only view. Nothing is generated until a caller invokes an entry's run
 * with an output folder and an error string.
 */
#include "Generators.h"

#include <array>

#include "HelicopterModels.h"
#include "ModelGenerators.h"

namespace assetgen {

std::span<const Generator> AllGenerators() {
    // Static storage matters: the returned span only points at this array, so a plain local would
    // leave it dangling.
    static constexpr std::array kGenerators = {
        Generator{"terrain", "terrain heightmaps (16-bit samples and their description)",
                  [](const std::filesystem::path& out, std::string& error) {
                      // With an error_code, create_directories reports failure through ec instead
                      // of throwing; a folder that already exists is no error.
                      std::error_code ec;
                      std::filesystem::create_directories(out / "terrain", ec);
                      // Unlike the other entries, this one passes a subfolder: for out "assets",
                      // GenerateTerrains receives "assets/terrain".
                      return GenerateTerrains(out / "terrain", error);
                  }},
        Generator{"textures", "terrain, camouflage skins, sky cube and smoke textures",
                  &GenerateTextures},
        Generator{"maps", "map ground colour and detail textures, map skies, top-down map pictures",
                  &GenerateMapTextures},
        Generator{"sounds", "rotor, engine, weapons, explosion, impacts, fly-by, click, music",
                  &GenerateSounds},
        Generator{"sprites", "UI sprite atlas: HUD and menu icons, button and bar backgrounds",
                  &GenerateSprites},
        Generator{"models", "helicopter, vehicle and turret models with animations (.glb)",
                  &GenerateModels},
        Generator{"platforms", "the run's platform pieces: decks on pillars, bends, corners (.glb)",
                  &GeneratePlatformModels},
        // The fleet: four helicopter models, their liveries and engine sounds.
        Generator{"helicopters",
                  "the four helicopters (.glb), their liveries, engine sounds, hangar icons",
                  &GenerateHelicopters},
    };
    return kGenerators;
}

}  // namespace assetgen
