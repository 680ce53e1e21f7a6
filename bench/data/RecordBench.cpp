// Saving and loading each record to and from memory (target: 20 µs each).
#include <benchmark/benchmark.h>

#include "game/data/DataFile.h"
#include "game/data/Settings.h"
#include "game/data/User.h"
#include "game/data/UserInventory.h"
#include "game/data/UserStats.h"

namespace {

using game::DataFile;

// Times how long four kinds of record take to become bytes and to be read back through DataFile,
// without touching the disk. The Sample functions build fixed records, so runs can be compared,
// and the Save and Load templates hold the timed loops that the small benchmark functions call
// with one record each.
game::User SampleUser() {
    game::User user;
    user.id = "0123456789abcdef0123456789abcdef";
    // In UTF-8 the ö takes two bytes and the ✈ three, so the text is longer in bytes than in
    // characters.
    user.name = "Pilöt ✈";
    user.serverRegion = "eu";
    user.firstGame = true;
    user.coin = 10000;
    user.level = 12;
    user.levelPoints = 340;
    return user;
}

game::UserInventory SampleInventory() {
    game::UserInventory inventory;
    for (int i = 0; i < 20; ++i) {
        // The values vary by index: i = 5 gives "heli_5", 2 and false.
        inventory.aircrafts.push_back({"heli_" + std::to_string(i), i % 3, i % 2 == 0});
    }
    // Names the first entry added above, so the active id is one the list holds.
    inventory.activeObjId = "heli_0";
    return inventory;
}

game::UserStats SampleStats() {
    game::UserStats stats;
    stats.highScore = game::HighScoreData{3, 12, 4500};
    for (const game::GameMode mode : {game::GameMode::Training, game::GameMode::HeliRun,
                                      game::GameMode::Solo, game::GameMode::Team}) {
        for (int i = 0; i < 10; ++i) {
            // Ten calls for each of four modes, 40 in all; i = 3 passes false, 3 and 103.
            stats.AddMatch(mode, i % 2 == 0, i, 100 + i);
        }
    }
    return stats;
}

game::Settings SampleSettings() {
    game::Settings settings;
    settings.showStats = true;
    settings.targetFrameRate = 60;
    settings.soundVolume = 0.75f;
    settings.difficulty = game::Difficulty::Hard;
    return settings;
}

template <class T>
void Save(benchmark::State& state, const T& record) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        // The vector is made and freed within each iteration, so its allocation is part of the
        // time.
        const std::vector<std::uint8_t> out = DataFile::ToBytes(record);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

template <class T>
void Load(benchmark::State& state, const T& record) {
    // Encoded once before the loop, so only the decoding is timed.
    const std::vector<std::uint8_t> bytes = DataFile::ToBytes(record);
    for (auto _ : state) {
        // T is spelled out because it cannot be deduced from a plain byte vector.
        std::optional<T> back = DataFile::FromBytes<T>(bytes);
        benchmark::DoNotOptimize(back);
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BM_SaveUser(benchmark::State& s) {
    // The temporary record lives until Save returns, so the reference stays valid throughout the
    // loop.
    Save(s, SampleUser());
}
void BM_LoadUser(benchmark::State& s) {
    Load(s, SampleUser());
}
void BM_SaveInventory20(benchmark::State& s) {
    Save(s, SampleInventory());
}
void BM_LoadInventory20(benchmark::State& s) {
    Load(s, SampleInventory());
}
void BM_SaveStats4x10(benchmark::State& s) {
    Save(s, SampleStats());
}
void BM_LoadStats4x10(benchmark::State& s) {
    Load(s, SampleStats());
}
void BM_SaveSettings(benchmark::State& s) {
    Save(s, SampleSettings());
}
void BM_LoadSettings(benchmark::State& s) {
    Load(s, SampleSettings());
}

BENCHMARK(BM_SaveUser)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadUser)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveInventory20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadInventory20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveStats4x10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadStats4x10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveSettings)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadSettings)->Unit(benchmark::kMicrosecond);

}  // namespace
