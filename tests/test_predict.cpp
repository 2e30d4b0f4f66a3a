// `selko predict`, end to end through the real binary and its parts: equality
// with menus A, B and D at every bundled station over 480 days, the clocks
// around the 2026 daylight-saving changes, slack water at a current station,
// the four formats read back by real parsers (RFC 4180 CSV, nlohmann-json,
// libical), the errors and the failed writes.
#include <gtest/gtest.h>
#include <libical/ical.h>
#include <sys/wait.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "catalog/catalog.h"
#include "driver.h"
#include "predict/predict.h"
#include "station/stationfile.h"

using namespace selko;
using namespace selko::test;
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

const std::vector<std::string> kBundled = {"1612340", "8410140", "8443970", "8724580",
                                           "8729840", "8771450", "9414290", "9447130"};

struct PredictRun {
    std::string out, err;
    int status = -1;
};

std::string shellQuoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs `selko predict ARGS` in `dir`; `redirect` replaces the capture of
// standard output (for /dev/full and pipes).
PredictRun predict(const fs::path& dir, const std::vector<std::string>& args, const std::string& redirect = "") {
    std::string cmd = "cd " + shellQuoted(dir.string()) + " && " + shellQuoted(SELKO_BINARY) + " predict";
    for (const auto& a : args) cmd += " " + shellQuoted(a);
    cmd += " 2> .err " + (redirect.empty() ? std::string("> .out") : redirect);
    const int rc = std::system(("bash -c " + shellQuoted(cmd)).c_str());
    PredictRun r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = readFile(dir / ".out");
    r.err = readFile(dir / ".err");
    fs::remove(dir / ".out");
    fs::remove(dir / ".err");
    return r;
}

// A working folder with the bundled stations and their list.
fs::path bundledFolder(const std::string& tag) {
    const fs::path dir = makeTempDir(tag);
    for (const auto& e : fs::directory_iterator(fs::path(SELKO_SOURCE_DIR) / "stations"))
        fs::copy_file(e.path(), dir / e.path().filename());
    return dir;
}

fs::path currentFolder(const std::string& tag) {
    const fs::path dir = makeTempDir(tag);
    for (const char* f : {"SFB1202.CUR", "STALIST.T&C"})
        fs::copy_file(fs::path(SELKO_SOURCE_DIR) / "tests/data/currents" / f, dir / f);
    return dir;
}

// "2026-03-08T03:12-04:00" (or ...Z) -> minutes since 1970 UTC, with the
// offset in minutes; by hand, so that the test does not trust the program's
// own time arithmetic.
struct Instant {
    long long utcMinute;
    int offsetMinutes;
    int wallMinuteOfDay;
};

long long daysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

Instant parseIso(const std::string& s) {
    static const std::regex re(R"((\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d)(?::(\d\d))?(Z|[+-]\d\d:\d\d)?)");
    std::smatch m;
    EXPECT_TRUE(std::regex_match(s, m, re)) << s;
    if (m.empty()) return {};
    int offset = 0;
    const std::string z = m[7];
    if (!z.empty() && z != "Z")
        offset = (z[0] == '-' ? -1 : 1) * (std::stoi(z.substr(1, 2)) * 60 + std::stoi(z.substr(4, 2)));
    const int wall = std::stoi(m[4]) * 60 + std::stoi(m[5]);
    const long long local = daysFromCivil(std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3])) * 1440 + wall;
    return {local - offset, offset, wall};
}

// RFC 4180: fields separated by commas, records by CRLF, a field in double
// quotes may hold commas, CRLF and doubled quotes.
std::vector<std::vector<std::string>> parseCsv(const std::string& text) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    bool inQuotes = false, quotedField = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inQuotes) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                inQuotes = false;
            } else {
                field += c;
            }
        } else if (c == '"' && field.empty() && !quotedField) {
            inQuotes = quotedField = true;
        } else if (c == ',') {
            record.push_back(field);
            field.clear();
            quotedField = false;
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            record.push_back(field);
            records.push_back(record);
            record.clear();
            field.clear();
            quotedField = false;
            ++i;
        } else {
            EXPECT_NE(c, '\n') << "a bare LF ends no record in RFC 4180";
            field += c;
        }
    }
    EXPECT_FALSE(inQuotes);
    EXPECT_TRUE(field.empty() && record.empty()) << "the last record ends with CRLF";
    return records;
}

// ---------------------------------------------------------------------------
// The dialogue's printed reports, read back.

// Starts the dialogue in `dir` with the file `station` as the current station and the
// interval first..last, sends the printed output to OUT.TXT, runs `keys` and
// returns the printed text.
std::string dialoguePrint(const fs::path& dir, const std::string& station, const std::string& first,
                          const std::string& last, const std::string& keys) {
    fs::remove(dir / "OUT.TXT");
    // the station as the default one: loaded at start, its first table passed
    fs::copy_file(dir / station, dir / "DEFAULT.TID", fs::copy_options::overwrite_existing);
    runSelko(dir, kPassTitle + "N\r" + "x" + "J\rF\rOUT.TXT\r" + "F\r" + first + "\r" + last + "\r" + keys);
    return readFile(dir / "OUT.TXT");
}

struct TableEntry {
    long long minute;  // after 0 h of the first day
    std::string value;
};

// The entries of a printed table of highs and lows.
std::vector<TableEntry> readHighsAndLows(const std::string& paper, double firstJulianDate) {
    std::vector<TableEntry> entries;
    std::istringstream in(paper);
    long long dayMinute = 0;
    static const std::regex day(R"(^(\d{4})/(\d\d)/(\d\d) [A-Z]{2}(.*)$)");
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\f')) line.pop_back();
        std::smatch m;
        std::string rest;
        if (std::regex_match(line, m, day)) {
            DateRecord r;
            r.setText(line.substr(0, 10));
            parseDateText(r);
            dayMinute = static_cast<long long>(r.julianDate - firstJulianDate) * 1440;
            rest = m[4];
        } else if (line.size() > 13 && line.substr(0, 13) == std::string(13, ' ') && !entries.empty()) {
            rest = line.substr(13);
        } else {
            continue;
        }
        for (size_t at = 0; at + 15 <= rest.size(); at += 15) {
            const std::string hhmm = rest.substr(at + 5, 4);
            if (hhmm.find_first_not_of("0123456789") != std::string::npos) break;
            entries.push_back(
                {dayMinute + std::stoi(hhmm.substr(0, 2)) * 60 + std::stoi(hhmm.substr(2, 2)), rest.substr(at + 9, 6)});
        }
    }
    return entries;
}

// What the dialogue may print, in `pattern`, for a value that JSON gives
// rounded to `decimals`: that of the value itself or of either end of its
// rounding interval (0.535 in JSON was 0.5349 or 0.5351, printed 0.53 or 0.54;
// a JSON 0 may have been printed "-0.000").
std::set<std::string> printable(const char* pattern, double rounded, int decimals, bool trim = false) {
    const double h = 0.4999 * std::pow(10.0, -decimals);
    std::set<std::string> texts;
    for (double v : {rounded - h, rounded, rounded + h}) {
        std::string t = formatUsing(pattern, {v});
        if (trim) t.erase(0, t.find_first_not_of(' '));
        texts.insert(t);
    }
    return texts;
}

// predict's JSON events equal the printed table's entries: the same minutes
// (after the first entry's) and the same printed values.
void expectEventsAreTheTable(const json& events, const std::vector<TableEntry>& table, bool metric) {
    ASSERT_EQ(events.size(), table.size());
    const long long startUtc = parseIso(events[0]["time"]).utcMinute - table[0].minute;
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(parseIso(events[i]["time"]).utcMinute - startUtc, table[i].minute) << i;
        EXPECT_TRUE(printable(metric ? "###.##" : "####.#", events[i]["value"].get<double>(), 3).count(table[i].value))
            << i << ": " << table[i].value << " for " << events[i]["value"];
    }
}

double julianOf(const std::string& text) {
    DateRecord r;
    r.setText(text);
    parseDateText(r);
    return r.julianDate;
}

}  // namespace

// ---------------------------------------------------------------------------
// The dialogue's numbers.

TEST(PredictDialogue, EventsHourlyValuesAndGivenTimesEqualMenusABAndDAtEveryBundledStationOver480Days) {
    const fs::path dir = bundledFolder("predict-menus");
    const std::string first = "2026/12/13", last = "2028/04/05";  // 480 days
    const double firstJd = julianOf(first);
    const std::vector<std::string> interval = {"--from",   "2026-12-13", "--to", "2028-04-05", "--time",
                                               "standard", "--format",   "json", "--nodal",    "interval"};
    // given times spread over the interval, as typed in menu D and to --at
    const std::vector<std::pair<std::string, std::string>> given = {{"2026/12/13/00:00", "2026-12-13 00:00"},
                                                                    {"2027/03/14/02:30", "2027-03-14 02:30"},
                                                                    {"2027/07/04/13:07", "2027-07-04 13:07"},
                                                                    {"2028/04/05/23:59", "2028-04-05 23:59"}};
    for (const std::string& id : kBundled) {
        SCOPED_TRACE(id);
        const std::string file = id + ".TID";
        const bool metric = readFile(dir / file).find("\"METRIC\"") != std::string::npos;

        // Menu A: every printed entry before the end, to the minute and to its printed value.
        std::vector<TableEntry> table = readHighsAndLows(dialoguePrint(dir, file, first, last, "A\rY\r\r"), firstJd);
        ASSERT_GT(table.size(), 600u);
        EXPECT_GE(table.back().minute, 480 * 1440) << "menu A ends with the first extreme at or after the end";
        std::erase_if(table, [](const TableEntry& e) { return e.minute >= 480 * 1440; });
        std::vector<std::string> args = {file, "--events"};
        args.insert(args.end(), interval.begin(), interval.end());
        PredictRun r = predict(dir, args);
        ASSERT_EQ(r.status, 0) << r.err;
        expectEventsAreTheTable(json::parse(r.out), table, metric);

        // Menu B: every hourly value.
        const std::string hourly = dialoguePrint(dir, file, first, last, "B\rY\r\r");
        std::vector<std::string> printed;
        {
            std::istringstream in(hourly);
            bool body = false;
            static const std::regex value(R"(-?\d+\.\d|%\S+)");
            static const std::regex dayLine(R"(^\d{4}/\d\d/\d\d [A-Z]{2})");
            for (std::string line; std::getline(in, line);) {
                if (line.rfind("YEAR MO DA", 0) == 0) continue;
                if (std::regex_search(line, dayLine)) {
                    body = true;
                    line = line.substr(13);
                }
                if (!body || line.find("HRS") != std::string::npos) continue;
                for (std::sregex_iterator it(line.begin(), line.end(), value), end; it != end; ++it)
                    printed.push_back(it->str());
            }
        }
        ASSERT_EQ(printed.size(), 480u * 24);
        args = {file, "--every", "60"};
        args.insert(args.end(), interval.begin(), interval.end());
        r = predict(dir, args);
        ASSERT_EQ(r.status, 0) << r.err;
        const json series = json::parse(r.out);
        ASSERT_EQ(series.size(), printed.size());
        for (size_t i = 0; i < printed.size(); ++i) {
            EXPECT_TRUE(printable("####.#", series[i]["value"].get<double>(), 3, true).count(printed[i]))
                << i << ": " << printed[i] << " for " << series[i]["value"];
        }

        // Menu D: value, rate and acceleration at given times.
        std::string keys = "D\rY\r";
        args = {file, "--at"};
        for (const auto& g : given) {
            keys += g.first + "\r";
            args.push_back(g.second);
        }
        const std::string pointPaper = dialoguePrint(dir, file, first, last, keys + "Q\r");
        args.insert(args.end(), interval.begin(), interval.end());
        r = predict(dir, args);
        ASSERT_EQ(r.status, 0) << r.err;
        const json points = json::parse(r.out);
        ASSERT_EQ(points.size(), given.size());
        for (size_t i = 0; i < given.size(); ++i) {
            // the printed copy holds the completed line: ".00" after the minutes
            const std::string completed = given[i].first + ".00";
            const size_t at = pointPaper.find(completed);
            ASSERT_NE(at, std::string::npos) << completed;
            const std::string line = pointPaper.substr(at, pointPaper.find('\n', at) - at);
            std::istringstream numbers(line.substr(completed.size()));
            // the printed texts themselves ("-0.000" stays "-0.000")
            std::string v, rate, acceleration;
            numbers >> v >> rate >> acceleration;
            EXPECT_TRUE(printable("###.##", points[i]["value"].get<double>(), 3, true).count(v)) << i << " " << v;
            EXPECT_TRUE(printable("###.###", points[i]["rate"].get<double>(), 3, true).count(rate)) << i << " " << rate;
            EXPECT_TRUE(printable("###.###", points[i]["acceleration"].get<double>(), 4, true).count(acceleration))
                << i << " " << acceleration;
        }
    }
    fs::remove_all(dir);
}

// ---------------------------------------------------------------------------
// Clocks.

TEST(PredictClock, AroundEach2026ChangeEveryEventIsItsStandardTimePlusTheZonesOffset) {
    const fs::path dir = bundledFolder("predict-dst");
    // The 2026 changes, worked by hand from the US rules (second Sunday in
    // March, first Sunday in November, at 2:00 local): New York 2026-03-08
    // 07:00Z and 2026-11-01 06:00Z, Los Angeles 10:00Z and 09:00Z. Honolulu
    // keeps -10:00 all year.
    struct Case {
        std::string station, from, to;
        int standard;                // minutes east of UTC
        long long dstStart, dstEnd;  // UTC minutes, daylight saving in between
    };
    const long long mar8 = daysFromCivil(2026, 3, 8) * 1440, nov1 = daysFromCivil(2026, 11, 1) * 1440;
    const Case cases[] = {
        {"8443970", "2026-03-05", "2026-03-11", -300, mar8 + 7 * 60, nov1 + 6 * 60},
        {"8443970", "2026-10-29", "2026-11-04", -300, mar8 + 7 * 60, nov1 + 6 * 60},
        {"9414290", "2026-03-05", "2026-03-11", -480, mar8 + 10 * 60, nov1 + 9 * 60},
        {"9414290", "2026-10-29", "2026-11-04", -480, mar8 + 10 * 60, nov1 + 9 * 60},
        {"1612340", "2026-03-05", "2026-03-11", -600, 0, 0},
        {"1612340", "2026-10-29", "2026-11-04", -600, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.station + " " + c.from);
        std::map<std::string, json> byClock;
        for (const char* clock : {"standard", "local", "utc"}) {
            PredictRun r =
                predict(dir, {c.station, "--from", c.from, "--to", c.to, "--time", clock, "--format", "json"});
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
            byClock[clock] = json::parse(r.out);
        }
        std::map<long long, json> standardAt;
        for (const json& e : byClock["standard"]) {
            const Instant s = parseIso(e["time"]);
            EXPECT_EQ(s.offsetMinutes, c.standard);
            standardAt[s.utcMinute] = e;
        }
        int changed = 0, matched = 0;
        for (const json& e : byClock["local"]) {
            const Instant l = parseIso(e["time"]);
            const bool dst = l.utcMinute >= c.dstStart && l.utcMinute < c.dstEnd;
            const int offset = c.standard + (dst ? 60 : 0);
            EXPECT_EQ(l.offsetMinutes, offset) << e.dump();
            changed += dst ? 1 : 0;
            // the same instant in standard time, with the same value: the
            // wall clock moves by the offset's daylight part alone
            auto s = standardAt.find(l.utcMinute);
            if (s == standardAt.end()) continue;  // outside the standard day window
            ++matched;
            EXPECT_EQ(s->second["value"], e["value"]);
            EXPECT_EQ(s->second["event"], e["event"]);
            EXPECT_EQ((parseIso(s->second["time"]).wallMinuteOfDay + (dst ? 60 : 0)) % 1440, l.wallMinuteOfDay);
        }
        EXPECT_GT(matched, 20);
        if (c.dstStart != 0) {
            EXPECT_GT(changed, 0);
            EXPECT_LT(changed, static_cast<int>(byClock["local"].size()));
        }
        for (const json& e : byClock["utc"]) {
            EXPECT_EQ(e["time"].get<std::string>().back(), 'Z');
            if (auto s = standardAt.find(parseIso(e["time"]).utcMinute); s != standardAt.end()) {
                EXPECT_EQ(s->second["value"], e["value"]);
            }
        }
        // each clock lists its own seven days, from 0 h to 24 h of its dates
        for (auto& [clock, list] : byClock) {
            const Instant firstEvent = parseIso(list.front()["time"]);
            const Instant lastEvent = parseIso(list.back()["time"]);
            EXPECT_EQ(list.front()["time"].get<std::string>().substr(0, 10), c.from) << clock;
            EXPECT_EQ(list.back()["time"].get<std::string>().substr(0, 10), c.to) << clock;
            EXPECT_LT(firstEvent.utcMinute, lastEvent.utcMinute);
        }
    }
    fs::remove_all(dir);
}

TEST(PredictClock, AnUnknownZoneIsSaidAndTimesStayStandard) {
    const fs::path dir = bundledFolder("predict-nozone");
    std::string boston = readFile(dir / "8443970.TID");
    boston.erase(boston.find("TZ="));
    writeFile(dir / "NOZONE.TID", boston);
    PredictRun r = predict(dir, {"NOZONE.TID", "--from", "2026-07-01", "--to", "2026-07-01", "--format", "csv"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("time zone of NOZONE.TID is unknown"), std::string::npos) << r.err;
    const auto csv = parseCsv(r.out);
    ASSERT_GT(csv.size(), 2u);
    // no offset: a local standard time, the same clock as Boston's standard
    PredictRun s = predict(
        dir, {"8443970.TID", "--from", "2026-07-01", "--to", "2026-07-01", "--format", "csv", "--time", "standard"});
    const auto reference = parseCsv(s.out);
    ASSERT_EQ(reference.size(), csv.size());
    for (size_t i = 1; i < csv.size(); ++i) {
        EXPECT_EQ(csv[i][2] + "-05:00", reference[i][2]);
        EXPECT_EQ(csv[i][4], reference[i][4]);
    }
    // UTC cannot be told without the zone: refused, never standard times
    // that claim to be UTC
    for (const char* format : {"csv", "ics"}) {
        PredictRun utc = predict(dir, {"NOZONE.TID", "--time", "utc", "--format", format});
        EXPECT_EQ(utc.status, 2) << format;
        EXPECT_EQ(utc.out.find("BEGIN:VEVENT"), std::string::npos) << format;
        EXPECT_NE(utc.err.find("cannot be given in UTC"), std::string::npos) << utc.err;
    }
    fs::remove_all(dir);
}

// A station's constants are referred to one meridian (its zone's standard
// time when it was converted). A zone that changed its standard time
// (Greenland on 2023-03-25, local mean time in Boston before 1883-11-18
// noon) moves no tide: the same day's events are the same instants whatever
// day the interval starts on, and every time shown is whole minutes with
// the offset it was shown in.
TEST(PredictClock, AZoneThatChangedItsStandardTimeMovesNoTide) {
    const fs::path dir = bundledFolder("predict-meridian");
    std::string boston = readFile(dir / "8443970.TID");
    const size_t tz = boston.find("TZ=");
    ASSERT_NE(tz, std::string::npos);
    writeFile(dir / "NUUK.TID", boston.substr(0, tz) + "TZ=America/Nuuk\r\n");
    const struct {
        const char* station;
        const char* earlyStart;  // before the change
        const char* lateStart;   // after it
        const char* day;         // compared
    } kCases[] = {{"NUUK.TID", "2023-03-20", "2023-03-27", "2023-03-28"},
                  {"8443970.TID", "1883-11-16", "1883-11-19", "1883-11-19"}};
    const std::regex wholeMinutes(R"(\d{4}-\d\d-\d\dT\d\d:\d\d([+-]\d\d:\d\d|Z))");
    for (const auto& c : kCases) {
        std::vector<Instant> early, late;
        for (const auto& [from, into] : {std::pair{c.earlyStart, &early}, std::pair{c.lateStart, &late}}) {
            PredictRun r = predict(dir, {c.station, "--from", from, "--to", c.day, "--format", "csv"});
            ASSERT_EQ(r.status, 0) << r.err;
            const auto csv = parseCsv(r.out);
            for (size_t i = 1; i < csv.size(); ++i) {
                EXPECT_TRUE(std::regex_match(csv[i][2], wholeMinutes)) << c.station << " " << csv[i][2];
                if (csv[i][2].substr(0, 10) == c.day) into->push_back(parseIso(csv[i][2]));
            }
        }
        ASSERT_EQ(early.size(), late.size()) << c.station;
        ASSERT_GE(early.size(), 3u) << c.station;
        for (size_t i = 0; i < early.size(); ++i) EXPECT_EQ(early[i].utcMinute, late[i].utcMinute) << c.station;
    }
    // Boston's local mean time (-4:56:02) is shown to the minute
    PredictRun lmt = predict(dir, {"8443970.TID", "--from", "1883-11-17", "--to", "1883-11-17", "--format", "json"});
    ASSERT_EQ(lmt.status, 0) << lmt.err;
    for (const json& e : json::parse(lmt.out)) EXPECT_EQ(e["time"].get<std::string>().substr(16), "-04:56");
    fs::remove_all(dir);
}

// ---------------------------------------------------------------------------
// Slack water.

TEST(PredictSlack, EachZeroCrossingIsWithinOneSecondOfTheBisectedRoot) {
    const std::string bytes = readFile(fs::path(SELKO_SOURCE_DIR) / "tests/data/currents/SFB1202.CUR");
    const Station station = readStationData(bytes, "SFB1202.CUR");
    ASSERT_EQ(station.KTIDTYP, 1);
    const Predictor p(station, julianOf("2026/12/13"), 30);
    const std::vector<Event> extremes = findExtremes(p, 0, p.endHours());
    const std::vector<Event> slacks = findCrossings(p, extremes, 0, 0, p.endHours(), true);
    ASSERT_GT(slacks.size(), 100u);  // about four a day
    for (const Event& s : slacks) {
        // the bracketing extremes, and a plain bisection of the value there
        auto after = std::upper_bound(extremes.begin(), extremes.end(), s.time,
                                      [](double t, const Event& e) { return t < e.time; });
        ASSERT_TRUE(after != extremes.begin() && after != extremes.end());
        double lo = (after - 1)->time, hi = after->time;
        const bool rising = p.evaluate(lo).value < 0;
        while (hi - lo > 1e-9) {
            const double mid = (lo + hi) / 2;
            ((p.evaluate(mid).value < 0) == rising ? lo : hi) = mid;
        }
        EXPECT_LT(std::fabs(s.time - lo) * 3600, 1.0) << s.time;
        EXPECT_EQ(s.kind, rising ? EventKind::SlackBeforeFlood : EventKind::SlackBeforeEbb);
    }
}

TEST(PredictSlack, CurrentStationEventsInterleaveFloodsEbbsAndSlacksAndMatchNoaaToMinutes) {
    // NOAA's published slack waters at this bin: seven windows of four days,
    // 2019 to 2035 (UTC).
    const fs::path dir = currentFolder("predict-slack");
    std::map<std::string, std::vector<long long>> published;  // first day of a window -> slack times
    {
        std::istringstream in(readFile(fs::path(SELKO_SOURCE_DIR) / "tests/data/currents/SFB1202-17-maxslack.txt"));
        std::string window;
        long long lastDay = -100;
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#') continue;
            const Instant t = parseIso(line.substr(0, line.find(' ')));
            if (t.utcMinute / 1440 > lastDay + 1) window = line.substr(0, 10);
            lastDay = t.utcMinute / 1440;
            if (line.find("slack") != std::string::npos) published[window].push_back(t.utcMinute);
        }
    }
    ASSERT_EQ(published.size(), 7u);
    double sumSquares = 0, worst = 0;
    int n = 0;
    for (const auto& [first, times] : published) {
        const long long day0 = times.front() / 1440;
        const auto dateText = [](long long day) {
            const CivilDate d = [&] {
                DateRecord r;
                r.julianDate = 2440587.5 + static_cast<double>(day);
                dateFromJulian(r);
                return CivilDate{r.year, r.month, r.day};
            }();
            char buf[48];
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
            return std::string(buf);
        };
        PredictRun r = predict(dir, {"SFB1202", "--from", dateText(day0 - 1), "--to", dateText(day0 + 5), "--time",
                                     "utc", "--format", "json"});
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<long long> slack;
        std::string previous;
        for (const json& e : json::parse(r.out)) {
            const std::string kind = e["event"];
            EXPECT_EQ(e["unit"], "kn");
            if (kind.rfind("slack", 0) == 0) {
                slack.push_back(parseIso(e["time"]).utcMinute);
                EXPECT_EQ(e["value"].dump(), "0.0");  // rounded as printed: never 8.3e-17
                EXPECT_NE(previous.rfind("slack", 0), 0u) << "two slacks without an extreme between";
            } else {
                EXPECT_TRUE(kind == "max_flood" || kind == "max_ebb" || kind == "min_flood" || kind == "min_ebb")
                    << kind;
            }
            previous = kind;
        }
        for (long long t : times) {
            long long best = 1 << 30;
            for (long long s : slack) best = std::min(best, std::llabs(s - t));
            sumSquares += double(best * best);
            worst = std::max(worst, double(best));
            ++n;
        }
    }
    const double rms = std::sqrt(sumSquares / n);
    std::printf("[ figures  ] SFB1202 bin 17 slack water against NOAA: %d slacks, RMS %.2f min, worst %.0f min\n", n,
                rms, worst);
    // 1.13 min RMS, worst 4 min when written
    EXPECT_LT(rms, 2.0);
    EXPECT_LE(worst, 6.0);
    fs::remove_all(dir);
}

// ---------------------------------------------------------------------------
// Formats.

TEST(PredictFormats, CsvJsonTextAndIcsCarryTheSameEvents) {
    const fs::path dir = bundledFolder("predict-formats");
    const std::vector<std::string> base = {"boston", "--from", "2026-12-13", "--to", "2026-12-19"};
    auto run = [&](const std::string& format) {
        std::vector<std::string> a = base;
        a.insert(a.end(), {"--format", format});
        PredictRun r = predict(dir, a);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    };
    const json events = json::parse(run("json"));
    ASSERT_GE(events.size(), 26u);
    for (const json& e : events) {
        EXPECT_EQ(e["station"], "8443970.TID");
        EXPECT_EQ(e["name"], "BOSTON, MA");
        EXPECT_EQ(e["unit"], "m");
        EXPECT_TRUE(e["event"] == "high" || e["event"] == "low");
    }
    // highs and lows alternate at Boston
    for (size_t i = 1; i < events.size(); ++i) EXPECT_NE(events[i]["event"], events[i - 1]["event"]);

    const auto csv = parseCsv(run("csv"));
    ASSERT_EQ(csv.size(), events.size() + 1);
    EXPECT_EQ(csv[0], (std::vector<std::string>{"station", "name", "time", "event", "value", "unit"}));
    for (size_t i = 0; i < events.size(); ++i) {
        ASSERT_EQ(csv[i + 1].size(), 6u);
        EXPECT_EQ(csv[i + 1][1], "BOSTON, MA");  // a comma inside, quoted
        EXPECT_EQ(csv[i + 1][2], events[i]["time"]);
        EXPECT_EQ(csv[i + 1][3], events[i]["event"]);
        // the same printed value: JSON rounds as CSV does
        EXPECT_EQ(std::stod(csv[i + 1][4]), events[i]["value"].get<double>());
    }

    // text: a head, then one aligned line per event
    const std::string text = run("text");
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line.rfind("BOSTON, MA", 0), 0u);
    std::getline(lines, line);
    EXPECT_EQ(line, "2026-12-13 to 2026-12-19, times in local time (America/New_York), heights in m");
    std::getline(lines, line);
    size_t n = 0;
    for (; std::getline(lines, line); ++n) {
        ASSERT_LT(n, events.size());
        const std::string iso = events[n]["time"];
        EXPECT_EQ(line.substr(0, 10), iso.substr(0, 10));
        EXPECT_EQ(line.substr(14, 9), iso.substr(11, 5) + " EST") << line;
        EXPECT_EQ(line.substr(23, 22),
                  "  " + std::string(events[n]["event"] == "high" ? "High" : "Low ") + std::string(16, ' '))
            << line;
        // centimetres here, millimetres in JSON
        EXPECT_NEAR(std::stod(line.substr(45)), events[n]["value"].get<double>(), 0.0051) << line;
        EXPECT_EQ(line.substr(line.size() - 2), " m") << line;
    }
    EXPECT_EQ(n, events.size());

    // iCalendar: read by libical, checked against RFC 5545's restrictions,
    // one event per high and low at the same instants
    const std::string ics = run("ics");
    for (size_t at = 0; (at = ics.find('\n', at)) != std::string::npos; ++at) EXPECT_EQ(ics[at - 1], '\r');
    icalcomponent* calendar = icalparser_parse_string(ics.c_str());
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(icalcomponent_isa(calendar), ICAL_VCALENDAR_COMPONENT);
    EXPECT_EQ(icalrestriction_check(calendar), 1);
    EXPECT_EQ(icalcomponent_count_errors(calendar), 0);
    size_t i = 0;
    std::set<std::string> uids;
    for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e;
         e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT), ++i) {
        ASSERT_LT(i, events.size());
        const icaltimetype start = icalcomponent_get_dtstart(e);
        EXPECT_TRUE(icaltime_is_utc(start));
        const Instant expected = parseIso(events[i]["time"]);
        EXPECT_EQ(static_cast<long long>(icaltime_as_timet(start)) / 60, expected.utcMinute);
        const std::string summary = icalcomponent_get_summary(e);
        EXPECT_EQ(summary.rfind(events[i]["event"] == "high" ? "High " : "Low ", 0), 0u) << summary;
        EXPECT_NE(summary.find("BOSTON, MA"), std::string::npos);
        uids.insert(icalcomponent_get_uid(e));
    }
    EXPECT_EQ(i, events.size());
    EXPECT_EQ(uids.size(), events.size());
    icalcomponent_free(calendar);
    fs::remove_all(dir);
}

TEST(PredictFormats, LevelCrossingsSeriesAndGivenTimes) {
    const fs::path dir = bundledFolder("predict-level");
    // --level: alternate rising and falling through the level, at the level
    PredictRun r =
        predict(dir, {"8443970", "--from", "2026-12-13", "--to", "2026-12-14", "--level", "1.5", "--format", "json"});
    ASSERT_EQ(r.status, 0) << r.err;
    json crossings = json::parse(r.out);
    ASSERT_GE(crossings.size(), 7u);
    for (size_t i = 0; i < crossings.size(); ++i) {
        EXPECT_NEAR(crossings[i]["value"].get<double>(), 1.5, 1e-6);
        if (i > 0) {
            EXPECT_NE(crossings[i]["event"], crossings[i - 1]["event"]);
        }
    }
    // --units english: the same instants, the level in feet
    r = predict(dir, {"8443970", "--from", "2026-12-13", "--to", "2026-12-14", "--level", "4.92126", "--units",
                      "english", "--format", "json"});
    const json feet = json::parse(r.out);
    ASSERT_EQ(feet.size(), crossings.size());
    for (size_t i = 0; i < feet.size(); ++i) {
        EXPECT_EQ(feet[i]["unit"], "ft");
        EXPECT_LE(std::llabs(parseIso(feet[i]["time"]).utcMinute - parseIso(crossings[i]["time"]).utcMinute), 1);
    }
    // --every 30: a value and a rate every half hour of both days, local clock
    r = predict(dir, {"8443970", "--from", "2026-12-13", "--to", "2026-12-14", "--every", "30", "--format", "csv"});
    const auto csv = parseCsv(r.out);
    ASSERT_EQ(csv.size(), 1 + 96u);
    EXPECT_EQ(csv[1][2], "2026-12-13T00:00-05:00");
    EXPECT_EQ(csv[96][2], "2026-12-14T23:30-05:00");
    EXPECT_EQ(csv[0][6], "rate_unit");
    EXPECT_EQ(csv[1][6], "m/h");
    // --at in local daylight time: 12:00 EDT is 11:00 EST
    r = predict(dir, {"8443970", "--from", "2026-07-01", "--to", "2026-07-07", "--at", "2026-07-03 12:00",
                      "2026-07-04 00:00", "--format", "json"});
    const json local = json::parse(r.out);
    r = predict(dir, {"8443970", "--from", "2026-07-01", "--to", "2026-07-07", "--time", "standard", "--at",
                      "2026-07-03 11:00", "--format", "json"});
    const json standard = json::parse(r.out);
    ASSERT_EQ(local.size(), 2u);
    EXPECT_EQ(local[0]["time"], "2026-07-03T12:00-04:00");
    EXPECT_EQ(standard[0]["time"], "2026-07-03T11:00-05:00");
    for (const char* k : {"value", "rate", "acceleration"}) EXPECT_EQ(local[0][k], standard[0][k]) << k;
    EXPECT_EQ(local[0]["acceleration_unit"], "m/h^2");
    EXPECT_EQ(local[0]["rate_unit"], "m/h");
    fs::remove_all(dir);
}

TEST(PredictFormats, AllStationsInOneOutputWithAStationColumnEqualTheSingleRuns) {
    const fs::path dir = bundledFolder("predict-all");
    PredictRun all = predict(dir, {"--all", "--from", "2026-12-13", "--to", "2026-12-20", "--format", "csv"});
    ASSERT_EQ(all.status, 0) << all.err;
    const auto rows = parseCsv(all.out);
    std::string expected = "station,name,time,event,value,unit\r\n";
    // in the order of STALIST.T&C
    for (const auto& s : parseStationList(readFile(dir / "STALIST.T&C"))) {
        PredictRun one = predict(dir, {s.fileName, "--from", "2026-12-13", "--to", "2026-12-20", "--format", "csv"});
        expected += one.out.substr(one.out.find("\r\n") + 2);
    }
    EXPECT_EQ(all.out, expected);
    std::set<std::string> stations;
    for (size_t i = 1; i < rows.size(); ++i) stations.insert(rows[i][0]);
    EXPECT_EQ(stations.size(), kBundled.size());
    fs::remove_all(dir);
}

// ---------------------------------------------------------------------------
// Errors.

TEST(PredictErrors, OneLineOnStderrExitTwoAndNothingOnStdout) {
    const fs::path dir = bundledFolder("predict-errors");
    const std::vector<std::vector<std::string>> cases = {
        {"NOWHERE"},
        {"boston", "--from", "2026-02-30"},
        {"boston", "--from", "13/12/2026"},
        {"boston", "--from", "2026-12-13", "--to", "2028-04-06"},
        {"boston", "--from", "2026-12-13", "--to", "2026-12-12"},
        {"boston", "--level", "high"},
        {"boston", "--level", "nan"},
        {"boston", "--every", "0"},
        {"boston", "--at", "2026-12-13 25:00"},
        {"boston", "--at", "2028-01-01 00:00"},
        {"boston", "--from", "2026-03-08", "--at", "2026-03-08 02:30"},
        {"boston", "--format", "xml"},
        {"boston", "--time", "solar"},
        {"boston", "--every", "60", "--format", "ics"},
        {"boston", "--nodal", "yearly"},
        {"boston", "--events", "--level", "1"},
        {"boston", "extra"},
        {},
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const auto& a : args) shown += a + " ";
        PredictRun r = predict(dir, args);
        EXPECT_EQ(r.status, 2) << shown;
        EXPECT_EQ(r.out, "") << shown;
        EXPECT_EQ(r.err.rfind("selko predict: ", 0), 0u) << shown << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << shown << r.err;
    }
    // a file that is there but is not a station: a fault in the data, exit 1
    for (const char* notAStation : {"STALIST.T&C", "stalist.t&c"}) {
        PredictRun bad = predict(dir, {notAStation});
        EXPECT_EQ(bad.status, 1) << notAStation;
        EXPECT_EQ(bad.out, "");
        EXPECT_EQ(bad.err.rfind("selko predict: station file STALIST.T&C", 0), 0u) << bad.err;
    }
    // a text that names several stations: all of them listed
    PredictRun r = predict(dir, {", FL"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("names 2 stations"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("PENSACOLA, FL"), std::string::npos);
    EXPECT_NE(r.err.find("KEY WEST, FL"), std::string::npos);
    // the same station by file name, NOS id and text
    const std::string byId = predict(dir, {"8443970", "--today", "2026-12-13"}).out;
    EXPECT_EQ(predict(dir, {"8443970.tid", "--today", "2026-12-13"}).out, byId);
    EXPECT_EQ(predict(dir, {"Boston", "--today", "2026-12-13"}).out, byId);
    EXPECT_NE(byId.find("2026-12-13 to 2026-12-19"), std::string::npos);
    fs::remove_all(dir);
}

TEST(PredictErrors, AFullDiskOrAClosedPipeIsNeverSuccess) {
    const fs::path dir = bundledFolder("predict-write");
    const std::vector<std::string> big = {"--all",   "--from", "2026-01-01", "--to", "2026-02-28",
                                          "--every", "5",      "--format",   "csv"};
    PredictRun full = predict(dir, {"boston"}, "> /dev/full");
    EXPECT_NE(full.status, 0);
    EXPECT_NE(full.err.find("cannot write"), std::string::npos) << full.err;
    full = predict(dir, big, "> /dev/full");
    EXPECT_NE(full.status, 0);
    // the reader goes away after one byte: the program ends quietly, by
    // SIGPIPE, as a Unix filter does (the shell's status 128 + 13)
    PredictRun pipe = predict(dir, big, "| head -c 1 > /dev/null; exit ${PIPESTATUS[0]}");
    EXPECT_EQ(pipe.status, 128 + SIGPIPE);
    EXPECT_EQ(pipe.err, "");
    fs::remove_all(dir);
}

// A station whose amplitudes add up to more than a number holds loads, but
// nothing can be predicted from it: exit 1 naming its file, no value on
// standard output (never "inf"), and --all leaves it out and goes on.
TEST(PredictErrors, AStationThatOverflowsIsRefusedNotPrintedAsInfinity) {
    const fs::path dir = bundledFolder("predict-overflow");
    std::string text = readFile(dir / "8443970.TID");
    // the first two amplitudes (M2, S2): each the largest double
    for (const std::string line : {" 1.371    324.2", " 0.208    356.2"}) {
        ASSERT_NE(text.find(line), std::string::npos) << line;
        text.replace(text.find(line), 6, "1.7976931348623157E+308,");
    }
    text.replace(text.find("(8443970.TID )"), 14, "(HUGE.TID    )");
    writeFile(dir / "HUGE.TID", text);
    // Boston's list line, renamed.
    std::string list = readFile(dir / "STALIST.T&C");
    std::string line = list.substr(list.find("\"BOSTON"));
    line = line.substr(0, line.find('\n') + 1);
    line.replace(1, 6, "HUGE  ");
    line.replace(line.find("8443970.TID "), 12, "HUGE.TID    ");
    writeFile(dir / "STALIST.T&C", list + line);
    for (const char* format : {"text", "csv", "json", "ics"}) {
        const PredictRun r = predict(dir, {"HUGE.TID", "--from", "2026-12-13", "--format", format});
        EXPECT_EQ(r.status, 1) << format;
        EXPECT_EQ(r.out, "") << format;
        EXPECT_NE(r.err.find("HUGE.TID"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("overflow"), std::string::npos) << r.err;
    }
    const PredictRun all = predict(dir, {"--all", "--from", "2026-12-13", "--to", "2026-12-13", "--format", "csv"});
    EXPECT_EQ(all.status, 1);
    EXPECT_NE(all.err.find("HUGE.TID: left out"), std::string::npos) << all.err;
    EXPECT_EQ(all.out.find("HUGE"), std::string::npos);
    EXPECT_EQ(all.out.find("inf"), std::string::npos);
    EXPECT_NE(all.out.find("8443970.TID"), std::string::npos);
    fs::remove_all(dir);
}

// --nodal year: the events equal menu A's under the same option, across a
// year end, where the factor sets change at 1 January 0 h.
TEST(PredictDialogue, NodalYearEventsEqualMenuAUnderTheSameOption) {
    const fs::path dir = bundledFolder("predict-nodal");
    const std::string file = "9447130.TID";
    fs::copy_file(dir / file, dir / "DEFAULT.TID", fs::copy_options::overwrite_existing);
    runSelko(dir, kPassTitle + "N\r" + "x" + "J\rF\rOUT.TXT\r" + "F\r2026/12/13\r2027/02/28\rA\rY\r\r",
             {"--today", "2026-12-13", "--nodal", "year"});
    std::vector<TableEntry> table = readHighsAndLows(readFile(dir / "OUT.TXT"), julianOf("2026/12/13"));
    std::erase_if(table, [](const TableEntry& e) { return e.minute >= 78 * 1440; });
    ASSERT_GT(table.size(), 250u);
    PredictRun r = predict(dir, {file, "--events", "--from", "2026-12-13", "--to", "2027-02-28", "--time", "standard",
                                 "--format", "json", "--nodal", "year"});
    ASSERT_EQ(r.status, 0) << r.err;
    expectEventsAreTheTable(json::parse(r.out), table, true);
    // And they differ from the interval convention's somewhere (2027's
    // factors are not late January's).
    PredictRun interval = predict(dir, {file, "--events", "--from", "2026-12-13", "--to", "2027-02-28", "--time",
                                        "standard", "--format", "json", "--nodal", "interval"});
    EXPECT_NE(interval.out, r.out);
}

// Pictures through predict: the station found by its search text, the
// picture the same bytes as `selko graph` draws from its file.
TEST(PredictFormats, PicturesAreTheGraphsOfTheStationFound) {
    const fs::path dir = bundledFolder("predict-picture");
    for (const std::string format : {"png", "svg"}) {
        PredictRun viaPredict = predict(
            dir, {"boston", "--format", format, "--from", "2026-08-15", "--to", "2026-08-21", "-o", "P." + format});
        ASSERT_EQ(viaPredict.status, 0) << viaPredict.err;
        const std::string cmd = "cd " + shellQuoted(dir.string()) + " && " + shellQuoted(SELKO_BINARY) +
                                " graph 8443970.TID --format " + format + " --from 2026-08-15 --to 2026-08-21 -o G." +
                                format;
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        const std::string a = readFile(dir / ("P." + format)), b = readFile(dir / ("G." + format));
        EXPECT_GT(a.size(), 1000u);
        EXPECT_EQ(a, b) << format;
    }
    // A search text that names no station is refused as for the other formats.
    PredictRun none = predict(dir, {"atlantis", "--format", "png", "-o", "X.png"});
    EXPECT_EQ(none.status, 2);
    EXPECT_FALSE(fs::exists(dir / "X.png"));
}

// --sun-moon: sunrise, sunset and the moon's phases among the events, in the
// same clock; the tide events stay exactly as without it.
TEST(PredictFormats, SunAndMoonAmongTheEvents) {
    const fs::path dir = bundledFolder("predict-sky");
    const std::vector<std::string> week = {"boston", "--from", "2026-08-15", "--to", "2026-08-21", "--format", "csv"};
    PredictRun plain = predict(dir, week);
    std::vector<std::string> withSky = week;
    withSky.push_back("--sun-moon");
    PredictRun sky = predict(dir, withSky);
    ASSERT_EQ(sky.status, 0) << sky.err;
    const auto plainRows = parseCsv(plain.out), skyRows = parseCsv(sky.out);
    std::vector<std::vector<std::string>> tides;
    int sunrises = 0, sunsets = 0;
    std::string firstQuarter;
    for (const auto& row : skyRows) {
        ASSERT_EQ(row.size(), 6u);
        if (row[3] == "sunrise") {
            ++sunrises;
            EXPECT_TRUE(row[4].empty() && row[5].empty());
            EXPECT_GE(row[2].substr(11, 5), "05:45") << row[2];  // Boston in mid-August, EDT
            EXPECT_LE(row[2].substr(11, 5), "06:05") << row[2];
        } else if (row[3] == "sunset") {
            ++sunsets;
            EXPECT_GE(row[2].substr(11, 5), "19:30") << row[2];
            EXPECT_LE(row[2].substr(11, 5), "19:55") << row[2];
        } else if (row[3] == "first_quarter") {
            firstQuarter = row[2];
        } else {
            tides.push_back(row);
        }
    }
    EXPECT_EQ(sunrises, 7);
    EXPECT_EQ(sunsets, 7);
    // The first quarter of 2026-08-20 02:46 UTC, in Boston's summer time.
    EXPECT_EQ(firstQuarter, "2026-08-19T22:46-04:00");
    EXPECT_EQ(tides, plainRows);
    // Only with --events.
    withSky.push_back("--every");
    withSky.push_back("60");
    EXPECT_EQ(predict(dir, withSky).status, 2);
}
