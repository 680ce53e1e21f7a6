#include "WaveDriver.h"

#include <stdlib.h>

#include <fstream>

namespace engine::test {
namespace {

// Runs before main, so before anything in the process can touch OpenAL.
const bool kWaveDriverInstalled = [] {
    const std::filesystem::path wav = WaveMixPath();
    std::filesystem::create_directories(wav.parent_path());
    std::filesystem::path conf = wav;
    conf.replace_extension(".conf");
    std::ofstream(conf) << "[general]\ndrivers=wave\n[wave]\nfile=" << wav.string() << "\n";
    return setenv("ALSOFT_CONF", conf.c_str(), 1) == 0;
}();

}  // namespace
}  // namespace engine::test
