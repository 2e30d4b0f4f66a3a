// The four prediction reports as a user meets them: the real program driven
// headless, the printed copy written to a file chosen with menu J. Stations
// are made of the solar constituents only, whose speeds are whole degrees per
// hour and whose equilibrium arguments are whole half turns, so every time
// and value below follows from the cosine by hand:
//   S1 (index 17)  15 deg/h        S2 (index 2)  30 deg/h, argument 0
//   S4 (index 9)   60 deg/h, argument 0
// A constituent of amplitude A and epoch g contributes A cos(speed t - g).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "tests/driver.h"

using namespace selko::test;

namespace {

// amplitude and epoch by constituent index
using Constants = std::map<int, std::pair<double, double>>;

std::string stationFile(const Constants& constants, double z0, int kind, const std::string& units = "ENGLISH",
                        double flood = 0, double ebb = 0) {
    StationFile f;
    f.stationLine = "REPORT TEST STATION";
    f.units = units;
    f.floodAzimuth = flood;
    f.ebbAzimuth = ebb;
    f.Z0 = z0;
    f.kind = kind;
    f.constants = constants;
    return f.text();
}

// The printed output as the writing conventions lay it out on a file (no
// line width): print zones of 14 columns, tabs, CR LF line ends.
struct Paper {
    std::string text;
    int col = 1;
    Paper& put(const std::string& s) {
        text += s;
        col += static_cast<int>(s.size());
        return *this;
    }
    Paper& zone() {
        const int next = ((col - 1) / 14 + 1) * 14 + 1;
        text.append(static_cast<size_t>(next - col), ' ');
        col = next;
        return *this;
    }
    Paper& tab(int n) {
        if (col > n) end();
        if (n > col) text.append(static_cast<size_t>(n - col), ' ');
        col = n > col ? n : col;
        return *this;
    }
    Paper& end() {
        text += "\r\n";
        col = 1;
        return *this;
    }
    // A header line on paper: the line, then LF and CR each after a zone.
    Paper& header(const std::string& line) { return put(line).zone().put("\n").zone().put("\r").end(); }
};

const std::string kBanner = std::string(30, ' ') + "SELKO 2.00" + std::string(27, ' ') + "2026/12/13";
const std::string kStationLine = "REPORT TEST STATION";
const std::string kTimeLine = "LOCAL STANDARD TIME - ADD ONE HOUR FOR DAYLIGHT SAVINGS TIME.";

Paper headerBlock(const std::string& azimuthLine = "") {
    Paper p;
    p.header(kBanner).header(kStationLine).header(kTimeLine);
    if (!azimuthLine.empty()) p.header(azimuthLine);
    return p;
}

struct Run {
    RunResult result;
    std::string paper;
};

// Start-up with the station as DEFAULT.TID: its table of highs and lows is
// passed without printing, then the printed output goes to OUT.TXT and the
// interval becomes startDay .. lastDay. `keys` follow at the menu.
Run runReport(const std::string& station, const std::string& keys, const std::string& lastDay = "2026/12/13") {
    auto dir = makeTempDir("report");
    writeFile(dir / "DEFAULT.TID", station);
    Run r;
    r.result = runSelko(dir, kPassTitle + "N\r" + "x" + "J\rF\rOUT.TXT\r" + "F\r2026/12/13\r" + lastDay + "\r" + keys);
    r.paper = readFile(dir / "OUT.TXT");
    return r;
}

std::string rowText(const RunResult& r, int row) { return r.rows()[static_cast<size_t>(row)]; }

const std::string kPauseHint = std::string(11, ' ') + "TYPE 'P' TO PAUSE, 'C' TO CONTINUE, 'Q' TO QUIT.";
const std::string kClosingHint = std::string(26, ' ') + "HIT ANY KEY TO CONTINUE.";

std::string unitHeads(const std::string& unitsWord) {
    std::string s(18, ' ');
    for (int i = 0; i < 4; ++i) s += "HHMM  " + unitsWord + "    ";
    return s;
}

const std::string kHeightHeads = "YEAR MO DA        TIME  HT.      TIME  HT.      TIME  HT.      TIME  HT.";
const std::string kCurrentHeads = "YEAR MO DA        TIME  CURR.    TIME  CURR.    TIME  CURR.    TIME  CURR.";

// Everything a printed table of highs and lows holds before its first day line.
Paper extremesHead(const std::string& title, const std::string& heads, const std::string& unitsWord,
                   const std::string& azimuthLine = "") {
    Paper p = headerBlock(azimuthLine);
    p.put(title).zone().put("\n").zone().put("\n").zone().put("\r").end();
    p.put(heads).end();
    p.put(unitHeads(unitsWord)).put("\n").zone().put("\r").end();
    return p;
}

// S2 + S4 in the ratio 2 : 1, shifted by `shift` hours: 2 cos(30(t - shift)) +
// cos(60(t - shift)) turns where sin(30 u) (1 + 2 cos(30 u)) = 0, u = t -
// shift: at u = 0 (3.0), 4 (-1.5), 6 (-1.0), 8 (-1.5) and 12 (3.0): eight
// extremes a day, two or four hours apart.
std::string eightExtremesStation(double shift) {
    return stationFile({{2, {2, 30 * shift}}, {9, {1, 60 * shift}}}, 0, 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// Highs and lows

TEST(ReportHighsAndLows, TideStationInBothUnitSystems) {
    // 3.53 + 3.93 cos(30 t - 60): highs of 7.46 at 02:00 and 14:00, lows of
    // -0.40 at 08:00 and 20:00; the high at 26:00 is the first at or after
    // the end and closes the table on the next day's line.
    struct Case {
        const char* units;
        const char* unitsWord;
        const char* high;
        const char* low;
    } cases[] = {{"ENGLISH", "FEET ", "   7.5", "  -0.4"}, {"METRIC", "M.   ", "  7.46", " -0.40"}};
    for (const auto& c : cases) {
        auto r = runReport(stationFile({{2, {3.93, 60}}}, 3.53, 0, c.units), "A\rY\r");
        Paper p = extremesHead(std::string("HIGHS AND LOWS IN ") + c.unitsWord, kHeightHeads, c.unitsWord);
        const std::string hi = c.high, lo = c.low;
        p.put("2026/12/13 SU     0200" + hi + "     0800" + lo + "     1400" + hi + "     2000" + lo).end();
        p.put("2026/12/14 MO     0200" + hi + "\f").end();
        EXPECT_EQ(r.paper, p.text) << c.units;

        // the screen: the same table under its heads, the closing wait on row 25
        std::string title = std::string("HIGHS AND LOWS IN ") + c.unitsWord;
        EXPECT_EQ(rowText(r.result, 7), title.erase(title.find_last_not_of(' ') + 1));
        EXPECT_EQ(rowText(r.result, 9), kHeightHeads);
        EXPECT_EQ(rowText(r.result, 12),
                  "2026/12/13 SU     0200" + hi + "     0800" + lo + "     1400" + hi + "     2000" + lo);
        EXPECT_EQ(rowText(r.result, 13), "2026/12/14 MO     0200" + hi);
        EXPECT_EQ(rowText(r.result, 25), kClosingHint);
    }
}

TEST(ReportHighsAndLows, CurrentStations) {
    // kind 1: 1.5 cos(30 t - 60) knots, flood +1.5, ebb -1.5, azimuth line.
    {
        auto r = runReport(stationFile({{2, {1.5, 60}}}, 0, 1, "ENGLISH", 45, 225), "A\rY\r");
        const std::string azimuth = "AZIMUTH AT FLOOD(+) = 45\xF8, AT EBB(-) = 225\xF8";
        Paper p = extremesHead("FLOODS(+) AND EBBS(-) IN KNOTS", kCurrentHeads, "KNOTS", azimuth);
        p.put("2026/12/13 SU     0200   1.5     0800  -1.5     1400   1.5     2000  -1.5").end();
        p.put("2026/12/14 MO     0200   1.5\f").end();
        EXPECT_EQ(r.paper, p.text);
        EXPECT_EQ(rowText(r.result, 7), "AZIMUTH AT FLOOD(+) = 45\xC2\xB0, AT EBB(-) = 225\xC2\xB0");
    }
    // kind 3: 20 cos(30 t - 60): three-blank separator and the acceleration
    // -(pi/6)^2 x 20 = -5.48 at a flood, +5.48 at an ebb; no azimuth line.
    {
        auto r = runReport(stationFile({{2, {20, 60}}}, 0, 3, "ENGLISH", 45, 225), "A\rY\r");
        Paper p = extremesHead("FLOODS(+) AND EBBS(-) IN KNOTS", kCurrentHeads, "KNOTS");
        p.put("2026/12/13 SU   0200  20.0  -5   0800 -20.0   5   1400  20.0  -5   2000 -20.0   5").end();
        p.put("2026/12/14 MO   0200  20.0  -5\f").end();
        EXPECT_EQ(r.paper, p.text);
    }
    // any other kind: a current station with the usual five-blank separator
    {
        auto r = runReport(stationFile({{2, {1.5, 60}}}, 0, 7), "A\rY\r");
        Paper p = extremesHead("FLOODS(+) AND EBBS(-) IN KNOTS", kCurrentHeads, "KNOTS");
        p.put("2026/12/13 SU     0200   1.5     0800  -1.5     1400   1.5     2000  -1.5").end();
        p.put("2026/12/14 MO     0200   1.5\f").end();
        EXPECT_EQ(r.paper, p.text);
    }
}

TEST(ReportHighsAndLows, ContinuationLinesAndTheLastHalfMinuteOfADay) {
    struct Case {
        double shift;
        std::string body;
    } cases[] = {
        // turns at 01, 05, 07, 09, 13, 17, 19, 21 and 25 h
        {1,
         "2026/12/13 SU     0100   3.0     0500  -1.5     0700  -1.0     0900  -1.5\r\n"
         "                  1300   3.0     1700  -1.5     1900  -1.0     2100  -1.5\r\n"
         "2026/12/14 MO     0100   3.0\f\r\n"},
        // turns at 3.996 h + 0, 4, 6, 8, 12, ...: the one at 23.996 h (23:59:46)
        // is listed at 0000 on the next day
        {3.996,
         "2026/12/13 SU     0400   3.0     0800  -1.5     1000  -1.0     1200  -1.5\r\n"
         "                  1600   3.0     2000  -1.5     2200  -1.0\r\n"
         "2026/12/14 MO     0000  -1.5     0400   3.0\f\r\n"},
    };
    for (const auto& c : cases) {
        auto r = runReport(eightExtremesStation(c.shift), "A\rY\r");
        const std::string head = extremesHead("HIGHS AND LOWS IN FEET ", kHeightHeads, "FEET ").text;
        EXPECT_EQ(r.paper, head + c.body) << c.shift;
    }
}

TEST(ReportHighsAndLows, QuitAfterAnEntryEndsThePrintedCopyWithoutTheWait) {
    for (const char* quit : {"Q", "q"}) {
        auto r = runReport(eightExtremesStation(1), std::string("A\rY\r\x1D") + quit);
        const std::string head = extremesHead("HIGHS AND LOWS IN FEET ", kHeightHeads, "FEET ").text;
        EXPECT_EQ(r.paper, head + "2026/12/13 SU     0100   3.0\f\r\n") << quit;
        // back at the menu at once: the pause hint is still on row 25
        EXPECT_EQ(rowText(r.result, 21), "               SELECTION =") << quit;
        EXPECT_EQ(rowText(r.result, 25), kPauseHint) << quit;
        EXPECT_EQ(r.result.status, 0);
    }
}

TEST(ReportHighsAndLows, QPressedDuringAPauseOnlyResumes) {
    auto r = runReport(eightExtremesStation(1), "A\rY\r\x1DPQ");
    const std::string head = extremesHead("HIGHS AND LOWS IN FEET ", kHeightHeads, "FEET ").text;
    EXPECT_EQ(r.paper, head +
                           "2026/12/13 SU     0100   3.0     0500  -1.5     0700  -1.0     0900  -1.5\r\n"
                           "                  1300   3.0     1700  -1.5     1900  -1.0     2100  -1.5\r\n"
                           "2026/12/14 MO     0100   3.0\f\r\n");
    EXPECT_EQ(rowText(r.result, 25), kClosingHint);
}

TEST(ReportHighsAndLows, NoStationEndsTheTableInsteadOfSearchingForever) {
    auto dir = makeTempDir("report");
    // no DEFAULT.TID: every amplitude is 0 and the rate never changes sign
    auto r = runSelko(dir, kPassTitle + " " + "J\rF\rOUT.TXT\r" + "A\rY\r");
    EXPECT_EQ(r.status, 0);
    Paper p;
    p.header(kBanner);
    p.put(" IN ").zone().put("\n").zone().put("\n").zone().put("\r").end();
    p.put(kHeightHeads).end();
    p.put(unitHeads("")).put("\n").zone().put("\r").end();
    p.put("2026/12/13 SU\f").end();
    EXPECT_EQ(readFile(dir / "OUT.TXT"), p.text);
    EXPECT_EQ(rowText(r, 25), kClosingHint);
}

TEST(ReportHighsAndLows, PrinterFaultIsReportedUnderTheTable) {
    auto dir = makeTempDir("report");
    writeFile(dir / "DEFAULT.TID", eightExtremesStation(1));
    // the start-up table, printed on a printer that takes nothing
    auto r = runSelko(dir, kPassTitle + "Y\r" + "x", {"--today", "2026-12-13"}, {"SELKO_PRINTER=/dev/full"});
    EXPECT_EQ(r.status, 1);
    const auto rows = r.rows();
    int errorRow = 0;
    for (int i = 1; i <= 24; ++i)
        if (rows[static_cast<size_t>(i)].rfind("ERROR #", 0) == 0) errorRow = i;
    ASSERT_GT(errorRow, 0);
    EXPECT_EQ(rows[static_cast<size_t>(errorRow - 1)].substr(0, 13), "2026/12/20 SU");
}

// ---------------------------------------------------------------------------
// Hourly table

namespace {

// -5 + 3.46 cos(30 t - 60): the hourly values of one day.
const std::string kHourlyStation = stationFile({{2, {3.46, 60}}}, -5, 0);
const char* const kHourlyValues[4] = {
    "  -3.3     -2.0     -1.5     -2.0     -3.3     -5.0   ",
    "  -6.7     -8.0     -8.5     -8.0     -6.7     -5.0   ",
    "  -3.3     -2.0     -1.5     -2.0     -3.3     -5.0   ",
    "  -6.7     -8.0     -8.5     -8.0     -6.7     -5.0   ",
};

Paper hourlyHead() {
    Paper p = headerBlock();
    p.put("HEIGHTS IN FEET .").zone();
    for (int i = 0; i < 3; ++i) p.put("\n").zone();
    p.put("\r").end();
    p.put("YEAR MO DA");
    const char* captions[4] = {
        " 0 HRS    1 HRS    2 HRS    3 HRS    4 HRS    5 HRS   ",
        " 6 HRS    7 HRS    8 HRS    9 HRS   10 HRS   11 HRS   ",
        "12 HRS   13 HRS   14 HRS   15 HRS   16 HRS   17 HRS   ",
        "18 HRS   19 HRS   20 HRS   21 HRS   22 HRS   23 HRS   ",
    };
    for (const char* c : captions) p.tab(21).put(c);
    p.end();
    return p;
}

}  // namespace

TEST(ReportHourly, CaptionsAndValues) {
    auto r = runReport(kHourlyStation, "B\rY\r");
    Paper p = hourlyHead();
    p.end().put("2026/12/13 SU");
    for (const char* v : kHourlyValues) p.tab(19).put(v);
    p.end().end().put("2026/12/14 MO\f").end();
    EXPECT_EQ(r.paper, p.text);

    // the screen: question cleared, the whole day on one screen
    EXPECT_EQ(rowText(r.result, 7), "HEIGHTS IN FEET .");
    EXPECT_EQ(rowText(r.result, 11), "YEAR MO DA           0 HRS    1 HRS    2 HRS    3 HRS    4 HRS    5 HRS");
    EXPECT_EQ(rowText(r.result, 14), "                    18 HRS   19 HRS   20 HRS   21 HRS   22 HRS   23 HRS");
    EXPECT_EQ(rowText(r.result, 16),
              Paper().put("2026/12/13 SU").tab(19).put("  -3.3     -2.0     -1.5     -2.0     -3.3     -5.0").text);
    EXPECT_EQ(rowText(r.result, 17), Paper().tab(19).put("  -6.7     -8.0     -8.5     -8.0     -6.7     -5.0").text);
    EXPECT_EQ(rowText(r.result, 21), "2026/12/14 MO");
    EXPECT_EQ(rowText(r.result, 25), kClosingHint);
}

TEST(ReportHourly, QuitAfterTheFirstValue) {
    auto r = runReport(kHourlyStation, "B\rY\r\x1Dq");
    Paper p = hourlyHead();
    p.end().put("2026/12/13 SU").tab(19).put("  -3.3   \f").end();
    EXPECT_EQ(r.paper, p.text);
    EXPECT_EQ(rowText(r.result, 25), kPauseHint);
}

// The values of a line reach the screen and paper six at a time; a key
// seen after any one of them still finds every value up to that one written:
// P after the first value shows it at the pause, Q after the second leaves
// both on paper.
TEST(ReportHourly, PauseAndQuitMidLine) {
    auto dir = makeTempDir("report");
    writeFile(dir / "DEFAULT.TID", kHourlyStation);
    const auto result = runSelko(
        dir, kPassTitle + "N\r" + "x" + "J\rF\rOUT.TXT\r" + "F\r2026/12/13\r2026/12/13\r" + "B\rY\r\x1DPc\x1Dq",
        {"--today", "2026-12-13", "--trace"});
    // The pause is the one blocking read while the table is on the screen.
    const auto paused = screenWith(result.screen, "HEIGHTS IN FEET .");
    EXPECT_EQ(paused[16], Paper().put("2026/12/13 SU").tab(19).put("  -3.3").text);
    EXPECT_EQ(paused[17], "");
    EXPECT_EQ(paused[25], kPauseHint);

    Paper p = hourlyHead();
    p.end().put("2026/12/13 SU").tab(19).put("  -3.3     -2.0   \f").end();
    EXPECT_EQ(readFile(dir / "OUT.TXT"), p.text);
}

// An overflow (error 6) at hour 2: M8's acceleration leaves the doubles
// there. The two hours before it are laid out, on the screen and on paper,
// before the error shows, as a table written value by value shows them.
TEST(ReportHourly, OverflowMidDayShowsTheHoursBeforeIt) {
    auto dir = makeTempDir("report");
    writeFile(dir / "DEFAULT.TID", kHourlyStation);
    writeFile(dir / "OVF.TID", stationFile({{36, {8.9e307, 60}}}, 5, 0));
    const auto r = runSelko(
        dir, kPassTitle + "N\r" + "x" + "E\rovf.tid\r" + "J\rF\rOUT.TXT\r" + "F\r2026/12/13\r2026/12/13\r" + "B\rY\r");
    EXPECT_EQ(r.status, 1) << r.screen;
    EXPECT_NE(r.screen.find("overflow in the height, rate or acceleration at hour  2"), std::string::npos) << r.screen;
    const std::string paper = readFile(dir / "OUT.TXT");
    const size_t day = paper.find("2026/12/13 SU" + std::string(5, ' ') + "%");
    ASSERT_NE(day, std::string::npos) << paper;
    EXPECT_EQ(std::count(paper.begin(), paper.end(), '%'), 2) << paper;  // hours 0 and 1, too wide for ####.#
    EXPECT_EQ(paper.substr(paper.size() - 5), ".0   ") << "the second value is the paper's last text";
}

// ---------------------------------------------------------------------------
// Given dates and times

namespace {

Paper givenTimesHead() {
    Paper p = headerBlock();
    p.put("HEIGHTS IN FEET .").zone();
    for (int i = 0; i < 3; ++i) p.put("\n").zone();
    p.put("\r").end();
    p.tab(13).put("YYYY/MM/DD/HH:MM.MM").tab(36).put("HT/CUR").tab(46).put("RATE").tab(56).put("ACCEL.");
    p.put("\n").zone().put("\r").end();
    return p;
}

// A result row on the screen after what was typed.
std::string screenResult(const std::string& typed, const std::string& value, const std::string& rate,
                         const std::string& acceleration) {
    Paper p;
    p.put(typed).tab(36).put(value).tab(44).put(rate).tab(54).put(acceleration);
    return p.text;
}

void givenLine(Paper& p, const std::string& completed, const std::string& value, const std::string& rate,
               const std::string& acceleration) {
    p.put("DATE/TIME = ").tab(13).put(completed);
    p.tab(36).put(value).tab(44).put(rate).tab(54).put(acceleration).end();
}

}  // namespace

TEST(ReportGivenTimes, CompletionDistanceAndResults) {
    // -5 + 3.46 cos(30 t - 60), one day: midJD lies half a day after the
    // start. At t = 0 (and 241 days later) the angle is -60 degrees, at
    // 1 h 30.5 min -14.75, at 25 h -30:
    //   value -5 + 3.46 cos a, rate -3.46 (pi/6) sin a, acceleration
    //   -3.46 (pi/6)^2 cos a.
    auto r = runReport(kHourlyStation,
                       "D\rY\r"
                       "2026/12/13\r"
                       "2026/12/13/01:30.5\r"
                       "2026/12/13/25:00\r"
                       "2027/08/11\r"  // 241 days after the start: 240.5 from the middle
                       "2027/08/12\r"  // 241.5 from the middle: refused
                       "q");           // the keys end here: the screen stays on the report
    Paper p = givenTimesHead();
    givenLine(p, "2026/12/13000:00.00", " -3.27", "  1.569", " -0.474");
    givenLine(p, "2026/12/13/01:30.50", " -1.65", "  0.461", " -0.917");
    givenLine(p, "2026/12/13/25:00.00", " -2.00", "  0.906", " -0.821");
    givenLine(p, "2027/08/11000:00.00", " -3.27", "  1.569", " -0.474");
    EXPECT_EQ(r.paper, p.text);

    // the screen shows what was typed, the message behind it, the result
    // below it when there is one
    const std::string message = "DATE NOT WITHIN 240 DAYS OF MID-INTERVAL";
    EXPECT_EQ(rowText(r.result, 11), "            YYYY/MM/DD/HH:MM.MM    HT/CUR    RATE      ACCEL.");
    EXPECT_EQ(rowText(r.result, 13), screenResult("DATE/TIME = 2026/12/13", " -3.27", "  1.569", " -0.474"));
    EXPECT_EQ(rowText(r.result, 14), screenResult("DATE/TIME = 2026/12/13/01:30.5", " -1.65", "  0.461", " -0.917"));
    EXPECT_EQ(rowText(r.result, 15), screenResult("DATE/TIME = 2026/12/13/25:00", " -2.00", "  0.906", " -0.821"));
    EXPECT_EQ(rowText(r.result, 16), "DATE/TIME = 2027/08/11" + message);
    EXPECT_EQ(rowText(r.result, 17), screenResult("", " -3.27", "  1.569", " -0.474"));
    EXPECT_EQ(rowText(r.result, 18), "DATE/TIME = 2027/08/12" + message);
    EXPECT_EQ(rowText(r.result, 19), "DATE/TIME = q");
}

TEST(ReportGivenTimes, WholeDayDistancesAtTheLimit) {
    // Two days: midJD is a whole day after the start. 2027/08/11 is 240 days
    // from it (a result, no message), 2027/08/12 is 241 (the message only).
    auto r = runReport(kHourlyStation, "D\rY\r2027/08/11\r2027/08/12\rq", "2026/12/14");
    EXPECT_EQ(rowText(r.result, 13), screenResult("DATE/TIME = 2027/08/11", " -3.27", "  1.569", " -0.474"));
    EXPECT_EQ(rowText(r.result, 14), "DATE/TIME = 2027/08/12DATE NOT WITHIN 240 DAYS OF MID-INTERVAL");
    EXPECT_EQ(rowText(r.result, 15), "DATE/TIME = q");
    Paper p = givenTimesHead();
    givenLine(p, "2027/08/11000:00.00", " -3.27", "  1.569", " -0.474");
    EXPECT_EQ(r.paper, p.text);
    // q and Enter end the report; the printed copy gets its form feed
    auto quit = runReport(kHourlyStation, "D\rY\rq\r");
    EXPECT_EQ(quit.paper, givenTimesHead().text + "\f\r\n");
    EXPECT_EQ(rowText(quit.result, 21), "               SELECTION =");
}

TEST(ReportGivenTimes, AnyTypedTextIsTakenByPosition) {
    // fields that are not numbers count as 0; nothing typed can break it
    auto r =
        runReport(kHourlyStation, "D\rN\r" + std::string(300, '9') + "\r" + "2026/12/13/01:" + std::string(240, '9') +
                                      "\r" + std::string(300, 'x') + "\r" + "\r" + "2026/12/13/xx:yy\r" + "Q");
    EXPECT_EQ(r.result.status, 0);
    const auto rows = r.result.rows();
    const std::string junkFields = screenResult("DATE/TIME = 2026/12/13/xx:yy", " -3.27", "  1.569", " -0.474");
    EXPECT_NE(std::find(rows.begin(), rows.end(), junkFields), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "DATE/TIME = Q"), rows.end());
}

// ---------------------------------------------------------------------------
// Plot

namespace {

// 2 cos(30 t - g), no Z0: amplitudeSum 2, grid step niceStep(4) = 0.5,
// 4 + 1 + 4 = 9 divisions of 68 / 9 = 7 columns, 14 columns a unit, the
// left edge at -2 (column 9). Grid columns 16, 23, ..., 72; the zero line
// on column 37. A value v goes to column floor((v + 2) x 14 + 9.5).
const int kGridColumns[] = {16, 23, 30, 44, 51, 58, 65, 72};

std::string frameLine(char left, char fill, char grid, char zero, char right, size_t width) {
    std::string s(8, ' ');
    s += std::string(71, fill);
    s[8] = left;
    s[78] = right;
    for (int c : kGridColumns) s[static_cast<size_t>(c - 1)] = grid;
    s[36] = zero;
    s.resize(width, ' ');
    return s;
}
const std::string kPlain = frameLine('\xB3', ' ', '\xB3', '\xBA', '\xB3', 80);
const std::string kRule = frameLine('\xC3', '\xC4', '\xC5', '\xD7', '\xB4', 79);
const std::string kTop = frameLine('\xDA', '\xC4', '\xC2', '\xD2', '\xBF', 79);
const std::string kBottom = frameLine('\xC0', '\xC4', '\xC1', '\xD0', '\xD9', 79);

std::string with(std::string line, std::initializer_list<std::pair<int, std::string>> pieces) {
    for (const auto& [col, text] : pieces) line.replace(static_cast<size_t>(col - 1), text.size(), text);
    return line;
}

const std::string kUp = "\xDF", kDown = "\xDC", kBoth = "\xDB";

std::string plotLabels() {
    return with(std::string(80, ' '), {{1, "2026"},
                                       {8, "-2"},
                                       {15, "-1.5"},
                                       {22, "-1"},
                                       {29, "-.5"},
                                       {36, " 0"},
                                       {43, " .5"},
                                       {50, " 1"},
                                       {57, " 1.5"},
                                       {64, " 2"},
                                       {71, " 2.5"}});
}

std::string plotHead(bool printed) {
    Paper p = headerBlock();
    std::string s = std::string(printed ? "\x1bt\x01\r\n\x1bO\r\n" : "") + p.text;
    return s + "HEIGHTS IN FEET   -  TIME INTERVAL  1.00 HOURS STARTING AT 0030\r\n\r\n";
}

// Epoch 60, step 1 h: points at 0.5 h (top border), then 1.5 and 2.5, 3.5 and
// 4.5, ... Highs of 2 at 2 h and 14 h, lows of -2 at 8 h and 20 h. The line
// whose middle is a multiple of 6 h is a rule line (every third line).
//   t       0.5  1.5  2.5  3.5  4.5  5.5  6.5  7.5  8.5
//   value  1.41 1.93 1.93 1.41  .52 -.52 -1.41 -1.93 -1.93
//   column  57   64   64   57   44   30   17   10   10
std::vector<std::string> plotBody() {
    const std::string top = with(kTop, {{1, "12/13 SU"}, {57, kDown}});
    return {
        plotLabels(),
        top,
        with(kPlain, {{64, kBoth}}),
        with(kPlain, {{57, kUp}, {44, kDown}}),
        with(kRule, {{5, " 600"}, {30, kUp}, {17, kDown}}),
        with(kPlain, {{10, kBoth}}),
        with(kPlain, {{17, kUp}, {30, kDown}}),
        with(kRule, {{5, "1200"}, {44, kUp}, {57, kDown}}),
        with(kPlain, {{64, kBoth}}),
        with(kPlain, {{57, kUp}, {44, kDown}}),
        with(kRule, {{5, "1800"}, {30, kUp}, {17, kDown}}),
        with(kPlain, {{10, kBoth}}),
        with(kPlain, {{17, kUp}, {30, kDown}}),
        with(kRule, {{1, "12/14 MO"}, {44, kUp}, {57, kDown}}),
        kBottom,
    };
}

std::string joined(const std::vector<std::string>& lines, size_t count) {
    std::string s;
    for (size_t i = 0; i < count && i < lines.size(); ++i) s += lines[i] + "\r\n";
    return s;
}

const std::string kPlotStation = stationFile({{2, {2, 60}}}, 0, 0);

}  // namespace

TEST(ReportPlot, PrintedPlotWithStepOfOneHour) {
    const auto body = plotBody();
    // the form feed and ESC N 6 follow the closing key
    auto r = runReport(kPlotStation, "C\rY\r1\rx");
    EXPECT_EQ(r.paper, plotHead(true) + joined(body, body.size()) + "\f\r\n\x1bN\x06");
    // without that key the printed copy ends at the bottom border
    auto waiting = runReport(kPlotStation, "C\rY\r1\r");
    EXPECT_EQ(waiting.paper, plotHead(true) + joined(body, body.size()));
    EXPECT_EQ(rowText(waiting.result, 25), kClosingHint);
    // the screen holds the same lines: rows 9 to 23 under the header and head
    for (size_t i = 0; i < body.size(); ++i) {
        std::string row = selko::cp437ToUtf8(body[i]);
        row.erase(row.find_last_not_of(' ') + 1);
        EXPECT_EQ(rowText(waiting.result, static_cast<int>(9 + i)), row) << i;
    }
}

TEST(ReportPlot, QuitClosesThePrintedFrame) {
    const auto body = plotBody();
    auto r = runReport(kPlotStation, "C\rY\r1\r\x1DQ");
    EXPECT_EQ(r.paper, plotHead(true) + joined(body, 3) + kBottom + "\r\n\f\r\n\x1bN\x06");
    EXPECT_EQ(rowText(r.result, 25), kPauseHint);
}

TEST(ReportPlot, PointsOnGridValuesAndOnTheLeftEdge) {
    // Epoch 45: the low of -2 falls on 7.5 h, a first point of its line, and
    // plots on column 9 over the left border; values 1, 0, -1 plot on their
    // grid columns 51, 37, 23.
    auto r = runReport(stationFile({{2, {2, 45}}}, 0, 0), "C\rY\r1\rx");
    const std::string printed = r.paper;
    const std::string lines =
        plotHead(true) + plotLabels() + "\r\n" + with(kTop, {{1, "12/13 SU"}, {61, kDown}}) + "\r\n" +
        with(kPlain, {{65, kUp}, {61, kDown}}) + "\r\n" + with(kPlain, {{51, kUp}, {37, kDown}}) + "\r\n" +
        with(kRule, {{5, " 600"}, {23, kUp}, {13, kDown}}) + "\r\n" + with(kPlain, {{9, kUp}, {13, kDown}}) + "\r\n";
    EXPECT_EQ(printed.substr(0, lines.size()), lines);
}

TEST(ReportPlot, StepOfZeroOrLessIsAskedAgain) {
    auto r = runReport(kPlotStation, "C\rN\r0\r-1\r");
    const std::string prompt = "               TIME INTERVAL IN HOURS (HH.HH) = ";
    EXPECT_EQ(rowText(r.result, 9), "               PRINT PLOT OF HEIGHTS (Y/N) ?  N");
    EXPECT_EQ(rowText(r.result, 11), prompt + "0");
    EXPECT_EQ(rowText(r.result, 12), prompt + "-1");
    EXPECT_EQ(rowText(r.result, 13), prompt.substr(0, prompt.size() - 1));
    EXPECT_EQ(r.paper, "");
}

TEST(ReportPlot, NothingToPlotWithoutConstants) {
    auto dir = makeTempDir("report");
    auto r = runSelko(dir, kPassTitle + " " + "C\r");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(rowText(r, 5), "               NO TIDAL CONSTANTS - NOTHING TO PLOT");
    EXPECT_EQ(rowText(r, 25), kClosingHint);
    EXPECT_EQ(readFile(dir / "LPT1.PRN"), "");
}

TEST(ReportPlot, MarksOutsideTheLineAreLeftOut) {
    // Z0 10 above amplitudeSum 2: the zero line lies far left of the frame.
    {
        auto r = runReport(stationFile({{2, {2, 60}}}, 10, 0), "C\rY\r1\rx");
        EXPECT_EQ(r.result.status, 0);
        for (char zero : {'\xBA', '\xD7', '\xD2', '\xD0'}) EXPECT_EQ(r.paper.find(zero), std::string::npos);
        EXPECT_NE(r.paper.find("\f\r\n\x1bN\x06"), std::string::npos);
    }
    // 1.4 cos(30 t - 60): grid step 0.5, 2 + 1 + 2 = 5 divisions of 13
    // columns, 26 columns a unit, left edge -1.5. The values 1.35 at 1.5 h
    // and 2.5 h belong on column floor(2.85 x 26 + 9.5) = 83, beyond the line.
    {
        auto r = runReport(stationFile({{2, {1.4, 60}}}, 0, 0), "C\rY\r1\rx");
        std::string plain(80, ' ');
        for (int c : {9, 22, 35, 61, 74, 79}) plain[static_cast<size_t>(c - 1)] = '\xB3';
        plain[47] = '\xBA';
        EXPECT_NE(r.paper.find("\r\n" + plain + "\r\n"), std::string::npos);
        size_t start = 0;
        for (size_t end; (end = r.paper.find("\r\n", start)) != std::string::npos; start = end + 2) {
            const std::string line = r.paper.substr(start, end - start);
            if (line.find_first_of("\xB3\xC4") != std::string::npos) {
                EXPECT_LE(line.size(), 80u);
            }
        }
    }
}
