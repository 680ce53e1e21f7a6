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
#include "nrbf/Safe.h"

namespace {

// Exit codes of check (the worst state found wins).
constexpr int kAllOk = 0;
// Check combines states with std::max, so these values must keep rising with severity.
constexpr int kSomeMissing = 1;
constexpr int kSomeDamaged = 2;
constexpr int kFailure = 3;  // bad arguments or unreadable input

int Fail(const engine::LoadError& error) {
    std::cerr << error.ToString() << '\n';
    return kFailure;
}

int Dump(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    engine::LoadError error;
    if (!game::DataFile::ReadAll(path, bytes, error)) {
        return Fail(error);
    }
    nrbf::Fault fault;
    const std::optional<nrbf::ReadResult> read = nrbf::TryReadWithSize(bytes, fault);
    if (!read) {
        return Fail(game::DataFile::ToLoadError(path, fault));
    }
    // A graph can be read and still be too deep to print (a long chain of references).
    const std::optional<nlohmann::ordered_json> json = nrbf::TryToJson(read->graph, fault);
    if (!json) {
        std::cerr << path << ": " << fault.message << '\n';
        return kFailure;
    }
    std::cout << json->dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    if (read->consumed < bytes.size()) {
        std::cerr << path << ": " << bytes.size() - read->consumed
                  << " bytes after MessageEnd ignored\n";
    }
    return 0;
}

int Check(const std::string& directory) {
    int result = kAllOk;
    std::cout << "data directory: " << directory << '\n';
    for (const game::SavedRecordKind& kind : game::SavedRecordKinds()) {
        const std::string path = directory + "/" + std::string(kind.fileName);
        std::error_code ec;
        if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
            std::cout << kind.fileName << ": missing\n";
            result = std::max(result, kSomeMissing);
            continue;
        }
        std::vector<std::uint8_t> bytes;
        engine::LoadError error;
        // Not damage: the file may be whole, only out of reach (as the game leaves it).
        if (!game::DataFile::ReadAll(path, bytes, error)) {
            std::cout << kind.fileName << ": unreadable: " << error.message << '\n';
            result = std::max(result, kSomeDamaged);
            continue;
        }
        if (kind.Check(bytes, path, error)) {
            std::cout << kind.fileName << ": ok\n";
        } else {
            std::cout << kind.fileName << ": damaged: " << error.message << '\n';
            result = std::max(result, kSomeDamaged);
        }
    }
    return result;
}

int Write(const std::string& className, const std::string& input, const std::string& output) {
    std::ifstream in(input);
    if (!in) {
        return Fail({input, "", "cannot be opened"});
    }
    const nlohmann::ordered_json json = nlohmann::ordered_json::parse(in, nullptr, false);
    if (json.is_discarded()) {
        return Fail({input, "", "not valid JSON"});
    }
    // Hand-written classes without "$library" belong to the game's library.
    nrbf::Fault fault;
    const std::optional<nrbf::Graph> graph =
        nrbf::TryFromJson(json, fault, game::DataFile::libraryName());
    if (!graph) {
        return Fail({input, "", fault.message});
    }
    std::string name = className;
    if (name == "auto") {
        const nrbf::Node* root = graph->Target(graph->root);
        name = root != nullptr ? std::string(graph->ClassName(*root)) : std::string();
    }
    const game::SavedRecordKind* kind = game::FindSavedRecordKind(name);
    if (kind == nullptr) {
        return Fail(
            {input, "",
             "unknown record class '" + name + "' (User, UserInventory, UserStats or Settings)"});
    }
    std::vector<std::uint8_t> bytes;
    engine::LoadError error;
    if (!kind->Write(*graph, bytes, error)) {
        error.file = input;
        return Fail(error);
    }
    if (!game::DataFile::WriteAtomically(output, bytes)) {
        return Fail({output, "", "cannot be written"});
    }
    return 0;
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
        "Report each record of a data directory as ok, missing, damaged or unreadable; exit 0 "
        "all ok, 1 some missing, 2 some damaged or unreadable");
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
    try {
        if (*dump) {
            return Dump(dumpFile);
        }
        if (*check) {
            return Check(checkDir.empty() ? game::DataPath::persistentDataPath().value_or(".")
                                          : checkDir);
        }
        return Write(className, input, output);
    } catch (const std::exception& e) {
        // The commands report their own faults; this only keeps an overlooked one from
        // ending the tool without a word.
        std::cerr << "rotorstorm-save: " << e.what() << '\n';
        return kFailure;
    }
}
