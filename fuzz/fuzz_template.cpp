// Feeds arbitrary bytes to the template reader, then copies, dumps and destroys whatever it
// made: a bad template must be reported, never crash or leak. What it accepts must dump to a
// template that reads back to the same dump (dump(parse(dump(x))) == dump(x)).
#include <spdlog/spdlog.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/scene/Scene.h"

namespace {

enum class Kind : std::uint8_t { A = 0, B = 1 };

// A described type that isn't a component, so the reader has to descend into a nested object
// within Probe.
struct Inner {
    float f = 0.0f;
    std::vector<int> list;
    static void DescribeFields(engine::FieldTable& t) {
        t.Add("f", &Inner::f);
        t.Add("list", &Inner::list);
    }
};

// Gathers many field types in one component: narrow and 64-bit integers, text, an enum, nested
// lists, a nested object, references and an asset. Arbitrary input can thus reach the conversion
// for each of them.
struct Probe : engine::Component {
    bool b = false;
    std::int16_t s = 0;
    std::uint64_t u = 0;
    float f = 0.0f;
    std::string text;
    engine::Vector3 v;
    engine::Quaternion q;
    engine::Color c;
    Kind kind = Kind::A;
    std::vector<engine::Vector2> points;
    std::vector<std::vector<float>> nested;
    Inner inner;
    engine::Ref<engine::SceneObject> target;
    engine::Ref<Probe> other;
    std::vector<engine::Ref<Probe>> others;
    engine::Asset<int> asset;
    static void DescribeFields(engine::FieldTable& t) {
        t.Add("b", &Probe::b);
        t.Add("s", &Probe::s);
        t.Add("u", &Probe::u);
        t.Add("f", &Probe::f);
        t.Add("text", &Probe::text);
        t.Add("v", &Probe::v);
        t.Add("q", &Probe::q);
        t.Add("c", &Probe::c);
        t.Add("kind", &Probe::kind);
        t.Add("points", &Probe::points);
        t.Add("nested", &Probe::nested);
        t.Add("inner", &Probe::inner);
        t.Add("target", &Probe::target);
        t.Add("other", &Probe::other);
        t.Add("others", &Probe::others);
        t.Add("asset", &Probe::asset);
    }
};

}  // namespace

// The numbers must agree with the enumerators of Kind. The macro stands outside the unnamed
// namespace, where Kind can still be named.
RS_ENUM_NAMES(Kind, {"A", 0}, {"B", 1});

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool registered = [] {
        engine::ComponentRegistry::Global().Add<Probe>("Probe");
        spdlog::set_level(spdlog::level::off);
        return true;
    }();
    (void)registered;
    // The fuzzer's assets folder does not exist: template nodes and references to other
    // templates fail as missing files.
    engine::AssetDatabase db("/nonexistent-rotorstorm-assets");
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto root = db.ParseTemplate(text, "fuzz.json");
    if (root) {
        engine::World world;
        engine::SceneObject* copy = world.Instantiate(*root);
        const std::string dump = engine::DumpObjectTree(*copy);
        auto again = db.ParseTemplate(dump, "dump.json");
        if (!again) {
            __builtin_trap();  // the dump of an accepted template is refused
        }
        engine::SceneObject* second = world.Instantiate(*again);
        if (engine::DumpObjectTree(*second) != dump) {
            __builtin_trap();  // a value changed on its way through the dump
        }
        world.Destroy(copy);
        world.Destroy(second);
        world.ProcessDestroys();
    }
    return 0;
}
