#include "document/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace quillmark::document;

TEST(Rounding, HalvesGoToTheEvenNeighbour)
{
    const struct { double in; int out; } cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {2.4999, 2}, {-2.5, -2},
        {1e300, 2147483647}, {-1e300, -2147483647 - 1}, {NAN, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(roundToInt(c.in), c.out);
    }
}

TEST(Direction, CounterClockwiseWithYDownAndExactOnTheAxes)
{
    constexpr double pi = std::numbers::pi;
    EXPECT_EQ(direction(0, 0, 5, 0), 0.0);
    EXPECT_EQ(direction(0, 0, -5, 0), pi);
    EXPECT_EQ(direction(0, 0, 0, -5), pi / 2);      // above on screen
    EXPECT_EQ(direction(0, 0, 0, 5), 3 * pi / 2);
    EXPECT_NEAR(direction(0, 0, 1, -1), pi / 4, 1e-12);
    EXPECT_NEAR(direction(0, 0, 1, 1), 7 * pi / 4, 1e-12);
}

TEST(ScreenMetrics, DpiOverrideTakesOneOrTwoNumbers)
{
    ScreenMetrics m;
    ASSERT_TRUE(parseDpiOverride("96x120", m));
    EXPECT_EQ(m.dpiX, 96);
    EXPECT_EQ(m.dpiY, 120);
    ASSERT_TRUE(parseDpiOverride("120", m));
    EXPECT_EQ(m.dpiY, 120);
    for (const char* bad : {"", "x", "0", "-96", "abc"})
        EXPECT_FALSE(parseDpiOverride(bad, m)) << bad;
}
