// Where the save files live: an ordered list of candidate directories, computed once.
//
// On a handheld device the internal and removable-storage application folders come first; on
// this desktop they do not exist, so the list holds the engine's own directory:
// --data-dir (SetDataDirectoryOverride), else $ROTORSTORM_DATA_DIR, else
// $XDG_DATA_HOME/rotorstorm (default ~/.local/share/rotorstorm).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace game {

class DataPath {
public:
    // True only if the directory exists and a probe file can be created in it and deleted.
    static bool IsDirectoryWritable(const std::string& path);
    // The absolute path of the components, created if only its last part is missing, when it
    // is usable; nullopt otherwise.
    static std::optional<std::string> GetPersistentDataPath(
        std::initializer_list<std::string_view> components);

    static std::optional<std::string> persistentDataPathInternal();
    static std::optional<std::string> persistentDataPathExternal();
    // The usable candidates in order; computed on first use, then fixed for the process.
    static const std::vector<std::string>& persistentDataPaths();
    static std::optional<std::string> persistentDataPath();

    // The full path of the first candidate that already holds relativePath.
    static std::optional<std::string> GetPersistentFile(std::string_view relativePath);
    static bool FileExists(const std::string& path, std::string_view relativePath);
    // Writes raw bytes to the candidate that holds the file already, else to the first that
    // takes them.
    static bool SaveData(std::string_view relativePath, std::span<const std::uint8_t> bytes);
    static bool SaveData(std::string_view relativePath, std::span<const std::uint8_t> bytes,
                         std::size_t pathIndex);

    // The engine's own persistent directory (created when missing).
    static std::string engineDataPath();
    // --data-dir: the game's main passes the option here before the first save or load.
    static void SetDataDirectoryOverride(std::string directory);
    // The installed package's identifier, part of the device folders' names.
    static const std::string& applicationIdentifier() { return _applicationIdentifier; }
    static void SetApplicationIdentifier(std::string identifier);
    // Where the device's fixed folders (/storage/..., /data/..., /mnt/...) are looked up:
    // "/" normally; tests point it at a scratch directory that imitates a device.
    static void SetDeviceRoot(std::string root);
    // Forgets the computed list, as a new process would (tests).
    static void Reset();

private:
    static inline std::optional<std::vector<std::string>> _persistentDataPaths;
    static inline std::string _dataDirectoryOverride;
    static inline std::string _applicationIdentifier = "com.rotorstorm.game";
    static inline std::string _deviceRoot = "/";
};

}  // namespace game
