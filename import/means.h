// A year of a station's own highs and lows, from its constants: what a
// subordinate station's ratios and speeds are applied to when the source
// gives no mean levels. Tests: tests/test_importtcd.cpp
// (SubordinatesFollowTheirOffsets).
#pragma once
#include <cstddef>

#include "station/station.h"

namespace selko {

// The mean of the highs and of the lows (tide station: high and low waters;
// current station: maximum floods and maximum ebbs, the ebbs as positive
// speeds) over the calendar year `year`, from the station's own constants.
struct YearMeans {
    double meanHigh = 0, meanLow = 0;
    size_t highs = 0, lows = 0;
};
YearMeans meanHighsAndLows(const Station& station, int year);

}  // namespace selko
