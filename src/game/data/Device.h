// What the saved records need to know of the device: its stable identifier, memory sizes and
// language.
#pragma once

#include <optional>
#include <string>

namespace game {

class Device {
public:
    // Stays the same across runs on this machine. Derived from /etc/machine-id by a keyed
    // hash of this application (the machine id itself never leaves the machine); without a
    // machine id, a random identifier created once and kept in
    // $XDG_CONFIG_HOME/rotorstorm/device-id (default ~/.config/rotorstorm).
    static const std::string& uniqueIdentifier();

    // System memory in MB from /proc/meminfo; nullopt when unknown.
    static std::optional<int> systemMemorySize();
    // Graphics memory in MB as the renderer reported it; nullopt until then.
    static std::optional<int> graphicsMemorySize() { return _graphicsMemorySize; }
    static void SetGraphicsMemorySize(std::optional<int> megabytes);
    // Replaces the figure read from /proc/meminfo (tests, or a platform that knows better).
    static void SetSystemMemorySize(std::optional<int> megabytes);

    // The system language's English name in lower case ("english", "german"), from the
    // locale environment; "english" when it names none.
    static std::string systemLanguage();

    // Tests: another machine-id file, and forgetting the computed identifier.
    static void SetMachineIdPath(std::string path);
    static void Reset();

private:
    static inline std::optional<std::string> _uniqueIdentifier;
    static inline std::optional<int> _graphicsMemorySize;
    static inline std::optional<int> _systemMemoryOverride;
    static inline std::string _machineIdPath = "/etc/machine-id";
};

}  // namespace game
