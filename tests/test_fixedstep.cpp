// The fixed-step series by rotation against the exact evaluation: its error
// bound holds and stays narrow at every bundled station, the rounding check
// that decides when the rotation's value may be printed, and the hourly table
// and plot of the real program byte for byte with and without --exact-steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "SELKOX/selkox.h"
#include "driver.h"

using namespace selko;
using namespace selko::test;
namespace fs = std::filesystem;

namespace {

const fs::path kStationDir = fs::path(SELKO_SOURCE_DIR "/stations");

std::vector<fs::path> bundledStations() {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(kStationDir))
        if (e.path().extension() == ".TID") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Loads a station file into the shared state and computes the factors of a
// 480-day interval from 2026/01/01.
void prepareStation(const fs::path& file) {
    readConstantTables();
    state.station = readStationData(readFile(file), file.filename().string());
    state.startDate.setText("2026/01/01");
    parseDateText(state.startDate);
    state.endDate = state.startDate;
    state.endDate.day = static_cast<int16_t>(state.endDate.day + 480);
    julianFromDate(state.endDate);
    state.midJD = (state.startDate.julianDate + state.endDate.julianDate) / 2;
    computeAstronomicalElementsCore(state.elementCoefficients, state.startDate.julianDate, state.midJD, state.astro);
    computeConstituentFactorsCore(state.astro, state.station.stationAmplitude, state.station.stationEpoch,
                                  state.station.KTIDTYP, state.factors);
}

struct Walk {
    double worstError = 0;       // |rotation - exact|, relative to the amplitude sum
    double widestBound = 0;      // (high - low) / 2, same
    long outside = 0;            // exact values outside [low, high]
    long rateOutside = 0;        // exact rates farther from the rotated rate than its bound
    double widestRateBound = 0;  // relative to the sum of amplitude x speed
    long steps = 0;
};

// Steps through 480 days the way the reports do (a running sum of the step,
// a new anchor at each new day) and compares every value with the exact one.
Walk walk(double step, double first, int KTIDTYP) {
    Walk w;
    const double endHours = 480 * 24;
    const double scale = std::max(state.factors.amplitudeSum, 1e-300);
    double rateScale = 1e-300;
    for (int k = 1; k <= kConstituents; ++k)
        if (state.factors.reducedAmplitude[k] > 0)
            rateScale += state.factors.reducedAmplitude[k] * state.factors.constituentSpeed[k];
    FixedStepEvaluator ev(state.station.Z0, KTIDTYP, step);
    double day = -1;
    for (double t = first; t < endHours; t += step) {
        if (std::floor(t / 24) != day) {
            day = std::floor(t / 24);
            ev.anchor(state.factors, t);
        } else {
            ev.advance();
        }
        const SeriesValue v = ev.value(t);
        double exact[4];
        evaluateHeightCore(state.factors, state.station.Z0, KTIDTYP, t, exact);
        if (!(v.low <= exact[1] && exact[1] <= v.high)) ++w.outside;
        const RateValue r = ev.rate(t);
        if (!(std::fabs(r.rate - exact[2]) <= r.bound)) ++w.rateOutside;
        w.widestRateBound = std::max(w.widestRateBound, r.bound / rateScale);
        w.worstError = std::max(w.worstError, std::fabs(v.value - exact[1]) / scale);
        w.widestBound = std::max(w.widestBound, (v.high - v.low) / 2 / scale);
        ++w.steps;
    }
    return w;
}

TEST(FixedStep, BoundHoldsAndStaysNarrowAtEveryBundledStation) {
    // Steps of the hourly table and of typical plots, one not dividing any
    // period, one that does not divide a day; tide stations as they are and
    // the same constants read as a hydraulic current (square-root law).
    const double steps[] = {1.0, 0.37, 0.25, 2.5, 7.0};
    const auto files = bundledStations();
    ASSERT_GE(files.size(), 9u);
    for (const auto& file : files) {
        prepareStation(file);
        ASSERT_GT(state.factors.amplitudeSum, 0) << file;
        for (int KTIDTYP : {0, 2}) {
            for (double step : steps) {
                const Walk w = walk(step, 0.5 * step, KTIDTYP);
                SCOPED_TRACE(file.filename().string() + " step " + std::to_string(step) + " KTIDTYP " +
                             std::to_string(KTIDTYP));
                EXPECT_GT(w.steps, 1000);
                EXPECT_EQ(w.outside, 0);
                // The rate by rotation (the searches' coarse signs): the
                // exact rate within its bound, the bound far below any rate
                // a sign is taken from away from an extreme.
                EXPECT_EQ(w.rateOutside, 0);
                EXPECT_LT(w.widestRateBound, 1e-9);
                if (KTIDTYP == 0) {
                    // Far below anything printed, and so narrow that the
                    // exact path is needed only at a rounding boundary.
                    EXPECT_LT(w.worstError, 1e-10);
                    EXPECT_LT(w.widestBound, 1e-9);
                }
            }
        }
    }
}

TEST(FixedStep, AnchorValueIsTheExactValueAndRateOfDriftIsBounded) {
    prepareStation(kStationDir / "9447130.TID");
    // At the anchor the terms are the exact path's own; only the order of
    // the sum differs.
    for (double t : {0.0, 13.0, 11519.0, -5.25}) {
        FixedStepEvaluator ev(state.station.Z0, state.station.KTIDTYP, 1.0);
        ev.anchor(state.factors, t);
        double exact[4];
        evaluateHeightCore(state.factors, state.station.Z0, state.station.KTIDTYP, t, exact);
        EXPECT_NEAR(ev.value(t).value, exact[1], 1e-14 * state.factors.amplitudeSum) << t;
    }
    // Without re-anchoring the bound grows with the steps but keeps holding:
    // a whole 480-day interval from one anchor.
    FixedStepEvaluator ev(state.station.Z0, state.station.KTIDTYP, 1.0);
    ev.anchor(state.factors, 0);
    for (int n = 1; n < 480 * 24; ++n) {
        ev.advance();
        const SeriesValue v = ev.value(n);
        double exact[4];
        evaluateHeightCore(state.factors, state.station.Z0, state.station.KTIDTYP, n, exact);
        ASSERT_LE(v.low, exact[1]) << n;
        ASSERT_GE(v.high, exact[1]) << n;
    }
}

TEST(FixedStep, ATimeOffTheStepSequenceWidensTheBound) {
    prepareStation(kStationDir / "9447130.TID");
    FixedStepEvaluator ev(state.station.Z0, state.station.KTIDTYP, 1.0);
    ev.anchor(state.factors, 0);
    ev.advance();
    const SeriesValue onTime = ev.value(1.0);
    const SeriesValue off = ev.value(1.001);  // the phasors are those of t = 1
    double exact[4];
    evaluateHeightCore(state.factors, state.station.Z0, state.station.KTIDTYP, 1.001, exact);
    EXPECT_GT(off.high - off.low, 1e3 * (onTime.high - onTime.low));
    EXPECT_LE(off.low, exact[1]);
    EXPECT_GE(off.high, exact[1]);
}

TEST(FixedStep, RoundsAlikeOnlyWithoutABoundaryInBetween) {
    struct Case {
        double a, b;
        int decimals;
        bool alike;
    } cases[] = {
        {1.21, 1.24, 1, true},
        {1.24, 1.21, 1, true},   // either order
        {1.24, 1.26, 1, false},  // 1.25 in between
        {-1.24, -1.21, 1, true},
        {-1.24, -1.26, 1, false},
        {0.04, 0.01, 1, true},
        {-0.01, 0.01, 1, false},  // "-0.0" against "0.0"
        {-0.0, 0.0, 1, true},     // negative zero prints without a sign
        {0.25, 0.25, 1, false},   // exactly a tie: left to the exact value
        {0.2499999999, 0.2499999998, 1, true},
        {0.2499999999999999, 0.2499999999999998, 1, false},  // within the margin
        {9.994, 9.9949, 2, true},
        {9.994, 9.996, 2, false},
        {9999.94, 9999.91, 1, true},
        {9999.94, 9999.96, 1, false},  // "9999.9" against "%10000.0"
        {1e15, 1e15, 1, false},        // beyond the margin's reach
        {12.3, 12.3, 0, true},
        {12.3, 12.6, 0, false},
        {NAN, NAN, 1, false},
        {INFINITY, INFINITY, 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(roundsAlike(c.a, c.b, c.decimals), c.alike) << c.a << " " << c.b << " " << c.decimals;

    // Whenever it says alike, the printed fields agree: a sweep of intervals
    // of every width around boundaries.
    for (int k = -2000; k <= 2000; ++k) {
        for (double width : {1e-15, 1e-12, 1e-9, 1e-6, 1e-3}) {
            const double a = k * 0.0005 + 0.00025 - width / 2;
            const double b = a + width;
            if (roundsAlike(a, b, 2)) {
                ASSERT_EQ(formatUsing("###.##", {a}), formatUsing("###.##", {b})) << a << " " << b;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The real program, both paths.

struct Paths {
    std::string rotation, exact;
};

// Runs `report` keys with the station loaded and a 480-day interval, printing
// to a file, once by rotation and once with --exact-steps.
Paths runBoth(const fs::path& station, const std::string& report) {
    Paths p;
    for (bool exact : {false, true}) {
        auto dir = makeTempDir("fixedstep");
        for (const auto& f : fs::directory_iterator(kStationDir)) fs::copy(f.path(), dir / f.path().filename());
        const std::string keys = kPassTitle + "N\r" + "x" + "J\rF\rOUT.TXT\r" + "E\rS" + station.filename().string() +
                                 "\r" + "F\r2026/01/01\r2027/04/25\r" + report;
        std::vector<std::string> args = {"--today", "2026-12-13"};
        if (exact) args.push_back("--exact-steps");
        const RunResult r = runSelko(dir, keys, args);
        EXPECT_EQ(r.status, 0);
        (exact ? p.exact : p.rotation) = readFile(dir / "OUT.TXT") + "\n@@ final screen\n" + r.screen;
        fs::remove_all(dir);
    }
    return p;
}

// Lines of the printed copy (CR LF separated) that begin with a date.
long datedLines(const std::string& paper, const std::string& prefix) {
    long n = 0;
    for (size_t i = 0; (i = paper.find("\r\n" + prefix, i)) != std::string::npos; ++i) ++n;
    return n;
}

TEST(FixedStepReports, HourlyTableAndPlotPrintTheSameByRotationAtEveryBundledStation) {
    for (const auto& station : bundledStations()) {
        SCOPED_TRACE(station.filename().string());
        const Paths hourly = runBoth(station, "B\rY\rx");
        // 480 day lines and the next day's date line that ends the table.
        EXPECT_EQ(datedLines(hourly.rotation, "2026/"), 365);
        EXPECT_EQ(datedLines(hourly.rotation, "2027/"), 116);
        EXPECT_TRUE(hourly.rotation == hourly.exact) << "hourly table differs";

        for (const char* step : {"0.37", "1", "2.5"}) {
            const Paths plot = runBoth(station, std::string("C\rY\r") + step + "\rx");
            EXPECT_GT(plot.rotation.size(), 480u * 81u * 24u / 2u / 3u) << step;
            EXPECT_NE(plot.rotation.find("\xDF"), std::string::npos) << step;  // marks were drawn
            EXPECT_TRUE(plot.rotation == plot.exact) << "plot differs, step " << step;
        }
    }
}

}  // namespace
