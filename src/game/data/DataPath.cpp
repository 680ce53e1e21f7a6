/*
 * Finds the usable data directories, caches them as an ordered list and saves or looks up raw
 * files through it. persistentDataPaths probes the device folders first and puts the engine's
 * directory last; GetPersistentFile and both SaveData overloads walk the list from the front, so
 * its order decides which copy wins. The setters drop the cached list, so a reference returned by
 * persistentDataPaths must not be kept across them. An unusable candidate gives nullopt and the
 * search moves on.
 */
#include "game/data/DataPath.h"

#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace game {

namespace fs = std::filesystem;

namespace {

// Eight letters and digits, a dot and three more, like the platform's random file names.
std::string RandomFileName() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::uniform_int_distribution<int> pick(0, 35);
    std::string name;
    for (int i = 0; i < 12; ++i) {
        // Position 8 gets the dot, the other eleven a character from kLetters, whose 36 entries
        // match the range 0 to 35.
        name += i == 8 ? '.' : kLetters[pick(device)];
    }
    return name;
}

// getenv returns null for an unset variable, which must not reach the std::string constructor.
// Callers see unset and empty alike.
std::string EnvOrEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

bool WriteAll(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so an error that shows up only then, such as a full disk, is
    // still caught by the test that follows. A failed open sets the same flag.
    out.close();
    return !out.fail();
}

void RemoveIfExists(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

}  // namespace

bool DataPath::IsDirectoryWritable(const std::string& path) {
    std::error_code ec;
    if (!fs::is_directory(path, ec)) {
        return false;
    }
    const std::string probe = (fs::path(path) / RandomFileName()).string();
    // Creating a real file also detects a read-only mount, which permission bits alone would not
    // show. O_EXCL keeps the probe from opening a file that is already there.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    // A directory that accepts the probe but does not let it be deleted counts as not writable.
    return ::unlink(probe.c_str()) == 0;
}

std::optional<std::string> DataPath::GetPersistentDataPath(
    std::initializer_list<std::string_view> components) {
    try {
        // The components must be relative, since appending an absolute one would discard what came
        // before. With the default root, "data", "data", the identifier and "files" give
        // /data/data/com.rotorstorm.game/files.
        fs::path path(_deviceRoot);
        for (const std::string_view component : components) {
            path /= component;
        }
        const std::string text = path.string();
        // Where the application's folder does not exist, as on a desktop, the search ends here
        // without creating or logging anything.
        if (!fs::is_directory(path.parent_path())) {
            return std::nullopt;
        }
        if (!fs::exists(path)) {
            spdlog::info("creating directory: {}", text);
            fs::create_directory(path);
        }
        if (IsDirectoryWritable(text)) {
            return text;
        }
        spdlog::warn("persistent data path not writable: {}", text);
        return std::nullopt;
    } catch (const std::exception& e) {
        // The filesystem calls above throw on errors, for example when create_directory is
        // refused; here that only rules out this candidate.
        spdlog::error("{}", e.what());
        return std::nullopt;
    }
}

std::optional<std::string> DataPath::persistentDataPathInternal() {
    const std::string& id = _applicationIdentifier;
    // Emulated storage is preferred; the folder under /data/data is probed only when it is
    // unusable.
    std::optional<std::string> path =
        GetPersistentDataPath({"storage", "emulated", "0", "Android", "data", id, "files"});
    if (path && !path->empty()) {
        return path;
    }
    return GetPersistentDataPath({"data", "data", id, "files"});
}

std::optional<std::string> DataPath::persistentDataPathExternal() {
    const std::string& id = _applicationIdentifier;
    // The first usable folder wins, so at most one external directory enters the list.
    std::optional<std::string> path =
        GetPersistentDataPath({"storage", "sdcard0", "Android", "data", id, "files"});
    if (path && !path->empty()) {
        return path;
    }
    path = GetPersistentDataPath({"storage", "sdcard1", "Android", "data", id, "files"});
    if (path && !path->empty()) {
        return path;
    }
    return GetPersistentDataPath({"mnt", "sdcard", "Android", "data", id, "files"});
}

const std::vector<std::string>& DataPath::persistentDataPaths() {
    // The optional separates "not computed yet" from "computed and empty", so an empty result is
    // not probed again either.
    if (_persistentDataPaths) {
        return *_persistentDataPaths;
    }
    std::vector<std::string> paths;
    if (const auto internal = persistentDataPathInternal(); internal && !internal->empty()) {
        paths.push_back(*internal);
    }
    if (const auto external = persistentDataPathExternal(); external && !external->empty()) {
        paths.push_back(*external);
    }
    const std::string engine = engineDataPath();
    // Paths are compared as text; the check keeps a directory from being listed twice when the
    // override names a device folder already found.
    if (!engine.empty() && std::find(paths.begin(), paths.end(), engine) == paths.end()) {
        paths.push_back(engine);
    }
    _persistentDataPaths = std::move(paths);
    return *_persistentDataPaths;
}

std::optional<std::string> DataPath::persistentDataPath() {
    const std::vector<std::string>& paths = persistentDataPaths();
    if (paths.empty()) {
        return std::nullopt;
    }
    return paths.front();
}

std::optional<std::string> DataPath::GetPersistentFile(std::string_view relativePath) {
    if (relativePath.empty()) {
        return std::nullopt;
    }
    // A copy in an earlier directory hides one in a later directory.
    for (const std::string& path : persistentDataPaths()) {
        if (FileExists(path, relativePath)) {
            return (fs::path(path) / relativePath).string();
        }
    }
    return std::nullopt;
}

bool DataPath::FileExists(const std::string& path, std::string_view relativePath) {
    std::error_code ec;
    return fs::is_directory(path, ec) && fs::is_regular_file(fs::path(path) / relativePath, ec);
}

bool DataPath::SaveData(std::string_view relativePath, std::span<const std::uint8_t> bytes) {
    if (const std::optional<std::string> existing = GetPersistentFile(relativePath)) {
        if (WriteAll(*existing, bytes)) {
            return true;
        }
        spdlog::warn("couldn't save data to: {}", *existing);
        spdlog::error("writing {} failed", *existing);
        // The failed write has already truncated the file. If it stayed, GetPersistentFile could
        // find it before a good copy saved in a later directory.
        RemoveIfExists(*existing);
    }
    return SaveData(relativePath, bytes, 0);
}

bool DataPath::SaveData(std::string_view relativePath, std::span<const std::uint8_t> bytes,
                        std::size_t pathIndex) {
    const std::vector<std::string>& paths = persistentDataPaths();
    for (std::size_t i = pathIndex; i < paths.size(); ++i) {
        const fs::path file = fs::path(paths[i]) / relativePath;
        try {
            // relativePath may contain folders of its own, so the file's parent can be missing
            // even though the candidate directory exists.
            const fs::path directory = file.parent_path();
            if (!fs::exists(directory)) {
                spdlog::info("creating directory: {}", directory.string());
                fs::create_directories(directory);
            }
            if (WriteAll(file.string(), bytes)) {
                return true;
            }
            spdlog::warn("couldn't save data to: {}", file.string());
            spdlog::error("writing {} failed", file.string());
        } catch (const std::exception& e) {
            spdlog::warn("couldn't save data to: {}", file.string());
            spdlog::error("{}", e.what());
        }
        // Reached after a failed write and after an exception alike; a partial file left here
        // would hide the copy written to the next directory.
        RemoveIfExists(file.string());
    }
    spdlog::warn("couldn't save data to any persistent data path");
    return false;
}

std::string DataPath::engineDataPath() {
    std::string path = _dataDirectoryOverride;
    if (path.empty()) {
        path = EnvOrEmpty("ROTORSTORM_DATA_DIR");
    }
    if (path.empty()) {
        // Relative values of XDG_DATA_HOME are invalid and ignored.
        const std::string xdg = EnvOrEmpty("XDG_DATA_HOME");
        // The empty test must come first, because front() on an empty string is undefined.
        if (!xdg.empty() && xdg.front() == '/') {
            path = xdg + "/rotorstorm";
        } else if (const std::string home = EnvOrEmpty("HOME"); !home.empty()) {
            path = home + "/.local/share/rotorstorm";
        }
    }
    if (!path.empty()) {
        // The error_code overload keeps a failed creation from throwing through
        // persistentDataPaths.
        std::error_code ec;
        fs::create_directories(path, ec);
    }
    return path;
}

void DataPath::SetDataDirectoryOverride(std::string directory) {
    _dataDirectoryOverride = std::move(directory);
    // The list was computed with the old override, so the next use must build it again.
    _persistentDataPaths.reset();
}

void DataPath::SetApplicationIdentifier(std::string identifier) {
    _applicationIdentifier = std::move(identifier);
    _persistentDataPaths.reset();
}

void DataPath::SetDeviceRoot(std::string root) {
    _deviceRoot = std::move(root);
    _persistentDataPaths.reset();
}

void DataPath::Reset() {
    // Only the list is dropped; the override, identifier and device root keep their values.
    _persistentDataPaths.reset();
}

}  // namespace game
