// Angle helpers shared by the engine and the station entry program.
#pragma once

namespace selko {

inline constexpr double kFullTurnDegrees = 360.0;
inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kPi = 3.141592653589793;
inline constexpr double kDegreesPerRadian = 57.29577951308232;
inline constexpr double kRadiansPerDegree = 0.017453292519943295;

// 1, -1 or 0 (also for a value that is not a number).
inline constexpr double signOf(double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); }

double reduce360(double x);                  // x - floor(x/360)*360, in [0, 360)
double reduceTwoPi(double x);                // x - floor(x/2pi)*2pi, in [0, 2pi)
double quadrantAtan(double y, double x);     // radians, (-pi/2, 3pi/2)
double quadrantAtanDeg(double y, double x);  // degrees, (-90, 270)
double cosDeg(double x);
double sinDeg(double x);
double arcSinDeg(double x);  // [0, 360); clamps at and beyond +-1

}  // namespace selko
