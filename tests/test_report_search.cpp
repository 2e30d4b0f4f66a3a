// The pieces of the reports that can be checked without the whole program:
// the plot's grid step, the search for extremes, the entry writer and the
// gathered line.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <tuple>

#include <unistd.h>

#include "SELKOX/reports.h"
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

namespace {

// The screen's 25 rows and the printed file after `write` ran on a cleared
// screen and a fresh printed output, printing.
std::pair<std::string, std::string> screenAndPaper(const std::function<void()>& write) {
    const auto path = std::filesystem::temp_directory_path() / ("selko-gathered-" + std::to_string(::getpid()));
    std::filesystem::remove(path);
    printedOutput().open(path.string());
    scr().cls();
    write();
    printedOutput().close();
    std::ifstream in(path, std::ios::binary);
    std::stringstream paper;
    paper << in.rdbuf();
    std::filesystem::remove(path);
    return {scr().snapshotUtf8(), paper.str()};
}

}  // namespace

// A gathered line writes on both channels what the same tabs and pictures
// written one by one write: with values too wide for their field, not
// finite, in a picture the shortcut does not take, more than its buffer
// holds between writes, a tab beyond the screen's width, and a tab where
// the two channels stand in different columns.
TEST_F(ReportSearch, GatheredLineWritesWhatEachFieldWrittenAloneWrites) {
    state.printFlag = 1;
    const std::string longFormat = std::string(70, '-') + "##.#";
    const Picture field("####.#   "), longField(longFormat);
    const double values[] = {1.25, -3.35, 123456.7, NAN, -INFINITY, 0.05, -0.04, 9999.95};

    struct Step {
        enum Kind { tab, value, longValue, writeLine, lineEnd, screenOnly } kind;
        double x = 0;
    };
    std::vector<Step> script;
    for (double v : values) script.push_back({Step::tab, 19}), script.push_back({Step::value, v});
    script.push_back({Step::writeLine});
    script.push_back({Step::tab, 100});
    script.push_back({Step::longValue, -1.25});
    for (int i = 0; i < 80; ++i) script.push_back({Step::value, i * 1.1});  // 720 characters, no write
    script.push_back({Step::writeLine});
    script.push_back({Step::lineEnd});
    script.push_back({Step::screenOnly});
    script.push_back({Step::tab, 19});
    script.push_back({Step::value, 2.5});
    script.push_back({Step::writeLine});

    const auto oneByOne = screenAndPaper([&] {
        const Mirror both;
        for (const Step& step : script) {
            switch (step.kind) {
                case Step::tab: both.tab(static_cast<int>(step.x)); break;
                case Step::value: both.formatted("####.#   ", {step.x}); break;
                case Step::longValue: both.formatted(longFormat, {step.x}); break;
                case Step::writeLine: break;
                case Step::lineEnd: both.lineEnd(); break;
                case Step::screenOnly: scr().write("SCREEN"); break;
            }
        }
    });
    const auto gathered = screenAndPaper([&] {
        const Mirror both;
        GatheredLine line{both};
        for (const Step& step : script) {
            switch (step.kind) {
                case Step::tab: line.tab(static_cast<int>(step.x)); break;
                case Step::value: line.add(field, step.x); break;
                case Step::longValue: line.add(longField, step.x); break;
                case Step::writeLine: line.write(); break;
                case Step::lineEnd: both.lineEnd(); break;
                case Step::screenOnly: scr().write("SCREEN"); break;
            }
        }
    });
    EXPECT_EQ(gathered.first, oneByOne.first);
    EXPECT_EQ(gathered.second, oneByOne.second);
    EXPECT_NE(oneByOne.second.find("%123456.7"), std::string::npos);
    EXPECT_EQ(oneByOne.second.find("SCREEN"), std::string::npos) << "the screen-only text stays off the paper";
    EXPECT_NE(oneByOne.first.find("SCREEN" + std::string(15, ' ') + "2.5"), std::string::npos);
}
