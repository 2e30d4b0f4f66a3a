// selko import-noaa: NOAA harmonic constants to a station data file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "SELKOX/selkox.h"
#include "driver.h"

using namespace selko;
using namespace selko::test;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// NOAA's constituent names (some in another case) with the index of the
// constituent table they belong to, deliberately not in table order.
struct NoaaName {
    const char* name;
    int index;
};
const std::vector<NoaaName> kNoaaNames = {
    {"MS4", 37}, {"M8", 36}, {"K2", 35},  {"2MK3", 34}, {"L2", 33},  {"M3", 32},   {"2SM2", 31}, {"P1", 30},
    {"2Q1", 29}, {"R2", 28}, {"T2", 27},  {"Q1", 26},   {"Rho", 25}, {"MF", 24},   {"MSF", 23},  {"SA", 22},
    {"SSA", 21}, {"mm", 20}, {"J1", 19},  {"M1", 18},   {"S1", 17},  {"LAM2", 16}, {"OO1", 15},  {"2N2", 14},
    {"MU2", 13}, {"S6", 12}, {"nu2", 11}, {"MN4", 10},  {"S4", 9},   {"MK3", 8},   {"M6", 7},    {"O1", 6},
    {"M4", 5},   {"K1", 4},  {"N2", 3},   {"S2", 2},    {"M2", 1},
};

// Amplitude and epoch given to constituent k of the table in the fixtures.
double amplitudeFor(int k) { return k * 0.01 + 0.001; }
double epochFor(int k) { return k * 9.5 + 0.3; }

json constituent(const std::string& name, double amplitude, double phaseLocal, int number) {
    // "number" differs from the table index: only the name may decide. The
    // Greenwich phase carried to the fixture's standard time (UTC-5) at the
    // speed is phase_local: 75 - 15 x 5 = 0.
    return {{"number", number},          {"name", name}, {"amplitude", amplitude}, {"phase_GMT", phaseLocal + 75.0},
            {"phase_local", phaseLocal}, {"speed", 15.0}};
}

// Temporary folders of one test, removed with it.
struct TempDirs {
    std::vector<fs::path> made;
    fs::path make(const std::string& tag) { return made.emplace_back(makeTempDir(tag)); }
    ~TempDirs() {
        std::error_code ec;
        for (const auto& d : made) fs::remove_all(d, ec);
    }
};

struct Fixture {
    std::vector<json> constituents;
    std::string units = "meters";
    std::string datumUnits = "meters";
    std::string id = "8443970", name = "Boston", stateCode = "MA";
    double lat = 42.35389, lng = -71.05028;
    json details = {{"timezone", -5.0}};  // station.json's "details"
    json timezonecorr;                    // its top-level "timezonecorr", when not null

    Fixture() {
        int number = 1;
        for (const auto& n : kNoaaNames)
            constituents.push_back(constituent(n.name, amplitudeFor(n.index), epochFor(n.index), number++));
    }

    // Writes the three files into a fresh folder and returns it.
    fs::path write(TempDirs& dirs) const {
        const fs::path dir = dirs.make("noaa-src");
        writeFile(dir / "harcon.json", json{{"units", units}, {"HarmonicConstituents", constituents}}.dump(1));
        json datums = {{"units", datumUnits},
                       {"datums",
                        {{{"name", "MHHW"}, {"value", 4.205}},
                         {{"name", "MTL"}, {"value", 2.624}},
                         {{"name", "MSL"}, {"value", 2.66}},
                         {{"name", "MLW"}, {"value", 1.178}},
                         {{"name", "MLLW"}, {"value", 1.074}},
                         {{"name", "LAT"}, {"value", nullptr}}}}};
        writeFile(dir / "datums.json", datums.dump(1));
        json station = {
            {"count", 1},
            {"stations",
             {{{"id", id}, {"name", name}, {"state", stateCode}, {"lat", lat}, {"lng", lng}, {"details", details}}}}};
        if (!timezonecorr.is_null()) station["stations"][0]["timezonecorr"] = timezonecorr;
        writeFile(dir / "station.json", station.dump(1));
        return dir;
    }
};

struct Outcome {
    int status = -1;
    std::string out, err;
};

// Runs `selko import-noaa ARGS` in the folder `work`.
Outcome runImport(const fs::path& work, const std::vector<std::string>& args) {
    std::string cmd = "cd '" + work.string() + "' && '" + SELKO_BINARY + "' import-noaa";
    for (const auto& a : args) cmd += " '" + a + "'";
    cmd += " > .import.out 2> .import.err";
    const int rc = std::system(cmd.c_str());
    Outcome o;
    o.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    o.out = readFile(work / ".import.out");
    o.err = readFile(work / ".import.err");
    fs::remove(work / ".import.out");
    fs::remove(work / ".import.err");
    return o;
}

// Files the importer left in a working folder (the capture files aside).
std::vector<std::string> filesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
}

}  // namespace

TEST(ImportNoaa, ConstituentsGoToTheirTableIndexByName) {
    TempDirs dirs;
    Fixture f;
    f.constituents.back()["amplitude"] = 0.0;  // M2 with amplitude 0: its epoch is written as 0
    const fs::path src = f.write(dirs), work = dirs.make("noaa-work");
    const Outcome o = runImport(work, {src.string()});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("8443970.TID"), std::string::npos);

    state.station = readStationData(readFile(work / "8443970.TID"), "8443970.TID");
    EXPECT_EQ(state.station.stationAmplitude[1], 0.0);
    EXPECT_EQ(state.station.stationEpoch[1], 0.0);
    for (const auto& n : kNoaaNames) {
        if (n.index == 1) continue;
        EXPECT_NEAR(state.station.stationAmplitude[n.index], amplitudeFor(n.index), 1e-12) << n.name;
        EXPECT_NEAR(state.station.stationEpoch[n.index], epochFor(n.index), 1e-9) << n.name;
    }
    EXPECT_EQ(state.station.KTIDTYP, 0);
    EXPECT_EQ(state.station.floodAzimuth, 0);
    EXPECT_EQ(state.station.ebbAzimuth, 0);
    EXPECT_EQ(state.station.unitSystem, "METRIC");
}

TEST(ImportNoaa, WritesTheStationFileLayout) {
    TempDirs dirs;
    Fixture f;
    f.constituents[36] = constituent("M2", 1.371, 324.2, 1);
    f.constituents[35] = constituent("S2", 0.2086, 359.96, 2);  // written as 0.209 and 0.0 degrees
    const fs::path src = f.write(dirs), work = dirs.make("noaa-work");
    ASSERT_EQ(runImport(work, {src.string()}).status, 0);
    const auto lines = linesOf(readFile(work / "8443970.TID"));
    ASSERT_EQ(lines.size(), 41u);
    EXPECT_EQ(lines[0], " 0             0 ");
    EXPECT_EQ(lines[1], " 1.586   0");
    EXPECT_EQ(lines[2], " 1.371    324.2");
    EXPECT_EQ(lines[3], " 0.209      0.0");
    EXPECT_EQ(lines[38], " 0.371    351.8");  // (MS)4: 37 x 0.01 + 0.001, 37 x 9.5 + 0.3
    EXPECT_EQ(lines[40], "\"METRIC\"");
}

// The epoch is NOAA's Greenwich one carried to the station's standard time
// at the constituent's speed, not NOAA's phase_local, which is the same
// epoch rounded to the tenth on its own. Boston's M2: 109.2 + 28.984104 x
// (-5) = 324.279..., written 324.3, where phase_local says 324.2.
TEST(ImportNoaa, EpochIsTheGreenwichOneCarriedToStandardTime) {
    TempDirs dirs;
    struct Case {
        const char* what;
        json m2;  // harcon.json's M2
        json details, timezonecorr;
        std::string line;  // M2's line in the file
    };
    const json boston = {{"number", 1},        {"name", "M2"},         {"amplitude", 1.371},
                         {"phase_GMT", 109.2}, {"phase_local", 324.2}, {"speed", 28.984104}};
    auto without = [&](const char* key) {
        json c = boston;
        c.erase(key);
        return c;
    };
    auto with = [&](const char* key, json value) {
        json c = boston;
        c[key] = value;
        return c;
    };
    const json minus5 = {{"timezone", -5.0}};
    const json none = json::object();
    const std::vector<Case> cases = {
        {"carried from phase_GMT", boston, minus5, nullptr, " 1.371    324.3"},
        {"zone from timezonecorr", boston, none, -5, " 1.371    324.3"},
        {"details before timezonecorr", boston, minus5, -6, " 1.371    324.3"},
        {"no standard time", boston, none, nullptr, " 1.371    324.2"},
        {"no phase_GMT", without("phase_GMT"), minus5, nullptr, " 1.371    324.2"},
        {"no speed", without("speed"), minus5, nullptr, " 1.371    324.2"},
        {"a zone no clock keeps", boston, json{{"timezone", 99.0}}, nullptr, " 1.371    324.2"},
        // Within the two roundings (0.1 degree) of each other: phase_GMT decides.
        {"phase_local 0.1 below", with("phase_local", 324.18), minus5, nullptr, " 1.371    324.3"},
        // Further apart, the speed or the zone is not NOAA's: phase_local
        // as it is, as before.
        {"phase_local 0.2 off", with("phase_local", 324.48), minus5, nullptr, " 1.371    324.5"},
        {"another zone", boston, json{{"timezone", -4.0}}, nullptr, " 1.371    324.2"},
        {"another speed", with("speed", 28.5), minus5, nullptr, " 1.371    324.2"},
        // A constituent of amplitude 0 is written with epoch 0 whatever its
        // phases: NOAA gives 0 for both (Mm at Boston).
        {"amplitude 0",
         {{"name", "M2"}, {"amplitude", 0.0}, {"phase_GMT", 0.0}, {"phase_local", 0.0}, {"speed", 28.984104}},
         minus5,
         nullptr,
         " 0.000      0.0"},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.constituents.back() = c.m2;  // M2 is the last one in the fixture
        f.details = c.details;
        f.timezonecorr = c.timezonecorr;
        const fs::path src = f.write(dirs), work = dirs.make("noaa-work");
        const Outcome o = runImport(work, {src.string()});
        ASSERT_EQ(o.status, 0) << c.what << ": " << o.err;
        const auto lines = linesOf(readFile(work / "8443970.TID"));
        ASSERT_GE(lines.size(), 41u) << c.what;  // a 42nd names the zone that timezonecorr gives
        EXPECT_EQ(lines[2], c.line) << c.what;
        EXPECT_EQ(lines[38], " 0.371    351.8") << c.what;  // (MS)4 of the fixture, as before
    }
}

TEST(ImportNoaa, StationLinePositions) {
    TempDirs dirs;
    struct Case {
        std::string id, name, stateCode;
        double lat, lng;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"8443970", "Boston", "MA", 42.35389, -71.05028,
         "\"BOSTON, MA------------------------------ 42\xF8"
         "21.2'N 071\xF8"
         "03.0'W--(8443970.TID )\""},
        // south and east; minutes that round up into the next degree
        {"A1", "Sydney (Fort Denison)", "", -33.85, 151.99999,
         "\"SYDNEY (FORT DENISON)------------------- 33\xF8"
         "51.0'S 152\xF8"
         "00.0'E--(A1.TID      )\""},
        // a long name is cut at 40 characters; a double quote would end the item
        {"9999999", "A \"very\" long station name that runs past forty", "XX", 0.05, -0.0,
         "\"A 'VERY' LONG STATION NAME THAT RUNS PAS 00\xF8"
         "03.0'N 000\xF8"
         "00.0'E--(9999999.TID )\""},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.id = c.id;
        f.name = c.name;
        f.stateCode = c.stateCode;
        f.lat = c.lat;
        f.lng = c.lng;
        const fs::path src = f.write(dirs), work = dirs.make("noaa-work");
        const Outcome o = runImport(work, {src.string()});
        ASSERT_EQ(o.status, 0) << o.err;
        ASSERT_EQ(c.line.size(), 79u);
        const auto lines = linesOf(readFile(work / (c.id + ".TID")));
        ASSERT_EQ(lines.size(), 41u);
        EXPECT_EQ(lines[39], c.line);
        EXPECT_EQ(readFile(work / "STALIST.T&C"), c.line + "\r\n");
    }
}

TEST(ImportNoaa, Z0IsMeanSeaLevelAboveTheChosenDatum) {
    TempDirs dirs;
    struct Case {
        std::vector<std::string> extra;
        std::string units, datumUnits;
        std::string line2, line41;
    };
    const std::vector<Case> cases = {
        {{}, "meters", "meters", " 1.586   0", "\"METRIC\""},  // 2.660 - 1.074
        {{"--datum", "MSL"}, "meters", "meters", " 0.000   0", "\"METRIC\""},
        {{"--datum", "MTL"}, "meters", "meters", " 0.036   0", "\"METRIC\""},   // 2.660 - 2.624
        {{"--datum=mlw"}, "meters", "meters", " 1.482   0", "\"METRIC\""},      // 2.660 - 1.178
        {{"--datum", "MHHW"}, "meters", "meters", "-1.545   0", "\"METRIC\""},  // 2.660 - 4.205
        {{}, "feet", "feet", " 1.586   0", "\"ENGLISH\""},
        {{}, "feet", "meters", " 5.203   0", "\"ENGLISH\""},  // 1.586 m / 0.3048
    };
    for (const auto& c : cases) {
        Fixture f;
        f.units = c.units;
        f.datumUnits = c.datumUnits;
        const fs::path src = f.write(dirs), work = dirs.make("noaa-work");
        std::vector<std::string> args = {src.string()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const Outcome o = runImport(work, args);
        ASSERT_EQ(o.status, 0) << o.err;
        const auto lines = linesOf(readFile(work / "8443970.TID"));
        ASSERT_EQ(lines.size(), 41u);
        EXPECT_EQ(lines[1], c.line2) << c.units << " " << (c.extra.empty() ? "" : c.extra.back());
        EXPECT_EQ(lines[40], c.line41);
    }
}

TEST(ImportNoaa, RefusesIncompleteOrUnknownDataAndWritesNothing) {
    TempDirs dirs;
    struct Case {
        const char* what;
        std::function<void(Fixture&)> change;
        std::vector<std::string> extra;
        std::string named;  // the message names it
    };
    const std::vector<Case> cases = {
        {"unknown constituent",
         [](Fixture& f) { f.constituents.push_back(constituent("MA4", 0.01, 10, 38)); },
         {},
         "MA4"},
        {"missing constituent", [](Fixture& f) { f.constituents.erase(f.constituents.begin() + 1); }, {}, "M8"},
        {"constituent given twice",
         [](Fixture& f) { f.constituents.push_back(constituent("k1", 0.1, 10, 4)); },
         {},
         "K1"},
        {"unknown units", [](Fixture& f) { f.units = "fathoms"; }, {}, "fathoms"},
        {"unknown datum", [](Fixture&) {}, {"--datum", "NAVD88"}, "NAVD88"},
        {"datum without a value", [](Fixture&) {}, {"--datum", "LAT"}, "LAT"},
        {"amplitude too wide for the file", [](Fixture& f) { f.constituents[0]["amplitude"] = 100.0; }, {}, "MS4"},
    };
    for (const auto& c : cases) {
        Fixture f;
        c.change(f);
        const fs::path src = f.write(dirs), work = dirs.make("noaa-work");
        std::vector<std::string> args = {src.string()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const Outcome o = runImport(work, args);
        EXPECT_EQ(o.status, 1) << c.what;
        EXPECT_NE(o.err.find(c.named), std::string::npos) << c.what << ": " << o.err;
        EXPECT_TRUE(o.out.empty()) << c.what;
        EXPECT_TRUE(filesIn(work).empty()) << c.what;
    }
}

TEST(ImportNoaa, ReplacesAStationFileOnlyWithForce) {
    TempDirs dirs;
    Fixture f;
    const fs::path src = f.write(dirs), work = dirs.make("noaa-work");
    ASSERT_EQ(runImport(work, {src.string()}).status, 0);
    const std::string list = readFile(work / "STALIST.T&C");

    // Another file of that name, in another case, is still the same file.
    fs::remove(work / "8443970.TID");
    writeFile(work / "8443970.tid", "MINE");
    const Outcome refused = runImport(work, {src.string(), "--datum", "MSL"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
    EXPECT_EQ(readFile(work / "8443970.tid"), "MINE");
    EXPECT_EQ(readFile(work / "STALIST.T&C"), list);

    const Outcome forced = runImport(work, {"--force", src.string(), "--datum", "MSL"});
    ASSERT_EQ(forced.status, 0) << forced.err;
    const auto lines = linesOf(readFile(work / "8443970.tid"));
    ASSERT_EQ(lines.size(), 41u);
    EXPECT_EQ(lines[1], " 0.000   0");
    // The same station imported again is not listed twice.
    EXPECT_EQ(readFile(work / "STALIST.T&C"), list);
}

TEST(ImportNoaa, ForcedReplaceKeepsOneListLine) {
    // The station renamed at its source: --force replaces the file and its
    // list line in place; the other stations' lines stay as they were, in
    // their order, and a stale second line for that file goes too.
    TempDirs dirs;
    Fixture f;
    const fs::path src = f.write(dirs), work = dirs.make("noaa-work");
    const std::string before =
        "\"OTHER PLACE------------------------------ 42\xF8"
        "00.0'N 070\xF8"
        "00.0'W--(OTHER.TID   )\"\r\n";
    writeFile(work / "STALIST.T&C", before);
    ASSERT_EQ(runImport(work, {src.string()}).status, 0);
    const auto first = linesOf(readFile(work / "STALIST.T&C"));
    ASSERT_EQ(first.size(), 2u);
    // An earlier run's duplicate of that file's line.
    writeFile(work / "STALIST.T&C", readFile(work / "STALIST.T&C") + first[1] + "\r\n" + before);

    Fixture renamed;
    renamed.name = "Boston Harbor";
    const fs::path src2 = renamed.write(dirs);
    const Outcome o = runImport(work, {"--force", src2.string()});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("its line in STALIST.T&C replaced"), std::string::npos) << o.out;
    const auto lines = linesOf(readFile(work / "STALIST.T&C"));
    ASSERT_EQ(lines.size(), 3u) << readFile(work / "STALIST.T&C");
    EXPECT_EQ(lines[0] + "\r\n", before);
    EXPECT_EQ(lines[1].substr(0, 15), "\"BOSTON HARBOR,");
    EXPECT_NE(lines[1].find("(8443970.TID"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2] + "\r\n", before);
}

TEST(ImportNoaa, StoppedImportIsListedByTheRerun) {
    // A stop between the data file and its list line leaves the file
    // unlisted: the rerun, without --force, lists it, since the file holds
    // exactly what it would write. An unlisted file that differs is still
    // the user's and is refused.
    TempDirs dirs;
    Fixture f;
    const fs::path src = f.write(dirs), work = dirs.make("noaa-work");
    ASSERT_EQ(runImport(work, {src.string()}).status, 0);
    const std::string list = readFile(work / "STALIST.T&C");
    const std::string data = readFile(work / "8443970.TID");
    fs::remove(work / "STALIST.T&C");

    const Outcome rerun = runImport(work, {src.string()});
    EXPECT_EQ(rerun.status, 0) << rerun.err;
    EXPECT_NE(rerun.out.find("added to STALIST.T&C"), std::string::npos) << rerun.out;
    EXPECT_EQ(readFile(work / "STALIST.T&C"), list);
    EXPECT_EQ(readFile(work / "8443970.TID"), data);

    fs::remove(work / "STALIST.T&C");
    writeFile(work / "8443970.TID", data + "MINE\r\n");
    const Outcome refused = runImport(work, {src.string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
    EXPECT_EQ(readFile(work / "8443970.TID"), data + "MINE\r\n");
    EXPECT_FALSE(fs::exists(work / "STALIST.T&C"));
}

TEST(ImportNoaa, RefusesTheProgramsOwnNames) {
    // Ids that name the program's own files are refused, --force or not: the
    // dialogue's DEFAULT.TID stays, and nothing is listed.
    TempDirs dirs;
    for (const std::string id : {"DEFAULT", "default", "Stalist", "LPT1"}) {
        Fixture f;
        f.id = id;
        const fs::path src = f.write(dirs), work = dirs.make("noaa-work");
        writeFile(work / "DEFAULT.TID", "MINE");
        const Outcome o = runImport(work, {"--force", src.string()});
        EXPECT_EQ(o.status, 1) << id;
        EXPECT_NE(o.err.find("program's own file"), std::string::npos) << id << ": " << o.err;
        EXPECT_EQ(readFile(work / "DEFAULT.TID"), "MINE") << id;
        EXPECT_EQ(filesIn(work), std::vector<std::string>{"DEFAULT.TID"}) << id;
    }
}

TEST(ImportNoaa, CommandLineErrors) {
    TempDirs dirs;
    const fs::path work = dirs.make("noaa-work");
    const std::vector<std::vector<std::string>> usageErrors = {
        {}, {"--force"}, {"a", "b"}, {"a", "--datum"}, {"a", "--bogus"}};
    for (const auto& args : usageErrors) {
        const Outcome o = runImport(work, args);
        EXPECT_EQ(o.status, 2) << args.size();
        EXPECT_NE(o.err.find("usage: selko import-noaa DIR"), std::string::npos);
    }
    const Outcome missing = runImport(work, {(work / "no-such-folder").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("harcon.json"), std::string::npos);
    EXPECT_TRUE(filesIn(work).empty());
}

TEST(ImportNoaa, NonFinitePhaseIsRefused) {
    // A phase of 1E308 (both of them, so that they agree) has no tenth of a degree: the station would hold a
    // NaN that no loader reads. Refused on both paths, naming the
    // constituent; a station already there stays as it was.
    TempDirs dirs;
    Fixture f;
    const fs::path good = f.write(dirs), work = dirs.make("noaa-work");
    ASSERT_EQ(runImport(work, {good.string()}).status, 0);
    const std::string before = readFile(work / "8443970.TID");
    for (auto& c : f.constituents)
        if (c["name"] == "M2") c["phase_local"] = c["phase_GMT"] = 1e308;
    const fs::path bad = f.write(dirs);
    const Outcome forced = runImport(work, {bad.string(), "--force"});
    EXPECT_EQ(forced.status, 1);
    EXPECT_NE(forced.err.find("epoch of M2 is not a finite number"), std::string::npos) << forced.err;
    EXPECT_EQ(readFile(work / "8443970.TID"), before);

    const fs::path fresh = dirs.make("noaa-work");
    const Outcome refused = runImport(fresh, {bad.string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("epoch of M2 is not a finite number"), std::string::npos) << refused.err;
    EXPECT_TRUE(filesIn(fresh).empty());
}

// ---------------------------------------------------------------------------
// A current station: SFB1202 (Golden Gate Bridge, 0.88 nm NE of), bin 17,
// against NOAA's published maximum floods, maximum ebbs and slacks.

namespace {

const fs::path kCurrentData = fs::path(SELKO_SOURCE_DIR "/tests/data/noaa-currents/SFB1202");
constexpr double kKnot = 185200.0 / 3600.0;  // cm/s

struct CurrentEvent {
    double jd;  // local standard time (UTC-8)
    double knots;
    char kind;  // 'f' flood, 'e' ebb, 's' slack
};

std::vector<CurrentEvent> publishedCurrentEvents() {
    std::vector<CurrentEvent> out;
    std::istringstream in(readFile(kCurrentData / "SFB1202-17-maxslack.txt"));
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        int y, mo, d, h, mi;
        double cms;
        char kind[16];
        if (std::sscanf(line.c_str(), "%d-%d-%dT%d:%d:00Z %lf %15s", &y, &mo, &d, &h, &mi, &cms, kind) != 7) continue;
        DateRecord day;
        day.year = static_cast<int16_t>(y);
        day.month = static_cast<int16_t>(mo);
        day.day = static_cast<int16_t>(d);
        julianFromDate(day);
        out.push_back({day.julianDate + (h + mi / 60.0 - 8) / 24, cms / kKnot, kind[0]});
    }
    return out;
}

// Our floods, ebbs and slacks over whole local days [firstJd, lastJd), by
// the engine core with the factors of that interval, as menu A has them.
std::vector<CurrentEvent> ourCurrentEvents(const Station& st, double firstJd, double lastJd) {
    ElementCoefficients coefficients;
    std::array<std::string, kConstituents + 1> names;
    readConstantTablesCore(coefficients, names);
    AstroElements astro;
    computeAstronomicalElementsCore(coefficients, firstJd, (firstJd + lastJd) / 2, astro);
    ConstituentFactors f;
    computeConstituentFactorsCore(astro, st.stationAmplitude, st.stationEpoch, st.KTIDTYP, f);
    auto at = [&](double t) {
        double r[4];
        evaluateHeightCore(f, st.Z0, st.KTIDTYP, t, r);
        return std::array<double, 2>{r[1], r[2]};
    };
    // The root of g between a and b by bisection (g changes sign there).
    auto root = [](auto g, double a, double b) {
        const bool aPositive = g(a) > 0;
        for (int i = 0; i < 30; ++i) {
            const double m = (a + b) / 2;
            ((g(m) > 0) == aPositive ? a : b) = m;
        }
        return (a + b) / 2;
    };
    std::vector<CurrentEvent> out;
    const double step = 0.1, end = (lastJd - firstJd) * 24;
    auto prev = at(0);
    for (double t = step; t <= end; t += step) {
        const auto cur = at(t);
        if ((prev[0] > 0) != (cur[0] > 0)) {
            const double ts = root([&](double x) { return at(x)[0]; }, t - step, t);
            out.push_back({firstJd + ts / 24, 0, 's'});
        }
        if ((prev[1] > 0) != (cur[1] > 0)) {
            const double te = root([&](double x) { return at(x)[1]; }, t - step, t);
            const double v = at(te)[0];
            if (prev[1] > 0 && v > 0) out.push_back({firstJd + te / 24, v, 'f'});
            if (prev[1] < 0 && v < 0) out.push_back({firstJd + te / 24, v, 'e'});
        }
        prev = cur;
    }
    return out;
}

}  // namespace

TEST(ImportNoaaCurrents, GoldenGateBin17MatchesNoaasFloodsEbbsAndSlacks) {
    TempDirs dirs;
    const fs::path work = dirs.make("noaa-cur");
    const Outcome o = runImport(work, {kCurrentData.string(), "--bin", "17"});
    ASSERT_EQ(o.status, 0) << o.err;
    const Station st = readStationData(readFile(work / "SF120217.CUR"), "SF120217.CUR");
    EXPECT_EQ(st.KTIDTYP, 1);
    EXPECT_EQ(st.floodAzimuth, 55.9);
    EXPECT_EQ(st.ebbAzimuth, 235.9);
    EXPECT_NEAR(st.Z0, 13.63 / kKnot, 0.0005);
    EXPECT_NEAR(st.stationAmplitude[1], 104.12 / kKnot, 0.0005);  // M2
    EXPECT_EQ(st.stationEpoch[1], 288.9);
    // The default bin is the shallowest: the same file again.
    const fs::path again = dirs.make("noaa-cur2");
    ASSERT_EQ(runImport(again, {kCurrentData.string()}).status, 0);
    EXPECT_EQ(readFile(again / "SF120217.CUR"), readFile(work / "SF120217.CUR"));

    const auto published = publishedCurrentEvents();
    ASSERT_GT(published.size(), 200u);
    std::vector<double> maxMinutes, slackMinutes, knots;
    size_t start = 0;
    while (start < published.size()) {
        // One published window: events less than a day apart.
        size_t end = start + 1;
        while (end < published.size() && published[end].jd - published[end - 1].jd < 1) ++end;
        const double firstJd = std::floor(published[start].jd - 0.5) + 0.5 - 1;
        const double lastJd = std::floor(published[end - 1].jd - 0.5) + 0.5 + 2;
        const auto ours = ourCurrentEvents(st, firstJd, lastJd);
        for (size_t i = start; i < end; ++i) {
            const CurrentEvent& p = published[i];
            const CurrentEvent* best = nullptr;
            for (const auto& e : ours)
                if (e.kind == p.kind && (!best || std::fabs(e.jd - p.jd) < std::fabs(best->jd - p.jd))) best = &e;
            ASSERT_NE(best, nullptr);
            const double minutes = std::fabs(best->jd - p.jd) * 1440;
            if (p.kind == 's') {
                slackMinutes.push_back(minutes);
                // Slack: the current crosses zero at about 1 kn/h at the
                // weakest turns, so the speed bound below is up to 3 minutes.
                EXPECT_LE(minutes, 5.0) << "slack at " << p.jd;
            } else {
                maxMinutes.push_back(minutes);
                knots.push_back(std::fabs(best->knots - p.knots));
                // Maxima are flat: within 0.01 kn over several minutes.
                EXPECT_LE(minutes, 6.0) << p.kind << " at " << p.jd;
                // 0.05 kn (2.6 cm/s, 2% of the strongest flood): the file's
                // rounding (25 amplitudes to 0.001 kn, epochs to 0.1 degree,
                // 0.004 kn on M2 alone) plus node factors taken for the
                // window's middle, as the tide accuracy test's 2 cm allows.
                EXPECT_LE(std::fabs(best->knots - p.knots), 0.05) << p.kind << " at " << p.jd;
            }
        }
        start = end;
    }
    auto med = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    };
    std::printf(
        "SFB1202 bin 17, %zu maxima and %zu slacks: maximum time median %.1f worst %.1f min, speed median "
        "%.4f worst %.4f kn; slack time median %.1f worst %.1f min\n",
        maxMinutes.size(), slackMinutes.size(), med(maxMinutes),
        *std::max_element(maxMinutes.begin(), maxMinutes.end()), med(knots),
        *std::max_element(knots.begin(), knots.end()), med(slackMinutes),
        *std::max_element(slackMinutes.begin(), slackMinutes.end()));
}

TEST(ImportNoaaCurrents, UnknownBinIsRefusedWithTheBinsThereAre) {
    TempDirs dirs;
    const fs::path work = dirs.make("noaa-cur-bin");
    const Outcome o = runImport(work, {kCurrentData.string(), "--bin", "5"});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("no bin 5; the bins are 1 (38.5 m), 12 (16.5 m), 17 (6.5 m)"), std::string::npos) << o.err;
    EXPECT_TRUE(filesIn(work).empty());
}
