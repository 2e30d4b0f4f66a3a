// The station catalogue: list lines, search by text, nearest stations.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "catalog/catalog.h"
#include "driver.h"

using namespace selko;

TEST(Catalog, BundledListByTextAndDistance) {
    const auto bytes = selko::test::readFile(std::filesystem::path(SELKO_SOURCE_DIR) / "stations" / "STALIST.T&C");
    const auto list = parseStationList(bytes);
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(list[0].fileName, "8443970.TID");
    ASSERT_TRUE(list[0].position.has_value());
    EXPECT_NEAR(list[0].position->first, 42.3533, 1e-3);
    EXPECT_NEAR(list[0].position->second, -71.05, 1e-3);

    struct Case {
        const char* text;
        std::vector<std::string> files;
    } cases[] = {
        {"seattle", {"9447130.TID"}},
        {"KEY WEST", {"8724580.TID"}},
        {"8443970", {"8443970.TID"}},
        {", FL", {"8729840.TID", "8724580.TID"}},
        {"nowhere", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> got;
        for (size_t i : findStations(list, c.text)) got.push_back(list[i].fileName);
        EXPECT_EQ(got, c.files) << c.text;
    }

    // From the Golden Gate: San Francisco first, then Seattle (about 590 nm).
    const auto near = nearestStations(list, 37.8, -122.47, 2);
    ASSERT_EQ(near.size(), 2u);
    EXPECT_EQ(list[near[0].first].fileName, "9414290.TID");
    EXPECT_LT(near[0].second, 5.0);
    EXPECT_EQ(list[near[1].first].fileName, "9447130.TID");
    EXPECT_NEAR(near[1].second, 590, 15);
}

TEST(Catalog, DistanceKnownValues) {
    // One minute of latitude is one nautical mile; a quarter meridian 5400 nm.
    EXPECT_NEAR(distanceNm(10, 20, 10 + 1.0 / 60, 20), 1.0, 1e-3);
    EXPECT_NEAR(distanceNm(0, 0, 90, 0), 5403.1, 1.0);
    EXPECT_NEAR(distanceNm(0, 179.5, 0, -179.5), 60.04, 0.1);  // across the date line
}

// selko stations through the real binary: matching lines, nearest with
// distance, and the errors of its command line.
TEST(StationsCommand, TextNearAndErrors) {
    namespace fs = std::filesystem;
    const fs::path dir = selko::test::makeTempDir("stations-cmd");
    fs::copy_file(fs::path(SELKO_SOURCE_DIR) / "stations" / "STALIST.T&C", dir / "STALIST.T&C");
    auto run = [&](const std::string& args, std::string& out) {
        const std::string cmd =
            "cd '" + dir.string() + "' && '" + SELKO_BINARY + "' stations " + args + " > out.txt 2>/dev/null";
        const int rc = std::system(cmd.c_str());
        out = selko::test::readFile(dir / "out.txt");
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    };
    std::string out;
    EXPECT_EQ(run("'key west'", out), 0);
    EXPECT_EQ(out, "KEY WEST, FL---------------------------- 24\u00b033.3'N 081\u00b048.5'W--(8724580.TID )\n");
    EXPECT_EQ(run("--near 37.8,-122.47 --count 2", out), 0);
    std::istringstream lines(out);
    std::string first, second;
    std::getline(lines, first);
    std::getline(lines, second);
    double nm1 = 0, nm2 = 0;
    ASSERT_EQ(std::sscanf(first.c_str(), "%lf nm", &nm1), 1) << out;
    ASSERT_EQ(std::sscanf(second.c_str(), "%lf nm", &nm2), 1) << out;
    EXPECT_LT(nm1, 5.0);
    EXPECT_NEAR(nm2, 590, 15);
    EXPECT_NE(first.find("(9414290.TID"), std::string::npos);
    EXPECT_NE(second.find("(9447130.TID"), std::string::npos);
    EXPECT_EQ(run("nowhere", out), 1);
    EXPECT_EQ(out, "");
    for (const char* bad : {"", "--near 95,0", "--near 10", "--near 1,2 text", "--count 0 x", "--bogus"})
        EXPECT_EQ(run(bad, out), 2) << bad;
    // Without a list here, the catalogue beside the program answers
    // (Installed.TheVerbsFindTheInstalledStationsFromAnywhere: and without
    // one either, how to get stations).
    fs::remove(dir / "STALIST.T&C");
    EXPECT_EQ(run("boston", out), 0);
    EXPECT_EQ(out.rfind("BOSTON, MA-", 0), 0u) << out;
    fs::remove_all(dir);
}
