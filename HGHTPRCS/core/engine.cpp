// Prediction engine core: constant tables, astronomical elements, constituent
// factors and the harmonic sum. Pure computation on its arguments.
//
// The arithmetic follows the published reduction step by step, in the same
// order of operations and with the same constants, so that every printed
// table stays the same to its last digit from one version to the next; powers
// written as squares or fourth powers use std::pow on purpose for the same
// reason (a product and std::pow can differ in the last bit). The factor
// table (test_screens.cpp, test_factordisplays.cpp), the elements
// (test_engine.cpp) and the reports (test_reports.cpp) pin the results.
#include "HGHTPRCS/core/engine.h"

#include <cmath>

#include "TRIGFNCT/trigfnct.h"

namespace selko {

namespace {

// Coefficients a0..a3 of the seven elements, degrees and days, row by row:
// s, h, p, p1, N, w, i.
// The two tables are aligned by hand.
// clang-format off
constexpr double kElementCoefficientText[28] = {
    270.434164, 13.1763965268, -8.500E-13, +3.90E-20,     //
    279.696678, 0.9856473354, +2.267E-13, 0,              //
    334.329556, 0.1114040803, -7.739E-12, -2.60E-19,      //
    281.220833, 0.0000470684, +3.390E-13, +7.00E-20,      //
    259.183275, -0.0529539222, +1.557E-12, -5.00E-20,     //
    23.452294, -0.00000035626, -1.230E-15, +1.03E-20,     //
    5.1453964, 0, 0, 0,
};

constexpr const char* kConstituentNameText[kConstituents] = {
    "M2",    "S2",     "N2",     "K1",     "M4",    "O1",   "M6",    "(MK)3",
    "S4",    "(MN)4",  "Nu2",    "S6",     "Mu2",   "(2N)2", "(OO)1", "Lmbda2",
    "S1",    "M1",     "J1",     "Mm",     "Ssa",   "Sa",   "MSf",   "Mf",
    "Rho1",  "Q1",     "T2",     "R2",     "(2Q)1", "P1",   "(2SM)2", "M3",
    "L2",    "(2MK)3", "K2",     "M8",     "(MS)4",
};
// clang-format on

// Dates enter the element polynomials as days from 1899/12/31 noon: the
// epoch is added as a negative number, an order of addition the element
// tests (AstronomicalElements.*) pin to the last bit.
constexpr double kPolynomialEpoch = -2415020;
constexpr double kMinus90 = -1.5707963267948966;
constexpr double kPlus90 = 1.5707963267948966;
constexpr double k180 = 3.141592653589793;
constexpr double kSolarHourRate = 0.2617993877991494;  // 15 degrees per hour
constexpr double kTwoThirds = 0.6666666666666666;

// Multipliers of T, s, h, p, p1 and the constant of V, per constituent.
struct Argument {
    int nT, ns, nh, np, np1;
    double c;
};

// clang-format off
constexpr Argument kArguments[kConstituents + 1] = {
    {0, 0, 0, 0, 0, 0},           // unused
    {2, -2, 2, 0, 0, 0},          // M2
    {2, 0, 0, 0, 0, 0},           // S2
    {2, -3, 2, 1, 0, 0},          // N2
    {1, 0, 1, 0, 0, kMinus90},    // K1
    {4, -4, 4, 0, 0, 0},          // M4
    {1, -2, 1, 0, 0, kPlus90},    // O1
    {6, -6, 6, 0, 0, 0},          // M6
    {3, -2, 3, 0, 0, kMinus90},   // (MK)3
    {4, 0, 0, 0, 0, 0},           // S4
    {4, -5, 4, 1, 0, 0},          // (MN)4
    {2, -3, 4, -1, 0, 0},         // Nu2
    {6, 0, 0, 0, 0, 0},           // S6
    {2, -4, 4, 0, 0, 0},          // Mu2
    {2, -4, 2, 2, 0, 0},          // (2N)2
    {1, 2, 1, 0, 0, kMinus90},    // (OO)1
    {2, -1, 0, 1, 0, k180},       // Lmbda2
    {1, 0, 0, 0, 0, 0},           // S1
    {1, -1, 1, 1, 0, kMinus90},   // M1
    {1, 1, 1, -1, 0, kMinus90},   // J1
    {0, 1, 0, -1, 0, 0},          // Mm
    {0, 0, 2, 0, 0, 0},           // Ssa
    {0, 0, 1, 0, 0, 0},           // Sa
    {0, 2, -2, 0, 0, 0},          // MSf
    {0, 2, 0, 0, 0, 0},           // Mf
    {1, -3, 3, -1, 0, kPlus90},   // Rho1
    {1, -3, 1, 1, 0, kPlus90},    // Q1
    {2, 0, -1, 0, 1, 0},          // T2
    {2, 0, 1, 0, -1, k180},       // R2
    {1, -4, 1, 2, 0, kPlus90},    // (2Q)1
    {1, 0, -1, 0, 0, kPlus90},    // P1
    {2, 2, -2, 0, 0, 0},          // (2SM)2
    {3, -3, 3, 0, 0, 0},          // M3
    {2, -1, 2, -1, 0, k180},      // L2
    {3, -4, 3, 0, 0, kPlus90},    // (2MK)3
    {2, 0, 2, 0, 0, 0},           // K2
    {8, -8, 8, 0, 0, 0},          // M8
    {4, -2, 2, 0, 0, 0},          // (MS)4
};
// clang-format on

// Same floor formula as reduceTwoPi, visible to the compiler so that the
// evaluation loop needs no call per constituent; bit-identical by construction.
inline double reduceTwoPiInline(double x) { return x - std::floor(x / kTwoPi) * kTwoPi; }

}  // namespace

void readConstantTablesCore(ElementCoefficients& coefficients, std::array<std::string, kConstituents + 1>& names) {
    int n = 0;
    for (int e = 1; e <= 7; ++e)
        for (int k = 1; k <= 4; ++k) coefficients.a[e][k] = kElementCoefficientText[n++];
    names[0].clear();
    for (int k = 1; k <= kConstituents; ++k) names[k] = kConstituentNameText[k - 1];
}

void computeAstronomicalElementsCore(const ElementCoefficients& coefficients, double startJulianDate, double midJD,
                                     AstroElements& out) {
    out = AstroElements{};
    auto& element = out.astroElement;
    auto& rate = out.astroRate;
    const auto& a = coefficients.a;

    // The fast elements and their rates at 0 h of the first day.
    double D = startJulianDate + kPolynomialEpoch;
    for (int e = 1; e <= 4; ++e) {
        double value = 0;
        double r = 0;
        for (int k = 4; k >= 2; --k) {
            value = a[e][k] + value * D;
            r = (k - 1) * a[e][k] + r * D;
        }
        value = a[e][1] + value * D;
        element[e] = reduce360(value);
        rate[e] = r;
    }

    // The slow elements at the middle of the interval.
    D = midJD + kPolynomialEpoch;
    for (int e = 5; e <= 7; ++e) {
        double value = a[e][4];
        value = a[e][3] + value * D;
        value = a[e][2] + value * D;
        value = a[e][1] + value * D;
        element[e] = reduce360(value);
    }

    for (int e = 1; e <= 7; ++e) {
        element[e] = element[e] * kRadiansPerDegree;
        rate[e] = rate[e] * kRadiansPerDegree / 24;
    }

    const double N = element[5];
    const double w = element[6];
    const double i = element[7];

    // Obliquity of the lunar orbit and the intersection angles.
    const double cosI = std::cos(w) * std::cos(i) - std::sin(w) * std::sin(i) * std::cos(N);
    out.sinI = std::sqrt(1 - std::pow(cosI, 2));
    out.I = quadrantAtan(out.sinI, cosI);
    const double sinNu = std::sin(i) * std::sin(N) / out.sinI;
    const double cosNu = std::sqrt(1 - std::pow(sinNu, 2));
    out.NU = quadrantAtan(sinNu, cosNu);
    const double A =
        quadrantAtan(std::sin(w) * std::sin(N) / out.sinI, std::cos(N) * cosNu + std::sin(N) * std::cos(w) * sinNu);
    out.XI = N - A;

    // Lunar and solar coefficients. The solar eccentricity and its exponent
    // are rounded to single precision here; the rounding reaches the last
    // digits of the K1 and K2 factors, and is kept so that the printed
    // factors and predictions stay as they are.
    const double L = std::pow(0.054900489, 2) * 0.75 + 0.5;
    const double S = static_cast<double>(std::pow(0.01675104f, 2.0f)) * 0.34515 + 0.2301;
    const double inclinationTerm = 1 - 1.5 * std::pow(std::sin(i), 2);

    // Lunisolar K1.
    const double ka = L * std::sin(2 * out.I);
    const double kb = S * std::sin(2 * w);
    out.NUprime = quadrantAtan(ka * sinNu, ka * cosNu + kb);
    out.k1Numerator = std::sqrt(std::pow(ka, 2) + 2 * ka * kb * cosNu + std::pow(kb, 2));
    out.k1Mean = std::sin(2 * w) * (inclinationTerm * L + S);

    // Lunisolar K2.
    const double kc = L * std::pow(out.sinI, 2);
    const double kd = S * std::pow(std::sin(w), 2);
    out.NUdoublePrime = 0.5 * quadrantAtan(kc * std::sin(2 * out.NU), kc * std::cos(2 * out.NU) + kd);
    out.k2Numerator = std::sqrt(std::pow(kc, 2) + 2 * kc * kd * std::cos(2 * out.NU) + std::pow(kd, 2));
    out.k2Mean = std::pow(std::sin(w), 2) * (inclinationTerm * L + S);

    // Lunar perigee carried linearly to the middle of the interval, minus xi.
    const double P = element[3] + rate[3] * 24 * (midJD - startJulianDate) - out.XI;
    const double sinHalfI = std::sin(out.I / 2);
    const double cosHalfI = std::cos(out.I / 2);

    // L2.
    out.R = quadrantAtan(6 * std::pow(sinHalfI, 2) * std::sin(2 * P),
                         std::pow(cosHalfI, 2) - 6 * std::pow(sinHalfI, 2) * std::cos(2 * P));
    const double tau = sinHalfI / cosHalfI;
    out.l2Term = std::sqrt(1 - 12 * std::pow(tau, 2) * std::cos(2 * P) + 36 * std::pow(tau, 4));

    // M1.
    const double kappa = cosI / std::pow(cosHalfI, 2);
    out.m1Term = std::sqrt(0.25 + 1.5 * kappa * std::cos(2 * P) + 2.25 * std::pow(kappa, 2));
    out.QU = quadrantAtan(std::sin(2 * P), std::cos(2 * P) + 3 * kappa);
}

void computeConstituentFactorsCore(const AstroElements& astro, const ConstituentArray& stationAmplitude,
                                   const ConstituentArray& stationEpoch, int KTIDTYP, ConstituentFactors& out) {
    out = ConstituentFactors{};

    // Hour angle of the mean sun: the origin is 0 h, so T is half a turn.
    const double dT = kSolarHourRate;
    const double T = reduceTwoPi(dT * 12);
    const double s = astro.astroElement[1], ds = astro.astroRate[1];
    const double h = astro.astroElement[2], dh = astro.astroRate[2];
    const double p = astro.astroElement[3], dp = astro.astroRate[3];
    const double p1 = astro.astroElement[4], dp1 = astro.astroRate[4];

    const double xi = astro.XI;
    const double nu = astro.NU;
    const double nuP = astro.NUprime;
    const double nuPP = astro.NUdoublePrime;

    // Nodal corrections of the arguments, in table order.
    const double u[kConstituents + 1] = {
        0,
        2 * xi - 2 * nu,            // M2
        0,                          // S2
        2 * xi - 2 * nu,            // N2
        -nuP,                       // K1
        4 * xi - 4 * nu,            // M4
        2 * xi - nu,                // O1
        6 * xi - 6 * nu,            // M6
        2 * xi - 2 * nu - nuP,      // (MK)3
        0,                          // S4
        4 * xi - 4 * nu,            // (MN)4
        2 * xi - 2 * nu,            // Nu2
        0,                          // S6
        2 * xi - 2 * nu,            // Mu2
        2 * xi - 2 * nu,            // (2N)2
        -2 * xi - nu,               // (OO)1
        2 * xi - 2 * nu,            // Lmbda2
        0,                          // S1
        -nu - astro.QU,             // M1
        -nu,                        // J1
        0,                          // Mm
        0,                          // Ssa
        0,                          // Sa
        0,                          // MSf
        -2 * xi,                    // Mf
        2 * xi - nu,                // Rho1
        2 * xi - nu,                // Q1
        0,                          // T2
        0,                          // R2
        2 * xi - nu,                // (2Q)1
        0,                          // P1
        -2 * xi + 2 * nu,           // (2SM)2
        3 * xi - 3 * nu,            // M3
        2 * xi - 2 * nu - astro.R,  // L2
        4 * xi - 4 * nu + nuP,      // (2MK)3
        -2 * nuPP,                  // K2
        8 * xi - 8 * nu,            // M8
        2 * xi - 2 * nu,            // (MS)4
    };

    for (int k = 1; k <= kConstituents; ++k) {
        const Argument& g = kArguments[k];
        const double V = g.nT * T + g.ns * s + g.nh * h + g.np * p + g.np1 * p1 + g.c;
        out.equilibriumArgument[k] = V + u[k];
        out.constituentSpeed[k] = g.nT * dT + g.ns * ds + g.nh * dh + g.np * dp + g.np1 * dp1;
    }
    for (int k = 1; k <= kConstituents; ++k) out.equilibriumArgument[k] = reduceTwoPi(out.equilibriumArgument[k]);

    // Base node factors.
    const double I = astro.I;
    const double sinI = astro.sinI;
    const double w = astro.astroElement[6];
    const double i = astro.astroElement[7];
    const double inclinationTerm = 1 - 1.5 * std::pow(std::sin(i), 2);

    const double fM2 = std::pow(std::cos(I / 2) / (std::cos(i / 2) * std::cos(w / 2)), 4);
    const double fO1 =
        std::pow(std::cos(I / 2) / (std::pow(std::cos(i / 2), 2) * std::cos(w / 2)), 2) / std::sin(w) * sinI;
    const double fOO1 =
        std::pow(std::sin(I / 2) / (std::pow(std::cos(i / 2), 2) * std::sin(w / 2)), 2) / std::sin(w) * sinI;
    const double fK1 = astro.k1Numerator / astro.k1Mean;
    const double fK2 = astro.k2Numerator / astro.k2Mean;
    const double fJ1 = std::sin(2 * I) / (inclinationTerm * std::sin(2 * w));
    const double fMm = (kTwoThirds - std::pow(sinI, 2)) / (inclinationTerm * (kTwoThirds - std::pow(std::sin(w), 2)));
    const double fMf = std::pow(sinI, 2) / std::pow(std::sin(w) * std::pow(std::cos(i / 2), 2), 2);

    auto& f = out.nodeFactor;
    f[1] = fM2;
    f[2] = 1;
    f[3] = fM2;
    f[4] = fK1;
    f[5] = std::pow(fM2, 2);
    f[6] = fO1;
    f[7] = std::pow(fM2, 3);
    f[8] = fM2 * fK1;
    f[9] = 1;
    f[10] = f[5];
    f[11] = fM2;
    f[12] = 1;
    f[13] = fM2;
    f[14] = fM2;
    f[15] = fOO1;
    f[16] = fM2;
    f[17] = 1;
    f[18] = fO1 * astro.m1Term;
    f[19] = fJ1;
    f[20] = fMm;
    f[21] = 1;
    f[22] = 1;
    f[23] = f[20];
    f[24] = fMf;
    f[25] = f[6];
    f[26] = f[6];
    f[27] = 1;
    f[28] = 1;
    f[29] = f[6];
    f[30] = 1;
    f[31] = fM2;
    f[32] = std::pow(fM2, 1.5);
    f[33] = fM2 * astro.l2Term;
    f[34] = std::pow(fM2, 2) * fK1;
    f[35] = fK2;
    f[36] = std::pow(fM2, 4);
    f[37] = fM2;

    foldStationIntoFactorsCore(stationAmplitude, stationEpoch, KTIDTYP, out);
}

void foldStationIntoFactorsCore(const ConstituentArray& stationAmplitude, const ConstituentArray& stationEpoch,
                                int KTIDTYP, ConstituentFactors& out) {
    // Fold in the station so that the evaluation needs nothing else.
    out.amplitudeSum = 0;
    for (int k = 1; k <= kConstituents; ++k) {
        out.reducedAmplitude[k] = out.nodeFactor[k] * stationAmplitude[k];
        out.amplitudeSum = out.amplitudeSum + out.reducedAmplitude[k];
        out.constituentPhase[k] = out.equilibriumArgument[k] - stationEpoch[k] * kRadiansPerDegree;
    }
    for (ExtraTermFactors& x : out.extras) {
        x.reducedAmplitude = x.nodeFactor * x.amplitude;
        out.amplitudeSum = out.amplitudeSum + x.reducedAmplitude;
        x.constituentPhase = x.equilibriumArgument - x.epoch * kRadiansPerDegree;
    }
    if (KTIDTYP == 2) {
        // Only negative amplitudes can make the sum negative; the plot scale
        // built from it then collapses to 0 rather than becoming NaN.
        out.amplitudeSum = out.amplitudeSum > 0 ? std::sqrt(out.amplitudeSum) : 0.0;
    }
}

namespace {

// The harmonic sum; with kPhasors it also hands out A cos and A sin of each
// phase (0 for the skipped constituents). The extra stores change no
// arithmetic: both forms give the same bits (test_search.cpp pins it).
template <bool kPhasors>
void evaluateHeightImpl(const ConstituentFactors& factors, double Z0, int KTIDTYP, double t, double result[4],
                        double* cosA, double* sinA) {
    // The angles are reduced in a pass of their own: the divisions and floors
    // of all constituents then overlap in the pipeline instead of each one
    // waiting in front of its sine and cosine call. Same arithmetic, same bits.
    // Constituents that are skipped below cost only the comparison here too.
    double theta[kConstituents + 1] = {};
    for (int k = 1; k <= kConstituents; ++k)
        if (factors.reducedAmplitude[k] > 0)
            theta[k] = reduceTwoPiInline(factors.constituentSpeed[k] * t + factors.constituentPhase[k]);

    double value = 0;
    double rate = 0;
    double acceleration = 0;
    for (int k = 1; k <= kConstituents; ++k) {
        const double A = factors.reducedAmplitude[k];
        if (!(A > 0)) {
            if constexpr (kPhasors) cosA[k] = sinA[k] = 0;
            continue;
        }
        const double omega = factors.constituentSpeed[k];
        const double sine = std::sin(theta[k]);
        const double c = std::cos(theta[k]) * A;
        value = value + c;
        rate = rate - sine * omega * A;
        acceleration = acceleration - omega * omega * c;
        if constexpr (kPhasors) {
            cosA[k] = c;
            sinA[k] = sine * A;
        }
    }
    // The extras after the 37, in the same arithmetic (none for the dialogue).
    const int extras = static_cast<int>(factors.extras.size());
    for (int i = 0; i < extras; ++i) {
        const ExtraTermFactors& x = factors.extras[i];
        const int term = kConstituents + 1 + i;
        const double A = x.reducedAmplitude;
        if (!(A > 0)) {
            if constexpr (kPhasors) cosA[term] = sinA[term] = 0;
            continue;
        }
        const double omega = x.speed;
        const double angle = reduceTwoPiInline(omega * t + x.constituentPhase);
        const double sine = std::sin(angle);
        const double c = std::cos(angle) * A;
        value = value + c;
        rate = rate - sine * omega * A;
        acceleration = acceleration - omega * omega * c;
        if constexpr (kPhasors) {
            cosA[term] = c;
            sinA[term] = sine * A;
        }
    }
    if (KTIDTYP == 2) {
        // Square-root law of a hydraulic current; the derivatives stay those of
        // the harmonic sum, which vanish at the same instants.
        value = signOf(value) * std::sqrt(std::fabs(value));
    }
    result[1] = value + Z0;
    result[2] = rate;
    result[3] = acceleration;
}

}  // namespace

void evaluateHeightCore(const ConstituentFactors& factors, double Z0, int KTIDTYP, double t, double result[4]) {
    evaluateHeightImpl<false>(factors, Z0, KTIDTYP, t, result, nullptr, nullptr);
}

void evaluateHeightWithPhasorsCore(const ConstituentFactors& factors, double Z0, int KTIDTYP, double t,
                                   double result[4], TermArray& cosA, TermArray& sinA) {
    evaluateHeightImpl<true>(factors, Z0, KTIDTYP, t, result, cosA.data(), sinA.data());
}

}  // namespace selko
