// `selko predict`: predictions without the dialogue, for scripts, calendars
// and web pages, in the station's own clock time.
//
//   selko predict STATION|--all [--from DATE] [--to DATE]
//                 [--events | --level H | --every MINUTES | --at "DATE TIME" ...]
//                 [--format text|csv|json|ics] [--time local|standard|utc]
//                 [--units metric|english] [--nodal interval|year]
//
// The engine works on a Station value (no shared program state), so --all
// runs stations on two threads. Its events are those of menu A: the same
// search (HGHTPRCS/core/search.h) over the same interval and factors.
// Tests: tests/test_predict.cpp; benchmarks: bench/bench_predict.cpp.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DATEPRCS/core/calendar.h"
#include "station/predictor.h"
#include "station/zone.h"

namespace selko {

// The command line after the word "predict". Returns the exit status: 0, 1
// when writing the output failed (closed pipe, full disk) or a station of
// --all could not be read, 2 for a wrong command line (one line on stderr,
// nothing on stdout).
int runPredict(int argc, char** argv);

enum class TimeMode { Local, Standard, Utc };

// One station's events (highs and lows, or floods, ebbs and slacks) over
// `days` days from `first`, as the CSV records `selko predict STATION
// --format csv` writes after its head. For the benchmark.
std::string eventsCsv(const Station& station, const CivilDate& first, int days, TimeMode time);

// The clock an output is written in, for one station and interval. Engine
// time is the station's local standard time; the zone's standard offset
// (taken at 0 h of the interval's first day) turns it into UTC, and local
// civil time adds daylight saving from the IANA database at each instant.
class StationClock {
public:
    // `notice` receives why a requested clock could not be given (an unknown
    // zone: the clock falls back to standard time, without an offset).
    StationClock(const Station& station, TimeMode requested, double startJulianDate, std::string& notice);

    TimeMode mode() const { return mode_; }
    bool zoneKnown() const { return zone_.has_value(); }
    const std::string& zoneName() const { return zoneName_; }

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

}  // namespace selko
