// selko import-neaps: a made-up package of six stations in the Neaps tide
// database's shape (tests/data/neaps-fake) converted by the real binary,
// read back by the real loader and predicted by `selko predict`; the
// catalogue the build makes from the real database, loaded and predicted
// station by station; a station's details kept through a rewrite.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "DATEPRCS/core/calendar.h"
#include "driver.h"
#include "import/neapsreader.h"
#include "predict/rows.h"
#include "station/offsets.h"
#include "station/stationfile.h"
#include "station/stationlist.h"

namespace selko::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kFakePackage = fs::path(SELKO_SOURCE_DIR) / "tests/data/neaps-fake";

struct Outcome {
    int status = -1;
    std::string out, err;
};

Outcome selko(const fs::path& dir, const std::string& args) {
    const fs::path io = makeTempDir("neaps-io");
    const std::string cmd = "cd '" + dir.string() + "' && '" + SELKO_BINARY + "' " + args + " > '" +
                            (io / "out").string() + "' 2> '" + (io / "err").string() + "'";
    const int rc = std::system(cmd.c_str());
    Outcome r{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, readFile(io / "out"), readFile(io / "err")};
    fs::remove_all(io);
    return r;
}

Station load(const fs::path& dir, const std::string& file) { return readStationData(readFile(dir / file), file); }

TEST(NeapsImportFake, ConvertsWhatItCanAndSaysWhyNotForTheRest) {
    const fs::path dir = makeTempDir("neaps");
    const Outcome r = selko(dir, "import-neaps '" + kFakePackage.string() + "' --verbose");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("converted 3 stations:"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("refused 3 stations:"), std::string::npos) << r.out;
    for (const char* line : {"refused ticon/port-b (Port B): constituents the program does not know: ZZ9",
                             "refused noaa/XYZ0001 (Current D): current without a flood and ebb direction",
                             "refused ticon/port-f (Port F): time zone unknown to this system"})
        EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
    EXPECT_NE(r.out.find("commercial use not allowed"), std::string::npos) << "the credit travels with the data";

    // Port A: metres, Z0 = MSL - LAT, each epoch carried from Greenwich to
    // Central European standard time (one hour east) at its speed.
    const Station a = load(dir, "PORTA.TID");
    EXPECT_EQ(a.unitSystem, "METRIC");
    EXPECT_DOUBLE_EQ(a.Z0, 2.5);
    const struct {
        int k;
        double amplitude, epoch;
    } kA[] = {{1, 1.0, 129.0 /* 100 + 28.984 */},
              {2, 0.3, 80.0 /* 50 + 30 */},
              {4, 0.1, 215.0 /* 200 + 15.041 */},
              {6, 0.05, 23.9 /* 10 + 13.943 */}};
    for (const auto& c : kA) {
        EXPECT_DOUBLE_EQ(a.stationAmplitude[c.k], c.amplitude) << c.k;
        EXPECT_DOUBLE_EQ(a.stationEpoch[c.k], c.epoch) << c.k;
    }
    EXPECT_EQ(a.timeZone, "Europe/Paris");
    EXPECT_EQ(a.name, "P\xC3\xB6rt \xC3\x84, France");
    EXPECT_EQ(a.stationName.substr(0, 16), "P\x99RT \x8E, FRANCE--");  // code page 437 capitals
    EXPECT_EQ(a.record("ID"), "ticon/port-a");
    EXPECT_EQ(a.record("LICENSE"), "cc-by-nc-4.0; commercial use not allowed");
    EXPECT_EQ(a.record("DATUM"), "LAT");
    EXPECT_EQ(a.record("EPOCH"), "2000-01-01..2018-12-31");
    EXPECT_EQ(a.record("ALIASES"), "porta");

    // Harbor E: NOAA's, in feet on MLLW and on Eastern standard time.
    const Station e = load(dir, "1234567.TID");
    EXPECT_EQ(e.unitSystem, "ENGLISH");
    EXPECT_DOUBLE_EQ(e.Z0, 5.0);                     // (2.524 - 1.0) m / 0.3048
    EXPECT_DOUBLE_EQ(e.stationAmplitude[1], 3.281);  // 1 m
    EXPECT_DOUBLE_EQ(e.stationEpoch[1], 215.1);      // 0 - 5 x 28.984 + 360
    EXPECT_EQ(e.name, "Harbor E, ME");

    // Port C: its reference's and its offsets kept for later, its 41 lines
    // menu H's conversion.
    const Station c = load(dir, "PORTC.TID");
    EXPECT_EQ(c.record("REFERENCE"), "ticon/port-a");
    EXPECT_EQ(c.record("OFFSETS"),
              "kind=tide time_high=30 time_low=30 height_type=fixed height_high=0.2 height_low=0.2 height_unit=m");

    // predict shows the full name, the position and the file.
    const Outcome text = selko(dir, "predict PORTA --from 2026-03-01 --to 2026-03-01");
    EXPECT_EQ(text.out.substr(0, text.out.find('\n')),
              "P\xC3\xB6rt \xC3\x84, France  48\xC2\xB0"
              "23.0'N 004\xC2\xB0"
              "29.7'W  (PORTA.TID)");

    // The list names the three, once each.
    const std::vector<ListedStation> list = parseStationList(readFile(dir / "STALIST.T&C"));
    ASSERT_EQ(list.size(), 3u);

    // Again without --force: nothing replaced, the list as it was.
    const std::string before = readFile(dir / "STALIST.T&C");
    const Outcome again = selko(dir, "import-neaps '" + kFakePackage.string() + "'");
    EXPECT_EQ(again.status, 0);
    EXPECT_NE(again.out.find("3  a file of that name exists (--force replaces it)"), std::string::npos) << again.out;
    EXPECT_EQ(readFile(dir / "STALIST.T&C"), before);
}

// Port C is Port A 30 minutes later and 0.2 m higher: every event of
// `selko predict` shows it.
TEST(NeapsImportFake, ASubordinateWithEqualOffsetsIsItsReferenceMoved) {
    const fs::path dir = makeTempDir("neaps");
    ASSERT_EQ(selko(dir, "import-neaps '" + kFakePackage.string() + "'").status, 0);
    auto events = [&](const char* station) {
        const Outcome r = selko(
            dir, std::string("predict ") + station + " --from 2026-03-01 --to 2026-03-07 --time utc --format json");
        EXPECT_EQ(r.status, 0) << r.err;
        return json::parse(r.out);
    };
    const json a = events("PORTA"), c = events("PORTC");
    ASSERT_GE(a.size(), 24u);
    auto minute = [](const json& e) {
        const std::string t = e["time"];
        return std::stoi(t.substr(8, 2)) * 1440 + std::stoi(t.substr(11, 2)) * 60 + std::stoi(t.substr(14, 2));
    };
    size_t matched = 0;
    for (const json& ea : a)
        for (const json& ec : c)
            if (ec["event"] == ea["event"] && std::abs(minute(ec) - minute(ea) - 30) <= 1) {
                EXPECT_NEAR(ec["value"].get<double>(), ea["value"].get<double>() + 0.2, 0.006) << ea["time"];
                ++matched;
            }
    EXPECT_GE(matched + 2, a.size()) << "every event but those moved past the ends";
}

// The browser's F finds a station by its indexed names, without accents;
// the line it shows is the list's, as ever.
TEST(NeapsImportFake, TheBrowsersFindKnowsTheFullNames) {
    const fs::path dir = makeTempDir("neaps");
    ASSERT_EQ(selko(dir, "import-neaps '" + kFakePackage.string() + "'").status, 0);
    writeFile(dir / "DEFAULT.TID", readFile(fs::path(SELKO_SOURCE_DIR) / "stations/DEFAULT.TID"));
    const RunResult r = runSelko(dir, "  N\r E\rFport a\r");
    EXPECT_TRUE(sameScreen(r.rows(), R"(
                              SELKO 2.00                           2026/12/13

        TIDAL CONSTANTS ARE STORED FOR THE FOLLOWING STATIONS:
STATION                                                        DATA FILE NAME
-------------------------------------------------------------------------------
PÖRT Ä, FRANCE-------------------------- 48°23.0'N 004°29.7'W--(PORTA.TID   )
----- END -----














1 STATION(S) CONTAINING "PORT A" - 'F' TO FIND ANOTHER, EMPTY FOR ALL


    PRESS 'M' FOR MORE, 'R' TO RESTART, 'S' TO STOP SEARCH, 'Q' TO QUIT
)"));
}

// predict takes a station's id, its name itself before names that only
// hold the text, and says how to choose between several.
TEST(NeapsImportFake, PredictNamesAStationByItsNamesOrId) {
    const fs::path dir = makeTempDir("neaps");
    ASSERT_EQ(selko(dir, "import-neaps '" + kFakePackage.string() + "'").status, 0);
    const struct {
        const char* wanted;
        const char* file;  // nullptr: refused
    } kCases[] = {{"ticon/port-a", "PORTA.TID"}, {"port c", "PORTC.TID"},         {"P\xC3\x96RT \xC3\x84", "PORTA.TID"},
                  {"harbor", "1234567.TID"},     {"noaa/1234567", "1234567.TID"}, {"port", "PORTA.TID"},
                  {"ticon/port-b", nullptr}};
    for (const auto& c : kCases) {
        const Outcome r = selko(dir, std::string("predict '") + c.wanted + "' --from 2026-03-01 --to 2026-03-01");
        if (c.file) {
            EXPECT_EQ(r.status, 0) << c.wanted << "\n" << r.err;
            EXPECT_NE(r.out.find(std::string("(") + c.file + ")"), std::string::npos) << c.wanted << "\n" << r.out;
        } else {
            EXPECT_EQ(r.status, 2) << c.wanted;
        }
    }
    // "port" names Port A and Port C, its subordinate: the reference wins
    // (the candidates' list, when there is no winner:
    // NeapsCatalogueByName.KindUnitsAndNumbers).
}

// A station file that records no zone (as menu H writes them) takes the
// clock of the nearest indexed station within 30 nautical miles, and says
// so; one further away keeps local standard time, as before.
TEST(NeapsImportFake, AFileWithoutAZoneKeepsItsNeighboursClock) {
    const fs::path dir = makeTempDir("neaps");
    ASSERT_EQ(selko(dir, "import-neaps '" + kFakePackage.string() + "'").status, 0);
    Station near = load(dir, "PORTA.TID");
    near.forgetSourceDetails();
    near.dataFileName = "NEAR.TID";
    near.stationName = buildStationLine("NEAR PORT A", 48.45, -4.5, "NEAR.TID");  // 4 nm north
    Station far = near;
    far.dataFileName = "FAR.TID";
    far.stationName = buildStationLine("FAR FROM PORT A", 49.5, -4.5, "FAR.TID");  // 67 nm north
    writeFile(dir / "NEAR.TID", stationDataText(near));
    writeFile(dir / "FAR.TID", stationDataText(far));
    ASSERT_EQ(stationDataText(near).find("TZ="), std::string::npos);

    const Outcome n = selko(dir, "predict NEAR.TID --from 2026-07-01 --to 2026-07-01");
    ASSERT_EQ(n.status, 0) << n.err;
    EXPECT_NE(n.out.find("times in local time (Europe/Paris)"), std::string::npos) << n.out;
    EXPECT_NE(n.out.find(" CEST  "), std::string::npos) << n.out;
    EXPECT_NE(n.err.find("the time zone of NEAR.TID is not recorded: Europe/Paris, that of the nearest station "
                         "with one (P\xC3\xB6rt \xC3\x84, France, 4.0 nm)"),
              std::string::npos)
        << n.err;
    // The same instants as Port A's own file, whose clock is recorded.
    const Outcome a = selko(dir, "predict PORTA.TID --from 2026-07-01 --to 2026-07-01");
    EXPECT_EQ(n.out.substr(n.out.find("\n\n")), a.out.substr(a.out.find("\n\n")));

    const Outcome f = selko(dir, "predict FAR.TID --from 2026-07-01 --to 2026-07-01");
    ASSERT_EQ(f.status, 0) << f.err;
    EXPECT_NE(f.out.find("times in local standard time"), std::string::npos) << f.out;
    EXPECT_NE(f.err.find("the time zone of FAR.TID is unknown"), std::string::npos) << f.err;
}

TEST(NeapsImportFake, FiltersAndWrongPackages) {
    const fs::path dir = makeTempDir("neaps");
    // Port A's licence forbids commercial use: left out, and its subordinate
    // still converted from it.
    const Outcome r = selko(dir, "import-neaps '" + kFakePackage.string() + "' --commercial-only --kind tide");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(dir / "PORTA.TID"));
    EXPECT_TRUE(fs::exists(dir / "PORTC.TID"));
    EXPECT_TRUE(fs::exists(dir / "1234567.TID"));
    EXPECT_NE(r.out.find("left out 2 stations not asked for"), std::string::npos) << r.out;

    const fs::path only = makeTempDir("neaps");
    ASSERT_EQ(selko(only, "import-neaps '" + kFakePackage.string() + "' --source noaa --type reference").status, 0);
    EXPECT_EQ(parseStationList(readFile(only / "STALIST.T&C")).size(), 1u);

    for (const std::string& args : {std::string("import-neaps '") + SELKO_SOURCE_DIR + "/tests/data'",
                                    std::string("import-neaps --source moon"), std::string("import-neaps --country")}) {
        const Outcome bad = selko(only, args);
        EXPECT_NE(bad.status, 0) << args;
        EXPECT_FALSE(bad.err.empty()) << args;
    }
}

TEST(NeapsRecords, OffsetsAndCurrentsAreReadFromTheExportersLine) {
    const auto tide = parseNeapsRecord(
        R"({"id":"noaa/1610367","name":"Nonopapa","type":"subordinate","kind":"tide","timezone":"Pacific/Honolulu",)"
        R"("offsets":{"reference":"noaa/1612340","time":{"high":-16,"low":-11},"height":{"high":0.77,"low":0.7,"type":"ratio"}}})");
    ASSERT_TRUE(tide);
    EXPECT_FALSE(tide->reference);
    EXPECT_EQ(tide->referenceId, "noaa/1612340");
    EXPECT_EQ(tide->highTime, -16);
    EXPECT_EQ(tide->lowTime, -11);
    EXPECT_EQ(tide->lowHeight, 0.7);
    EXPECT_TRUE(tide->heightRatio);
    const auto current = parseNeapsRecord(
        R"({"id":"noaa/ACT0091","type":"subordinate","kind":"current","current":{"flood_direction":210,)"
        R"("offsets":{"reference":"noaa/EPT0003@11","slack_before_flood":-5,"flood_speed_ratio":1.2}}})");
    ASSERT_TRUE(current);
    EXPECT_TRUE(current->current);
    EXPECT_EQ(current->floodDirection, 210.0);
    EXPECT_FALSE(current->ebbDirection);
    EXPECT_EQ(current->slackBeforeFlood, -5);
    EXPECT_EQ(current->floodSpeedRatio, 1.2);
    EXPECT_EQ(current->ebbSpeedRatio, 1.0);
    EXPECT_EQ(current->referenceId, "noaa/EPT0003@11");
    for (const char* notOne : {"", "[]", "{\"name\":\"no id\"}", "{\"id\":"}) EXPECT_FALSE(parseNeapsRecord(notOne));
}

TEST(OffsetsRecord, ReadsBackWhatItWritesAndRefusesTheRest) {
    SubordinateOffsets tide;
    tide.timeHigh = -16;
    tide.timeLow = -11.5;
    tide.heightHigh = 0.77;
    tide.heightLow = 1.0 / 3;
    SubordinateOffsets fixed = tide;
    fixed.heightRatio = false;
    fixed.heightUnit = "ft";
    SubordinateOffsets current;
    current.current = true;
    current.floodTime = 5;
    current.ebbTime = -7;
    current.slackBeforeFlood = -20;
    current.slackBeforeEbb = 13;
    current.floodSpeedRatio = 1.2;
    current.ebbSpeedRatio = 0.6;
    for (const SubordinateOffsets& o : {tide, fixed, current}) EXPECT_EQ(parseOffsetsRecord(offsetsRecord(o)), o);
    EXPECT_EQ(offsetsRecord(current),
              "kind=current flood_time=5 ebb_time=-7 slack_before_flood=-20 slack_before_ebb=13 "
              "flood_speed_ratio=1.2 ebb_speed_ratio=0.6");
    for (const char* bad :
         {"", "kind=moon", "kind=tide time_high=1", "kind=current flood_time=x",
          "kind=tide time_high=1 time_low=2 height_type=odd height_high=1 height_low=1 height_unit=m",
          "kind=tide time_high=1 time_low=2 height_type=fixed height_high=1 height_low=1 height_unit=yd",
          "kind=current flood_time=1e999 ebb_time=0 slack_before_flood=0 slack_before_ebb=0 "
          "flood_speed_ratio=1 ebb_speed_ratio=1"})
        EXPECT_FALSE(parseOffsetsRecord(bad)) << bad;
}

// What the source says of a station stays with it when the station is
// written again (menu I's unit toggle scales the extras too), and a file
// without such lines is written as before.
TEST(StationDetails, SurviveARewriteAndTheUnitToggle) {
    Station st;
    st.dataFileName = "X.TID";
    st.stationName = buildStationLine("ALESUND, NORWAY", 62.47, 6.15, "X.TID");
    st.unitSystem = "METRIC";
    st.stationAmplitude[1] = 0.8;
    st.stationEpoch[1] = 10;
    st.timeZone = "Europe/Oslo";
    st.name = "\xC3\x85lesund, Norway";
    st.records = {{"ID", "kartverket/AES"}, {"LICENSE", "cc-by-4.0"}, {"OFFSETS", "a\r\nb"}};
    st.extras = {{"SA_KV", 0.1399, 323.71}, {"3N2", 0.0012, 1.5}};
    const std::string text = stationDataText(st);
    EXPECT_NE(text.find("\r\nX=SA_KV,0.1399,323.71\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nOFFSETS=a  b\r\n"), std::string::npos) << "a line end never enters a value";
    Station back = readStationData(text, "X.TID");
    EXPECT_EQ(back.name, st.name);
    EXPECT_EQ(back.timeZone, st.timeZone);
    EXPECT_EQ(back.extras, st.extras);
    ASSERT_EQ(back.records.size(), 3u);
    EXPECT_EQ(back.record("ID"), "kartverket/AES");
    EXPECT_EQ(stationDataText(back), text);
    toggleTideUnits(back);
    EXPECT_NEAR(back.extras[0].amplitude, 0.1399 / 0.3048, 1e-12);

    // No details: the 41 lines (and the zone) only.
    Station plain = st;
    plain.records.clear();
    plain.extras.clear();
    plain.name = nameOfStationLine(plain.stationName);
    const std::string plainText = stationDataText(plain);
    EXPECT_EQ(plainText.substr(plainText.find("\"METRIC\"")), "\"METRIC\"\r\nTZ=Europe/Oslo\r\n");
}

// Every station of the catalogue that the build made from the Neaps tide
// database loads through the real loader and predicts two days.
TEST(NeapsCatalogue, EveryStationLoadsAndPredicts) {
    const fs::path catalogue = SELKO_CATALOGUE_DIR;
    const std::vector<ListedStation> list = parseStationList(readFile(catalogue / "STALIST.T&C"));
    ASSERT_GE(list.size(), 5000u) << "the catalogue is the Neaps tide database's";
    std::map<std::string, size_t> bySource;
    size_t events = 0, named = 0;
    // The subordinates' references are the catalogue's own.
    const ReferenceFinder references(catalogue);
    for (const ListedStation& listed : list) {
        SCOPED_TRACE(listed.fileName);
        const Station st = load(catalogue, listed.fileName);
        const std::string id = st.record("ID");
        ++bySource[id.substr(0, id.find_first_of("/-"))];
        if (!id.empty()) {
            EXPECT_FALSE(st.timeZone.empty());
            EXPECT_EQ(st.name.find('\xF8'), std::string::npos) << "a name, not the station line";
            named += st.name != nameOfStationLine(st.stationName);
        }
        predict::Request request;
        request.first = CivilDate{2026, 12, 14};
        request.startJulianDate = julianDateOf(request.first);
        request.last = CivilDate{2026, 12, 15};
        request.days = 2;
        const predict::StationRows rows = predict::computeRows(request, st, &references);
        EXPECT_GE(rows.rows.size(), 2u);
        events += rows.rows.size();
    }
    for (const auto& [source, n] : bySource) std::printf("  %-10s %zu stations\n", source.c_str(), n);
    std::printf("%zu stations, %zu events, %zu with a full name\n", list.size(), events, named);
    // Every accepted station with constants or offsets (README: The Neaps
    // tide database says which few cannot be converted, and why).
    EXPECT_GE(bySource["noaa"], 5990u);
    EXPECT_EQ(bySource["ticon"], 2605u);
    EXPECT_EQ(bySource["kartverket"], 33u);
    EXPECT_GE(named, 8600u);
}

// Namesakes told apart by --kind; units by any of their usual names;
// numbers only in plain decimals.
TEST(NeapsCatalogueByName, KindUnitsAndNumbers) {
    const fs::path catalogue = SELKO_CATALOGUE_DIR;
    const std::string day = " --from 2026-12-14 --to 2026-12-14";
    const struct {
        std::string args;
        int status;
        const char* shows;  // in standard output (0) or error (otherwise)
    } kCases[] = {
        {"predict anchorage" + day, 2, "--kind tide|current"},
        {"predict anchorage --kind tide" + day, 0, "(9455920.TID)"},
        {"predict anchorage --kind current" + day, 2, "names 2 stations"},
        // a reference over its own subordinates of the same name
        {"predict 'san francisco'" + day, 0, "(9414290.TID)"},
        {"predict 'key west' --kind tide" + day, 0, "(8724580.TID)"},
        {"predict 'key west'" + day, 2, "names 2 stations"},
        {"predict 'key west'" + day, 2, "Key West, Florida (noaa/FLK1301)"},
        {"predict 'key west'" + day, 2, "name one by its file name"},
        {"predict seattle --kind tide" + day, 0, "(9447130.TID)"},
        {"predict 9447130 --kind current" + day, 2, "unknown station"},
        {"predict seattle --units ft" + day, 0, "heights in ft"},
        {"predict seattle --units feet" + day, 0, "heights in ft"},
        {"predict seattle --units meters" + day, 0, "heights in m"},
        {"predict seattle --units m" + day, 0, "heights in m"},
        {"predict seattle --units yards" + day, 2, "metric (metres, meters, m) or english (feet, ft)"},
        {"predict seattle --kind moon" + day, 2, "tide or current"},
        {"predict seattle --every 0x10" + day, 2, "whole number of minutes"},
        {"predict seattle --every 1e3" + day, 2, "whole number of minutes"},
        {"predict seattle --every 7.0" + day, 2, "whole number of minutes"},
        {"predict seattle --level 1e1" + day, 2, "is not a number"},
        {"stations --near 0x10,10", 2, "--near: \"0x10,10\" is not LAT,LON"},
        {"stations --near 47,-122 --count 1e1", 2, "--count: \"1e1\" is not a whole number"},
        {"stations --near 47.6,-122.3 --count 2", 0, "9447130.TID"},
    };
    for (const auto& c : kCases) {
        const Outcome r = selko(catalogue, c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out << r.err;
        EXPECT_NE((c.status == 0 ? r.out : r.err).find(c.shows), std::string::npos) << c.args << "\n" << r.out << r.err;
    }
}

// A sailor abroad finds the harbour by its name and gets its tides in its
// own clock, summer and winter.
TEST(NeapsCatalogueByName, FindAndPredictHarboursWorldwide) {
    const fs::path catalogue = SELKO_CATALOGUE_DIR;
    const struct {
        const char* search;
        const char* firstName;  // the full name of the first station found
        const char* january;
        const char* july;
    } kHarbours[] = {{"brest", "Brest, Brittany, France", "CET", "CEST"},
                     {"alesund", "\xC3\x85lesund, More og Romsdal, Norway", "CET", "CEST"},
                     {"sydney fort denison", "Sydney Fort Denison, New South Wales, Australia", "AEDT", "AEST"},
                     {"halifax", "Halifax, Nova Scotia, Canada", "AST", "ADT"}};
    for (const auto& h : kHarbours) {
        const Outcome found = selko(catalogue, std::string("stations '") + h.search + "'");
        ASSERT_EQ(found.status, 0) << h.search;
        const std::string first = found.out.substr(0, found.out.find('\n'));
        EXPECT_NE(first.find(std::string("  ") + h.firstName + " ("), std::string::npos) << first;
        for (const auto& [day, zone] : {std::pair{"2026-01-15", h.january}, std::pair{"2026-07-15", h.july}}) {
            const Outcome p =
                selko(catalogue, std::string("predict '") + h.search + "' --from " + day + " --to " + day);
            ASSERT_EQ(p.status, 0) << h.search << "\n" << p.err;
            EXPECT_EQ(p.out.rfind(h.firstName, 0), 0u) << p.out;
            EXPECT_NE(p.out.find(std::string(" ") + zone + "  High"), std::string::npos) << p.out;
        }
    }
}

// Each station keeps its source's zone, right where the older harmonics
// database had the wrong one: St. Lawrence Island keeps Alaska time, Annette
// Island's Metlakatla its own zone, uninhabited Howland Island UTC-12.
TEST(NeapsCatalogue, ZonesAreTheStationsOwn) {
    const fs::path catalogue = SELKO_CATALOGUE_DIR;
    const struct {
        const char* file;
        const char* zone;
    } kZones[] = {{"9468039.TID", "America/Nome"},       {"PCT5881.CUR", "America/Nome"},
                  {"9450314.TID", "America/Metlakatla"}, {"PCT2811.CUR", "America/Metlakatla"},
                  {"TPT2737.TID", "Etc/GMT+12"},         {"8443970.TID", "America/New_York"}};
    for (const auto& z : kZones) EXPECT_EQ(load(catalogue, z.file).timeZone, z.zone) << z.file;
}

}  // namespace
}  // namespace selko::test
