// Subordinate stations as the official tables compute them: each event the
// reference station's, moved by the offset of its kind and scaled by its
// ratio (or raised by its fixed difference), checked against the
// reference's own events moved and scaled here by hand, at catalogue
// stations of each kind (tide ratio, tide fixed difference, currents with
// slack offsets, subordinates in another zone than their reference).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver.h"
#include "graph/graph.h"
#include "predict/rows.h"
#include "station/stationfile.h"
#include "station/subordinate.h"

namespace selko::test {
namespace {

namespace fs = std::filesystem;

const fs::path kCatalogue = SELKO_CATALOGUE_DIR;

Station loadFrom(const fs::path& dir, const std::string& file) {
    const auto bytes = readFileBytes(dir / file);
    EXPECT_TRUE(bytes) << dir / file;
    return readStationData(bytes.value_or(""), file);
}

predict::Request eventsRequest(const CivilDate& first, int days) {
    predict::Request r;
    r.first = first;
    r.startJulianDate = julianDateOf(first);
    r.last = predict::civilFromJulian(r.startJulianDate + days - 1);
    r.days = days;
    r.time = TimeMode::Utc;
    return r;
}

// One number of an OFFSETS= record, read here without the program's parser.
double field(const std::string& record, const std::string& key) {
    const size_t at = record.find(" " + key + "=");
    EXPECT_NE(at, std::string::npos) << key << " in " << record;
    return at == std::string::npos ? NAN : std::strtod(record.c_str() + at + key.size() + 2, nullptr);
}

std::string printed(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.3f", v);
    return std::string(b) == "-0.000" ? "0.000" : b;
}

struct Expected {
    long long utcSecond;  // the listed minute, as seconds since 1970 UTC
    EventKind kind;
    std::string value;
    bool operator==(const Expected&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Expected& e) {
    return o << e.utcSecond << " kind " << static_cast<int>(e.kind) << " " << e.value;
}

// The reference's events (a day wider on either side) moved and scaled by
// the offsets by hand, those whose own instant falls in the subordinate's
// days, against what the subordinate lists.
struct Case {
    const char* file;
    const char* kind;  // what the case is there for
};

// The case's name in the test's: its file ("1611401_TID").
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = info.param.file;
    for (char& ch : name)
        if (ch == '.') ch = '_';
    return name;
}

class SubordinateEvents : public ::testing::TestWithParam<Case> {};

TEST_P(SubordinateEvents, AreTheReferencesMovedAndScaledToTheMinuteAndValue) {
    const Case c = GetParam();
    const ReferenceFinder references(kCatalogue);
    const Station sub = loadFrom(kCatalogue, c.file);
    const std::string record = sub.record("OFFSETS");
    ASSERT_FALSE(record.empty()) << c.file;
    const std::shared_ptr<const Station> ref = references.find(sub.record("REFERENCE"), c.file);
    ASSERT_TRUE(ref);

    // Over the change to daylight saving time in North America (8 March).
    const CivilDate first{2026, 3, 5};
    constexpr int kDays = 7;
    const predict::StationRows subRows = predict::computeRows(eventsRequest(first, kDays), sub, &references);
    // The reference's heights in the subordinate's unit (Boston's bundled
    // file is in metres, its subordinates in feet), as --units gives them.
    predict::Request refRequest = eventsRequest(CivilDate{2026, 3, 4}, kDays + 2);
    if (sub.isTide()) refRequest.metric = sub.isMetric();
    const predict::StationRows refRows = predict::computeRows(refRequest, *ref, &references);
    const long long subOrigin = *subRows.clock.secondOfUtc(0), refOrigin = *refRows.clock.secondOfUtc(0);
    const double fromUtc = subRows.clock.hoursOfMidnight(first) * 3600 - static_cast<double>(subOrigin);
    const double toUtc = fromUtc + kDays * 86400.0;

    const bool current = record.find("kind=current") != std::string::npos;
    const bool ratio = record.find("height_type=ratio") != std::string::npos;
    // A fixed difference in its unit, in the station's (feet or metres).
    const double unit = record.find("height_unit=ft") != std::string::npos ? 0.3048 : 1.0;
    const double toStation = sub.isMetric() ? unit : unit / 0.3048;
    std::vector<Expected> expected;
    std::set<EventKind> kinds;
    for (const predict::Row& row : refRows.rows) {
        double minutes = 0, scale = 1, add = 0;
        switch (*row.kind) {
            case EventKind::High:
            case EventKind::Low: {
                const bool high = *row.kind == EventKind::High;
                minutes = field(record, high ? "time_high" : "time_low");
                const double h = field(record, high ? "height_high" : "height_low");
                (ratio ? scale : add) = ratio ? h : h * toStation;
                break;
            }
            case EventKind::MaxFlood:
            case EventKind::MinFlood:
                minutes = field(record, "flood_time");
                scale = field(record, "flood_speed_ratio");
                break;
            case EventKind::MaxEbb:
            case EventKind::MinEbb:
                minutes = field(record, "ebb_time");
                scale = field(record, "ebb_speed_ratio");
                break;
            case EventKind::SlackBeforeFlood: minutes = field(record, "slack_before_flood"); break;
            case EventKind::SlackBeforeEbb: minutes = field(record, "slack_before_ebb"); break;
            default: FAIL() << "an event of another kind";
        }
        // Whole minutes: a listed minute moved stays a listed minute.
        ASSERT_EQ(minutes, std::round(minutes)) << record;
        const double instant = row.hours * 3600 - static_cast<double>(refOrigin) + minutes * 60;
        if (instant < fromUtc || instant >= toUtc) continue;
        const long long listed = row.second - refOrigin + static_cast<long long>(minutes) * 60;
        // Slack water is no current at all, whatever the ratio.
        const double value = current && row.at.value == 0 ? 0 : row.at.value * scale + add;
        expected.push_back({listed, *row.kind, printed(value)});
        kinds.insert(*row.kind);
    }
    std::stable_sort(expected.begin(), expected.end(),
                     [](const Expected& a, const Expected& b) { return a.utcSecond < b.utcSecond; });
    std::vector<Expected> got;
    for (const predict::Row& row : subRows.rows)
        got.push_back({row.second - subOrigin, *row.kind, printed(row.at.value)});
    EXPECT_EQ(got, expected) << c.file << " (" << c.kind << ") from " << ref->dataFileName;
    EXPECT_GE(expected.size(), current ? 40u : 18u);
    EXPECT_GE(kinds.size(), current ? 4u : 2u) << "every kind of event is moved";
}

// Tide ratio (reference with an ID= line, and one that comes with the
// program without; Adak's on Nome's, an hour apart), tide fixed differences
// in another zone than the reference (Vancouver's on Sitka's), currents with
// slack offsets (in the reference's zone, in Vancouver's on Los Angeles's,
// and an hour apart).
INSTANTIATE_TEST_SUITE_P(Catalogue, SubordinateEvents,
                         ::testing::Values(Case{"1611401.TID", "tide ratio"},
                                           Case{"8443838.TID", "tide ratio on Boston, which has no ID= line"},
                                           Case{"9462144.TID", "tide ratio, an hour's zone apart"},
                                           Case{"8218361.TID", "tide fixed, another zone"},
                                           Case{"ACT0101.CUR", "current with slacks"},
                                           Case{"PCT1411.CUR", "current with slacks, another zone name"},
                                           Case{"ACT8291.CUR", "current with slacks, an hour's zone apart"}),
                         caseName);

// Between events the curve is the reference's with the corrections carried
// from one event to the next: it passes through every event (a tide's highs
// and lows stay its turns), it has no jump anywhere, and a level is crossed
// where the curve has that value.
class SubordinateCurve : public ::testing::TestWithParam<Case> {};

TEST_P(SubordinateCurve, PassesThroughTheEventsWithoutAJump) {
    const Case c = GetParam();
    const ReferenceFinder references(kCatalogue);
    const Station sub = loadFrom(kCatalogue, c.file);
    const std::optional<SubordinateLink> link = subordinateLinkOf(sub);
    ASSERT_TRUE(link);
    const auto ref = references.find(link->referenceId, c.file);
    constexpr int kDays = 7;
    const Forecast f(sub, ref.get(), &link->offsets, julianDateOf(CivilDate{2026, 3, 5}), kDays, NodalConvention::year);
    ASSERT_TRUE(f.subordinate());
    const double end = 24.0 * kDays;
    std::vector<Event> extremes = f.extremes(0, end);
    std::vector<Event> events = extremes;
    if (!sub.isTide()) {
        const std::vector<Event> slacks = f.crossings(extremes, 0, 0, end, true);
        ASSERT_GE(slacks.size(), 20u);
        events.insert(events.end(), slacks.begin(), slacks.end());
    }
    size_t inside = 0;
    for (const Event& e : events) {
        if (e.time < 0 || e.time > end) continue;
        ++inside;
        const Evaluation at = f.evaluate(e.time);
        EXPECT_NEAR(at.value, e.value, 1e-6) << c.file << " event at " << e.time << " h";
        if (sub.isTide()) {
            EXPECT_NEAR(at.rate, 0, 1e-3) << "a high or low is a turn of the curve, at " << e.time;
        }
    }
    EXPECT_GE(inside, sub.isTide() ? 18u : 50u);

    // Every minute: no step larger than the rate on either side allows.
    double largest = 0;
    Evaluation before = f.evaluate(0);
    for (int minute = 1; minute <= kDays * 1440; ++minute) {
        const Evaluation now = f.evaluate(minute / 60.0);
        const double step = std::fabs(now.value - before.value);
        const double allowed = std::max(std::fabs(now.rate), std::fabs(before.rate)) / 60 * 1.05 + 1e-4;
        ASSERT_LE(step, allowed) << c.file << " at minute " << minute;
        largest = std::max(largest, step);
        before = now;
    }
    EXPECT_GT(largest, 0.001) << "the curve moves";

    // A level between the lowest and highest event is crossed where the
    // curve holds it.
    double low = 1e9, high = -1e9;
    for (const Event& e : extremes) {
        low = std::min(low, e.value);
        high = std::max(high, e.value);
    }
    const double level = low + 0.4 * (high - low);
    const std::vector<Event> crossings = f.crossings(extremes, level, 0, end, false);
    EXPECT_GE(crossings.size(), 10u);
    for (const Event& e : crossings) EXPECT_NEAR(f.evaluate(e.time).value, level, 1e-5) << e.time;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, SubordinateCurve,
                         ::testing::Values(Case{"1611401.TID", "tide ratio"},
                                           Case{"9462144.TID", "tide ratio, an hour's zone apart"},
                                           Case{"8218361.TID", "tide fixed, another zone"},
                                           Case{"ACT0101.CUR", "current with slacks"},
                                           Case{"PCT1411.CUR", "current with slacks, another zone"}),
                         caseName);

// --every lists the same curve: its values are the curve's at each minute.
TEST(SubordinateSeries, EveryListsTheCurve) {
    const ReferenceFinder references(kCatalogue);
    const Station sub = loadFrom(kCatalogue, "1611401.TID");
    predict::Request r = eventsRequest(CivilDate{2026, 3, 5}, 2);
    r.what = predict::What::Every;
    r.everyMinutes = 10;
    const predict::StationRows rows = predict::computeRows(r, sub, &references);
    ASSERT_EQ(rows.rows.size(), 2u * 144);
    const auto link = subordinateLinkOf(sub);
    const auto ref = references.find(link->referenceId, "1611401.TID");
    const Forecast f(sub, ref.get(), &link->offsets, r.startJulianDate, 2, NodalConvention::year);
    for (const predict::Row& row : rows.rows) EXPECT_EQ(row.at, f.evaluate(row.second / 3600.0)) << row.second;
    // ... and differs from the approximation of the file's 41 lines.
    const Predictor own(sub, r.startJulianDate, 2, NodalConvention::year);
    double differ = 0;
    for (const predict::Row& row : rows.rows)
        differ = std::max(differ, std::fabs(row.at.value - own.evaluate(row.second / 3600.0).value));
    EXPECT_GT(differ, 0.01);
}

// Subordinates of one run share their references' events (predict --all):
// a year of events and hourly values, tides in either unit and currents,
// are the same rows with the shared events as without them, also when the
// shared windows have been pushed out by others and searched again.
TEST(SubordinateSeries, SharedReferenceEventsChangeNothing) {
    const ReferenceFinder references(kCatalogue);
    // 9414305 on the bundled 9414290 (metric), 8724557 on 8724580, two
    // currents on PUG1640, and again the first after the others.
    const std::vector<std::string> files = {"9414305.TID", "8724557.TID", "PCT1401.CUR", "PCT1411.CUR", "9414305.TID"};
    ReferenceEventCache shared;
    for (const predict::What what : {predict::What::Events, predict::What::Every}) {
        predict::Request r = eventsRequest(CivilDate{2026, 1, 1}, 365);
        r.nodal = NodalConvention::year;
        r.what = what;
        for (const std::string& file : files) {
            for (const std::optional<bool> metric : {std::optional<bool>{true}, std::optional<bool>{false}}) {
                r.metric = metric;
                const Station sub = loadFrom(kCatalogue, file);
                ASSERT_TRUE(subordinateLinkOf(sub)) << file;
                const predict::StationRows alone = predict::computeRows(r, sub, &references);
                const predict::StationRows sharing = predict::computeRows(r, sub, &references, &shared);
                ASSERT_EQ(alone.rows.size(), sharing.rows.size()) << file;
                ASSERT_GT(alone.rows.size(), 700u) << file;
                for (size_t i = 0; i < alone.rows.size(); ++i) {
                    EXPECT_EQ(alone.rows[i].second, sharing.rows[i].second) << file << " " << i;
                    EXPECT_EQ(alone.rows[i].kind, sharing.rows[i].kind) << file << " " << i;
                    EXPECT_EQ(alone.rows[i].at, sharing.rows[i].at) << file << " " << i;
                }
            }
        }
    }
}

// A file without REFERENCE= and OFFSETS= is predicted from its own 41 lines,
// as before: the subordinate's file with those lines taken out lists the
// Predictor's own extremes.
TEST(SubordinateSeries, WithoutOffsetsTheFilesOwnConstants) {
    Station plain = loadFrom(kCatalogue, "1611401.TID");
    std::erase_if(plain.records, [](const auto& r) { return r.first == "REFERENCE" || r.first == "OFFSETS"; });
    ASSERT_FALSE(subordinateLinkOf(plain));
    predict::Request r = eventsRequest(CivilDate{2026, 3, 5}, 3);
    // The working folder has no references at all: none is looked for.
    const predict::StationRows rows = predict::computeRows(r, plain);
    const Predictor own(plain, r.startJulianDate, 3, NodalConvention::year);
    std::vector<std::pair<double, double>> expected, got;
    const double from = rows.clock.hoursOfMidnight(r.first), to = from + 72;
    for (const Event& e : findExtremes(own, from, to))
        if (e.time >= from && e.time < to) expected.emplace_back(e.time, e.value);
    for (const predict::Row& row : rows.rows) got.emplace_back(row.hours, row.at.value);
    EXPECT_EQ(got, expected);
}

// A subordinate whose reference is not there, or cannot be read, is an
// error that names the reference: never the 41 lines' approximation.
TEST(SubordinateErrors, MissingOrUnreadableReferenceIsNamed) {
    const fs::path dir = makeTempDir("subordinate");
    fs::copy_file(kCatalogue / "1611401.TID", dir / "1611401.TID");
    const Station sub = loadFrom(dir, "1611401.TID");
    const predict::Request r = eventsRequest(CivilDate{2026, 3, 5}, 1);
    const ReferenceFinder none(dir);
    try {
        predict::computeRows(r, sub, &none);
        FAIL() << "computed without its reference";
    } catch (const SubordinateError& e) {
        EXPECT_NE(e.message.find("noaa/1611400"), std::string::npos) << e.message;
        EXPECT_NE(e.message.find("1611401.TID"), std::string::npos) << e.message;
    }
    // Indexed, but the file is not a station file.
    writeFile(dir / "STALIST.IDX", "1611400.TID\tnoaa/1611400\tNawiliwili, HI\t\t\t\t\n");
    writeFile(dir / "1611400.TID", "not a station\n");
    const ReferenceFinder broken(dir);
    try {
        predict::computeRows(r, sub, &broken);
        FAIL() << "computed from an unreadable reference";
    } catch (const SubordinateError& e) {
        EXPECT_NE(e.message.find("noaa/1611400"), std::string::npos) << e.message;
        EXPECT_NE(e.message.find("1611400.TID"), std::string::npos) << e.message;
    }
    // Offsets that are not a record.
    Station bad = sub;
    for (auto& [key, value] : bad.records)
        if (key == "OFFSETS") value = "kind=tide time_high=x";
    EXPECT_THROW(subordinateLinkOf(bad), SubordinateError);
}

// Through the program: exit 1, the reference named, nothing listed.
TEST(SubordinateProgram, MissingReferenceExitsOneNamingIt) {
    const fs::path dir = makeTempDir("subordinate-program");
    fs::copy_file(kCatalogue / "PCT1411.CUR", dir / "PCT1411.CUR");
    const std::string cmd = "cd '" + dir.string() + "' && '" + SELKO_BINARY +
                            "' predict PCT1411.CUR --from 2026-03-05 --to 2026-03-05 > out.txt 2> err.txt";
    const int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 1);
    EXPECT_EQ(readFile(dir / "out.txt"), "");
    const std::string err = readFile(dir / "err.txt");
    EXPECT_NE(err.find("noaa/PUG1640"), std::string::npos) << err;
    // With its reference beside it, the same command lists its events.
    fs::copy_file(kCatalogue / "PUG1640.CUR", dir / "PUG1640.CUR");
    writeFile(dir / "STALIST.IDX", "PUG1640.CUR\tnoaa/PUG1640\tx\t\t\t\t\n");
    ASSERT_EQ(std::system(cmd.c_str()), 0) << readFile(dir / "err.txt");
    EXPECT_NE(readFile(dir / "out.txt").find("Slack"), std::string::npos) << readFile(dir / "out.txt");
}

// The picture of a subordinate draws the same events and curve, from its
// reference found beside it, and says so; without the reference it draws
// nothing and names it.
TEST(SubordinateGraph, DrawsTheReferencesEventsMovedAndSaysFromWhat) {
    using namespace std::chrono;
    const fs::path dir = makeTempDir("subordinate-graph");
    fs::copy_file(kCatalogue / "PCT1411.CUR", dir / "PCT1411.CUR");
    // The picture reads its station files in the working folder.
    struct InFolder {
        fs::path old = fs::current_path();
        explicit InFolder(const fs::path& d) { fs::current_path(d); }
        ~InFolder() { fs::current_path(old); }
    };
    std::optional<InFolder> in(std::in_place, dir);
    const graph::GraphRequest request{"PCT1411.CUR", sys_days(2026y / 3 / 5), sys_days(2026y / 3 / 7)};
    try {
        graph::makeStationGraph(request);
        ADD_FAILURE() << "drawn without its reference";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("noaa/PUG1640"), std::string::npos) << e.what();
    }
    fs::copy_file(kCatalogue / "PUG1640.CUR", dir / "PUG1640.CUR");
    writeFile(dir / "STALIST.IDX", "PUG1640.CUR\tnoaa/PUG1640\tx\t\t\t\t\n");
    const graph::StationGraph sg = graph::makeStationGraph(request);
    in.reset();
    const graph::GraphInput& g = sg.input;
    EXPECT_NE(g.notice.find("PUG1640.CUR"), std::string::npos) << g.notice;

    const Station sub = loadFrom(kCatalogue, "PCT1411.CUR");
    const Station ref = loadFrom(kCatalogue, "PUG1640.CUR");
    const auto link = subordinateLinkOf(sub);
    const Forecast f(sub, &ref, &link->offsets, julianDateOf(CivilDate{2026, 3, 5}), 3, NodalConvention::year);
    const std::vector<Event> extremes = f.extremes(0, 72);
    std::vector<double> expected, got;
    for (const Event& e : extremes)
        if (e.time > 0 && e.time <= 72) expected.push_back(g.fromMinute + e.time * 60);
    for (const Event& e : f.crossings(extremes, 0, 0, 72, true))
        if (e.time > 0 && e.time <= 72) expected.push_back(g.fromMinute + e.time * 60);
    std::sort(expected.begin(), expected.end());
    for (const graph::TideEvent& e : g.events) got.push_back(e.minute);
    EXPECT_EQ(got, expected);
    ASSERT_GT(g.samples.size(), 100u);
    for (size_t i = 0; i < g.samples.size(); i += 37)
        EXPECT_NEAR(g.samples[i].value, f.evaluate((g.samples[i].minute - g.fromMinute) / 60).value, 1e-9);
}

}  // namespace
}  // namespace selko::test
