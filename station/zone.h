// A station's clock: IANA time zones from the system's zone database
// (/usr/share/zoneinfo) through Abseil's time library (cctz), which applies
// each zone's rule after its last listed change, so that daylight saving is
// right in every year the program accepts, 2038 and after included
// (tests/test_predict.cpp, PredictClock). The one place zones are read.
#pragma once
#include <absl/time/time.h>

#include <optional>
#include <string>

namespace selko {

class Zone {
public:
    // nullopt when the zone is not in the database (or is "localtime", the
    // machine's own zone, which says nothing of a station).
    static std::optional<Zone> load(const std::string& name);

    // The period of constant offset holding a UTC instant (Unix seconds):
    // [begin, end), its offset east of UTC, whether it is daylight saving
    // time and its abbreviation ("EDT"). begin and end are the smallest and
    // largest long long where the zone has no change before or after.
    struct Period {
        long long begin, end;
        long long offset;
        bool dst;
        std::string abbreviation;
    };
    Period periodAt(long long utc) const;

    // The UTC instant of a local clock time (seconds since 1970-01-01 0 h
    // of the local clock): for a time repeated by the end of daylight
    // saving the first; nullopt for a time skipped by its start, with
    // `transition` set to the instant of the change.
    std::optional<long long> utcOfLocal(long long local, long long* transition = nullptr) const;

    // The standard offset at an instant: that of the period holding it when
    // it has no daylight saving, else of the nearest earlier period without.
    long long standardOffset(long long utc) const;

private:
    explicit Zone(absl::TimeZone tz) : tz_(tz) {}
    absl::TimeZone tz_;
};

// The standard (winter) offset of a zone in seconds at an instant (Unix
// seconds); nullopt when the zone is not in the database.
std::optional<long long> standardOffsetSeconds(const std::string& zone, long long atUnixSeconds);

// The meridian a station file's epochs are referred to, as an offset from
// UTC in seconds: the zone's standard offset on 2020-01-15, the instant
// every importer converts at. The engine's hours are read on this clock for
// every date, so that a zone that changed its standard time (Greenland in
// 2023, local mean time before 1883) moves no tide
// (tests/test_predict.cpp, PredictClock). nullopt for an unknown zone.
std::optional<long long> meridianOffsetSeconds(const std::string& zone);

}  // namespace selko
