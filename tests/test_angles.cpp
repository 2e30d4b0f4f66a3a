// Angle helpers: reductions, quadrant arctangents and the clamped arcsine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "TRIGFNCT/trigfnct.h"

namespace selko {
namespace {

TEST(Angles, EdgeCases) {
    constexpr double pi = 3.141592653589793;
    struct Case {
        const char* what;
        double got;
        double expected;
        double tolerance;
    };
    const Case cases[] = {
        {"reduce360(360)", reduce360(360), 0, 0},
        {"reduce360(-370)", reduce360(-370), 350, 0},
        {"reduce360(359)", reduce360(359), 359, 0},
        {"reduce360(-10)", reduce360(-10), 350, 0},
        {"reduce360(720)", reduce360(720), 0, 0},
        {"reduce360(1e6 + 0.5)", reduce360(1e6 + 0.5), 280.5, 0},  // 1e6 = 2777*360 + 280
        {"reduceTwoPi(2pi)", reduceTwoPi(6.283185307179586), 0, 0},
        {"reduceTwoPi(-0.1)", reduceTwoPi(-0.1), 6.283185307179586 - 0.1, 0},
        {"reduceTwoPi(1)", reduceTwoPi(1), 1, 0},
        {"quadrantAtan(1,-1)", quadrantAtan(1, -1), 3 * pi / 4, 1e-15},
        {"quadrantAtan(-1,-1)", quadrantAtan(-1, -1), 5 * pi / 4, 1e-15},
        {"quadrantAtan(-1,1)", quadrantAtan(-1, 1), -pi / 4, 1e-15},
        {"quadrantAtan(-2,0)", quadrantAtan(-2, 0), -pi / 2, 0},
        {"quadrantAtan(3,0)", quadrantAtan(3, 0), pi / 2, 0},
        {"quadrantAtan(0,0)", quadrantAtan(0, 0), 0, 0},
        {"quadrantAtanDeg(-1,1)", quadrantAtanDeg(-1, 1), -45, 1e-13},
        {"quadrantAtanDeg(0,-1)", quadrantAtanDeg(0, -1), 180, 0},
        {"quadrantAtanDeg(-1,-1)", quadrantAtanDeg(-1, -1), 225, 1e-13},
        {"quadrantAtanDeg(-5,0)", quadrantAtanDeg(-5, 0), -90, 0},
        {"cosDeg(60)", cosDeg(60), 0.5, 1e-15},
        {"sinDeg(-30)", sinDeg(-30), -0.5, 1e-15},
        {"arcSinDeg(-0.5)", arcSinDeg(-0.5), 330, 1e-12},
        {"arcSinDeg(0.5)", arcSinDeg(0.5), 30, 1e-12},
        {"arcSinDeg(0)", arcSinDeg(0), 0, 0},
        {"arcSinDeg(1)", arcSinDeg(1), 90, 0},
        {"arcSinDeg(-1)", arcSinDeg(-1), 270, 0},
        {"arcSinDeg(2)", arcSinDeg(2), 90, 0},
        {"arcSinDeg(-2)", arcSinDeg(-2), 270, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(std::isnan(c.got));
        if (c.tolerance == 0) {
            EXPECT_EQ(c.got, c.expected);
        } else {
            EXPECT_NEAR(c.got, c.expected, c.tolerance);
        }
    }
}

// Reductions land in one turn for large and negative angles alike.
TEST(Angles, ReductionsStayInOneTurn) {
    for (double x = -1.0e5; x <= 1.0e5; x += 77.77) {
        const double d = reduce360(x);
        EXPECT_TRUE(d >= 0 && d < 360) << x;
        EXPECT_NEAR(std::remainder(d - x, 360.0), 0, 1e-9) << x;
        const double r = reduceTwoPi(x);
        EXPECT_TRUE(r >= 0 && r < 6.283185307179586) << x;
        EXPECT_NEAR(std::sin(r), std::sin(x), 1e-10) << x;
        EXPECT_NEAR(std::cos(r), std::cos(x), 1e-10) << x;
    }
}

// Any finite angle, however large, lands in one turn and is the exact
// remainder: 1E19 (exactly representable) is 27777777777777777 * 360 + 280.
TEST(Angles, HugeAnglesReduceIntoOneTurn) {
    EXPECT_EQ(reduce360(1e19), 280);
    EXPECT_EQ(reduce360(-1e19), 80);
    for (double x : {1e12, -1e12, 3.3e15, 1e19, -7.7e200, 1.7976931348623157e308, -1.7976931348623157e308}) {
        const double d = reduce360(x);
        EXPECT_TRUE(d >= 0 && d < 360) << x;
        EXPECT_EQ(d, std::fmod(std::fmod(x, 360.0) + 360.0, 360.0)) << x;
        const double r = reduceTwoPi(x);
        EXPECT_TRUE(r >= 0 && r < 6.283185307179586) << x;
    }
    // Not a number in, not a number out: the writers' finite check must see it.
    for (double x : {INFINITY, -INFINITY, NAN}) {
        EXPECT_TRUE(std::isnan(reduce360(x))) << x;
        EXPECT_TRUE(std::isnan(reduceTwoPi(x))) << x;
    }
}

// The polynomial sine and cosine that predict's searches use: within 2 units
// of 2^-53 of the library's at every angle a 480-day search meets (speeds up
// to 2.1 rad/h, phases of a few turns, times of either sign), the quadrant
// edges included, where the reduction and the turn meet.
TEST(Angles, PolynomialSineAndCosineStayWithinTwoUnitsOfTheLastBit) {
    std::mt19937_64 random(20261213);
    std::uniform_real_distribution<double> wide(-30000, 30000), narrow(-7, 7);
    std::vector<double> angles;
    for (int i = 0; i < 200000; ++i) angles.push_back(i % 2 ? wide(random) : narrow(random));
    for (int q = -40000; q <= 40000; q += 7)
        for (double nudge : {-1e-12, 0.0, 1e-12}) angles.push_back(q * (kPi / 4) + nudge);
    double worst = 0, worstAt = 0;
    for (double x : angles) {
        double s, c;
        polynomialSinCos(x, s, c);
        const double error = std::max(std::fabs(s - std::sin(x)), std::fabs(c - std::cos(x))) / 0x1p-53;
        if (error > worst) {
            worst = error;
            worstAt = x;
        }
    }
    EXPECT_LE(worst, 2.0) << "at " << worstAt;
}

}  // namespace
}  // namespace selko
