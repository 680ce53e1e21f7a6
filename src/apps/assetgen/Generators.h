// The asset generator's table: each generator file registers its entries at start-up, so a
// new kind of media is one new file. Every generator is deterministic: same output bytes on
// every run and machine.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace assetgen {

// Writes one group of files below outDir; false after logging what went wrong.
using GeneratorFunction = bool (*)(const std::filesystem::path& outDir);

struct Generator {
    std::string name;
    std::string description;
    GeneratorFunction run;
};

std::vector<Generator>& GeneratorTable();

struct RegisterGenerator {
    RegisterGenerator(std::string name, std::string description, GeneratorFunction run) {
        GeneratorTable().push_back({std::move(name), std::move(description), run});
    }
};

}  // namespace assetgen
