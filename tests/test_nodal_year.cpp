// The calendar-year nodal convention (--nodal year): the schedule of per-year
// factor sets, the switch at 1 January, and the option through the real
// program. Its accuracy against NOAA's published tables is held by
// tests/test_noaa_accuracy.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "SELKOX/selkox.h"
#include "tests/driver.h"

using namespace selko;
namespace fs = std::filesystem;

namespace {

double julianDay(int year, int month, int day) { return julianDateOf(year, month, day); }

DateRecord dateOf(double julianDate) {
    DateRecord d;
    d.julianDate = julianDate;
    dateFromJulian(d);
    julianFromDate(d);
    return d;
}

// Loads a bundled station into the shared state.
void loadBundled(const std::string& file) {
    state.station = readStationData(test::readFile(fs::path(SELKO_SOURCE_DIR "/stations") / file), file);
}

// Sets the interval [firstJd, endJd) under the given convention and brings the
// engine up to date for the loaded station.
void setInterval(double firstJd, double endJd, NodalConvention convention) {
    state.nodalConvention = convention;
    state.startDate = dateOf(firstJd);
    state.endDate = dateOf(endJd);
    state.midJD = (state.startDate.julianDate + state.endDate.julianDate) / 2;
    computeAstronomicalElements();
    computeConstituentFactors();
}

struct Event {
    double jd, v;
    bool high;
};

// Every extreme the highs-and-lows search finds in the current interval, as
// absolute Julian dates, those past the end dropped.
std::vector<Event> eventsOfInterval() {
    std::vector<Event> out;
    const double endHours = (state.endDate.julianDate - state.startDate.julianDate) * 24;
    double t = 0;
    evaluateHeight(t);
    double previousRate = state.heightResult[2];
    while (t < endHours && findNextExtreme(t, previousRate, endHours))
        if (t < endHours)
            out.push_back({state.startDate.julianDate + t / 24, state.heightResult[1], state.heightResult[3] < 0});
    return out;
}

std::vector<Event> within(const std::vector<Event>& all, double fromJd, double toJd) {
    std::vector<Event> out;
    for (const Event& e : all)
        if (e.jd >= fromJd && e.jd < toJd) out.push_back(e);
    return out;
}

class NodalYear : public ::testing::Test {
protected:
    void SetUp() override { readConstantTables(); }
    void TearDown() override {
        state.nodalConvention = NodalConvention::interval;
        state.factorSchedule = FactorSchedule{};
    }
};

TEST_F(NodalYear, ScheduleHoldsOneSetPerCalendarYearSwitchingAtNewYear) {
    loadBundled("9447130.TID");
    struct Case {
        double first, end;             // interval [first, end)
        std::vector<int> years;        // sets built
        std::vector<double> switches;  // hours after the start where sets 2.. take over
    };
    const double jan1of2027 = julianDay(2027, 1, 1);
    const Case cases[] = {
        // Inside one year: one set. An exclusive end on 1 January brings the
        // next year's set (the dialogue asks for it: its search looks past
        // the end).
        {julianDay(2026, 8, 15), julianDay(2026, 8, 22), {2026}, {}},
        {julianDay(2026, 12, 24), jan1of2027, {2026, 2027}, {8 * 24.0}},
        {julianDay(2026, 12, 28), julianDay(2027, 1, 4), {2026, 2027}, {4 * 24.0}},
        // 480 days from 1 January 2026: three calendar years.
        {julianDay(2026, 1, 1), julianDay(2026, 1, 1) + 480, {2026, 2027}, {365 * 24.0}},
        {julianDay(2027, 12, 31), julianDay(2027, 12, 31) + 480, {2027, 2028, 2029}, {24.0, (1 + 366) * 24.0}},
    };
    for (const Case& c : cases) {
        FactorSchedule s;
        buildFactorScheduleCore(state.elementCoefficients, c.first, c.first, c.end, state.station.stationAmplitude,
                                state.station.stationEpoch, state.station.KTIDTYP, s);
        const std::string at = dateOf(c.first).text + " - " + dateOf(c.end).text;
        ASSERT_EQ(s.years, c.years) << at;
        ASSERT_EQ(s.sets.size(), c.years.size()) << at;
        for (size_t i = 0; i < c.switches.size(); ++i) {
            const double h = c.switches[i];
            EXPECT_EQ(s.startHours[i + 1], h) << at;
            EXPECT_EQ(s.indexAt(h), i + 1) << at;                   // 0 h of 1 January is the new year's
            EXPECT_EQ(s.indexAt(std::nextafter(h, 0.0)), i) << at;  // the instant before is the old one's
        }
        EXPECT_EQ(s.indexAt(-100), 0u) << at;
        EXPECT_EQ(s.indexAt(1e6), s.sets.size() - 1) << at;
        // The sets are referred to the interval's origin: each year's set, and
        // that of a run starting on its own 1 January, give the same value at
        // the same instant.
        for (size_t i = 1; i < s.sets.size(); ++i) {
            ConstituentFactors own;
            const double newYear = julianDay(s.years[i], 1, 1);
            computeYearFactorsCore(state.elementCoefficients, s.years[i], newYear, state.station.stationAmplitude,
                                   state.station.stationEpoch, state.station.KTIDTYP, own);
            double a[4], b[4];
            const double hoursIn = 1234.5;
            evaluateHeightCore(s.sets[i], state.station.Z0, state.station.KTIDTYP, s.startHours[i] + hoursIn, a);
            evaluateHeightCore(own, state.station.Z0, state.station.KTIDTYP, hoursIn, b);
            EXPECT_NEAR(a[1], b[1], 1e-9) << at << " year " << s.years[i];
            EXPECT_NEAR(a[2], b[2], 1e-9) << at << " year " << s.years[i];
            for (int k = 1; k <= kConstituents; ++k) EXPECT_EQ(s.sets[i].nodeFactor[k], own.nodeFactor[k]);
        }
    }
}

// The dialogue's schedule also covers the reach of the given-dates report,
// 240 days either side of the middle: its dates get their own year's set.
TEST_F(NodalYear, DialogueScheduleReachesTheGivenDates) {
    loadBundled("9447130.TID");
    setInterval(julianDay(2026, 8, 15), julianDay(2026, 8, 22), NodalConvention::year);
    EXPECT_EQ(state.factorSchedule.years, (std::vector<int>{2025, 2026, 2027}));
    EXPECT_EQ(state.factorSchedule.indexAt(0), 1u);
    EXPECT_EQ(state.factorSchedule.indexAt((julianDay(2027, 4, 15) - julianDay(2026, 8, 15)) * 24), 2u);
    EXPECT_EQ(state.factorSchedule.indexAt((julianDay(2025, 12, 20) - julianDay(2026, 8, 15)) * 24), 0u);
    // The single instant of the differences entry keeps the interval
    // convention, so station files never depend on --nodal.
    setInterval(2451544.0, 2451544.0, NodalConvention::year);
    EXPECT_TRUE(state.factorSchedule.empty());
}

// 480 days across a year end at Seattle (large diurnal inequality): the
// switch at 1 January neither loses nor doubles an extreme, and every extreme
// of the long run is the one a run over its own calendar year alone finds.
TEST_F(NodalYear, FourHundredEightyDaysAcrossAYearEndMatchSingleYearRuns) {
    loadBundled("9447130.TID");
    const double start = julianDay(2026, 1, 1), newYear = julianDay(2027, 1, 1), end = start + 480;
    setInterval(start, end, NodalConvention::year);
    const auto longRun = eventsOfInterval();
    setInterval(start, newYear, NodalConvention::year);
    const auto year2026 = eventsOfInterval();
    setInterval(newYear, julianDay(2028, 1, 1), NodalConvention::year);
    const auto year2027 = within(eventsOfInterval(), newYear, end);

    auto compare = [](const std::vector<Event>& ours, const std::vector<Event>& alone, const char* what) {
        ASSERT_EQ(ours.size(), alone.size()) << what;
        for (size_t i = 0; i < ours.size(); ++i) {
            const std::string at = std::string(what) + " event " + std::to_string(i) + " at " +
                                   dateOf(std::floor(ours[i].jd - 0.5) + 0.5).text;
            EXPECT_EQ(ours[i].high, alone[i].high) << at;
            EXPECT_NEAR(ours[i].jd, alone[i].jd, 1e-6 / 24) << at;  // 3.6 ms
            EXPECT_NEAR(ours[i].v, alone[i].v, 1e-9) << at;
        }
    };
    compare(within(longRun, start, newYear), year2026, "2026");
    compare(within(longRun, newYear, end), year2027, "2027");

    // The days around the switch hold a full set of extremes: a mixed tide
    // has 3 or 4 a day, and highs and lows alternate across the switch.
    const auto around = within(longRun, newYear - 2, newYear + 2);
    ASSERT_GE(around.size(), 12u);
    for (size_t i = 1; i < around.size(); ++i) EXPECT_NE(around[i].high, around[i - 1].high) << i;

    // The interval convention, for contrast: the mid-interval factors of late
    // August 2026 serve all of 2027, so its 2027 extremes stand apart.
    setInterval(start, end, NodalConvention::interval);
    const auto intervalRun = within(eventsOfInterval(), newYear, end);
    ASSERT_EQ(intervalRun.size(), year2027.size());
    std::vector<double> metres;
    double worst = 0, worstMinutes = 0;
    for (size_t i = 0; i < intervalRun.size(); ++i) {
        metres.push_back(std::fabs(intervalRun[i].v - year2027[i].v));
        worst = std::max(worst, metres.back());
        worstMinutes = std::max(worstMinutes, std::fabs(intervalRun[i].jd - year2027[i].jd) * 1440);
    }
    std::sort(metres.begin(), metres.end());
    std::printf(
        "480 days at Seattle: %zu extremes; the %zu of 2027 under --nodal interval differ from the "
        "calendar-year run by a median %.4f m, up to %.4f m and %.1f min\n",
        longRun.size(), metres.size(), metres[metres.size() / 2], worst, worstMinutes);
    EXPECT_GT(worst, 0.01);
}

}  // namespace

// ---- through the real program ------------------------------------------------

namespace {

struct Printed {
    int status;
    std::string text;
};

// Starts the program in a folder holding the bundled stations (Boston is the
// default), declines the start-up table's copy, sends the printed output to
// OUT.TXT and runs `keys` from the main menu.
Printed runWithPrintedOutput(const std::vector<std::string>& args, const std::string& keys) {
    const fs::path dir = test::makeTempDir("nodal");
    for (const auto& e : fs::directory_iterator(fs::path(SELKO_SOURCE_DIR "/stations")))
        fs::copy_file(e.path(), dir / e.path().filename());
    const auto r = test::runSelko(dir, "  \r J\rF\rOUT.TXT\r" + keys, args);
    Printed p{r.status, test::readFile(dir / "OUT.TXT")};
    fs::remove_all(dir);
    return p;
}

// The printed highs-and-lows table as "YYYY/MM/DD HHMM height" entries.
std::vector<std::string> tableEntries(const std::string& printed) {
    std::vector<std::string> out;
    std::istringstream in(printed);
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 13 || line[4] != '/' || line[7] != '/') continue;
        std::istringstream fields(line);
        std::string date, weekday, time, height;
        fields >> date >> weekday;
        while (fields >> time >> height) out.push_back(date + " " + time + " " + height);
    }
    return out;
}

std::vector<std::string> entriesBetween(const std::vector<std::string>& all, const std::string& from,
                                        const std::string& to) {
    std::vector<std::string> out;
    for (const auto& e : all)
        if (e.substr(0, 10) >= from && e.substr(0, 10) <= to) out.push_back(e);
    return out;
}

const std::string kHighsAndLowsPrinted = "A\rY\r ";

}  // namespace

TEST(NodalYearProgram, WrongValueIsAUsageError) {
    for (const char* args : {"--nodal bogus", "--nodal", "--nodal=Year", "--nodal="}) {
        const std::string cmd = std::string("'") + SELKO_BINARY + "' --headless " + args + " </dev/null 2>&1";
        FILE* pipe = popen(cmd.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char buf[512];
        while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
        const int rc = pclose(pipe);
        EXPECT_EQ(WEXITSTATUS(rc), 2) << args;
        EXPECT_NE(out.find("usage: selko"), std::string::npos) << args;
    }
}

// --nodal interval is the default, to the byte: the table, the hourly table
// and menu L printed in one run.
TEST(NodalYearProgram, IntervalIsTheDefaultToTheByte) {
    const std::string keys = kHighsAndLowsPrinted + "B\rY\r " + "L\rY\r  ";
    const auto plain = runWithPrintedOutput({"--today", "2026-12-28"}, keys);
    const auto interval = runWithPrintedOutput({"--today", "2026-12-28", "--nodal", "interval"}, keys);
    const auto intervalEq = runWithPrintedOutput({"--nodal=interval", "--today", "2026-12-28"}, keys);
    ASSERT_EQ(plain.status, 0);
    ASSERT_GT(plain.text.size(), 5000u);
    EXPECT_EQ(interval.text, plain.text);
    EXPECT_EQ(intervalEq.text, plain.text);
    EXPECT_EQ(plain.text.find("NODAL"), std::string::npos);
}

// The default interval from 2026/12/28 is seven days, to 2027/01/03: under
// --nodal year its table is, day for day, that of the default interval from
// 2026/12/25 (all in 2026) and from 2027/01/01 (all in 2027).
TEST(NodalYearProgram, TableAcrossTheYearEndIsThatOfEachYearAlone) {
    const auto across = runWithPrintedOutput({"--today", "2026-12-28", "--nodal", "year"}, kHighsAndLowsPrinted);
    const auto before = runWithPrintedOutput({"--today", "2026-12-25", "--nodal", "year"}, kHighsAndLowsPrinted);
    const auto after = runWithPrintedOutput({"--today", "2027-01-01", "--nodal", "year"}, kHighsAndLowsPrinted);
    ASSERT_EQ(across.status, 0);
    const auto entries = tableEntries(across.text);
    const auto old = entriesBetween(entries, "2026/12/28", "2026/12/31");
    const auto young = entriesBetween(entries, "2027/01/01", "2027/01/03");
    ASSERT_GE(old.size(), 16u);  // four a day at Boston
    ASSERT_GE(young.size(), 11u);
    EXPECT_EQ(old, entriesBetween(tableEntries(before.text), "2026/12/28", "2026/12/31"));
    EXPECT_EQ(young, entriesBetween(tableEntries(after.text), "2027/01/01", "2027/01/03"));

    // And it is not the interval convention's table.
    const auto interval = runWithPrintedOutput({"--today", "2026-12-28"}, kHighsAndLowsPrinted);
    EXPECT_NE(tableEntries(interval.text), entries);
}

// Menu L under --nodal year: the head names the convention and the year in
// force at the start, and the rows are that year's set at 0 h of the first day.
TEST(NodalYearProgram, ConstituentFactorsShowTheSetInForceAtTheStart) {
    const auto p = runWithPrintedOutput({"--today", "2026-12-28", "--nodal", "year"}, "L\rY\r  ");
    ASSERT_EQ(p.status, 0);
    EXPECT_NE(p.text.find("      CONSTITUENT FACTORS FOR 2026/12/28 - 2027/01/04  NODAL: YEAR 2026"),
              std::string::npos);

    readConstantTables();
    state.station = readStationData(test::readFile(fs::path(SELKO_SOURCE_DIR "/stations/8443970.TID")), "8443970.TID");
    ConstituentFactors expected;
    computeYearFactorsCore(state.elementCoefficients, 2026, julianDay(2026, 12, 28), state.station.stationAmplitude,
                           state.station.stationEpoch, state.station.KTIDTYP, expected);
    std::istringstream in(p.text);
    int rows = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string name;
        double amplitude, epoch, argument, factor, speed;
        if (!(fields >> name >> amplitude >> epoch >> argument >> factor >> speed)) continue;
        for (int k = 1; k <= kConstituents; ++k) {
            if (state.constituentName[k] != name) continue;
            ++rows;
            EXPECT_NEAR(argument, expected.equilibriumArgument[k] / kRadiansPerDegree, 0.00005 + 1e-9) << name;
            EXPECT_NEAR(factor, expected.nodeFactor[k], 0.000005 + 1e-12) << name;
        }
    }
    EXPECT_EQ(rows, kConstituents);
}

// The calendar-year formulas against the per-year tables of the public-domain
// harmonics database (tests/data/xtide-nodal) over 1700-2100. The database
// computes the mean longitudes from newer lunar theory than the element
// polynomials here, and that drift (s by up to 0.04 deg) is what remains:
// arguments agree within 0.35 deg (M1, whose argument goes through Q, within
// 0.6 deg) and factors within 0.3 %, while a constituent defined otherwise
// (M1 as the interval convention has it: 20 deg; MSf taking Mm's factor: 8 %)
// stands far outside.
TEST_F(NodalYear, YearFactorsMatchThePublicDomainTables) {
    std::istringstream in(test::readFile(fs::path(SELKO_SOURCE_DIR "/tests/data/xtide-nodal/years.txt")));
    const ConstituentArray none{};
    int years = 0;
    double worstArgument = 0, worstFactor = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        int year = 0;
        ASSERT_TRUE(fields >> year) << line;
        ConstituentFactors ours;
        computeYearFactorsCore(state.elementCoefficients, year, julianDay(year, 1, 1), none, none, 0, ours);
        for (int k = 1; k <= kConstituents; ++k) {
            double argument = 0, factor = 0;
            ASSERT_TRUE(fields >> argument >> factor) << year << " " << k;
            const double d = std::remainder(ours.equilibriumArgument[k] / kRadiansPerDegree - argument, 360.0);
            const double r = ours.nodeFactor[k] / factor - 1;
            const std::string at = std::to_string(year) + " " + state.constituentName[k];
            EXPECT_LE(std::fabs(d), k == 18 ? 0.6 : 0.35) << at << ": V0+u " << argument << " table, ours off by " << d;
            EXPECT_LE(std::fabs(r), 0.003) << at << ": f " << factor << " table, ours " << ours.nodeFactor[k];
            if (k != 18) worstArgument = std::max(worstArgument, std::fabs(d));
            worstFactor = std::max(worstFactor, std::fabs(r));
        }
        ++years;
    }
    EXPECT_EQ(years, 21);
    std::printf("against the xtide-data tables, %d years: V0+u within %.3f deg (M1 aside), f within %.3f %%\n", years,
                worstArgument, worstFactor * 100);
}
