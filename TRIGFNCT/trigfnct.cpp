// Angle helpers. Every reduction is a single subtraction of a floored
// multiple, so any finite angle is reduced in constant time and the result is
// the same bit pattern whichever caller asks.
#include "TRIGFNCT/trigfnct.h"

#include <cmath>

namespace selko {

double reduce360(double x) {
    return x - std::floor(x / kFullTurnDegrees) * kFullTurnDegrees;
}

double reduceTwoPi(double x) {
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
