// Shared by the save-file tests: a scratch data directory, captured log lines and fixtures.
#pragma once

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "game/data/DataPath.h"
#include "game/data/Device.h"
#include "game/data/Profile.h"

namespace game::test {

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // istreambuf_iterator hands over raw bytes without skipping whitespace. If the file can't be
    // opened, both iterators are already at the end and the result is empty.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string FixturePath(const std::string& name) {
    return std::string(RS_TEST_DATA_DIR) + "/nrbf/" + name;
}

inline std::vector<std::uint8_t> Fixture(const std::string& name) {
    return ReadBytes(FixturePath(name));
}

// Routes the default logger into a string ("level message" per line) while alive.
class LogCapture {
public:
    // The logger in use is kept so that the destructor can reinstall it.
    LogCapture() : _previous(spdlog::default_logger()) {
        // The sink holds a reference to _stream. The destructor body swaps the default logger back
        // before the members are destroyed, so later log calls don't reach a dead stream.
        auto sink = std::make_shared<spdlog::sinks::ostream_sink_st>(_stream);
        sink->set_pattern("%l %v");
        auto logger = std::make_shared<spdlog::logger>("capture", sink);
        logger->set_level(spdlog::level::trace);
        spdlog::set_default_logger(logger);
    }
    ~LogCapture() { spdlog::set_default_logger(_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() const { return _stream.str(); }
    bool Has(const std::string& line) const {
        // The newlines on both sides make this a whole-line match: "info user" does not match
        // "info user -> load()". The one put in front of the text lets the first line match too.
        return ("\n" + _stream.str()).find("\n" + line + "\n") != std::string::npos;
    }

private:
    std::ostringstream _stream;
    std::shared_ptr<spdlog::logger> _previous;
};

// A fresh directory per test, used as the data directory, with no device folders.
class ScratchDirectory {
public:
    ScratchDirectory() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "rotorstorm-data-XXXXXX").string();
        // mkdtemp writes the chosen name over the X characters in place, so it needs a modifiable
        // buffer, and pattern afterwards holds the real path.
        path = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
        // The device root lies inside the scratch directory but is not created, so a test that
        // wants device folders has to make them.
        DataPath::SetDeviceRoot(path + "/device");
        std::filesystem::create_directories(path + "/engine");
        DataPath::SetDataDirectoryOverride(path + "/engine");
        std::ofstream(path + "/machine-id") << "0123456789abcdef0123456789abcdef\n";
        Device::SetMachineIdPath(path + "/machine-id");
    }
    ~ScratchDirectory() {
        // These settings are process-wide and would otherwise point later tests at a deleted
        // directory.
        DataPath::SetDataDirectoryOverride({});
        DataPath::SetDeviceRoot("/");
        Device::SetMachineIdPath("/etc/machine-id");
        std::error_code ec;
        // The error_code overload reports failure without throwing, which matters inside a
        // destructor.
        std::filesystem::remove_all(path, ec);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    std::string engine() const { return path + "/engine"; }

    std::string path;
};

// A profile of the test's own, held by `world` while alive, as the program's is by its world;
// the world's slot is freed when it goes, so the world never reads a profile that is gone.
class WorldProfile : public Profile {
public:
    explicit WorldProfile(engine::World& world) : _world(world) { _world.Set<Profile>(this); }
    ~WorldProfile() {
        if (_world.Get<Profile>() == this) {
            _world.Set<Profile>(nullptr);
        }
    }
    WorldProfile(const WorldProfile&) = delete;
    WorldProfile& operator=(const WorldProfile&) = delete;

private:
    engine::World& _world;
};

}  // namespace game::test
