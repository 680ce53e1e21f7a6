// OpenAL Soft reads its configuration once, when the process first opens a device, so the
// engine tests install the wave-file driver before any test runs (WaveDriver.cpp): whichever
// test opens OpenAL first, every device of the process mixes into this file.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace engine::test {

// One file per process: ctest runs many test processes at once, and any of them that opens a
// window opens OpenAL too.
inline std::filesystem::path WaveMixPath() {
    return std::filesystem::path(RS_TEST_OUTPUT_DIR) / "audio" /
           ("mix-" + std::to_string(::getpid()) + ".wav");
}

}  // namespace engine::test
