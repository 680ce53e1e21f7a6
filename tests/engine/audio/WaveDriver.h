// OpenAL Soft reads its configuration once, when the process first opens a device, so the
// engine tests install the wave-file driver before any test runs (WaveDriver.cpp): whichever
// test opens OpenAL first, every device of the process mixes into this file.
#pragma once

#include <filesystem>

namespace engine::test {

inline std::filesystem::path WaveMixPath() {
    return std::filesystem::path(RS_TEST_OUTPUT_DIR) / "audio" / "mix.wav";
}

}  // namespace engine::test
