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

#include "HGHTPRCS/core/search.h"
#include "HGHTPRCS/hghtprcs.h"
#include "SELKOX/selkox.h"

namespace date {
class time_zone;
}

namespace selko {

// The command line after the word "predict". Returns the exit status: 0, 1
// when writing the output failed (closed pipe, full disk) or a station of
// --all could not be read, 2 for a wrong command line (one line on stderr,
// nothing on stdout).
int runPredict(int argc, char** argv);

// The engine for one station and one prediction interval: the interval's
// astronomical elements and the station's constituent factors, computed
// once, then any number of evaluations. Time t is in hours after 0 h (local
// standard time of the station) of the interval's first day; the factors
// are those of the interval's middle, as in the dialogue. This is the one
// place predict evaluates: a per-year factor set or a fixed-step evaluator
// can take its place here.
class Predictor {
public:
    // days: the interval's length, 1 to 480 (as the dialogue's menu F).
    // Under NodalConvention::year each calendar year's factor set serves its
    // own times, as the dialogue's --nodal year does.
    Predictor(const Station& station, double startJulianDate, int days,
              NodalConvention nodal = NodalConvention::interval);
    Evaluation evaluate(double t) const {
        double r[4] = {0, 0, 0, 0};
        evaluateHeightCore(schedule_.empty() ? factors_ : schedule_.at(t), station_.Z0, station_.KTIDTYP, t, r);
        return {r[1], r[2], r[3]};
    }
    // The searches' evaluator over the same factors (valid while this
    // Predictor lives), in polynomial arithmetic: a few units of the last bit
    // from evaluate(), several times faster.
    SearchEvaluator searchEvaluator(
        SearchEvaluator::Arithmetic arithmetic = SearchEvaluator::Arithmetic::polynomial) const {
        return SearchEvaluator(factors_, schedule_, station_.Z0, station_.KTIDTYP, nullptr, arithmetic);
    }
    const Station& station() const { return station_; }
    double startJulianDate() const { return startJulianDate_; }
    double endHours() const { return 24.0 * days_; }

private:
    Station station_;
    double startJulianDate_;
    int days_;
    ConstituentFactors factors_;
    FactorSchedule schedule_;  // empty under the interval convention
};

enum class EventKind {
    High,
    Low,
    MaxFlood,
    MaxEbb,
    MinFlood,  // a weaker maximum within one flood
    MinEbb,
    SlackBeforeFlood,
    SlackBeforeEbb,
    Rising,   // --level: rising through the level
    Falling,  // --level: falling through it
    // --sun-moon: the sky's events, which have no value.
    Sunrise,
    Sunset,
    NewMoon,
    FirstQuarter,
    FullMoon,
    LastQuarter,
};
inline bool isSkyEvent(EventKind k) { return k >= EventKind::Sunrise; }

struct Event {
    double time;  // engine hours
    EventKind kind;
    double value;
};

// The extremes from a day before `fromHours` (which may be negative) up to
// and including the first at or after `toHours`, in order. Those at or after 0 h are exactly
// menu A's entries (its search, started at 0 h with the rate there); those
// before come from the same search started 24 h earlier.
std::vector<Event> findExtremes(const Predictor& p, double fromHours, double toHours);
// The instants between fromHours and toHours at which the value crosses
// `level`, each bracketed by two neighbouring extremes of `extremes` (the
// value is monotonic between them) and refined by safeguarded Newton steps
// on the searches' evaluation to 1e-7 h. For level 0 at a current station
// these are the slack waters.
std::vector<Event> findCrossings(const Predictor& p, const std::vector<Event>& extremes, double level, double fromHours,
                                 double toHours, bool slack);

// The minutes after 0 h of the first day at which an event at engine time t
// is listed: the nearest minute, rounded as the table of highs and lows
// rounds. `lineDay` carries the table's day line from event to event (start
// it at 0; events before 0 h leave it alone), so the minutes equal the
// table's entries to the last one.
long long listedMinute(double t, long long& lineDay);

// A date "YYYY-MM-DD" (or "YYYY/MM/DD"); nullopt unless it is a real date.
struct CivilDate {
    int year, month, day;
};
std::optional<CivilDate> parseIsoDate(std::string_view s);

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
    bool zoneKnown() const { return zone_ != nullptr; }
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
    const date::time_zone* zone_ = nullptr;
    std::string zoneName_;
    long long standardOffsetSeconds_ = 0;
    long long epochStandardSeconds_ = 0;  // 0 h of the first day, standard time, as seconds since 1970-01-01 0 h
    // The zone's period of the last local stamp (a clock serves one thread).
    // [periodBegin_, periodEnd_) in UTC seconds since 1970; empty at first.
    mutable long long periodBegin_ = 0, periodEnd_ = 0, periodOffset_ = 0;
    mutable std::string periodAbbreviation_;
};

}  // namespace selko
