// Fails the test that leaves the engine's process-wide state behind (the master volume or the
// listener, an open graphics device; systems, the clock and the screen size belong to their
// world and cannot leak this way), so a leak is reported where it is made, not in whichever
// test happens to run next in the same process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/render/Graphics.h"
#include "support/LeakCheck.h"

namespace engine {
namespace {

std::vector<std::string> Leaks() {
    std::vector<std::string> leaks;
    auto check = [&leaks](bool clean, const char* what) {
        if (!clean) {
            leaks.emplace_back(what);
        }
    };
    check(Audio::volume() == 1.0f && !Audio::paused(), "Audio master volume or pause");
    check(Audio::listenerPosition() == Vector3::zero(), "Audio listener");
    check(Graphics::device() == GraphicsDevice::Null, "Graphics device left open");
    return leaks;
}

const bool kInstalled = testsupport::InstallLeakCheck(&Leaks);

}  // namespace
}  // namespace engine
