#include "Generators.h"

#include <array>

namespace assetgen {

std::span<const Generator> AllGenerators() {
    static constexpr std::array kGenerators = {
        Generator{"terrain", "terrain heightmaps (16-bit samples and their description)",
                  &GenerateTerrains},
        Generator{"sprites", "UI sprite atlas: HUD and menu icons, button and bar backgrounds",
                  &GenerateSprites},
    };
    return kGenerators;
}

}  // namespace assetgen
