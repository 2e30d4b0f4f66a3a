// selko import-noaa: NOAA harmonic constants to a station data file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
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
    {"MS4", 37}, {"M8", 36},  {"K2", 35},   {"2MK3", 34}, {"L2", 33},  {"M3", 32},   {"2SM2", 31}, {"P1", 30},
    {"2Q1", 29}, {"R2", 28},  {"T2", 27},   {"Q1", 26},   {"Rho", 25}, {"MF", 24},   {"MSF", 23},  {"SA", 22},
    {"SSA", 21}, {"mm", 20},  {"J1", 19},   {"M1", 18},   {"S1", 17},  {"LAM2", 16}, {"OO1", 15},  {"2N2", 14},
    {"MU2", 13}, {"S6", 12},  {"nu2", 11},  {"MN4", 10},  {"S4", 9},   {"MK3", 8},   {"M6", 7},    {"O1", 6},
    {"M4", 5},   {"K1", 4},   {"N2", 3},    {"S2", 2},    {"M2", 1},
};

// Amplitude and epoch given to constituent k of the table in the fixtures.
double amplitudeFor(int k) { return k * 0.01 + 0.001; }
double epochFor(int k) { return k * 9.5 + 0.3; }

json constituent(const std::string& name, double amplitude, double phaseLocal, int number) {
    // phase_GMT differs from phase_local and "number" from the table index:
    // only the name and phase_local may decide.
    return {{"number", number},
            {"name", name},
            {"amplitude", amplitude},
            {"phase_GMT", phaseLocal + 75.0},
            {"phase_local", phaseLocal},
            {"speed", 15.0}};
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
        json station = {{"count", 1},
                        {"stations",
                         {{{"id", id}, {"name", name}, {"state", stateCode}, {"lat", lat}, {"lng", lng},
                           {"details", {{"timezone", -5.0}}}}}}};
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

TEST(ImportNoaa, StationLinePositions) {
    TempDirs dirs;
    struct Case {
        std::string id, name, stateCode;
        double lat, lng;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"8443970", "Boston", "MA", 42.35389, -71.05028,
         "\"BOSTON, MA------------------------------ 42\xF8" "21.2'N 071\xF8" "03.0'W--(8443970.TID )\""},
        // south and east; minutes that round up into the next degree
        {"A1", "Sydney (Fort Denison)", "", -33.85, 151.99999,
         "\"SYDNEY (FORT DENISON)------------------- 33\xF8" "51.0'S 152\xF8" "00.0'E--(A1.TID      )\""},
        // a long name is cut at 40 characters; a double quote would end the item
        {"9999999", "A \"very\" long station name that runs past forty", "XX", 0.05, -0.0,
         "\"A 'VERY' LONG STATION NAME THAT RUNS PAS 00\xF8" "03.0'N 000\xF8" "00.0'E--(9999999.TID )\""},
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
        {{}, "meters", "meters", " 1.586   0", "\"METRIC\""},                    // 2.660 - 1.074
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
        {"unknown constituent", [](Fixture& f) { f.constituents.push_back(constituent("MA4", 0.01, 10, 38)); }, {},
         "MA4"},
        {"missing constituent", [](Fixture& f) { f.constituents.erase(f.constituents.begin() + 1); }, {}, "M8"},
        {"constituent given twice", [](Fixture& f) { f.constituents.push_back(constituent("k1", 0.1, 10, 4)); },
         {}, "K1"},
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
