// The station catalogue: list lines, search by text, nearest stations.
#include <gtest/gtest.h>

#include <filesystem>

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
