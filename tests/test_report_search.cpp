// The pieces of the reports that can be checked without the whole program:
// the plot's grid step, the search for extremes, and the entry writer.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include <unistd.h>

#include "SELKOX/selkox.h"

using namespace selko;

namespace {

// Puts back after each test the parts of the shared state the tests change.
class ReportSearch : public ::testing::Test {
protected:
    static auto touched() {
        return std::tie(state.station, state.factors, state.heightResult, state.startDate, state.printFlag,
                        state.entriesOnLine);
    }
    void SetUp() override { saved_ = touched(); }
    void TearDown() override { touched() = saved_; }

    // A station of one harmonic: cos(speed t + phase), speed in radians an hour.
    static void oneHarmonic(double speed, double phase) {
        state.factors = ConstituentFactors{};
        state.factors.reducedAmplitude[1] = 1;
        state.factors.constituentSpeed[1] = speed;
        state.factors.constituentPhase[1] = phase;
        state.factors.amplitudeSum = 1;
        state.station.Z0 = 0;
        state.station.KTIDTYP = 0;
    }

private:
    std::tuple<Station, ConstituentFactors, std::array<double, 5>, DateRecord, int16_t, int16_t> saved_;
};

}  // namespace

TEST(ReportNiceStep, OneTwoOrFiveTimesAPowerOfTen) {
    struct Case {
        double v, step;
    } cases[] = {{3.7, 0.5}, {15, 2}, {0.8, 0.1}, {70, 10}, {0.03, 0.005}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(niceStep(c.v), c.step) << c.v;
}

TEST_F(ReportSearch, BisectsTheCoarseStepWhenNewtonWalksAway) {
    // Turns every 1.6 h, the first at 0.5 h. Each coarse step of 1.5 h that
    // sees the rate change sign ends 1.0 h (the first) or 1.4 h (the rest)
    // past a turn, beyond the rate's own extreme 0.8 h after it: there the
    // Newton step on the rate points forward, out of the step, towards the
    // next turn.
    const double speed = kPi / 1.6;
    oneHarmonic(speed, -speed * 0.5);
    for (double pastTurn : {1.0, 1.4}) {
        evaluateHeight(0.5 + pastTurn);
        EXPECT_GT(-state.heightResult[2] / state.heightResult[3], 0) << pastTurn;
    }

    const double endHours = 20;
    double t = 0;
    evaluateHeight(t);
    double previousRate = state.heightResult[2];
    int k = 0;
    do {
        ASSERT_TRUE(findNextExtreme(t, previousRate, endHours));
        EXPECT_NEAR(t, 0.5 + 1.6 * k, 0.005) << k;
        EXPECT_NEAR(state.heightResult[1], k % 2 == 0 ? 1 : -1, 1e-4) << k;
        // heightResult is the evaluation at the extreme itself
        const auto found = state.heightResult;
        evaluateHeight(t);
        EXPECT_EQ(state.heightResult, found) << k;
        // ...and the next search starts on the far side of it
        EXPECT_EQ(previousRate, found[3] * 0.005);
        ++k;
    } while (endHours > t);
    EXPECT_EQ(k, 14);  // 0.5, 2.1, ..., 19.7 and the first at or after 20: 21.3
}

TEST_F(ReportSearch, KeepsASoundRefinementAndAnExactZeroRate) {
    // cos(30 t - 60): the coarse points 1.5 and 3.0 bracket the high at 2.0,
    // which Newton reaches within the step; it is kept as it is (far closer
    // than any bisection would come).
    const double speed = kPi / 6;
    oneHarmonic(speed, -kPi / 3);
    double t = 0;
    evaluateHeight(t);
    double previousRate = state.heightResult[2];
    ASSERT_TRUE(findNextExtreme(t, previousRate, 24));
    EXPECT_NEAR(t, 2.0, 1e-9);

    // A rate of exactly 0 at a coarse point ends the search there.
    state.factors = ConstituentFactors{};
    state.factors.reducedAmplitude[1] = 1;
    state.factors.constituentSpeed[1] = 0;  // a constant: the rate is 0 everywhere
    t = 0;
    previousRate = 1;
    ASSERT_TRUE(findNextExtreme(t, previousRate, 24));
    EXPECT_EQ(t, 1.5);
}

TEST_F(ReportSearch, GivesUpADayPastTheEndWithoutAChangeOfSign) {
    state.factors = ConstituentFactors{};
    state.station.Z0 = 0;
    double t = 0;
    evaluateHeight(t);
    double previousRate = state.heightResult[2];
    EXPECT_FALSE(findNextExtreme(t, previousRate, 48));
    EXPECT_GT(t, 48 + 24);
    EXPECT_LE(t, 48 + 24 + 1.5);
}

TEST_F(ReportSearch, EntriesMoreThanADayApartStandOnTheirOwnDayLines) {
    const auto path = std::filesystem::temp_directory_path() / ("selko-entry-" + std::to_string(::getpid()));
    std::filesystem::remove(path);
    printedOutput().open(path.string());
    state.printFlag = 1;
    state.station.unitSystem = "ENGLISH";
    state.station.KTIDTYP = 9;  // a kind of its own: the usual five-blank separator
    state.startDate.setText("2026/12/13");
    parseDateText(state.startDate);
    state.heightResult[1] = 1.24;
    state.entriesOnLine = 3;
    DateRecord lineDate = state.startDate;
    scr().cls();

    // 74.5 h: 02:30 three days on
    printExtremeEntry(74.5, lineDate);
    printedOutput().close();

    EXPECT_EQ(lineDate.text, "2026/12/16");
    EXPECT_EQ(state.entriesOnLine, 1);
    EXPECT_EQ(scr().rowBytes(2).substr(0, 14), "2026/12/14 MO ");
    EXPECT_EQ(scr().rowBytes(3).substr(0, 14), "2026/12/15 TU ");
    EXPECT_EQ(scr().rowBytes(4).substr(0, 29), "2026/12/16 WE     0230   1.2 ");
    std::ifstream in(path, std::ios::binary);
    std::stringstream paper;
    paper << in.rdbuf();
    EXPECT_EQ(paper.str(), "\r\n2026/12/14 MO\r\n2026/12/15 TU\r\n2026/12/16 WE     0230   1.2");
    std::filesystem::remove(path);
}
