// Gives a test a display to open windows on: the one it runs under (scripts/test wraps
// ctest in xvfb-run), or a private Xvfb server started for this process.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace engine::test {

class VirtualDisplay {
public:
    VirtualDisplay() {
        const char* d = std::getenv("DISPLAY");
        if (d != nullptr && *d != '\0') {
            _ok = true;
            return;
        }
        const int number = 90 + static_cast<int>(getpid() % 400);
        const std::string name = ":" + std::to_string(number);
        _pid = fork();
        if (_pid == 0) {
            execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        if (_pid < 0) {
            return;
        }
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        for (int i = 0; i < 100 && !_ok; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            int status = 0;
            if (waitpid(_pid, &status, WNOHANG) == _pid) {
                _pid = -1;
                return;  // Xvfb is missing or could not start
            }
            _ok = std::filesystem::exists(socket);
        }
        if (_ok) {
            setenv("DISPLAY", name.c_str(), 1);
        }
    }
    ~VirtualDisplay() {
        if (_pid > 0) {
            kill(_pid, SIGTERM);
            waitpid(_pid, nullptr, 0);
            unsetenv("DISPLAY");
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool ok() const { return _ok; }

private:
    pid_t _pid = -1;
    bool _ok = false;
};

}  // namespace engine::test
