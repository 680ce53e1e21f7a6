// Runs the real `rotorstorm` program (and its tools) from an integration test and reads what
// it printed: the exit code, the log, and the scene dump of --dump-scene.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace rs_test {

namespace fs = std::filesystem;

struct ProgramRun {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

inline fs::path BuildDir() {
    const char* dir = std::getenv("RS_BUILD_DIR");
    return dir != nullptr ? fs::path(dir) : fs::path(RS_TEST_OUTPUT_DIR).parent_path();
}

inline fs::path WorkDir(std::string_view name) {
    const fs::path dir = fs::path(RS_TEST_OUTPUT_DIR) / "input-script" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// seconds > 0: the run is stopped after that long (a hang reads as exit code 124).
inline ProgramRun Rotorstorm(const std::string& arguments, int seconds = 0) {
    const std::string command = (seconds > 0 ? "timeout " + std::to_string(seconds) + " " : "") +
                                (BuildDir() / "bin" / "rotorstorm").string() + " " + arguments +
                                " 2>&1";
    ProgramRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
        run.output.append(buffer.data(), n);
    }
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The scene dump among the log lines: it starts and ends with a brace at the start of a line.
inline std::optional<nlohmann::json> SceneDump(const std::string& output) {
    const std::size_t begin = output.find("\n{\n");
    const std::size_t end = output.find("\n}\n", begin == std::string::npos ? 0 : begin);
    if (begin == std::string::npos || end == std::string::npos) {
        return std::nullopt;
    }
    return nlohmann::json::parse(output.begin() + static_cast<std::ptrdiff_t>(begin) + 1,
                                 output.begin() + static_cast<std::ptrdiff_t>(end) + 2, nullptr,
                                 false);
}

// The named fields of the component of that type on the object at path ("A/B/C").
inline const nlohmann::json* Fields(const nlohmann::json& objects, std::string_view path,
                                    std::string_view type) {
    const std::size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    for (const nlohmann::json& o : objects) {
        if (!o.is_object() || o.value("name", "") != name) {
            continue;
        }
        if (slash != std::string_view::npos) {
            if (auto children = o.find("children"); children != o.end()) {
                if (const auto* f = Fields(*children, path.substr(slash + 1), type)) {
                    return f;
                }
            }
            continue;
        }
        if (auto components = o.find("components"); components != o.end()) {
            for (const nlohmann::json& c : *components) {
                if (c.value("type", "") == type && c.contains("fields")) {
                    return &c.at("fields");
                }
            }
        }
    }
    return nullptr;
}

inline const nlohmann::json* SceneFields(const nlohmann::json& dump, std::string_view path,
                                         std::string_view type) {
    for (const nlohmann::json& scene : dump.at("scenes")) {
        if (const auto* f = Fields(scene.at("objects"), path, type)) {
            return f;
        }
    }
    return nullptr;
}

// The text of the Text component at `path` of a scene dump, or "<missing>".
inline std::string TextAt(const nlohmann::json& dump, std::string_view path) {
    const nlohmann::json* f = SceneFields(dump, path, "Text");
    return f != nullptr ? f->value("text", "") : std::string("<missing>");
}

inline fs::path WriteScript(const fs::path& dir, const std::string& text) {
    const fs::path path = dir / "script.txt";
    std::ofstream(path) << text;
    return path;
}

// Runs another program of the build (bin/NAME), with `environment` ("NAME=value ...") set.
inline ProgramRun Tool(const std::string& name, const std::string& arguments,
                       const std::string& environment = {}) {
    const std::string command = (environment.empty() ? "" : "env " + environment + " ") +
                                (BuildDir() / "bin" / name).string() + " " + arguments + " 2>&1";
    ProgramRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
        run.output.append(buffer.data(), n);
    }
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A save file as rotorstorm-save dump shows it (a failed dump fails the test).
inline nlohmann::json Dump(const fs::path& file) {
    const ProgramRun run = Tool("rotorstorm-save", "dump " + file.string());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return nlohmann::json::parse(run.output, nullptr, false);
}

}  // namespace rs_test
