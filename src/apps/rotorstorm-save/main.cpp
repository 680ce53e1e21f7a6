// rotorstorm-save: inspects, checks and writes the game's save files.
//
//   rotorstorm-save dump FILE              any MS-NRBF file as JSON
//   rotorstorm-save check [DIR]            the four records of a data directory
//   rotorstorm-save write CLASS IN OUT     one record from JSON in the shape dump prints,
//                                          written as given (dump -> write -> dump is exact)
#include <spdlog/spdlog.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "game/data/DataFile.h"
#include "game/data/DataPath.h"
#include "game/data/SavedRecords.h"
#include "nrbf/Nrbf.h"

namespace {

// Exit codes of check (the worst state found wins).
constexpr int kAllOk = 0;
constexpr int kSomeMissing = 1;
constexpr int kSomeDamaged = 2;
constexpr int kFailure = 3;  // bad arguments or unreadable input

int Dump(const std::string& path) {
    try {
        const std::vector<std::uint8_t> bytes = game::DataFile::ReadAll(path);
        const nrbf::ReadResult read = nrbf::ReadWithSize(bytes);
        std::cout << nrbf::ToJson(read.graph)
                         .dump(2, ' ', false, nlohmann::json::error_handler_t::replace)
                  << '\n';
        if (read.consumed < bytes.size()) {
            std::cerr << path << ": " << bytes.size() - read.consumed
                      << " bytes after MessageEnd ignored\n";
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << path << ": " << e.what() << '\n';
        return kFailure;
    }
}

int Check(const std::string& directory) {
    int result = kAllOk;
    std::cout << "data directory: " << directory << '\n';
    for (const game::SavedRecordKind& kind : game::SavedRecordKinds()) {
        const std::string path = directory + "/" + std::string(kind.fileName);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) {
            std::cout << kind.fileName << ": missing\n";
            result = std::max(result, kSomeMissing);
            continue;
        }
        try {
            kind.Check(game::DataFile::ReadAll(path));
            std::cout << kind.fileName << ": ok\n";
        } catch (const std::exception& e) {
            std::cout << kind.fileName << ": damaged: " << e.what() << '\n';
            result = std::max(result, kSomeDamaged);
        }
    }
    return result;
}

int Write(const std::string& className, const std::string& input, const std::string& output) {
    try {
        std::ifstream in(input);
        if (!in) {
            throw std::runtime_error("cannot open " + input);
        }
        const nlohmann::ordered_json json = nlohmann::ordered_json::parse(in);
        // Hand-written classes without "$library" belong to the game's library.
        const nrbf::Graph graph = nrbf::FromJson(json, game::DataFile::libraryName());
        std::string name = className;
        if (name == "auto") {
            const nrbf::Node* root = graph.Target(graph.root);
            name = root != nullptr ? std::string(graph.ClassName(*root)) : std::string();
        }
        const game::SavedRecordKind* kind = game::FindSavedRecordKind(name);
        if (kind == nullptr) {
            throw std::runtime_error("unknown record class '" + name +
                                     "' (User, UserInventory, UserStats or Settings)");
        }
        const std::vector<std::uint8_t> bytes = kind->Write(graph);
        if (!game::DataFile::WriteAtomically(output, bytes)) {
            throw std::runtime_error("cannot write " + output);
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << input << ": " << e.what() << '\n';
        return kFailure;
    }
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Inspect, check and write Rotorstorm save files"};
    app.require_subcommand(1);
    std::string dataDir;
    app.add_option("--data-dir", dataDir, "Data directory (default: the game's)");

    std::string dumpFile;
    CLI::App* dump = app.add_subcommand("dump", "Print any MS-NRBF file as JSON");
    dump->add_option("FILE", dumpFile, "The file")->required();

    std::string checkDir;
    CLI::App* check = app.add_subcommand(
        "check",
        "Report each record of a data directory as ok, missing or damaged; exit 0 all "
        "ok, 1 some missing, 2 some damaged");
    check->add_option("DIR", checkDir, "The directory (default: the game's data directory)");

    std::string className;
    std::string input;
    std::string output;
    CLI::App* write =
        app.add_subcommand("write", "Write one record from JSON in the shape dump prints");
    write
        ->add_option("CLASS", className,
                     "User, UserInventory, UserStats, Settings (or their file names, or auto)")
        ->required();
    write->add_option("IN", input, "The JSON file")->required();
    write->add_option("OUT", output, "The file to write")->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : kFailure;
    }
    // Only warnings and errors of the library reach the terminal.
    spdlog::set_level(spdlog::level::warn);
    if (!dataDir.empty()) {
        game::DataPath::SetDataDirectoryOverride(dataDir);
    }
    if (*dump) {
        return Dump(dumpFile);
    }
    if (*check) {
        return Check(checkDir.empty() ? game::DataPath::persistentDataPath().value_or(".")
                                      : checkDir);
    }
    return Write(className, input, output);
}
