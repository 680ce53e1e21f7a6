// A scratch assets folder per test and component types that use every kind of field.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/scene/Scene.h"

namespace engine::testing {

// Supplies a scratch folder for asset files and component types whose described fields cover the
// kinds a reader has to handle. A test writes JSON through AssetFolder, calls
// RegisterTestComponents so that the type names in that JSON can be found, and opens an
// AssetDatabase on root(). The DescribeFields tables connect JSON keys to members. Mode gets its
// names from the RS_ENUM_NAMES list at the end, so a new enumerator needs an entry there too.
enum class Mode : std::uint8_t { Single = 0, Burst = 1, Auto = 2 };

struct Falloff {
    float start = 10.0f;
    float end = 100.0f;
    static void DescribeFields(FieldTable& t) {
        t.Add("start", &Falloff::start);
        t.Add("end", &Falloff::end);
    }
};

struct Texture {
    std::string path;
};

class Part : public Component {
public:
    int id = 0;
    static void DescribeFields(FieldTable& t) { t.Add("id", &Part::id); }
};

class BaseGun : public Component {
public:
    std::string title = "gun";
    static void DescribeFields(FieldTable& t) { t.Add("title", &BaseGun::title); }
};

class Gun : public BaseGun {
public:
    bool automatic = false;
    int rounds = 30;
    std::uint8_t slot = 1;
    float damage = 10.0f;
    Vector2 spread;
    Vector3 offset;
    Quaternion aim;
    Color tint = Color::white();
    Rect area;
    Mode mode = Mode::Single;
    std::vector<float> ranges;
    std::vector<Vector3> muzzles;
    std::vector<Mode> modes;
    Falloff falloff;
    Ref<SceneObject> barrel;
    Ref<Part> part;
    Ref<Gun> twin;
    std::vector<Ref<SceneObject>> extras;
    Ref<SceneObject> effect;
    Asset<Texture> icon;
    int magazines = 2;                 // a count: not negative
    float reloadSeconds = 1.5f;        // a duration: above 0
    std::vector<float> barrelLengths;  // sizes: none negative
    int runtimeOnly = 0;               // not described: never stored or copied

    static void DescribeFields(FieldTable& t) {
        // This static function hides the base's function of the same name, so the base has to be
        // called by hand; without the call, title would not be a described field of Gun.
        BaseGun::DescribeFields(t);
        t.Add("automatic", &Gun::automatic);
        t.Add("rounds", &Gun::rounds);
        t.Add("slot", &Gun::slot);
        t.Add("damage", &Gun::damage);
        t.Add("spread", &Gun::spread);
        t.Add("offset", &Gun::offset);
        t.Add("aim", &Gun::aim);
        t.Add("tint", &Gun::tint);
        t.Add("area", &Gun::area);
        t.Add("mode", &Gun::mode);
        t.Add("ranges", &Gun::ranges);
        t.Add("muzzles", &Gun::muzzles);
        t.Add("modes", &Gun::modes);
        t.Add("falloff", &Gun::falloff);
        t.Add("barrel", &Gun::barrel);
        t.Add("part", &Gun::part);
        t.Add("twin", &Gun::twin);
        t.Add("extras", &Gun::extras);
        t.Add("effect", &Gun::effect);
        t.Add("icon", &Gun::icon);
        t.Add("magazines", &Gun::magazines, FieldRange::NotNegative());
        t.Add("reloadSeconds", &Gun::reloadSeconds, FieldRange::Positive());
        t.Add("barrelLengths", &Gun::barrelLengths, FieldRange::NotNegative());
    }
};

inline void RegisterTestComponents() {
    ComponentRegistry::Global().Add<Part>("Part");
    ComponentRegistry::Global().Add<Gun>("Gun");
}

// A fresh assets folder under the test output directory.
class AssetFolder {
public:
    // Must run while a test is running, as in a fixture's constructor: outside one,
    // current_test_info() is null. Parameterized names contain slashes, so suite
    // "Cases/BadTemplate" gives nested folders, which create_directories makes in one call.
    AssetFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        _root = std::filesystem::path(RS_TEST_OUTPUT_DIR) / "assets" /
                (std::string(info->test_suite_name()) + "." + info->name());
        // Files left by an earlier run would otherwise still be found by tests that expect them to
        // be missing.
        std::filesystem::remove_all(_root);
        std::filesystem::create_directories(_root);
    }
    const std::filesystem::path& root() const { return _root; }
    void Write(const std::string& relative, const std::string& text) const {
        auto p = _root / relative;
        // An ofstream does not create folders, so "templates/Weapons/Gun.json" needs its parents
        // made first. The temporary stream closes at the end of its statement, so the text is on
        // file before Write returns.
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }

private:
    std::filesystem::path _root;
};

}  // namespace engine::testing

RS_ENUM_NAMES(engine::testing::Mode, {"Single", 0}, {"Burst", 1}, {"Auto", 2});
