// Prediction engine: constant tables, astronomical elements, constituent
// factors and the evaluation of height, rate and acceleration.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "DATEPRCS/dateprcs.h"
#include "HGHTPRCS/hghtprcs.h"
#include "TRIGFNCT/trigfnct.h"
#include "tests/boston.h"

namespace selko {
namespace {

using selko::test::kBoston;
using selko::test::kBostonZ0;

// Degrees per radian, its inverse, and the turn of the mean sun's hour angle in radians per hour:
// 2 pi / 24, which is 15 degrees.
constexpr double kDeg = 57.29577951308232;
constexpr double kRad = 0.017453292519943295;
constexpr double kHourAngleRate = 0.2617993877991494;

// Reads the tables afresh on each call, so no test can spoil another's coefficients. The names are
// dropped; the array has kConstituents + 1 places because constituents are numbered from 1.
ElementCoefficients coefficients() {
    ElementCoefficients c;
    std::array<std::string, kConstituents + 1> names;
    readConstantTablesCore(c, names);
    return c;
}

// Both dates are Julian dates in days, and mid is the middle of the prediction interval: a 7-day
// interval passes start + 3.5, and equal dates stand for an interval of zero length.
AstroElements elementsFor(double start, double mid) {
    AstroElements a;
    computeAstronomicalElementsCore(coefficients(), start, mid, a);
    return a;
}

// Amplitudes and epochs are indexed from 1, epochs in degrees. KTIDTYP matters to the amplitude
// sum: 2 selects the square root form, while 0 and 1 keep the plain sum.
ConstituentFactors factorsFor(const AstroElements& a, const ConstituentArray& amplitude, const ConstituentArray& epoch,
                              int KTIDTYP = 0) {
    ConstituentFactors f;
    computeConstituentFactorsCore(a, amplitude, epoch, KTIDTYP, f);
    return f;
}

// Column 0 of the station table is the amplitude and column 1 the epoch in degrees. The result
// holds for one interval only, since the factors depend on its start and middle.
ConstituentFactors bostonFactors(double start, double mid) {
    ConstituentArray amplitude{}, epoch{};
    for (int k = 1; k <= kConstituents; ++k) {
        amplitude[k] = kBoston[k][0];
        epoch[k] = kBoston[k][1];
    }
    return factorsFor(elementsFor(start, mid), amplitude, epoch);
}

// Distance between two angles on the circle, radians.
double angularDistance(double a, double b) { return std::fabs(std::remainder(a - b, 6.283185307179586)); }

// ---- constant tables -------------------------------------------------------

TEST(ConstantTables, NamesAndCoefficientsInTableOrder) {
    ElementCoefficients c;
    std::array<std::string, kConstituents + 1> names;
    readConstantTablesCore(c, names);
    const std::pair<int, const char*> someNames[] = {
        {1, "M2"},   {4, "K1"},     {8, "(MK)3"},   {16, "Lmbda2"}, {20, "Mm"},
        {23, "MSf"}, {29, "(2Q)1"}, {31, "(2SM)2"}, {35, "K2"},     {37, "(MS)4"},
    };
    // The left side is a std::string, so this compares the characters and not the pointers.
    for (const auto& [k, name] : someNames) EXPECT_EQ(names[k], name) << k;
    struct Coefficient {
        int row, column;
        double value;
    };
    const Coefficient someCoefficients[] = {
        {1, 3, -8.500E-13},
        {1, 4, 3.90E-20},
        {2, 3, 2.267E-13},
        {2, 4, 0},
        {3, 4, -2.60E-19},
        {4, 3, 3.390E-13},
        {5, 2, -0.0529539222},
        {5, 3, 1.557E-12},
        {6, 2, -0.00000035626},
        {6, 4, 1.03E-20},
        {7, 2, 0},
        {7, 4, 0},
    };
    // Exact equality is meant: some of these coefficients are as small as 1E-20, where a tolerance
    // fit for the larger ones would accept a wrong value or a lost sign.
    for (const Coefficient& k : someCoefficients) EXPECT_EQ(c.a[k.row][k.column], k.value) << k.row << "," << k.column;
}

// ---- astronomical elements --------------------------------------------------

TEST(AstronomicalElements, AtThePolynomialEpochEqualTheirConstantTerms) {
    // At Julian date 2415020 the elapsed time is zero, so the higher terms of each polynomial
    // vanish. Start and middle are equal, so nothing is carried forward either.
    const AstroElements a = elementsFor(2415020, 2415020);
    const double a0[8] = {0, 270.434164, 279.696678, 334.329556, 281.220833, 259.183275, 23.452294, 5.1453964};
    const double a1[5] = {0, 13.1763965268, 0.9856473354, 0.1114040803, 0.0000470684};
    for (int e = 1; e <= 7; ++e) EXPECT_NEAR(a.astroElement[e] * kDeg, a0[e], 1e-9) << e;
    // a1 is in degrees per day and the rates are per hour, hence the 24: 13.1763965268 / 24 gives
    // about 0.549 degrees per hour. The tolerance scales with the rate because the fourth is some
    // 280000 times smaller than the first.
    for (int e = 1; e <= 4; ++e) EXPECT_NEAR(a.astroRate[e] * kDeg, a1[e] / 24, 1e-15 * a1[e]) << e;
    // Element 5 does move, with a linear coefficient of -0.0529539222 degrees per day in row 5 of
    // the table, yet its hourly rate is expected to be exactly 0. Code that needs its motion must
    // not take it from astroRate.
    for (int e = 5; e <= 7; ++e) EXPECT_EQ(a.astroRate[e], 0) << e;
}

TEST(AstronomicalElements, StayInOneTurnAndNodalTermsWithinTheirBounds) {
    const double twoPi = 6.283185307179586;
    // Start values outside the range of a reduced angle in degrees, so the first sample replaces
    // both.
    double nMin = 400, nMax = -1;
    // The integer division gives 231, so the last start is 6930 days after the first. The node
    // needs 360 / 0.05295, about 6799 days, for a turn, so the samples cover a whole cycle. Each
    // 30-day step moves it by about 1.6 degrees.
    for (int n = 0; n <= 19 * 365 / 30; ++n) {
        const double start = 2451544.5 + 30.0 * n;
        const AstroElements a = elementsFor(start, start + 3.5);
        SCOPED_TRACE(start);
        for (int e = 1; e <= 7; ++e) EXPECT_TRUE(a.astroElement[e] >= 0 && a.astroElement[e] < twoPi) << e;
        nMin = std::min(nMin, a.astroElement[5] * kDeg);
        nMax = std::max(nMax, a.astroElement[5] * kDeg);
        // The inclination swings about the obliquity by the 5.145 degrees of the lunar orbit:
        // 23.45 - 5.15 = 18.30 and 23.45 + 5.15 = 28.60, just inside these limits.
        EXPECT_GT(a.I * kDeg, 18.0);
        EXPECT_LT(a.I * kDeg, 29.0);
        EXPECT_NEAR(a.sinI, std::sin(a.I), 1e-15);
        EXPECT_LE(std::fabs(a.NU * kDeg), 13.2);
        EXPECT_LE(std::fabs(a.NUprime * kDeg), 9.0);
        EXPECT_LE(std::fabs(a.NUdoublePrime * kDeg), 9.0);
        EXPECT_LE(std::fabs(a.QU * kDeg), 22.0);
        EXPECT_LE(std::fabs(a.R * kDeg), 24.0);
        // The limits admit XI both as a small negative angle and as one just below a full turn,
        // unlike NU and its relatives, which must stay small in either direction.
        EXPECT_GE(a.XI * kDeg, -12.5);
        EXPECT_LT(a.XI * kDeg, 360.0);
    }
    // The node regresses through 0 within these 19 years and wraps to 360.
    EXPECT_LT(nMin, 5.0);
    // With steps of about 1.6 degrees, a sample is sure to fall within 5 degrees on each side of
    // the wrap.
    EXPECT_GT(nMax, 355.0);
}

// A one-day interval carries the perigee half a day from the start to the
// middle: the L2 and M1 terms must equal those of the zero-length interval at
// that middle instant, whose perigee is evaluated there directly.
TEST(AstronomicalElements, OneDayIntervalCarriesThePerigeeHalfADay) {
    const double start = julianDateOf(2026, 8, 15);
    // The second argument is the middle, so start + 0.5 describes a full day and not half a day.
    const AstroElements oneDay = elementsFor(start, start + 0.5);
    const AstroElements atMiddle = elementsFor(start + 0.5, start + 0.5);
    EXPECT_NEAR(oneDay.R, atMiddle.R, 1e-10);
    EXPECT_NEAR(oneDay.QU, atMiddle.QU, 1e-10);
    EXPECT_NEAR(oneDay.l2Term, atMiddle.l2Term, 1e-10);
    EXPECT_NEAR(oneDay.m1Term, atMiddle.m1Term, 1e-10);
    // Half a day of perigee motion (0.056 degrees) moves R by far more than
    // that tolerance, so the comparison does see it.
    const AstroElements noMotion = elementsFor(start, start);
    EXPECT_GT(std::fabs(noMotion.R - oneDay.R), 1e-5);
}

// ---- constituent factors ------------------------------------------------------

TEST(ConstituentFactors, SpeedsFollowTheElementRates) {
    const AstroElements a = elementsFor(julianDateOf(2026, 8, 15), julianDateOf(2026, 8, 15) + 3.5);
    const ConstituentFactors f = factorsFor(a, ConstituentArray{}, ConstituentArray{});
    const double dT = kHourAngleRate, ds = a.astroRate[1], dh = a.astroRate[2], dp1 = a.astroRate[4];
    const auto& speed = f.constituentSpeed;
    // S2 and S1 depend on the hour angle alone, so their speeds must match to the last bit. The
    // sums below may differ by a few units in the last place, as the order of the additions can
    // change the rounding.
    EXPECT_EQ(speed[2], 2 * 0.2617993877991494);
    EXPECT_EQ(speed[17], 0.2617993877991494);
    EXPECT_DOUBLE_EQ(speed[1], 2 * dT - 2 * ds + 2 * dh);
    EXPECT_DOUBLE_EQ(speed[4], dT + dh);
    EXPECT_DOUBLE_EQ(speed[6], dT - 2 * ds + dh);
    EXPECT_DOUBLE_EQ(speed[27], 2 * dT - dh + dp1);  // T2 moves with the solar perigee
    // In degrees per hour M2 is 2 x 15 - 2 x 0.5490165 + 2 x 0.0410686 = 28.9841042.
    EXPECT_NEAR(speed[1] * kDeg, 28.9841042, 1e-6);
    EXPECT_NEAR(speed[4] * kDeg, 15.0410686, 1e-6);
    EXPECT_NEAR(speed[6] * kDeg, 13.9430356, 1e-6);

    // The published speeds of all 37 constituents, degrees per hour.
    const double published[kConstituents + 1] = {
        0,         28.984104, 30.0,      28.43973,  15.041069, 57.96821,  13.943035, 86.95232,  44.025173, 60.0,
        57.423832, 28.512583, 90.0,      27.968208, 27.895355, 16.139101, 29.455626, 15.0,      14.496694, 15.5854435,
        0.5443747, 0.0821373, 0.0410686, 1.0158958, 1.0980331, 13.471515, 13.398661, 29.958933, 30.041067, 12.854286,
        14.958931, 31.015896, 43.47616,  29.528479, 42.92714,  30.082138, 115.93642, 58.984104,
    };
    // The tolerance leaves room for the rounding of the published figures, some of which have only
    // five decimals. The amplitudes passed in are all zero, so speeds must be set for unused
    // constituents too.
    for (int k = 1; k <= kConstituents; ++k) EXPECT_NEAR(speed[k] * kDeg, published[k], 1e-5) << k;
}

// A Julian date ending in .5 is midnight, when the mean sun's hour angle is pi. S1 takes it once
// and gives pi; S2, S4 and S6 take it 2, 4 and 6 times, which are whole turns and reduce to 0. The
// argument array runs parallel to solar.
TEST(ConstituentFactors, PureSolarConstituentsHaveNoNodalCorrection) {
    const int solar[] = {2, 9, 12, 17};  // S2, S4, S6, S1
    const double argument[] = {0, 0, 0, 3.141592653589793};
    for (const double start : {2415020.5, 2451544.5, julianDateOf(2026, 8, 15), 2488128.5}) {
        const ConstituentFactors f =
            factorsFor(elementsFor(start, start + 100), ConstituentArray{}, ConstituentArray{});
        for (int j = 0; j < 4; ++j) {
            SCOPED_TRACE(std::to_string(start) + " k=" + std::to_string(solar[j]));
            EXPECT_EQ(f.nodeFactor[solar[j]], 1.0);
            // Measured on the circle because a rounding error could put an argument of 0 just
            // below 2 pi, where a plain difference would be a whole turn.
            EXPECT_LT(angularDistance(f.equilibriumArgument[solar[j]], argument[j]), 1e-12);
        }
    }
}

TEST(ConstituentFactors, ArgumentsAreReducedAndDerivedFactorsCopied) {
    const double start = julianDateOf(2026, 8, 15);
    const ConstituentFactors f = factorsFor(elementsFor(start, start + 3.5), ConstituentArray{}, ConstituentArray{});
    for (int k = 1; k <= kConstituents; ++k)
        EXPECT_TRUE(f.equilibriumArgument[k] >= 0 && f.equilibriumArgument[k] < 6.283185307179586) << k;
    const auto& n = f.nodeFactor;
    const double fM2 = n[1], fK1 = n[4], fO1 = n[6];
    struct Copy {
        int k;
        double expected;
    };
    // Compound and overtide constituents multiply the factors of their parents: the 36th carries
    // M2's factor to the fourth power, and the 34th its square times K1's. The others listed take
    // over one factor unchanged. A change to the factor of M2, K1, O1 or Mm therefore reaches
    // these entries as well.
    const Copy copies[] = {
        {3, fM2},
        {5, std::pow(fM2, 2)},
        {7, std::pow(fM2, 3)},
        {8, fM2 * fK1},
        {10, std::pow(fM2, 2)},
        {23, n[20]},
        {25, fO1},
        {26, fO1},
        {29, fO1},
        {32, std::pow(fM2, 1.5)},
        {34, std::pow(fM2, 2) * fK1},
        {36, std::pow(fM2, 4)},
        {37, fM2},
    };
    // A few units in the last place are allowed, because std::pow and repeated multiplication may
    // round differently.
    for (const Copy& c : copies) EXPECT_DOUBLE_EQ(n[c.k], c.expected) << c.k;
    // MSf takes Mm's factor, which differs clearly from M2's.
    EXPECT_GT(std::fabs(n[23] - fM2), 0.01);
}

TEST(ConstituentFactors, NodeFactorsSpanTheirNodalCycle) {
    // The low marks start above and the high marks below every factor the loop accepts, so the
    // first sample sets both.
    double lo[3] = {9, 9, 9}, hi[3] = {0, 0, 0};
    const int index[3] = {1, 4, 6};  // M2, K1, O1
    for (int n = 0; n <= 19 * 365 / 30; ++n) {
        const double start = 2451544.5 + 30.0 * n;
        const ConstituentFactors f =
            factorsFor(elementsFor(start, start + 3.5), ConstituentArray{}, ConstituentArray{});
        for (int j = 0; j < 3; ++j) {
            lo[j] = std::min(lo[j], f.nodeFactor[index[j]]);
            hi[j] = std::max(hi[j], f.nodeFactor[index[j]]);
        }
        // (OO)1 and M1 (through 1/Qa, which follows the perigee) swing widest.
        for (int k = 1; k <= kConstituents; ++k) EXPECT_TRUE(f.nodeFactor[k] > 0.4 && f.nodeFactor[k] < 2.5) << k;
    }
    // Bounds of the classical tables, and the extremes are actually reached.
    const double bound[3][2] = {{0.96, 1.04}, {0.88, 1.12}, {0.80, 1.20}};
    // The outer limits alone would pass a factor stuck at 1. The extremes must therefore go more
    // than halfway to each limit: for O1 below 0.90 and above 1.10, for M2 below 0.98 and above
    // 1.02.
    for (int j = 0; j < 3; ++j) {
        EXPECT_GE(lo[j], bound[j][0]) << j;
        EXPECT_LE(hi[j], bound[j][1]) << j;
        EXPECT_LT(lo[j], (bound[j][0] + 1) / 2) << j;
        EXPECT_GT(hi[j], (bound[j][1] + 1) / 2) << j;
    }
}

TEST(ConstituentFactors, StationConstantsAreFolded) {
    const double start = julianDateOf(2026, 8, 15);
    const AstroElements a = elementsFor(start, start + 3.5);
    ConstituentArray amplitude{}, epoch{};
    amplitude[2] = 1.0;   // S2, factor 1
    amplitude[22] = 0.5;  // Sa, factor 1
    epoch[1] = 123.4;     // M2 with amplitude 0
    epoch[2] = 359.9;
    const ConstituentFactors f = factorsFor(a, amplitude, epoch);
    EXPECT_EQ(f.reducedAmplitude[1], 0.0);
    EXPECT_EQ(f.reducedAmplitude[2], 1.0);
    EXPECT_EQ(f.reducedAmplitude[22], 0.5);
    // Unused constituents add nothing, so this is 1.0 + 0.5, exact in binary.
    EXPECT_EQ(f.amplitudeSum, 1.5);
    // The phase is computed for a zero amplitude too, and is never reduced.
    EXPECT_DOUBLE_EQ(f.constituentPhase[1], f.equilibriumArgument[1] - 123.4 * kRad);
    // The phase is the argument less the epoch in radians, about -6.2814 here. This also needs
    // S2's argument to come out at the 0 end of its range: a value just under 2 pi would give
    // about +0.0017.
    EXPECT_NEAR(f.constituentPhase[2], -359.9 * kRad, 1e-12);
    EXPECT_LT(f.constituentPhase[2], 0);
}

TEST(ConstituentFactors, HydraulicAmplitudeSumIsARoot) {
    const double start = julianDateOf(2026, 8, 15);
    const AstroElements a = elementsFor(start, start + 3.5);
    struct Case {
        double s2, s4, s1, sa;
        int KTIDTYP;
        double expected;
    };
    // The four constituents used have factor 1, so the sums are exact. For type 2 a sum of 4 gives
    // 2, while types 0 and 1 keep the sum. Amplitudes of -3 and 1 add to -2, which type 2 turns
    // into 0 and type 0 leaves at -2.
    const Case cases[] = {
        {1, 1, 1, 1, 2, 2},  {1, 1, 1, 1, 0, 4},   {1.5, 0.5, 0.25, 0.25, 1, 2.5},
        {-3, 1, 0, 0, 2, 0}, {-3, 1, 0, 0, 0, -2}, {0, 0, 0, 0, 2, 0},
    };
    for (const Case& c : cases) {
        ConstituentArray amplitude{};
        amplitude[2] = c.s2;
        amplitude[9] = c.s4;
        amplitude[17] = c.s1;
        amplitude[22] = c.sa;
        const ConstituentFactors f = factorsFor(a, amplitude, ConstituentArray{}, c.KTIDTYP);
        EXPECT_EQ(f.amplitudeSum, c.expected) << c.s2 << " " << c.KTIDTYP;
    }
}

// ---- evaluation ---------------------------------------------------------------

struct Result {
    // The rate is per hour and the acceleration per hour squared, as t is in hours.
    double value, rate, acceleration;
};

Result evaluate(const ConstituentFactors& f, double Z0, int KTIDTYP, double t) {
    // The results go to places 1 to 3. The filler makes a place left unwritten show up as -99 and
    // lets the check below see a stray write to place 0.
    double r[4] = {-99, -99, -99, -99};
    evaluateHeightCore(f, Z0, KTIDTYP, t, r);
    EXPECT_EQ(r[0], -99);  // never written
    return {r[1], r[2], r[3]};
}

TEST(Evaluation, SingleConstituent) {
    constexpr double pi = 3.141592653589793;
    struct Case {
        int k;
        double A, omega, phase, t, Z0;
        Result expected;
    };
    // With theta = omega t + phase the expected values are Z0 + A cos theta, -A omega sin theta
    // and -A omega squared cos theta. The first case gives 1.25 + 2 x 0.5 = 2.25, then -2 x 0.5 x
    // 0.8660 = -0.8660, then -2 x 0.25 x 0.5 = -0.25.
    const Case cases[] = {
        // phase pi/3 at t = 0: cos 0.5, sin sqrt(3)/2
        {1, 2.0, 0.5, pi / 3, 0, 1.25, {2.25, -0.8660254037844386, -0.25}},
        {37, 1.5, 0.25, 0, 0, 0, {1.5, 0, -0.09375}},
        {20, 3.0, 2.0, pi / 2, 0, -1, {-1, -6, 0}},
        {4, 0.8, 0.5, pi, 0, 0.1, {-0.7, 0, 0.2}},
        // one hour before the interval: theta = pi/6 - pi/6 = 0
        {6, 1.0, pi / 6, pi / 6, -1, 0, {1, 0, -pi * pi / 36}},
        // 480 days on, a whole number of 12-hour periods: back to the start
        {2, 1.0, pi / 6, -pi / 2, 11520, 0.5, {0.5, 1.0 * pi / 6, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        // Just one constituent is filled in, so the test relies on a new ConstituentFactors having
        // zero amplitudes everywhere else.
        ConstituentFactors f;
        f.reducedAmplitude[c.k] = c.A;
        f.constituentSpeed[c.k] = c.omega;
        f.constituentPhase[c.k] = c.phase;
        const Result r = evaluate(f, c.Z0, 0, c.t);
        EXPECT_NEAR(r.value, c.expected.value, 1e-12);
        EXPECT_NEAR(r.rate, c.expected.rate, 1e-12);
        EXPECT_NEAR(r.acceleration, c.expected.acceleration, 1e-12);
    }
}

TEST(Evaluation, ZeroAmplitudesGiveTheDatumOffset) {
    const double start = julianDateOf(2026, 8, 15);
    ConstituentArray epoch{};
    for (int k = 1; k <= kConstituents; ++k) epoch[k] = kBoston[k][1];
    // The epochs are real, so the phases are not zero; the amplitudes alone must silence each
    // constituent. Equality is exact because nothing may be added to the offset.
    const ConstituentFactors f = factorsFor(elementsFor(start, start + 240), ConstituentArray{}, epoch);
    for (const double t : {-1.0, 0.0, 100.25, 11519.0}) {
        const Result r = evaluate(f, 1.586, 0, t);
        EXPECT_EQ(r.value, 1.586) << t;
        EXPECT_EQ(r.rate, 0.0) << t;
        EXPECT_EQ(r.acceleration, 0.0) << t;
    }
}

TEST(Evaluation, HydraulicSquareRootLaw) {
    // A = 5 at phase phi with cos phi = -0.8, sin phi = -0.6 and omega = 1:
    // harmonic sum -4, its rate 3 and its acceleration 4.
    const double phi = std::atan2(-0.6, -0.8);
    struct Case {
        double A;
        int KTIDTYP;
        double Z0;
        Result expected;
    };
    // The root keeps the sign of the sum and the offset is added after it: -4 becomes -2, and with
    // Z0 = 1.5 the value is -0.5. Rate and acceleration stay those of the harmonic sum, 3 and 4,
    // for each type. A zero sum gives the bare offset.
    const Case cases[] = {
        {5, 2, 0, {-2, 3, 4}},     {5, 2, 1.5, {-0.5, 3, 4}}, {5, 0, 0, {-4, 3, 4}},
        {5, 1, 0.5, {-3.5, 3, 4}}, {0, 2, 0, {0, 0, 0}},      {0, 2, 0.75, {0.75, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.A) + " type " + std::to_string(c.KTIDTYP));
        ConstituentFactors f;
        f.reducedAmplitude[3] = c.A;
        f.constituentSpeed[3] = 1.0;
        f.constituentPhase[3] = phi;
        const Result r = evaluate(f, c.Z0, c.KTIDTYP, 0);
        EXPECT_NEAR(r.value, c.expected.value, 1e-12);
        EXPECT_NEAR(r.rate, c.expected.rate, 1e-12);
        EXPECT_NEAR(r.acceleration, c.expected.acceleration, 1e-12);
    }
    // A positive sum of 9 flows at 3.
    ConstituentFactors f;
    // The phase is left at zero, so at t = 0 the cosine is 1 and the sum is the amplitude itself.
    f.reducedAmplitude[1] = 9;
    f.constituentSpeed[1] = 0.5;
    EXPECT_NEAR(evaluate(f, 0, 2, 0).value, 3, 1e-12);
}

TEST(Evaluation, NegativeAmplitudeContributesNothing) {
    ConstituentFactors with;
    with.reducedAmplitude[2] = 1.0;
    with.constituentSpeed[2] = 0.5;
    with.constituentPhase[2] = 0.3;
    // Copied before constituent 1 is filled in, so the two sets differ in that constituent alone.
    ConstituentFactors without = with;
    with.reducedAmplitude[1] = -2.0;
    with.constituentSpeed[1] = 0.7;
    with.constituentPhase[1] = 1.1;
    for (const double t : {-1.0, 0.0, 7.5}) {
        const Result a = evaluate(with, 0.2, 0, t);
        const Result b = evaluate(without, 0.2, 0, t);
        // Exact equality shows that the negative amplitude is skipped and not merely small in
        // effect. The amplitude sum behaves differently: there a negative amplitude does count.
        EXPECT_EQ(a.value, b.value) << t;
        EXPECT_EQ(a.rate, b.rate) << t;
        EXPECT_EQ(a.acceleration, b.acceleration) << t;
        EXPECT_NEAR(a.value, 0.2 + std::cos(0.5 * t + 0.3), 1e-12) << t;
    }
}

// Rate and acceleration are the exact derivatives of the value, checked by
// central differences on a real station over a full 480-day interval.
TEST(Evaluation, DerivativesMatchCentralDifferences) {
    const double start = julianDateOf(2026, 1, 1);
    const ConstituentFactors f = bostonFactors(start, start + 240);
    // The step is in hours. The error of a central difference shrinks with the square of the step,
    // while rounding in the subtraction grows as the step gets smaller; this size keeps both under
    // the 1e-6 allowed below.
    const double h = 1e-3;
    for (const double t : {-1.0, 0.0, 3.3, 1234.5, 5000.25, 8760.0, 11519.9}) {
        SCOPED_TRACE(t);
        const Result r = evaluate(f, kBostonZ0, 0, t);
        const Result before = evaluate(f, kBostonZ0, 0, t - h);
        const Result after = evaluate(f, kBostonZ0, 0, t + h);
        EXPECT_NEAR(r.rate, (after.value - before.value) / (2 * h), 1e-6);
        EXPECT_NEAR(r.acceleration, (after.rate - before.rate) / (2 * h), 1e-6);
        // Guards against an empty comparison: if rate and acceleration were both near zero, the
        // two checks above would pass without proving much.
        EXPECT_GT(std::fabs(r.rate) + std::fabs(r.acceleration), 1e-3);
    }
}

// The evaluation loop is arranged for speed; it must still give exactly the
// bits of the plain sum with the shared reduction, in table order.
TEST(Evaluation, FastLoopIsBitIdenticalToThePlainSum) {
    const double start = julianDateOf(2026, 1, 1);
    ConstituentFactors f = bostonFactors(start, start + 240);
    f.reducedAmplitude[5] = -0.01;  // skipped like a zero
    // The times run from about -11.5 to 11519.5 hours, so they start before the interval and reach
    // the end of its 480 days.
    for (int i = -3; i < 3000; ++i) {
        const double t = i * 3.8411;
        double value = 0, rate = 0, acceleration = 0;
        for (int k = 1; k <= kConstituents; ++k) {
            const double A = f.reducedAmplitude[k];
            // Written as a negated test so that a NaN amplitude is skipped along with zero and
            // negative ones.
            if (!(A > 0)) continue;
            const double w = f.constituentSpeed[k];
            const double theta = reduceTwoPi(w * t + f.constituentPhase[k]);
            // The order of the factors is part of the expected result, as floating-point products
            // round differently when regrouped. The cosine is multiplied by A first and that
            // product is used again for the acceleration, while the sine takes the speed before A.
            const double c = std::cos(theta) * A;
            value = value + c;
            rate = rate - std::sin(theta) * w * A;
            acceleration = acceleration - w * w * c;
        }
        const Result r = evaluate(f, kBostonZ0, 0, t);
        // The offset is added once, after the sum; starting the sum from it would change the
        // rounding. The assertions end the test at the first mismatch instead of reporting
        // thousands.
        ASSERT_EQ(r.value, value + kBostonZ0) << t;
        ASSERT_EQ(r.rate, rate) << t;
        ASSERT_EQ(r.acceleration, acceleration) << t;
    }
}

// Boston against NOAA's published hourly heights (metres above mean lower
// low water; t in hours after 0 h local standard time of 15 August).
TEST(Evaluation, BostonAgreesWithPublishedPredictions) {
    struct Published {
        int year;
        double t, height;
    };
    const Published published[] = {
        {2026, 0, 3.324}, {2026, 7, -0.158}, {2026, 13, 3.208}, {2026, 79, 1.032}, {2026, 159, 1.802},
        {2036, 0, 0.744}, {2036, 7, 1.915},  {2036, 13, 1.251}, {2036, 79, 2.777}, {2036, 159, 0.357},
    };
    // The two years lie ten apart, more than half of the node's cycle of about 18.6 years, so the
    // nodal corrections are tried in different states. The latest time, 159 hours, is still inside
    // the 7-day interval of 168 hours set by start + 3.5.
    for (const Published& p : published) {
        const double start = julianDateOf(p.year, 8, 15);
        const ConstituentFactors f = bostonFactors(start, start + 3.5);
        EXPECT_NEAR(evaluate(f, kBostonZ0, 0, p.t).value, p.height, 0.015) << p.year << " t=" << p.t;
    }
}

}  // namespace
}  // namespace selko
