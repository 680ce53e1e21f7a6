// The four state records: encode and decode of one value (budget: <= 100 ns each way), and a
// remote command decoded and run on a component (for scale).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>

#include "engine/core/Handle.h"
#include "engine/scene/SceneObject.h"
#include "game/net/Commands.h"
#include "game/net/NetworkData.h"

namespace {

// Times the encoding and decoding of network records and the dispatch of a command by name. Sample
// has no general definition, only one specialization per record type, and the encode and decode
// templates take their input from it; a new record needs its own Sample and two registrations at
// the end. The command benchmark instead registers Target's command table and sends a fixed
// argument list through it.
template <class T>
T Sample();
template <>
game::ZoneNetworkData Sample() {
    return game::ZoneNetworkData::Make(2, true, 45.5f, {10.0f, 0.0f, -20.0f});
}
template <>
game::ItemNetworkData Sample() {
    return game::ItemNetworkData::Make(true, 1001, 1);
}
template <>
game::BuildNetworkData Sample() {
    return game::BuildNetworkData::Make(true, 812.5f);
}
template <>
game::CharacterNetworkData Sample() {
    return game::CharacterNetworkData::Make(true, 87.25f, 3, 1, 7, 2, 41);
}

template <class T>
void BM_Encode(benchmark::State& state) {
    T value = Sample<T>();
    std::array<std::uint8_t, 32> out{};
    for (auto _ : state) {
        // Makes the compiler assume that value may have changed, so the encoding cannot be
        // computed once and moved out of the loop.
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(T::Serialize(value, out));
        // Makes the writes into out count as used, as nothing else here reads the buffer.
        benchmark::ClobberMemory();
    }
}

template <class T>
void BM_Decode(benchmark::State& state) {
    // Encoded once, outside the loop, so that only Deserialize is timed.
    const auto bytes = Sample<T>().Encode();
    for (auto _ : state) {
        benchmark::DoNotOptimize(bytes);
        auto v = T::Deserialize(bytes);
        benchmark::DoNotOptimize(v);
    }
}

BENCHMARK(BM_Encode<game::ZoneNetworkData>);
BENCHMARK(BM_Decode<game::ZoneNetworkData>);
BENCHMARK(BM_Encode<game::ItemNetworkData>);
BENCHMARK(BM_Decode<game::ItemNetworkData>);
BENCHMARK(BM_Encode<game::BuildNetworkData>);
BENCHMARK(BM_Decode<game::BuildNetworkData>);
BENCHMARK(BM_Encode<game::CharacterNetworkData>);
BENCHMARK(BM_Decode<game::CharacterNetworkData>);

// The underlying type matches the std::int32_t in the argument list, where 1 stands for Bullet.
enum class Kind : std::int32_t { Bullet = 1, Rocket = 2 };

class Target : public engine::Component {
public:
    float total = 0.0f;
    static void DescribeCommands(game::CommandTable& t) {
        t.Add("CmdApplyDamage", &Target::CmdApplyDamage);
    }
    void CmdApplyDamage(const game::CommandInfo&, const std::string& owner, float rate, Kind kind,
                        engine::Vector3 point, engine::Vector3 normal) {
        // Uses a part of each argument, so that none is decoded for nothing. With the values below
        // one call adds 12.5 + 6 (the length of "heli12") + 1 + 0.1 + 1 = 20.6.
        total +=
            rate + static_cast<float>(owner.size()) + static_cast<float>(kind) + point.x + normal.y;
    }
};

// Table look-up by name, argument checks and the call of a five-argument command.
void BM_CommandDecodeAndRun(benchmark::State& state) {
    engine::ObjectRegistry registry;
    engine::SceneObject holder(registry, "target");
    auto* target = holder.AddComponent<Target>();
    // Must come before the loop, which dereferences the results of both look-ups; the name looked
    // up there must also equal the one given in DescribeCommands.
    game::CommandRegistry::Global().Add<Target>();
    const game::NetValues args = {std::string("heli12"), 12.5f, std::int32_t{1},
                                  engine::Vector3(0.1f, 0.5f, 0.2f), engine::Vector3(0, 1, 0)};
    const game::CommandInfo info;
    for (auto _ : state) {
        const auto* table = game::CommandRegistry::Global().Find(target->type());
        const auto* entry = table->Find("CmdApplyDamage");
        benchmark::DoNotOptimize(entry->invoke(*target, info, args));
    }
    benchmark::DoNotOptimize(target->total);
}
BENCHMARK(BM_CommandDecodeAndRun);

}  // namespace
