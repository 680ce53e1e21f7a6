// assetgen: writes the game's generated media (textures, sounds, ...) into a folder, by
// default the build tree's generated folder. Runs every generator, or those named.
#include <spdlog/spdlog.h>

#include <algorithm>
#include <string_view>

#include "Generators.h"

namespace assetgen {

std::vector<Generator>& GeneratorTable() {
    static std::vector<Generator> table;
    return table;
}

}  // namespace assetgen

int main(int argc, char** argv) {
    // Three options only, parsed by hand (CLI11's headers trip -Wnull-dereference here).
    std::string out = RS_GENERATED_DIR;
    std::vector<std::string> only;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (a == "--only" && i + 1 < argc) {
            only.emplace_back(argv[++i]);
        } else if (a == "--list") {
            list = true;
        } else {
            fmt::print(stderr,
                       "usage: assetgen [--out DIR] [--only NAME]... [--list]\n"
                       "  writes the generated media into DIR (default {})\n",
                       RS_GENERATED_DIR);
            return a == "--help" || a == "-h" ? 0 : 2;
        }
    }

    auto& table = assetgen::GeneratorTable();
    std::sort(table.begin(), table.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    if (list) {
        for (const auto& g : table) {
            fmt::print("{:<16} {}\n", g.name, g.description);
        }
        return 0;
    }
    for (const std::string& name : only) {
        if (std::none_of(table.begin(), table.end(),
                         [&](const auto& g) { return g.name == name; })) {
            spdlog::error("No generator named \"{}\" (see --list)", name);
            return 2;
        }
    }
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec) {
        spdlog::error("Cannot create \"{}\": {}", out, ec.message());
        return 1;
    }
    int failed = 0;
    for (const auto& g : table) {
        if (!only.empty() && std::find(only.begin(), only.end(), g.name) == only.end()) {
            continue;
        }
        if (!g.run(out)) {
            spdlog::error("Generator \"{}\" failed", g.name);
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}
