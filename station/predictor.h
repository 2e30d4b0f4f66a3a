// Predictions from a Station value, for every verb (predict, graph, the
// importers' yearly means): one engine set-up, the search for highs and lows
// (menu A's, HGHTPRCS/core/search.h), the search for level crossings and
// slack water between them. No console and no shared state, so --all runs
// stations on two threads. Tests: tests/test_predict.cpp, tests/test_search.cpp.
#pragma once
#include <optional>
#include <string_view>
#include <vector>

#include "HGHTPRCS/core/engine.h"
#include "HGHTPRCS/core/search.h"
#include "station/station.h"

namespace selko {

// The engine for one station and one prediction interval, set up as the
// dialogue sets it up (prepareFactorsCore): the interval's astronomical
// elements and the station's constituent factors, computed once, then any
// number of evaluations. Time t is in hours after 0 h (local standard time
// of the station) of the interval's first day. Every verb evaluates through
// this.
class Predictor {
public:
    // days: the interval's length, 1 to 480 (as the dialogue's menu F).
    // Under NodalConvention::year each calendar year's factor set serves its
    // own times, as the dialogue's --nodal year does.
    // Raises BasicError (6, naming the station's file) when the station's
    // amplitudes add up to more than a number holds.
    Predictor(const Station& station, double startJulianDate, int days,
              NodalConvention nodal = NodalConvention::interval);
    Evaluation evaluate(double t) const {
        double r[4] = {0, 0, 0, 0};
        evaluateHeightCore(schedule_.empty() ? factors_ : schedule_.at(t), station_.Z0, station_.KTIDTYP, t, r);
        return {r[1], r[2], r[3]};
    }
    // The searches' evaluator over the same factors (valid while this
    // Predictor lives), in polynomial arithmetic: a few units of the last bit
    // from evaluate(), several times faster. Exact arithmetic gives
    // evaluate()'s bits.
    SearchEvaluator searchEvaluator(SearchEvaluator::Arithmetic arithmetic = SearchEvaluator::Arithmetic::polynomial,
                                    double coarseStep = searchdetail::kCoarseStep) const {
        return SearchEvaluator(factors_, schedule_, station_.Z0, station_.KTIDTYP, nullptr, arithmetic, coarseStep);
    }
    const Station& station() const { return station_; }
    NodalConvention nodal() const { return nodal_; }
    double startJulianDate() const { return startJulianDate_; }
    double endHours() const { return 24.0 * days_; }

private:
    Station station_;
    double startJulianDate_;
    int days_;
    NodalConvention nodal_;
    ConstituentFactors factors_;
    FactorSchedule schedule_;  // empty under the interval convention
};

// The word of --nodal, the dialogue's and every verb's: "interval" or
// "year"; nullopt for any other.
std::optional<NodalConvention> parseNodalWord(std::string_view word);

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
// and including the first at or after `toHours`, in order.
// - Under the interval convention they are menu A's entries: those at or
//   after 0 h come from its chain (started at 0 h with the rate there, each
//   search from the extreme before), those before 0 h from the same search
//   started 24 h earlier.
// - Under the year convention the factors do not depend on the interval, and
//   neither do the extremes: each is the turn found in a 1.5-hour step of a
//   fixed grid (the hours since 0 h of any day, whose multiples of 1.5 are
//   the same instants for every interval) where the rate changes sign. A run
//   over part of an interval finds exactly the extremes of the longer run
//   that lie in it (tests/test_predict.cpp, PredictSubIntervals).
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

}  // namespace selko
