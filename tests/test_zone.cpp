// The station's clock in every year the program accepts: for every zone
// that the catalogue's stations name, each period of constant offset from
// 1970 to 2100 and a noon of every day against the C library's own reading
// of the same zone files (glibc applies a zone's rule after its last listed
// change too, and is an independent implementation). Then once through the
// real binary: Boston in July 2038 keeps daylight saving time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>

#include "driver.h"
#include "station/stationfile.h"
#include "station/zone.h"

namespace selko::test {
namespace {

namespace fs = std::filesystem;

struct Local {
    long long offset;
    std::string abbreviation;
    bool dst;
};

// The C library's answer; TZ is set by the caller.
Local libcAt(long long utc) {
    const std::time_t t = static_cast<std::time_t>(utc);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_gmtoff, tm.tm_zone ? tm.tm_zone : "", tm.tm_isdst > 0};
}

TEST(Zones, EveryCatalogueZoneFrom1970To2100AgreesWithTheCLibrary) {
    std::set<std::string> zones;
    for (const auto& entry : fs::directory_iterator(SELKO_CATALOGUE_DIR)) {
        const auto bytes = readFileBytes(entry.path());
        const std::string ext = entry.path().extension().string();
        if (!bytes || (ext != ".TID" && ext != ".CUR") || entry.path().filename() == "DEFAULT.TID") continue;
        zones.insert(readStationData(*bytes, entry.path().filename().string()).timeZone);
    }
    zones.erase("");
    ASSERT_GE(zones.size(), 10u);
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    constexpr long long k1970 = 0, k2101 = 4133980800;  // 2101-01-01 0 h UTC
    size_t periods = 0, days = 0;
    for (const std::string& name : zones) {
        SCOPED_TRACE(name);
        const auto zone = Zone::load(name);
        ASSERT_TRUE(zone);
        setenv("TZ", name.c_str(), 1);
        tzset();
        // Each period: its first and last second as the C library sees them.
        for (long long t = k1970; t < k2101;) {
            const Zone::Period p = zone->periodAt(t);
            for (const long long at : {t, std::min(p.end, k2101) - 1}) {
                const Local c = libcAt(at);
                ASSERT_EQ(p.offset, c.offset) << at;
                ASSERT_EQ(p.abbreviation, c.abbreviation) << at;
                ASSERT_EQ(p.dst, c.dst) << at;
            }
            ++periods;
            t = p.end;
        }
        // And a noon of every day, so that no change goes unseen.
        for (long long t = k1970 + 43200; t < k2101; t += 86400, ++days)
            ASSERT_EQ(zone->periodAt(t).offset, libcAt(t).offset) << t;
    }
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    std::printf("zones: %zu of the catalogue, %zu periods, %zu days\n", zones.size(), periods, days);
}

TEST(Zones, DaylightSavingAfter2037ThroughTheBinary) {
    const fs::path dir = makeTempDir("zones-2038");
    for (const char* f : {"8443970.TID", "STALIST.T&C"})
        fs::copy_file(fs::path(SELKO_SOURCE_DIR) / "stations" / f, dir / f);
    const std::string out = dir / ".out";
    const std::string cmd = "cd '" + dir.string() + "' && '" + SELKO_BINARY +
                            "' predict 8443970 --from 2038-07-01 --to 2038-07-01 --format csv > .out";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string csv = readFile(dir / ".out");
    EXPECT_NE(csv.find("2038-07-01T"), std::string::npos) << csv;
    EXPECT_NE(csv.find("-04:00,"), std::string::npos) << csv;
    EXPECT_EQ(csv.find("-05:00,"), std::string::npos) << csv;
    fs::remove_all(dir);
}

TEST(Zones, UnknownNamesAndTheMachinesOwnZoneAreNoZone) {
    for (const char* name : {"", "Nowhere/Atlantis", "localtime", "../../etc/passwd"})
        EXPECT_FALSE(Zone::load(name)) << name;
    EXPECT_EQ(standardOffsetSeconds("America/St_Johns", 1783000000), -3 * 3600 - 1800);  // in summer: its winter
}

}  // namespace
}  // namespace selko::test
