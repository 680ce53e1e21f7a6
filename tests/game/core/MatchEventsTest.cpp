// The match's event list: every reader sees each record once and in order at its own pace, a
// reader left far behind resumes at the oldest record kept, a handler may append while it reads,
// and each world keeps its own list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "game/core/MatchEvents.h"

namespace game {
namespace {

MatchEvent Hit(float damage) {
    return {.kind = MatchEventKind::HitMarker, .value = damage};
}

std::vector<float> ReadAll(const MatchEvents& events, std::uint64_t& cursor) {
    std::vector<float> seen;
    events.Read(cursor, [&](const MatchEvent& e) { seen.push_back(e.value); });
    return seen;
}

TEST(MatchEventsTest, EachReaderSeesEveryRecordOnceInOrderAtItsOwnPace) {
    MatchEvents events;
    std::uint64_t hud = events.end();
    events.Add(Hit(1));
    events.Add(Hit(2));
    std::uint64_t late = events.end();  // a reader that starts now misses what came before
    EXPECT_EQ(ReadAll(events, hud), (std::vector<float>{1, 2}));
    events.Add(Hit(3));
    EXPECT_EQ(ReadAll(events, hud), (std::vector<float>{3}));
    EXPECT_TRUE(ReadAll(events, hud).empty()) << "nothing is read twice";
    EXPECT_EQ(ReadAll(events, late), (std::vector<float>{3}));
}

TEST(MatchEventsTest, AReaderLeftFarBehindResumesAtTheOldestRecordKept) {
    MatchEvents events;
    std::uint64_t cursor = events.end();
    const std::size_t total = MatchEvents::kCapacity + 10;
    for (std::size_t i = 0; i < total; ++i) {
        events.Add(Hit(static_cast<float>(i)));
    }
    const std::vector<float> seen = ReadAll(events, cursor);
    ASSERT_EQ(seen.size(), MatchEvents::kCapacity);
    EXPECT_EQ(seen.front(), 10.0f) << "the ten oldest were written over";
    EXPECT_EQ(seen.back(), static_cast<float>(total - 1));
    EXPECT_EQ(cursor, events.end());
}

// A reader's handler may cause a record (the HUD selecting a weapon makes the aircraft report
// its arsenal): the record in hand stays as it was, and the new one is read in the same pass.
TEST(MatchEventsTest, AHandlerThatAppendsKeepsTheRecordItHolds) {
    MatchEvents events;
    std::uint64_t cursor = events.end();
    events.Add({.kind = MatchEventKind::Kill,
                .text = "killer-with-a-long-player-id",
                .otherText = "victim-with-a-long-player-id"});
    std::vector<std::string> seen;
    events.Read(cursor, [&](const MatchEvent& e) {
        if (e.kind == MatchEventKind::Kill) {
            for (int i = 0; i < 100; ++i) {
                events.Add(Hit(1));
            }
        }
        seen.push_back(e.text);
    });
    ASSERT_EQ(seen.size(), 101u);
    EXPECT_EQ(seen.front(), "killer-with-a-long-player-id");
}

TEST(MatchEventsTest, EachWorldKeepsItsOwnList) {
    engine::World a;
    engine::World b;
    engine::SceneObject& inA = *a.CreateObject("a");
    engine::SceneObject& inB = *b.CreateObject("b");
    std::uint64_t cursorB = MatchEvents::Of(inB).end();
    MatchEvents::Of(inA).Add(Hit(5));
    EXPECT_EQ(&MatchEvents::Of(inA), &MatchEvents::In(a.context()));
    EXPECT_TRUE(ReadAll(MatchEvents::Of(inB), cursorB).empty());
    std::uint64_t cursorA = 0;
    EXPECT_EQ(ReadAll(MatchEvents::In(a.context()), cursorA), (std::vector<float>{5}));
}

}  // namespace
}  // namespace game
