// Angle helpers. Every reduction is a single subtraction of a floored
// multiple (or, for magnitudes beyond 1E12, the exact remainder), so any
// finite angle is reduced in bounded time into one turn and the result is the
// same bit pattern whichever caller asks.
#include "TRIGFNCT/trigfnct.h"

#include <cmath>

namespace selko {

namespace {

// Below this magnitude the floored multiple is an exact integer times the
// turn and the subtraction is exact: the formula stays, bit for bit. Beyond
// it, x / turn has lost its fraction and the formula could miss the turn by
// hundreds of degrees, so the exact remainder (std::fmod, bounded work for
// any finite value) is taken instead (test_angles, HugeAnglesReduceIntoOneTurn).
constexpr double kExactFloorLimit = 1e12;

double reduceHuge(double x, double turn) {
    double r = std::fmod(x, turn);  // NaN for an infinity: it stays NaN, as before
    if (r < 0) r += turn;
    return r >= turn ? 0.0 : r;
}

}  // namespace

double reduce360(double x) {
    if (std::fabs(x) >= kExactFloorLimit) return reduceHuge(x, kFullTurnDegrees);
    return x - std::floor(x / kFullTurnDegrees) * kFullTurnDegrees;
}

double reduceTwoPi(double x) {
    if (std::fabs(x) >= kExactFloorLimit) return reduceHuge(x, kTwoPi);
    return x - std::floor(x / kTwoPi) * kTwoPi;
}

// The quadrant is decided on the sign of x alone; a negative angle for x > 0
// is deliberately left negative, callers reduce when they need one turn.
double quadrantAtan(double y, double x) {
    if (x > 0) return std::atan(y / x);
    if (x < 0) return std::atan(y / x) + kPi;
    return signOf(y) * kPi / 2;
}

double quadrantAtanDeg(double y, double x) {
    if (x > 0) return std::atan(y / x) * kDegreesPerRadian;
    if (x < 0) return std::atan(y / x) * kDegreesPerRadian + 180.0;
    return signOf(y) * 90.0;
}

double cosDeg(double x) { return std::cos(x * kRadiansPerDegree); }

double sinDeg(double x) { return std::sin(x * kRadiansPerDegree); }

// The formula divides by sqrt(1 - x*x), which vanishes at +-1; values at and
// beyond the ends are clamped and answered directly instead of dividing by 0.
double arcSinDeg(double x) {
    if (x >= 1.0) return 90.0;
    if (x <= -1.0) return 270.0;
    return reduce360(std::atan(x / std::sqrt(1 - x * x)) * kDegreesPerRadian);
}

}  // namespace selko
