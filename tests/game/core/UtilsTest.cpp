/*
 * Holds the text formatting, saturating addition and random helpers to exact results. The first
 * two are checked against tables of inputs and outputs. The tests that draw at random seed the
 * engine's generator first, draw a few hundred times or more and collect the distinct results, so
 * they show which values can come up, not how often. The generator and the group separator are
 * shared by the whole process, so a test that changes the separator has to put it back.
 */
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <list>
#include <set>
#include <string>
#include <vector>

#include "engine/time/Time.h"
#include "game/core/Utils.h"

namespace game {
namespace {

TEST(Utils, TimeToSecondsShowsPlainSecondsBelowAMinuteAndMinutesWithTwoDigitSeconds) {
    struct Case {
        float value;
        const char* expected;
    };
    // Rounding comes before the split into minutes, so 59.5 becomes 60 and shows as 1:00, not as
    // 60. Halves go to the even neighbour: 12.5 gives 12 but 13.5 gives 14. Minutes never roll
    // over into hours, and -0.3 shows no minus sign.
    const std::vector<Case> cases = {
        {0.0f, "0"},       {7.0f, "7"},         {45.2f, "45"},      {59.4f, "59"},
        {60.0f, "1:00"},   {62.0f, "1:02"},     {69.0f, "1:09"},    {75.0f, "1:15"},
        {600.0f, "10:00"}, {3599.0f, "59:59"},  {3600.0f, "60:00"}, {12.5f, "12"},
        {13.5f, "14"},     {59.5f, "1:00"},     {59.6f, "1:00"},    {119.6f, "2:00"},
        {-0.3f, "0"},      {6000.0f, "100:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utils::TimeToSeconds(c.value), c.expected) << "value " << c.value;
    }
}

TEST(Utils, IntToDigitGroupsThousandsAndShowsNothingBelowZero) {
    struct Case {
        std::int64_t value;
        const char* expected;
    };
    // 999 and 1000 lie on either side of the first separator; 100000 has a full leading group,
    // which must not get a separator in front.
    const std::vector<Case> cases = {
        {-5, "0"},
        {0, "0"},
        {5, "5"},
        {999, "999"},
        {1000, "1,000"},
        {1234, "1,234"},
        {99999, "99,999"},
        {100000, "100,000"},
        {1234567, "1,234,567"},
        {2147483647, "2,147,483,647"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utils::IntToDigit(c.value), c.expected) << "value " << c.value;
    }
}

TEST(Utils, SaturatingAddHoldsStoredCountersAtTheInt32Limits) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    // The amount is 64 bits wide and the stored value 32. kMax - 10 plus 10 just reaches the limit
    // without being cut.
    const struct {
        std::int32_t value;
        std::int64_t amount;
        std::int32_t sum;
    } cases[] = {
        {10000, 275, 10275},
        {kMax, 274, kMax},  // a match's reward on a full purse
        {kMax - 10, 10, kMax},
        {kMax, 1, kMax},
        {5, -10, -5},
        {kMin, -1, kMin},
        {0, std::numeric_limits<std::int64_t>::max(), kMax},
        {0, std::numeric_limits<std::int64_t>::min(), kMin},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utils::SaturatingAdd(c.value, c.amount), c.sum) << c.value << " + " << c.amount;
    }
}

TEST(Utils, IntToDigitUsesTheConfiguredGroupSeparator) {
    const std::string saved = Utils::groupSeparator;
    // A no-break space takes two bytes in UTF-8, so this fails if the separator is handled as a
    // single char.
    Utils::groupSeparator = "\u00a0";
    EXPECT_EQ(Utils::IntToDigit(1234567), "1\u00a0234\u00a0567");
    Utils::groupSeparator = ".";
    EXPECT_EQ(Utils::IntToDigit(12345), "12.345");
    Utils::groupSeparator = saved;
}

TEST(Utils, RandomRangeIncludesMinAndExcludesMax) {
    engine::Random::Seed(3);
    std::set<int> seen;
    for (int i = 0; i < 1000; ++i) {
        seen.insert(Utils::RandomRange(-2, 2));
    }
    EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1}));
}

TEST(Utils, RandomIntRoundsItsBoundsHalvesToEven) {
    engine::Random::Seed(5);
    std::set<int> seen;
    for (int i = 0; i < 1000; ++i) {
        // 0.5 rounds to 0 and 2.5 to 2: the draw is from [0, 2).
        seen.insert(Utils::RandomInt(0.5f, 2.5f));
    }
    EXPECT_EQ(seen, (std::set<int>{0, 1}));
}

TEST(Utils, RandomBoolAndMultiplierTakeBothValues) {
    engine::Random::Seed(9);
    std::set<bool> bools;
    std::set<int> multipliers;
    for (int i = 0; i < 200; ++i) {
        bools.insert(Utils::RandomBool());
        multipliers.insert(Utils::RandomMultiplier());
    }
    EXPECT_EQ(bools.size(), 2u);
    EXPECT_EQ(multipliers, (std::set<int>{-1, 1}));
}

TEST(Utils, RandomDirectionIsAUnitVectorInEveryOctant) {
    engine::Random::Seed(13);
    std::set<int> octants;
    for (int i = 0; i < 500; ++i) {
        const engine::Vector3 d = Utils::RandomDirection();
        ASSERT_NEAR(d.magnitude(), 1.0f, 1e-5f);
        // Packs the three signs into a number from 0 to 7: x and z positive with y negative gives
        // 4 + 0 + 1 = 5.
        octants.insert((d.x > 0) * 4 + (d.y > 0) * 2 + (d.z > 0));
    }
    EXPECT_EQ(octants.size(), 8u);
}

TEST(Utils, RandomObjectPicksEveryElementOfArraysAndLists) {
    engine::Random::Seed(17);
    const std::array<int, 3> array = {10, 20, 30};
    const std::list<const char*> list = {"a", "b"};
    std::set<int> fromArray;
    std::set<std::string> fromList;
    for (int i = 0; i < 200; ++i) {
        fromArray.insert(Utils::RandomObject(array));
        fromList.insert(Utils::RandomObject(list));
    }
    EXPECT_EQ(fromArray, (std::set<int>{10, 20, 30}));
    EXPECT_EQ(fromList, (std::set<std::string>{"a", "b"}));
}

TEST(Utils, RandomObjectOfAnEmptyCollectionIsNone) {
    const std::vector<const int*> none;
    // The elements are pointers, so "none" is a null pointer here.
    EXPECT_EQ(Utils::RandomObject(none), nullptr);
}

}  // namespace
}  // namespace game
