// Under the default year convention, the answer for a day does not depend on
// the interval asked: a run over part of an interval lists exactly the
// events of the longer run that lie in it (each belongs to a day by its own
// instant), at 200 stations of the catalogue across a change of daylight
// saving time, tide and current stations, sun and moon included.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "driver.h"
#include "predict/rows.h"
#include "station/stationfile.h"
#include "station/stationlist.h"

namespace selko::test {
namespace {

namespace fs = std::filesystem;

// An event as printed, at its instant in engine seconds of a fixed origin.
struct Printed {
    long long second;
    EventKind kind;
    std::string value;
    bool operator==(const Printed&) const = default;
};

predict::Request eventsRequest(const CivilDate& first, int days) {
    predict::Request r;
    r.sunMoon = true;
    r.first = first;
    r.startJulianDate = julianDateOf(first);
    r.last = predict::civilFromJulian(r.startJulianDate + days - 1);
    r.days = days;
    return r;
}

std::vector<Printed> printed(const std::vector<predict::Row>& rows, double startJulianDate, double originJulianDate,
                             double fromHours = -1e9, double toHours = 1e9) {
    std::vector<Printed> out;
    const auto shift = static_cast<long long>((startJulianDate - originJulianDate) * 86400);
    for (const predict::Row& row : rows) {
        if (row.hours < fromHours || row.hours >= toHours) continue;
        char value[32];
        std::snprintf(value, sizeof value, "%.3f", row.at.value);
        out.push_back({row.second + shift, *row.kind, value});
    }
    return out;
}

TEST(PredictSubIntervals, EveryDayAndWeekOfASixtyDayRunIsItsSlice) {
    const fs::path catalogue = SELKO_CATALOGUE_DIR;
    const auto bytes = readFileBytes(catalogue / "STALIST.T&C");
    ASSERT_TRUE(bytes) << catalogue;
    std::vector<ListedStation> list = parseStationList(*bytes);
    std::erase_if(list, [](const ListedStation& s) { return s.fileName.empty(); });
    ASSERT_GE(list.size(), 200u);
    const CivilDate first{2026, 2, 20};  // over the 2026 change in North America and Europe
    constexpr int kDays = 60;
    const double origin = julianDateOf(first);
    size_t stations = 0, currents = 0, windows = 0, events = 0;
    // The subordinates' references are the catalogue's own.
    const ReferenceFinder references(catalogue);
    for (size_t i = 0; i < list.size(); i += list.size() / 200) {
        const auto file = readFileBytes(catalogue / list[i].fileName);
        ASSERT_TRUE(file) << list[i].fileName;
        const Station station = readStationData(*file, list[i].fileName);
        SCOPED_TRACE(station.dataFileName);
        const predict::StationRows whole = predict::computeRows(eventsRequest(first, kDays), station, &references);
        ++stations;
        currents += station.isTide() ? 0 : 1;
        for (const int length : {1, 7}) {
            for (int day = 0; day + length <= kDays; ++day) {
                const CivilDate from = predict::civilFromJulian(origin + day);
                const CivilDate to = predict::civilFromJulian(origin + day + length);
                const predict::StationRows part =
                    predict::computeRows(eventsRequest(from, length), station, &references);
                const auto slice = printed(whole.rows, origin, origin, whole.clock.hoursOfMidnight(from),
                                           whole.clock.hoursOfMidnight(to));
                ASSERT_EQ(printed(part.rows, julianDateOf(from), origin), slice) << "from " << day << ", " << length;
                ++windows;
                events += slice.size();
            }
        }
    }
    std::printf("sub-intervals: %zu stations (%zu currents), %zu windows, %zu events\n", stations, currents, windows,
                events);
}

}  // namespace
}  // namespace selko::test
