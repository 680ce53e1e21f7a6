// The generators assetgen runs. Each is one source file with one entry in the table of
// Generators.cpp; a generator writes its files under the output folder and says what failed.
#pragma once

#include <filesystem>
#include <span>
#include <string>

namespace assetgen {

struct Generator {
    const char* name;         // also the folder its files go to
    const char* description;  // one line for --list
    bool (*run)(const std::filesystem::path& outDir, std::string& error);
};

std::span<const Generator> AllGenerators();

// Generators (one per source file). Each writes below the output root: terrains into
// "terrain/", textures into "Textures/", sounds into "Sounds/", the UI atlas into "sprites/".
bool GenerateTerrains(const std::filesystem::path& outDir, std::string& error);
bool GenerateTextures(const std::filesystem::path& outDir, std::string& error);
// The maps' grounds and skies into "Textures/Maps/", their top-down pictures into "sprites/".
bool GenerateMapTextures(const std::filesystem::path& outDir, std::string& error);
bool GenerateSounds(const std::filesystem::path& outDir, std::string& error);
bool GenerateSprites(const std::filesystem::path& outDir, std::string& error);
// The run's platform pieces (Models/pf_*.glb).
bool GeneratePlatformModels(const std::filesystem::path& outDir, std::string& error);

}  // namespace assetgen
