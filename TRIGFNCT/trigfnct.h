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

// Sine and cosine of x (|x| up to about 1e6) by a reduction to [-pi/4, pi/4]
// and Taylor polynomials, without a library call: within a few ulp of
// std::sin and std::cos (tests/test_angles.cpp measures it), and free of
// branches so that a loop over many angles can run in vector lanes. For
// evaluations that may differ from the exact path's in the last bits.
inline void polynomialSinCos(double x, double& sine, double& cosine) {
    // pi/2 in three parts of 30, 30 and 53 bits: q times the first two is
    // exact for |q| < 2^23, so the reduction loses nothing there.
    constexpr double kHalfPi1 = 0x1.921fb548p+0;
    constexpr double kHalfPi2 = -0x1.de973dc8p-31;
    constexpr double kHalfPi3 = -0x1.9d9cceba3f91fp-62;
    constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
    constexpr double kRound = 0x1.8p52;  // adding and taking it away rounds to an integer
    const double q = (x * kTwoOverPi + kRound) - kRound;
    const double r = ((x - q * kHalfPi1) - q * kHalfPi2) - q * kHalfPi3;
    const double z = r * r;
    // Taylor series to r^17 and r^18: the next terms are below 1e-19 on
    // [-pi/4, pi/4].
    constexpr double f3 = 6.0, f5 = f3 * 20, f7 = f5 * 42, f9 = f7 * 72, f11 = f9 * 110, f13 = f11 * 156,
                     f15 = f13 * 210, f17 = f15 * 272;
    constexpr double f2 = 2.0, f4 = f2 * 12, f6 = f4 * 30, f8 = f6 * 56, f10 = f8 * 90, f12 = f10 * 132,
                     f14 = f12 * 182, f16 = f14 * 240, f18 = f16 * 306;
    const double sr =
        r +
        r * z *
            (-1 / f3 +
             z * (1 / f5 + z * (-1 / f7 + z * (1 / f9 + z * (-1 / f11 + z * (1 / f13 + z * (-1 / f15 + z / f17)))))));
    const double cr =
        1 - 0.5 * z +
        z * z *
            (1 / f4 +
             z * (-1 / f6 + z * (1 / f8 + z * (-1 / f10 + z * (1 / f12 + z * (-1 / f14 + z * (1 / f16 - z / f18)))))));
    // The quadrant m = q mod 4 turns the pair by m quarter turns: cos and
    // sin of m pi/2 are 1 - m^2 + (m^3 - m)/3 at m and at m - 1, exact in
    // floating point for these integers, and so is the turn. Arithmetic
    // only, no selection: the compiler can run it in vector lanes.
    // (q/4 is k + 0, 1/4, 1/2 or 3/4; less 3/8 it rounds to k.)
    const double m = q - 4 * (((q * 0.25 - 0.375) + kRound) - kRound);
    const double n = m - 1;
    const double turnCos = 1 - m * m + (m * m * m - m) / 3;
    const double turnSin = 1 - n * n + (n * n * n - n) / 3;
    sine = sr * turnCos + cr * turnSin;
    cosine = cr * turnCos - sr * turnSin;
}

}  // namespace selko
