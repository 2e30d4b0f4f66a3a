// selko import-tcd: the whole free harmonics database converted once by the
// real binary into a temporary folder, then checked against the database
// itself (read here with libtcd), the real loader, the station search and
// the meaning of the subordinate stations' offsets.
#include <gtest/gtest.h>
#include <tcd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "SELKOX/selkox.h"
#include "catalog/catalog.h"
#include "driver.h"
#include "import/conversion.h"
#include "import/importtcd.h"
#include "import/naming.h"
#include "predict/rows.h"
#include "station/offsets.h"
#include "station/subordinate.h"

namespace selko::test {
namespace {

namespace fs = std::filesystem;

struct CommandResult {
    int status = -1;
    std::string out;
};

// The output goes to a folder of its own, not to `dir`: the TcdImport tests
// read one import folder side by side, and one of them lists it.
CommandResult runCommand(const fs::path& dir, const std::string& args) {
    const fs::path io = makeTempDir("import-tcd-out");
    const fs::path outPath = io / "command.out";
    const std::string cmd =
        "cd '" + dir.string() + "' && '" + SELKO_BINARY + "' " + args + " > '" + outPath.string() + "' 2>/dev/null";
    const int rc = std::system(cmd.c_str());
    CommandResult r{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, readFile(outPath)};
    fs::remove_all(io);
    return r;
}

// The importer's closing counts, parsed from its output.
struct Summary {
    std::map<std::string, int> converted;  // "tide references", ...
    int twins = 0;
    std::map<std::string, int> refused;  // reason -> count
    int refusedTotal = 0;
};

Summary parseSummary(const std::string& out) {
    Summary s;
    std::istringstream in(out);
    std::smatch m;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("converted ", 0) == 0) {
            static const std::regex kind(R"((\d+) ((tide|current) (references|subordinates)))");
            for (auto it = std::sregex_iterator(line.begin(), line.end(), kind); it != std::sregex_iterator(); ++it)
                s.converted[(*it)[2]] = std::stoi((*it)[1]);
        } else if (std::regex_match(line, m, std::regex(R"(left out (\d+) .*)"))) {
            s.twins = std::stoi(m[1]);
        } else if (std::regex_match(line, m, std::regex(R"(refused (\d+) stations:)"))) {
            s.refusedTotal = std::stoi(m[1]);
        } else if (std::regex_match(line, m, std::regex(R"( +(\d+)  (.+))"))) {
            s.refused[m[2]] = std::stoi(m[1]);
        }
    }
    return s;
}

// One database record, read here independently of the importer.
struct DbStation {
    int number = 0;
    bool reference = true;
    int referenceNumber = -1;
    std::string id, zone, units;
    double zoneOffset = 0, datumOffset = 0;
    int minDirection = 361, maxDirection = 361;
    std::map<std::string, std::pair<double, double>> constituents;  // name -> amplitude, epoch
    double maxTimeAdd = 0, minTimeAdd = 0, maxLevelAdd = 0, minLevelAdd = 0, maxMultiply = 0, minMultiply = 0;
    int floodBegins = NULLSLACKOFFSET, ebbBegins = NULLSLACKOFFSET;  // [-]HHMM
};

double hhmm(int v) { return (v < 0 ? -1 : 1) * (std::abs(v) / 100 + (std::abs(v) % 100) / 60.0); }

std::vector<DbStation> readDatabase(std::map<std::string, double>& speeds) {
    std::vector<DbStation> out;
    std::string file = kDefaultTcdFile;
    if (!open_tide_db(file.data())) return out;
    const DB_HEADER_PUBLIC db = get_tide_db_header();
    for (unsigned j = 0; j < db.constituents; ++j) speeds[get_constituent(j)] = get_speed(j);
    TIDE_RECORD* r = new TIDE_RECORD;
    for (unsigned n = 0; n < db.number_of_records; ++n) {
        read_tide_record(n, r);
        DbStation s;
        s.number = n;
        s.reference = r->header.record_type == REFERENCE_STATION;
        s.referenceNumber = r->header.reference_station;
        s.id = r->station_id;
        s.zone = std::string(get_tzfile(r->header.tzfile)).substr(1);
        s.units = get_level_units(r->level_units);
        s.zoneOffset = hhmm(r->zone_offset);
        s.datumOffset = r->datum_offset;
        s.minDirection = r->min_direction;
        s.maxDirection = r->max_direction;
        for (unsigned j = 0; s.reference && j < db.constituents; ++j)
            if (r->amplitude[j] > 0) s.constituents[get_constituent(j)] = {r->amplitude[j], r->epoch[j]};
        s.maxTimeAdd = hhmm(r->max_time_add);
        s.minTimeAdd = hhmm(r->min_time_add);
        s.maxLevelAdd = r->max_level_add;
        s.minLevelAdd = r->min_level_add;
        s.maxMultiply = r->max_level_multiply;
        s.minMultiply = r->min_level_multiply;
        s.floodBegins = r->flood_begins;
        s.ebbBegins = r->ebb_begins;
        out.push_back(s);
    }
    delete r;
    close_tide_db();
    return out;
}

// Standard offsets of the database's zones (hours east), from the zones'
// definitions, independent of the system's time-zone files.
const std::map<std::string, double> kZoneHours = {
    {"America/New_York", -5},  {"America/Chicago", -6},   {"America/Los_Angeles", -8}, {"America/Juneau", -9},
    {"America/Anchorage", -9}, {"America/Nome", -9},      {"America/Yakutat", -9},     {"America/Adak", -10},
    {"Pacific/Honolulu", -10}, {"Pacific/Johnston", -10}, {"America/Puerto_Rico", -4}, {"America/St_Thomas", -4},
    {"Pacific/Majuro", 12},    {"Pacific/Kwajalein", 12}, {"Pacific/Wake", 12},        {"Pacific/Truk", 10},
    {"Pacific/Yap", 10},       {"Pacific/Saipan", 10},    {"Pacific/Guam", 10},        {"Pacific/Pago_Pago", -11},
    {"Pacific/Midway", -11}};

// Our table's 37 names in the database's spelling.
const std::map<std::string, int> kTableIndex = {
    {"M2", 1},    {"S2", 2},    {"N2", 3},   {"K1", 4},  {"M4", 5},   {"O1", 6},   {"M6", 7},    {"MK3", 8},
    {"S4", 9},    {"MN4", 10},  {"NU2", 11}, {"S6", 12}, {"MU2", 13}, {"2N2", 14}, {"OO1", 15},  {"LDA2", 16},
    {"S1", 17},   {"M1", 18},   {"J1", 19},  {"MM", 20}, {"SSA", 21}, {"SA", 22},  {"MSF", 23},  {"MF", 24},
    {"RHO1", 25}, {"Q1", 26},   {"T2", 27},  {"R2", 28}, {"2Q1", 29}, {"P1", 30},  {"2SM2", 31}, {"M3", 32},
    {"L2", 33},   {"2MK3", 34}, {"K2", 35},  {"M8", 36}, {"MS4", 37}};

double angleDifference(double a, double b) {
    double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360 - d);
}

class TcdImport : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        readConstantTables();
        // The import that the fixture TcdImportOnce made for this ctest run
        // (tests/tcd-import.sh), shared by the five tests; else our own.
        if (const auto shared = fixtureFolder("SELKO_TCD_IMPORT", "import.status")) {
            dir_ = new fs::path(*shared / "stations");
            run_ = new CommandResult{std::stoi(readFile(*shared / "import.status")), readFile(*shared / "import.out")};
        } else {
            dir_ = new fs::path(makeTempDir("import-tcd"));
            run_ = new CommandResult(runCommand(*dir_, "import-tcd"));
        }
        db_ = new std::vector<DbStation>(readDatabase(speeds_));
        const auto list = readStationList_();
        for (const auto& l : list) listed_[l.fileName] = l.line;
    }
    static void TearDownTestSuite() {
        delete dir_;
        delete run_;
        delete db_;
    }
    static std::vector<ListedStation> readStationList_() { return parseStationList(readFile(*dir_ / "STALIST.T&C")); }
    static Station load(const std::string& file) { return readStationData(readFile(*dir_ / file), file); }
    static std::string fileOf(const DbStation& s) {
        return tcdFileStem(s.id) + (s.units == "knots" || s.units == "knots^2" ? ".CUR" : ".TID");
    }

    static fs::path* dir_;
    static CommandResult* run_;
    static std::vector<DbStation>* db_;
    static std::map<std::string, double> speeds_;
    static std::map<std::string, std::string> listed_;  // file name -> list line
};

fs::path* TcdImport::dir_ = nullptr;
CommandResult* TcdImport::run_ = nullptr;
std::vector<DbStation>* TcdImport::db_ = nullptr;
std::map<std::string, double> TcdImport::speeds_;
std::map<std::string, std::string> TcdImport::listed_;

TEST_F(TcdImport, CountsAddUpAndEveryWrittenFileLoads) {
    ASSERT_EQ(run_->status, 0) << run_->out;
    ASSERT_EQ(db_->size(), 5407u);
    const Summary s = parseSummary(run_->out);
    int converted = 0;
    for (const auto& [k, n] : s.converted) converted += n;
    int refused = 0;
    for (const auto& [k, n] : s.refused) refused += n;
    EXPECT_EQ(refused, s.refusedTotal);
    EXPECT_EQ(converted + refused + s.twins, 5407) << run_->out;
    // 1,080 tide references of which only Anchorage has constituents beyond
    // the 37; 940 current references of which 570 have no direction.
    EXPECT_EQ(s.converted.at("tide references"), 1079);
    EXPECT_EQ(s.refused.at("constituents beyond the program's 37"), 1);
    EXPECT_EQ(s.converted.at("current references"), 940 - 570);
    EXPECT_EQ(s.twins, 410);
    EXPECT_GT(s.converted.at("tide subordinates"), 2000);
    EXPECT_GT(s.converted.at("current subordinates"), 800);
    EXPECT_NE(run_->out.find("NOT FOR NAVIGATION"), std::string::npos);

    // One list line per data file; every file 8.3, unique whatever the case,
    // and read to the end by the real loader with finite values.
    std::set<std::string> files, upper;
    for (const auto& e : fs::directory_iterator(*dir_)) {
        const std::string name = e.path().filename().string();
        if (name == "STALIST.T&C" || name == "STALIST.IDX") continue;
        files.insert(name);
        EXPECT_TRUE(upper.insert(upperCase(name)).second) << name;
        EXPECT_TRUE(std::regex_match(name, std::regex(R"([A-Z0-9]{1,8}\.(TID|CUR))"))) << name;
        const Station st = load(name);
        EXPECT_EQ(st.stationName.size(), 77u) << name;
        EXPECT_EQ(st.KTIDTYP == 0, name.ends_with(".TID")) << name;
        EXPECT_TRUE(std::isfinite(st.Z0)) << name;
        for (int k = 1; k <= kConstituents; ++k)
            EXPECT_TRUE(st.stationAmplitude[k] >= 0 && st.stationAmplitude[k] < 100) << name << " " << k;
        EXPECT_FALSE(st.timeZone.empty()) << name;
    }
    EXPECT_EQ(static_cast<int>(files.size()), converted);
    EXPECT_EQ(static_cast<int>(listed_.size()), converted);
    for (const auto& [file, line] : listed_) EXPECT_TRUE(files.count(file)) << line;
}

TEST_F(TcdImport, ReferenceConstantsEqualTheDatabaseOnTheLocalMeridian) {
    int checked = 0;
    for (const DbStation& d : *db_) {
        if (!d.reference) continue;
        const std::string file = fileOf(d);
        if (!listed_.count(file)) {
            // Only Anchorage (extra constituents) and currents without a
            // direction are refused.
            EXPECT_TRUE(d.id == "9455920" || d.maxDirection == 361 || d.minDirection == 361) << d.id;
            continue;
        }
        const Station st = load(file);
        ASSERT_TRUE(kZoneHours.count(d.zone)) << d.zone;
        const double zL = kZoneHours.at(d.zone);
        EXPECT_NEAR(st.Z0, d.datumOffset, 0.0005 + 1e-6) << file;
        for (const auto& [name, ae] : d.constituents) {
            ASSERT_TRUE(kTableIndex.count(name)) << file << " " << name;
            const int k = kTableIndex.at(name);
            EXPECT_NEAR(st.stationAmplitude[k], ae.first, 0.0005 + 1e-6) << file << " " << name;
            const double epoch = ae.second + speeds_.at(name) * (zL - d.zoneOffset);
            EXPECT_LE(angleDifference(st.stationEpoch[k], epoch), 0.05 + 1e-4) << file << " " << name;
        }
        if (d.units != "feet") {
            EXPECT_EQ(st.floodAzimuth, d.maxDirection) << file;
            EXPECT_EQ(st.ebbAzimuth, d.minDirection) << file;
            EXPECT_EQ(st.KTIDTYP, d.units == "knots" ? 1 : 2) << file;
        }
        ++checked;
    }
    EXPECT_EQ(checked, 1079 + 370);
}

TEST_F(TcdImport, SearchShowsTheStationFirst) {
    struct Case {
        const char* text;
        const char* file;
    } cases[] = {{"SEATTLE", "9447130.TID"},
                 {"KEY WEST", "8724580.TID"},
                 {"8443970", "8443970.TID"},
                 {"agate passage", "PUG15011.CUR"}};
    for (const auto& c : cases) {
        const CommandResult r = runCommand(*dir_, std::string("stations '") + c.text + "'");
        EXPECT_EQ(r.status, 0) << c.text;
        std::istringstream in(r.out);
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        ASSERT_FALSE(lines.empty()) << c.text;
        // Within the 15 lines of a browser page.
        bool found = false;
        for (size_t i = 0; i < lines.size() && i < 15; ++i) found = found || lines[i].find(c.file) != std::string::npos;
        EXPECT_TRUE(found) << c.text << "\n" << r.out;
        for (const auto& l : lines) EXPECT_NE(upperCase(l).find(upperCase(c.text)), std::string::npos) << l;
    }
    // Nearest to Seattle's waterfront: Seattle first.
    const CommandResult near = runCommand(*dir_, "stations --near 47.602,-122.339 --count 3");
    EXPECT_EQ(near.status, 0);
    EXPECT_LT(near.out.find("9447130.TID"), near.out.find('\n')) << near.out;
}

TEST_F(TcdImport, BrowserKeyFFindsAStationInAlaskaAndOneInPugetSound) {
    // Menu E, F, the text, then S and the file name: Seattle's highs and lows.
    struct Case {
        const char* text;
        const char* file;
    } cases[] = {{"JUNEAU", "9452210.TID"}, {"tacoma", "9446484.TID"}};
    for (const auto& c : cases) {
        const std::string keys = kPassTitle + " " + "E\r" + "F" + c.text + "\r" + "S" + c.file + "\r" + "A\rN\r";
        const RunResult r = runSelko(*dir_, keys, {"--today", "2026-12-13", "--trace"});
        const auto screens = traceScreens(r.screen);
        bool listed = false, shown = false;
        for (const auto& s : screens) {
            bool header = false, line = false;
            for (const auto& row : s) {
                header =
                    header || row.find("TIDAL CONSTANTS ARE STORED FOR THE FOLLOWING STATIONS") != std::string::npos;
                line = line || row.find(std::string("(") + c.file) != std::string::npos;
            }
            listed = listed || (header && line);
            for (const auto& row : s) shown = shown || (row.find("HIGHS AND LOWS") != std::string::npos && line);
        }
        EXPECT_TRUE(listed) << c.text;
        EXPECT_TRUE(shown) << c.text << "\n" << r.screen.substr(r.screen.size() > 3000 ? r.screen.size() - 3000 : 0);
    }
}

// Extremes of a station over `days` days from 2026-01-01 (hours, value; high
// or flood first), by the engine core, to a few seconds.
struct Event {
    double t, v;
    bool high;
};

std::vector<Event> eventsOf(const Station& st, int days) {
    DateRecord first;
    first.year = 2026;
    first.month = 1;
    first.day = 1;
    julianFromDate(first);
    ElementCoefficients coefficients;
    std::array<std::string, kConstituents + 1> names;
    readConstantTablesCore(coefficients, names);
    AstroElements astro;
    computeAstronomicalElementsCore(coefficients, first.julianDate, first.julianDate + days / 2.0, astro);
    ConstituentFactors f;
    computeConstituentFactorsCore(astro, st.stationAmplitude, st.stationEpoch, st.KTIDTYP, f);
    std::vector<Event> out;
    const double step = 0.25;
    // The scan needs only the sign of the rate at each step: by rotation
    // (FixedStepEvaluator, anchored afresh each day), and exactly where the
    // rotated rate is too near 0 for its bound to tell. The signs, and so the
    // events, are those of an exact evaluation at every step, at a fraction
    // of the cost; the bisection evaluates exactly.
    FixedStepEvaluator rotation(st.Z0, st.KTIDTYP, step);
    long steps = 0;
    auto risingAt = [&](double t) {
        if (steps++ % 96 == 0)
            rotation.anchor(f, t);
        else
            rotation.advance();
        const RateValue rate = rotation.rate(t);
        if (std::fabs(rate.rate) > 4 * rate.bound + 1e-9) return rate.rate > 0;
        double r[4];
        evaluateHeightCore(f, st.Z0, st.KTIDTYP, t, r);
        return r[2] > 0;
    };
    bool wasRising = risingAt(0);
    for (double t = step; t <= days * 24.0; t += step) {
        const bool rising = risingAt(t);
        if (wasRising != rising) {
            double lo = t - step, hi = t;
            for (int i = 0; i < 12; ++i) {
                const double mid = (lo + hi) / 2;
                double m[4];
                evaluateHeightCore(f, st.Z0, st.KTIDTYP, mid, m);
                ((m[2] > 0) == wasRising ? lo : hi) = mid;
            }
            double e[4];
            evaluateHeightCore(f, st.Z0, st.KTIDTYP, (lo + hi) / 2, e);
            const bool high = wasRising;
            // Currents: maximum floods (positive) and ebbs (negative) only.
            if (st.isTide() || (high ? e[1] > 0 : e[1] < 0)) out.push_back({(lo + hi) / 2, e[1], high});
        }
        wasRising = rising;
    }
    return out;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * (v.size() - 1))];
}

// The converted subordinates against what their offsets mean: the
// reference's events, moved by the time offsets (and the zone difference),
// their values scaled by the ratios or moved by the additive offsets.
TEST_F(TcdImport, SubordinatesFollowTheirOffsets) {
    std::map<std::string, std::vector<double>> minutes, share;
    std::map<int, std::vector<Event>> referenceEvents;
    std::map<int, Station> references;
    const int days = 14;
    for (const DbStation& d : *db_) {
        if (d.reference) continue;
        const std::string file = fileOf(d);
        if (!listed_.count(file)) continue;
        const DbStation& refDb = (*db_)[d.referenceNumber];
        const std::string refFile = fileOf(refDb);
        ASSERT_TRUE(listed_.count(refFile)) << file;
        if (!referenceEvents.count(d.referenceNumber)) {
            references[d.referenceNumber] = load(refFile);
            referenceEvents[d.referenceNumber] = eventsOf(references[d.referenceNumber], days);
        }
        const Station sub = load(file);
        const auto& ref = referenceEvents[d.referenceNumber];
        const auto ours = eventsOf(sub, days);
        const double zoneShift = kZoneHours.at(d.zone) - kZoneHours.at(refDb.zone);
        const bool ratio = !((d.maxMultiply == 0 || d.maxMultiply == 1) && (d.minMultiply == 0 || d.minMultiply == 1));
        const std::string kind = sub.isTide() ? (ratio ? "tide, ratio" : "tide, additive") : "current";
        // What the offsets say of each reference event.
        std::vector<Event> expected;
        for (const auto& e : ref) {
            const double mult =
                e.high ? (d.maxMultiply == 0 ? 1 : d.maxMultiply) : (d.minMultiply == 0 ? 1 : d.minMultiply);
            const double add = e.high ? d.maxLevelAdd : d.minLevelAdd;
            const double v = sub.isTide() ? mult * e.v + add : (e.high ? mult * e.v + add : mult * e.v - add);
            expected.push_back({e.t + (e.high ? d.maxTimeAdd : d.minTimeAdd) + zoneShift, v, e.high});
        }
        // Height differences as a share of the mean range (currents: mean
        // flood plus mean ebb speed) that the offsets give.
        double highs = 0, lows = 0;
        int nh = 0, nl = 0;
        for (const auto& e : expected) (e.high ? highs : lows) += e.v, ++(e.high ? nh : nl);
        const double range = (nh ? highs / nh : 0) - (nl ? lows / nl : 0);
        if (range <= 0) continue;
        for (const auto& e : expected) {
            if (e.t < 24 || e.t > (days - 1) * 24) continue;
            const Event* best = nullptr;
            for (const auto& o : ours)
                if (o.high == e.high && (!best || std::fabs(o.t - e.t) < std::fabs(best->t - e.t))) best = &o;
            if (!best) continue;
            minutes[kind].push_back(std::fabs(best->t - e.t) * 60);
            share[kind].push_back(std::fabs(best->v - e.v) / range);
        }
    }
    for (const auto& [kind, m] : minutes) {
        std::printf("%-15s %6zu events: time median %.1f min, 95%% %.1f min; height median %.1f%%, 95%% %.1f%%\n",
                    kind.c_str(), m.size(), percentile(m, 0.5), percentile(m, 0.95), 100 * percentile(share[kind], 0.5),
                    100 * percentile(share[kind], 0.95));
        EXPECT_LT(percentile(m, 0.5), 10.0) << kind;
        EXPECT_LT(percentile(share[kind], 0.5), 0.10) << kind;
    }
    EXPECT_EQ(minutes.size(), 3u);
}

// Each station keeps its id, and a subordinate its reference's id and its
// offsets (times in minutes, ratios or fixed differences in the database's
// unit, the slacks' where the database gives them), so that predict
// computes it from its reference's events: every subordinate finds its
// reference in the folder and lists its events.
TEST_F(TcdImport, SubordinatesKeepTheirReferenceAndOffsets) {
    const ReferenceFinder references(*dir_);
    predict::Request request;
    request.first = CivilDate{2026, 3, 5};
    request.startJulianDate = julianDateOf(request.first);
    request.last = CivilDate{2026, 3, 6};
    request.days = 2;
    std::map<std::string, int> checked;
    std::set<std::string> referenceIds;
    for (const DbStation& d : *db_)
        if (d.reference) referenceIds.insert(d.id);
    for (const DbStation& d : *db_) {
        const std::string file = fileOf(d);
        // The "(sub)" twins of references are not written: their file is the reference's.
        if (!d.reference && referenceIds.count(d.id)) continue;
        if (!listed_.count(file) || (!d.reference && listed_.count(fileOf((*db_)[d.referenceNumber])) == 0)) continue;
        SCOPED_TRACE(file);
        const Station st = load(file);
        EXPECT_EQ(st.record("ID"), d.id);
        if (d.reference) {
            EXPECT_EQ(st.record("REFERENCE"), "");
            continue;
        }
        EXPECT_EQ(st.record("REFERENCE"), (*db_)[d.referenceNumber].id);
        const std::optional<SubordinateOffsets> o = parseOffsetsRecord(st.record("OFFSETS"));
        ASSERT_TRUE(o) << st.record("OFFSETS");
        const bool current = d.units == "knots" || d.units == "knots^2";
        const double high = d.maxMultiply == 0 ? 1 : d.maxMultiply, low = d.minMultiply == 0 ? 1 : d.minMultiply;
        EXPECT_EQ(o->current, current);
        if (current) {
            EXPECT_NEAR(o->floodTime, d.maxTimeAdd * 60, 1e-6);
            EXPECT_NEAR(o->ebbTime, d.minTimeAdd * 60, 1e-6);
            // Without a slack offset in the database: midway between the two.
            const double between = (d.maxTimeAdd + d.minTimeAdd) * 30;
            EXPECT_NEAR(o->slackBeforeFlood, d.floodBegins == NULLSLACKOFFSET ? between : hhmm(d.floodBegins) * 60,
                        1e-6);
            EXPECT_NEAR(o->slackBeforeEbb, d.ebbBegins == NULLSLACKOFFSET ? between : hhmm(d.ebbBegins) * 60, 1e-6);
            EXPECT_NEAR(o->floodSpeedRatio, high, 1e-6);
            EXPECT_NEAR(o->ebbSpeedRatio, low, 1e-6);
            ++checked[d.floodBegins == NULLSLACKOFFSET ? "current" : "current with slacks"];
        } else {
            EXPECT_NEAR(o->timeHigh, d.maxTimeAdd * 60, 1e-6);
            EXPECT_NEAR(o->timeLow, d.minTimeAdd * 60, 1e-6);
            const bool ratio = high != 1 || low != 1;
            EXPECT_EQ(o->heightRatio, ratio);
            EXPECT_NEAR(o->heightHigh, ratio ? high : d.maxLevelAdd, 1e-6);
            EXPECT_NEAR(o->heightLow, ratio ? low : d.minLevelAdd, 1e-6);
            EXPECT_EQ(o->heightUnit, d.units == "feet" ? "ft" : "m");
            ++checked[ratio ? "tide, ratio" : "tide, fixed"];
        }
        const predict::StationRows rows = predict::computeRows(request, st, &references);
        EXPECT_GE(rows.rows.size(), 2u);
    }
    for (const auto& [kind, n] : checked) std::printf("%-20s %5d subordinates\n", kind.c_str(), n);
    // Every current subordinate of the Debian file gives its slacks' offsets.
    EXPECT_EQ(checked.size(), 3u);
    EXPECT_GT(checked["current with slacks"], 800);
}

TEST(TcdNames, FitTheFortyColumnsKeepingStateAndDepth) {
    struct Case {
        const char* full;
        const char* fitted;
    } cases[] = {
        {"SEATTLE, PUGET SOUND, WASHINGTON", "SEATTLE, PUGET SOUND, WA"},
        {"AGATE PASSAGE, SOUTH END (DEPTH 25.1FT), PUGET SOUND, WASHINGTON CURRENT",
         "AGATE PASSAGE, SOUTH END, WA 25.1FT"},
        {"AGATE PASSAGE, SOUTH END (DEPTH 8.7FT), PUGET SOUND, WASHINGTON CURRENT",
         "AGATE PASSAGE, SOUTH END, WA 8.7FT"},
        {"BERGEN POINT REACH (BAYONNE BRIDGE), KILL VAN KULL, NEW YORK CURRENT (16D)",
         "BERGEN POINT REACH (BAYONNE BRID, NY 16D"},
        {"PORT ALLEN, HANAPEPE BAY, KAUAI ISLAND, HAWAII (SUB)", "PORT ALLEN, HANAPEPE BAY, HI"},
        {"KEY WEST, FLORIDA", "KEY WEST, FL"},
        {"KWAJALEIN ATOLL", "KWAJALEIN ATOLL"},
    };
    for (const auto& c : cases) {
        const std::string got = fitStationName(c.full);
        EXPECT_EQ(got, c.fitted);
        EXPECT_LE(got.size(), 40u);
    }
}

TEST(TcdNames, FileStemsFromNosIds) {
    struct Case {
        const char* id;
        const char* stem;
    } cases[] = {{"8443970", "8443970"},    {"ACT1616_1", "ACT16161"}, {"PUG1515_12", "PU151512"},
                 {"pug1501_6", "PUG15016"}, {"TEC4587", "TEC4587"},    {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(tcdFileStem(c.id), c.stem) << c.id;
}

TEST(TcdZones, StandardOffsetsFromTheSystemZones) {
    EXPECT_EQ(standardOffsetHours("America/New_York"), -5);
    EXPECT_EQ(standardOffsetHours("Pacific/Honolulu"), -10);
    EXPECT_EQ(standardOffsetHours("America/St_Johns"), -3.5);
    EXPECT_EQ(standardOffsetHours("Pacific/Majuro"), 12);
    EXPECT_TRUE(std::isnan(standardOffsetHours("Nowhere/Atlantis")));
    EXPECT_TRUE(std::isnan(standardOffsetHours("../../etc/passwd")));
}

}  // namespace
}  // namespace selko::test

namespace selko::test {
namespace {

// A missing, foreign or truncated database: a clear message, exit 1, and
// nothing written.
TEST(TcdImportErrors, DamagedOrMissingDatabaseWritesNothing) {
    const fs::path dir = makeTempDir("import-tcd-bad");
    writeFile(dir / "foreign.tcd", "hello\n");
    const std::string whole = readFile(kDefaultTcdFile);
    ASSERT_GT(whole.size(), 200000u);
    writeFile(dir / "truncated.tcd", whole.substr(0, 100000));
    fs::create_directories(dir / "work");
    for (const char* file : {"foreign.tcd", "truncated.tcd", "missing.tcd"}) {
        const CommandResult r = runCommand(dir / "work", std::string("import-tcd ../") + file);
        EXPECT_EQ(r.status, 1) << file;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "work"), fs::directory_iterator()), 0) << file;
    }
    EXPECT_EQ(runCommand(dir / "work", "import-tcd --kind fish").status, 2);
    fs::remove_all(dir);
}

// The header's CRC-32 (the common polynomial, reflected), which libtcd
// checks before anything else: a damaged count must come with a good sum to
// reach the reading.
uint32_t crc32Of(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

TEST(TcdImportErrors, DamagedHeaderIsRefused) {
    // Each count made absurd, its header sum made right again. libtcd trusts
    // them: it ended the program itself (exit status 255, "Allocating tide
    // index"), crashed, or read without end. The importer checks them against
    // the file's size first: exit 1, a message, nothing written. The
    // timeout fails a hang.
    const std::string whole = readFile(kDefaultTcdFile);
    ASSERT_GT(whole.size(), 4100u);
    ASSERT_EQ(crc32Of(whole.substr(0, 4096)), (uint32_t(uint8_t(whole[4096])) << 24) |
                                                  (uint32_t(uint8_t(whole[4097])) << 16) |
                                                  (uint32_t(uint8_t(whole[4098])) << 8) | uint8_t(whole[4099]));
    const fs::path dir = makeTempDir("import-tcd-bad");
    fs::create_directories(dir / "work");
    for (const char* key : {"NUMBER OF RECORDS", "CONSTITUENTS", "NUMBER OF YEARS", "TZFILE SIZE"}) {
        const std::string tag = std::string("[") + key + "] = ";
        std::string header = whole.substr(0, 4096);
        const size_t at = header.find(tag);
        ASSERT_NE(at, std::string::npos) << key;
        const size_t end = header.find('\n', at);
        header.replace(at + tag.size(), end - at - tag.size(), "2000000000");
        header.resize(4096, '\0');
        const uint32_t crc = crc32Of(header);
        std::string damaged = header;
        for (int shift : {24, 16, 8, 0}) damaged += static_cast<char>((crc >> shift) & 0xFF);
        damaged += whole.substr(4100);
        writeFile(dir / "damaged.tcd", damaged);
        const std::string cmd = "cd '" + (dir / "work").string() + "' && timeout 120 '" + SELKO_BINARY +
                                "' import-tcd ../damaged.tcd >/dev/null 2>../err";
        const int rc = std::system(cmd.c_str());
        EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, 1) << key;
        EXPECT_NE(readFile(dir / "err").find("damaged"), std::string::npos) << key << ": " << readFile(dir / "err");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "work"), fs::directory_iterator()), 0) << key;
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace selko::test

namespace selko::test {
namespace {

// A second run keeps what is there; --force replaces the file and keeps one
// list line.
TEST(TcdImportAgain, ExistingFilesAreKeptUnlessForced) {
    const fs::path dir = makeTempDir("import-tcd-again");
    const std::string args = "import-tcd --type reference --name 9414290";
    const CommandResult first = runCommand(dir, args);
    ASSERT_EQ(first.status, 0);
    EXPECT_EQ(parseSummary(first.out).converted.at("tide references"), 1);
    const std::string list = readFile(dir / "STALIST.T&C");
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 1);
    writeFile(dir / "9414290.TID", "mine\r\n");
    const CommandResult second = runCommand(dir, args);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(parseSummary(second.out).refused.at("a file of that name exists (--force replaces it)"), 1);
    EXPECT_EQ(readFile(dir / "9414290.TID"), "mine\r\n");
    const CommandResult forced = runCommand(dir, args + " --force");
    EXPECT_EQ(forced.status, 0);
    EXPECT_EQ(readStationData(readFile(dir / "9414290.TID"), "9414290.TID").timeZone, "America/Los_Angeles");
    EXPECT_EQ(readFile(dir / "STALIST.T&C"), list);
    fs::remove_all(dir);
}

// A forced import over a file listed under another line (renamed by hand,
// or by an older database) replaces that line: one line per file, the
// import's, where the old one stood. A stopped run's unlisted file that is
// just what the import writes is listed without --force.
TEST(TcdImportAgain, ForcedReplaceKeepsOneLinePerFileAndAStoppedRunIsListed) {
    const fs::path dir = makeTempDir("import-tcd-again");
    const std::string args = "import-tcd --type reference --name 9414290";
    ASSERT_EQ(runCommand(dir, args).status, 0);
    const std::string list = readFile(dir / "STALIST.T&C");
    const std::string other =
        "\"OTHER PLACE------------------------------ 42\xF8"
        "00.0'N 070\xF8"
        "00.0'W--(OTHER.TID   )\"\r\n";
    std::string renamed = list;
    renamed.replace(1, 4, "XXXX");
    writeFile(dir / "STALIST.T&C", other + renamed + other);
    const CommandResult forced = runCommand(dir, args + " --force");
    EXPECT_EQ(forced.status, 0);
    EXPECT_EQ(readFile(dir / "STALIST.T&C"), other + list + other);

    fs::remove(dir / "STALIST.T&C");
    const CommandResult rerun = runCommand(dir, args);
    EXPECT_EQ(rerun.status, 0);
    EXPECT_EQ(parseSummary(rerun.out).converted.at("tide references"), 1) << rerun.out;
    EXPECT_EQ(readFile(dir / "STALIST.T&C"), list);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace selko::test
