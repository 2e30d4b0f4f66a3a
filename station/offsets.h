// A subordinate station's offsets from its reference station, as its file
// keeps them (the OFFSETS= line after the 41, with REFERENCE= naming the
// reference's id): the official tables' method computes its events from the
// reference's by them. Tests: tests/test_importneaps.cpp (OffsetsRecord).
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace selko {

struct SubordinateOffsets {
    bool current = false;
    // Tides: minutes added to the reference's high and low waters; heights
    // multiplied (ratio) or added (in heightUnit, "m" or "ft").
    double timeHigh = 0, timeLow = 0;
    bool heightRatio = true;
    double heightHigh = 1, heightLow = 1;
    std::string heightUnit = "m";
    // Currents: minutes added to the reference's maximum flood and ebb and
    // to its slacks before flood and before ebb; speeds multiplied.
    double floodTime = 0, ebbTime = 0, slackBeforeFlood = 0, slackBeforeEbb = 0;
    double floodSpeedRatio = 1, ebbSpeedRatio = 1;
    bool operator==(const SubordinateOffsets&) const = default;
};

// The record's text: "kind=tide time_high=-16 time_low=-11 height_type=ratio
// height_high=0.77 height_low=0.7 height_unit=m", or "kind=current
// flood_time=0 ebb_time=0 slack_before_flood=0 slack_before_ebb=0
// flood_speed_ratio=1.2 ebb_speed_ratio=1.2". Numbers to 17 significant
// digits where needed, so they read back as written.
std::string offsetsRecord(const SubordinateOffsets& offsets);
// The offsets of a record's text; nullopt when it is not one (an unknown
// kind, a missing or non-finite number).
std::optional<SubordinateOffsets> parseOffsetsRecord(std::string_view text);

}  // namespace selko
