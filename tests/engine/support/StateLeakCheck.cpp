// Fails the test that leaves the engine's process-wide state behind (a world, an input or a
// widget system still installed as current, the clock's scale, the screen size, the master
// volume or the listener), so a leak is reported where it is made, not in whichever test
// happens to run next in the same process.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/audio/Audio.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/render/Graphics.h"
#include "engine/render/Screen.h"
#include "engine/scene/World.h"
#include "engine/time/Time.h"
#include "engine/widgets/WidgetSystem.h"

namespace engine {
namespace {

std::vector<std::string> Leaks() {
    std::vector<std::string> leaks;
    auto check = [&leaks](bool clean, const char* what) {
        if (!clean) {
            leaks.emplace_back(what);
        }
    };
    check(Input::main() == nullptr, "Input::main");
    check(World::current() == nullptr, "World::current");
    check(AssetDatabase::current() == nullptr, "AssetDatabase::current");
    check(PhysicsSystem::current() == nullptr, "PhysicsSystem::current");
    check(WidgetSystem::current() == nullptr, "WidgetSystem::current");
    check(Clock::timeScale() == 1.0f, "Clock::timeScale");
    check(Screen::width() == 1280 && Screen::height() == 720, "Screen size");
    check(Audio::volume() == 1.0f && !Audio::paused(), "Audio master volume or pause");
    check(Audio::listenerPosition() == Vector3::zero(), "Audio listener");
    check(Graphics::device() == GraphicsDevice::Null, "Graphics device left open");
    return leaks;
}

class LeakCheck : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { _before = Leaks(); }
    void OnTestEnd(const testing::TestInfo& info) override {
        for (const std::string& leak : Leaks()) {
            if (std::find(_before.begin(), _before.end(), leak) == _before.end()) {
                ADD_FAILURE() << info.test_suite_name() << "." << info.name()
                              << " left process-wide state behind: " << leak;
            }
        }
    }
    std::vector<std::string> _before;
};

const bool kInstalled = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new LeakCheck);
    return true;
}();

}  // namespace
}  // namespace engine
