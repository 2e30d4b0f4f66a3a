// The clock a verb's output is written in, for one station and interval:
// the station's local civil time (daylight saving from the IANA time-zone
// database, station/zone.h), its local standard time, or UTC. One clock for
// predict's text and the pictures (predict/, graph/graphcmd.cpp).
// Tests: tests/test_predict.cpp (PredictClock: the weeks around the 2026
// changes), tests/test_graph.cpp (GraphClock).
#pragma once
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "DATEPRCS/core/calendar.h"
#include "station/station.h"
#include "station/zone.h"

namespace selko {

enum class TimeMode { Local, Standard, Utc };

// The word of --time: "local", "standard" or "utc"; nullopt for any other.
std::optional<TimeMode> parseTimeMode(std::string_view word);

// A clock that cannot be given: UTC for a station whose zone is unknown.
struct ClockError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Engine time is the station's local standard time on its meridian
// (meridianOffsetSeconds), which turns it into UTC for every date; local
// civil time adds the zone's offset, daylight saving included, at each
// instant.
class StationClock {
public:
    // `notice` receives why a requested clock could not be given (an unknown
    // zone: local time falls back to standard time, without an offset).
    // Throws ClockError for UTC without a zone.
    StationClock(const Station& station, TimeMode requested, double startJulianDate, std::string& notice);

    TimeMode mode() const { return mode_; }
    bool zoneKnown() const { return zone_.has_value(); }
    const std::string& zoneName() const { return zoneName_; }
    // East of UTC; 0 when the zone is unknown.
    long long standardOffsetSeconds() const { return standardOffsetSeconds_; }

    struct Stamp {
        std::string iso;        // 2026-12-13T04:12-05:00 (Z for UTC; no offset when the zone is unknown)
        std::string text;       // 2026-12-13 Su 04:12 EST
        std::string ics;        // 20261213T091200Z (floating, without Z, when the zone is unknown)
        int offsetMinutes = 0;  // of the clock shown, from UTC (0 when unknown)
    };
    // An instant given in seconds after 0 h (standard time) of the first
    // day; seconds are shown only when not 0.
    Stamp stamp(long long second) const;
    // Seconds after 0 h (standard time) of the first day of a UTC instant
    // given in seconds since 1970; nullopt when the zone is unknown.
    std::optional<long long> secondOfUtc(long long unixSeconds) const {
        if (!zone_) return std::nullopt;
        return unixSeconds + standardOffsetSeconds_ - epochStandardSeconds_;
    }
    // Engine hours of 0 h of a date in this clock.
    double hoursOfMidnight(const CivilDate& d) const;
    // Engine hours of a date and time of day (seconds) in this clock;
    // nullopt when daylight saving skips it.
    std::optional<double> hoursOf(const CivilDate& d, double secondsOfDay) const;

    // The pieces of constant offset of the shown clock over [fromSecond,
    // toSecond) (engine seconds), in order, the first starting at
    // fromSecond: from each piece's start the shown time is engine time plus
    // `shift` seconds, written with `abbreviation` ("PDT"; "UTC"; "LST" for
    // local standard time), `offset` seconds east of UTC (0 when the zone is
    // unknown). One piece unless daylight saving begins or ends inside.
    struct Span {
        long long from = 0;
        long long shift = 0;
        long long offset = 0;
        std::string abbreviation;
    };
    std::vector<Span> spans(long long fromSecond, long long toSecond) const;

private:
    TimeMode mode_;
    std::optional<Zone> zone_;
    std::string zoneName_;
    long long standardOffsetSeconds_ = 0;
    long long epochStandardSeconds_ = 0;  // 0 h of the first day, standard time, as seconds since 1970-01-01 0 h
    // The zone's period of the last local stamp (a clock serves one thread).
    // [periodBegin_, periodEnd_) in UTC seconds since 1970; empty at first.
    mutable long long periodBegin_ = 0, periodEnd_ = 0, periodOffset_ = 0;
    mutable std::string periodAbbreviation_;
};

// The word of --units: metric (metres, meters, m) gives true, english
// (feet, ft) false; nullopt for any other.
std::optional<bool> parseUnitsWord(std::string_view word);

// The station's heights in the unit system asked for (menu I's conversion);
// currents stay in knots. Every verb's --units.
void applyUnits(Station& s, std::optional<bool> metric);

}  // namespace selko
