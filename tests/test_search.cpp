// The searches' evaluator: its shortcuts change no bit of what the search for
// extremes finds (at every bundled station, both nodal conventions, tides and
// hydraulic currents, 480 days) while saving most evaluations; where its
// bounds cannot hold it evaluates every time; the phasors it keeps are those
// of the exact evaluation; and its polynomial arithmetic stays within a few
// units of the last bit of the exact one. The importers' yearly means, which
// skip evaluations by the same certain signs, keep the bits of evaluating
// every half hour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "HGHTPRCS/core/search.h"
#include "driver.h"
#include "import/means.h"
#include "predict/predict.h"
#include "station/stationfile.h"

using namespace selko;
using namespace selko::test;
namespace fs = std::filesystem;

namespace {

constexpr int kDays = 480;

std::vector<fs::path> bundledStations() {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(SELKO_SOURCE_DIR "/stations"))
        if (e.path().extension() == ".TID") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

double firstDay() {
    DateRecord d;
    d.setText("2026/01/01");
    parseDateText(d);
    return d.julianDate;
}

struct Found {
    double time;
    Evaluation at;
    double previousRateSign;
};

// Menu A's chain over the whole interval with the given evaluator.
template <class Evaluate>
std::vector<Found> chain(Evaluate&& evaluate, double firstRate, double endHours) {
    std::vector<Found> out;
    double t = 0, previousRate = firstRate;
    Evaluation at;
    while (findNextExtremeOf(evaluate, t, previousRate, endHours, at)) {
        out.push_back({t, at, signOf(previousRate)});
        if (t >= endHours) break;
    }
    return out;
}

// Both chains of one station: the plain exact evaluation (counting its
// calls) against the SearchEvaluator's, which must give the same bits.
void expectSameBits(const Station& station, NodalConvention nodal, double savedAtLeast) {
    const Predictor p(station, firstDay(), kDays, nodal);
    long plainCalls = 0;
    const auto plain = [&](double t) {
        ++plainCalls;
        return p.evaluate(t);
    };
    SearchEvaluator shortcuts = p.searchEvaluator(SearchEvaluator::Arithmetic::exact);
    const double firstRate = p.evaluate(0).rate;
    const std::vector<Found> a = chain(plain, firstRate, p.endHours());
    const std::vector<Found> b = chain(shortcuts, firstRate, p.endHours());
    ASSERT_EQ(a.size(), b.size());
    EXPECT_GT(a.size(), 700u);
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE("extreme " + std::to_string(i));
        // Bit for bit: == on doubles, none of them NaN here.
        ASSERT_EQ(a[i].time, b[i].time);
        ASSERT_EQ(a[i].at, b[i].at);
        ASSERT_EQ(a[i].previousRateSign, b[i].previousRateSign);
    }
    EXPECT_LE(static_cast<double>(shortcuts.exactEvaluations()), (1 - savedAtLeast) * static_cast<double>(plainCalls))
        << "plain " << plainCalls << ", with shortcuts " << shortcuts.exactEvaluations();
}

TEST(SearchEvaluator, ShortcutsChangeNoBitAndSaveMostEvaluationsAtEveryBundledStation) {
    const auto files = bundledStations();
    ASSERT_GE(files.size(), 9u);
    for (const auto& file : files) {
        Station station = readStationData(readFile(file), file.filename().string());
        for (const int KTIDTYP : {static_cast<int>(station.KTIDTYP), 2}) {
            station.KTIDTYP = KTIDTYP;
            for (NodalConvention nodal : {NodalConvention::interval, NodalConvention::year}) {
                SCOPED_TRACE(file.filename().string() + " KTIDTYP " + std::to_string(KTIDTYP) +
                             (nodal == NodalConvention::year ? " year" : " interval"));
                expectSameBits(station, nodal, 0.4);
            }
        }
    }
}

// Amplitudes so large that an evaluation could overflow somewhere: no bound
// is trusted, every evaluation is made (so a caller sees any overflow), and
// the results are still the plain ones.
TEST(SearchEvaluator, WithoutTrustworthyBoundsEveryEvaluationIsMade) {
    Station station = readStationData(readFile(SELKO_SOURCE_DIR "/stations/9447130.TID"), "9447130.TID");
    station.stationAmplitude[1] = 1e300;
    station.stationAmplitude[3] = 1e299;
    expectSameBits(station, NodalConvention::interval, 0.0);
    const Predictor p(station, firstDay(), 30);
    SearchEvaluator shortcuts = p.searchEvaluator(SearchEvaluator::Arithmetic::exact);
    shortcuts.startCoarse(0);
    EXPECT_EQ(shortcuts.coarseSign(1.5), SearchEvaluator::kUncertain);
    EXPECT_FALSE(shortcuts.turnCertain(3, 2.99, 3.01, shortcuts(3)).has_value());
}

// The nonFinite callback sees an overflowing evaluation, as the dialogue's
// error 6 needs.
TEST(SearchEvaluator, AnEvaluationThatIsNotFiniteIsReported) {
    Station station = readStationData(readFile(SELKO_SOURCE_DIR "/stations/9447130.TID"), "9447130.TID");
    station.stationAmplitude[1] = 1.7e308;
    station.stationAmplitude[2] = 1.7e308;
    ConstituentFactors factors;
    AstroElements astro;
    ElementCoefficients coefficients;
    std::array<std::string, kConstituents + 1> names;
    readConstantTablesCore(coefficients, names);
    computeAstronomicalElementsCore(coefficients, firstDay(), firstDay() + 1, astro);
    computeConstituentFactorsCore(astro, station.stationAmplitude, station.stationEpoch, station.KTIDTYP, factors);
    static double reportedAt;
    reportedAt = -1;
    const FactorSchedule none;
    SearchEvaluator evaluate(factors, none, station.Z0, station.KTIDTYP, [](double t) { reportedAt = t; });
    double t = 0, previousRate = 1;
    Evaluation at;
    findNextExtremeOf(evaluate, t, previousRate, 24, at);
    EXPECT_GE(reportedAt, 0);
}

TEST(SearchEvaluator, PhasorsAreTheExactEvaluationsOwn) {
    const Station station = readStationData(readFile(SELKO_SOURCE_DIR "/stations/1612340.TID"), "1612340.TID");
    const Predictor p(station, firstDay(), kDays);
    SearchEvaluator evaluate = p.searchEvaluator(SearchEvaluator::Arithmetic::exact);
    ConstituentFactors factors;  // the same factors, from the dialogue's own route
    AstroElements astro;
    ElementCoefficients coefficients;
    std::array<std::string, kConstituents + 1> names;
    readConstantTablesCore(coefficients, names);
    computeAstronomicalElementsCore(coefficients, firstDay(), firstDay() + kDays / 2.0, astro);
    computeConstituentFactorsCore(astro, station.stationAmplitude, station.stationEpoch, station.KTIDTYP, factors);
    for (double t : {-30.0, 0.0, 0.25, 17.3, 5000.0, 11519.9}) {
        double plain[4], with[4];
        TermArray cosA, sinA;
        evaluateHeightCore(factors, station.Z0, station.KTIDTYP, t, plain);
        evaluateHeightWithPhasorsCore(factors, station.Z0, station.KTIDTYP, t, with, cosA, sinA);
        EXPECT_EQ(plain[1], with[1]) << t;
        EXPECT_EQ(plain[2], with[2]) << t;
        EXPECT_EQ(plain[3], with[3]) << t;
        EXPECT_EQ(evaluate(t), (Evaluation{plain[1], plain[2], plain[3]})) << t;
        for (int k = 1; k <= kConstituents; ++k) {
            const double A = factors.reducedAmplitude[k];
            const double phase = factors.constituentSpeed[k] * t + factors.constituentPhase[k];
            // Each reduces the phase in its own way: a few ulp of it apart.
            const double near = 1e-15 * std::fabs(A) * (std::fabs(phase) + 1);
            EXPECT_NEAR(cosA[k], A > 0 ? A * std::cos(phase) : 0, near) << k << " at " << t;
            EXPECT_NEAR(sinA[k], A > 0 ? A * std::sin(phase) : 0, near) << k << " at " << t;
        }
    }
}

// Polynomial arithmetic: value, rate and acceleration within a few units of
// the last bit of the sums, and the same extremes to far below a second.
TEST(SearchEvaluator, PolynomialArithmeticStaysWithinAFewUnitsOfTheExactOne) {
    for (const auto& file : bundledStations()) {
        SCOPED_TRACE(file.filename().string());
        const Station station = readStationData(readFile(file), file.filename().string());
        const Predictor p(station, firstDay(), kDays);
        SearchEvaluator fast = p.searchEvaluator(SearchEvaluator::Arithmetic::polynomial);
        SearchEvaluator exact = p.searchEvaluator(SearchEvaluator::Arithmetic::exact);
        double sumA = 0, sumAW = 0, sumAWW = 0;
        for (int k = 1; k <= kConstituents; ++k) {
            const double A = station.stationAmplitude[k] * 1.5;  // node factors stay below 1.5
            const double w = 2.1;                                // and speeds below 2.1 rad/h
            if (A > 0) {
                sumA += A;
                sumAW += A * w;
                sumAWW += A * w * w;
            }
        }
        // The exact path reduces each phase by a rounded 2 pi, off by a few
        // ulp of the phase (up to 2.1 rad/h x t); the polynomial one by a
        // three-part pi/2. Either is a few units of the last bit of the
        // phase from the other.
        const double reach = 1e-16 * (2.1 * 24 * kDays + 100);
        for (double t = -24; t < 24.0 * kDays; t += 0.731) {
            const double relative = 1e-16 * (2.1 * std::fabs(t) + 100);
            const Evaluation a = exact(t), b = fast(t);
            ASSERT_NEAR(a.value, b.value, relative * (sumA + std::fabs(station.Z0))) << t;
            ASSERT_NEAR(a.rate, b.rate, relative * sumAW) << t;
            ASSERT_NEAR(a.acceleration, b.acceleration, relative * sumAWW) << t;
        }
        const double firstRate = p.evaluate(0).rate;
        const std::vector<Found> x = chain(exact, firstRate, p.endHours());
        const std::vector<Found> y = chain(fast, firstRate, p.endHours());
        ASSERT_EQ(x.size(), y.size());
        for (size_t i = 0; i < x.size(); ++i) {
            ASSERT_NEAR(x[i].time, y[i].time, 1e-9) << i;
            ASSERT_NEAR(x[i].at.value, y[i].at.value, reach * (sumA + std::fabs(station.Z0))) << i;
        }
    }
}

// The yearly means as a scan that evaluates every half hour exactly: what
// meanHighsAndLows must equal bit for bit while it skips the evaluations
// whose sign the rotation makes certain.
YearMeans meansOfAnExactScan(const Station& st, int year) {
    const double first = julianDateOf(year, 1, 1);
    const int days = static_cast<int>(julianDateOf(year + 1, 1, 1) - first);
    const Predictor p(st, first, days);
    YearMeans m;
    double sumHigh = 0, sumLow = 0;
    double prevRate = p.evaluate(0).rate;
    for (double t = 0.5; t <= days * 24.0; t += 0.5) {
        const double rate = p.evaluate(t).rate;
        if ((prevRate > 0 && rate <= 0) || (prevRate < 0 && rate >= 0)) {
            const double value = p.evaluate(t - 0.5 + 0.5 * prevRate / (prevRate - rate)).value;
            const bool high = prevRate > 0;
            // A current's maximum ebb counts as a positive speed.
            if (high && (st.isTide() || value > 0)) {
                sumHigh += value, ++m.highs;
            } else if (!high && (st.isTide() || value < 0)) {
                sumLow += st.isTide() ? value : -value, ++m.lows;
            }
        }
        prevRate = rate;
    }
    if (m.highs) m.meanHigh = sumHigh / static_cast<double>(m.highs);
    if (m.lows) m.meanLow = sumLow / static_cast<double>(m.lows);
    return m;
}

TEST(YearMeans, KeepTheBitsOfAnExactScanAtEveryBundledStation) {
    for (const auto& file : bundledStations()) {
        Station station = readStationData(readFile(file), file.filename().string());
        for (const int KTIDTYP : {static_cast<int>(station.KTIDTYP), 2}) {
            station.KTIDTYP = KTIDTYP;
            for (const int year : {2026, 2100}) {
                SCOPED_TRACE(file.filename().string() + " KTIDTYP " + std::to_string(KTIDTYP) + " " +
                             std::to_string(year));
                const YearMeans fast = meanHighsAndLows(station, year);
                const YearMeans exact = meansOfAnExactScan(station, year);
                EXPECT_GT(exact.highs, 300u);
                EXPECT_EQ(fast.highs, exact.highs);
                EXPECT_EQ(fast.lows, exact.lows);
                EXPECT_EQ(fast.meanHigh, exact.meanHigh);
                EXPECT_EQ(fast.meanLow, exact.meanLow);
            }
        }
    }
}

}  // namespace
