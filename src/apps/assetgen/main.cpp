// assetgen: writes the game's generated media (terrains, and whatever other generators are
// registered) into an output folder. The same inputs always give the same bytes.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Generators.h"

int main(int argc, char** argv) {
    CLI::App app{"Generates Rotorstorm's media"};
    std::string out;
    std::string onlyList;
    bool list = false;
    app.add_option("--out", out, "output folder");
    app.add_option("--only", onlyList, "run only these generators (comma-separated)");
    app.add_flag("--list", list, "list the generators");
    CLI11_PARSE(app, argc, argv);
    std::vector<std::string> only;
    // Splits --only at commas and drops empty pieces. For "a,,b" the commas sit at 1 and 2: "a" is
    // kept, the empty piece at 2 is skipped, and the last find gives npos, which min caps to the
    // length 4, so "b" is taken and the loop ends.
    for (std::size_t start = 0; start < onlyList.size();) {
        const std::size_t comma = std::min(onlyList.find(',', start), onlyList.size());
        if (comma > start) {
            only.push_back(onlyList.substr(start, comma - start));
        }
        start = comma + 1;
    }

    const auto generators = assetgen::AllGenerators();
    // Handled before the --out check, so listing needs no folder.
    if (list) {
        for (const auto& g : generators) {
            std::printf("%-12s %s\n", g.name, g.description);
        }
        return 0;
    }
    if (out.empty()) {
        std::fprintf(stderr, "assetgen: --out is required\n");
        return 2;
    }
    // All names are checked before a generator runs, so a mistyped one ends with 2 and nothing is
    // written.
    for (const auto& name : only) {
        if (std::none_of(generators.begin(), generators.end(),
                         [&](const auto& g) { return name == g.name; })) {
            std::fprintf(stderr, "assetgen: no generator named \"%s\"\n", name.c_str());
            return 2;
        }
    }
    int failures = 0;
    for (const auto& g : generators) {
        // An empty selection runs every generator.
        if (!only.empty() && std::find(only.begin(), only.end(), g.name) == only.end()) {
            continue;
        }
        const std::filesystem::path dir = std::filesystem::path(out);
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        std::string error;
        // A folder error skips run() by short-circuit, and the message then comes from ec instead
        // of the generator. Either way the loop goes on to the next one.
        if (ec || !g.run(dir, error)) {
            std::fprintf(stderr, "assetgen: %s: %s\n", g.name,
                         ec ? ec.message().c_str() : error.c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
