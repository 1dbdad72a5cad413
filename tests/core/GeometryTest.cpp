/*
 * Checks the geometry helpers against fixed cases: rounding a double to a 32-bit int, where halves
 * go to the even neighbour, out-of-range values saturate and NaN gives 0; the screen angle from
 * one point to another; and reading a DPI override of one or two numbers. The second rounding test
 * compares against std::nearbyint over edge values and 300 000 values drawn from a seeded
 * generator.
 */
#include "document/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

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

// The inline rounding must agree with the maths library's round-to-nearest-even everywhere,
// including the halves and the edges of int32's range.
TEST(Rounding, AgreesWithTheLibraryAcrossTheRange)
{
    // std::nearbyint in the default rounding mode sends halves to even; its result is clamped to
    // int32 and NaN maps to 0, the same rules the fixed cases use.
    auto reference = [](double v) -> std::int32_t {
        if (std::isnan(v))
            return 0;
        const double r = std::nearbyint(v);
        if (r >= 2147483647.0)
            return 2147483647;
        if (r <= -2147483648.0)
            return -2147483647 - 1;
        return static_cast<std::int32_t>(r);
    };
    std::vector<double> values = {0.0, -0.0, 0.49999999999999994, -0.49999999999999994,
                                  2147483646.5, 2147483647.0, 2147483647.4, 2147483647.5,
                                  -2147483647.5, -2147483648.0, -2147483648.4, -2147483648.5,
                                  4503599627370497.0, -4503599627370497.0, 1e18, INFINITY,
                                  -INFINITY, 1e-310};
    // A fixed seed draws the same values on every run, so a failure can be repeated.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> wide(-3e9, 3e9);
    std::uniform_int_distribution<int> whole(-100000, 100000);
    for (int i = 0; i < 100000; ++i) {
        values.push_back(wide(random));
        values.push_back(whole(random) + 0.5);                       // every half
        // Stepping towards zero gives the double just inside the half, e.g. just under 2.5, which
        // must round to 2 and not 3.
        values.push_back(std::nextafter(whole(random) + 0.5, 0.0));  // just inside a half
    }
    for (const double v : values)
        ASSERT_EQ(roundToInt(v), reference(v)) << v;
}

TEST(Direction, CounterClockwiseWithYDownAndExactOnTheAxes)
{
    constexpr double pi = std::numbers::pi;
    EXPECT_EQ(direction(0, 0, 5, 0), 0.0);
    EXPECT_EQ(direction(0, 0, -5, 0), pi);
    // With y growing downward, negative y is above the start, so the angle is a quarter turn
    // counter-clockwise.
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
