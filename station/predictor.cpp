// The engine for one Station value, and the events the verbs list: extremes
// by menu A's search, level crossings and slack water between them.
// Tests: tests/test_predict.cpp, tests/test_graph.cpp.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>

#include "station/predictor.h"

#include "HGHTPRCS/core/extras.h"

#include "platform/base.h"

namespace selko {

namespace {

EventKind extremeKind(const Station& s, const Evaluation& at) {
    if (s.isTide()) return at.acceleration > 0 ? EventKind::Low : EventKind::High;
    if (at.value >= 0) return at.acceleration > 0 ? EventKind::MinFlood : EventKind::MaxFlood;
    return at.acceleration < 0 ? EventKind::MinEbb : EventKind::MaxEbb;
}

}  // namespace

std::optional<NodalConvention> parseNodalWord(std::string_view word) {
    if (word == "interval") return NodalConvention::interval;
    if (word == "year") return NodalConvention::year;
    return std::nullopt;
}

Predictor::Predictor(const Station& station, double startJulianDate, int days, NodalConvention nodal)
    : station_(station), startJulianDate_(startJulianDate), days_(days), nodal_(nodal) {
    const ConstantTables& tables = constantTables();
    const double endJulianDate = startJulianDate + days;
    // The middle of the interval, as the dialogue forms it from its two
    // date records (both end in .5, so the sum is exact).
    const double midJD = (startJulianDate + endJulianDate) / 2;
    AstroElements astro;
    if (nodal == NodalConvention::interval)
        computeAstronomicalElementsCore(tables.coefficients, startJulianDate, midJD, astro);
    // The constituents beyond the 37 that the engine's table knows. The
    // importers keep only such names; one the table does not know (a file
    // from a later version) is left out rather than the station refused.
    std::vector<StationExtraTerm> extras;
    for (const ExtraConstituent& x : station_.extras) {
        const int index = extraConstituentIndex(x.name);
        if (index >= 0) extras.push_back({index, x.amplitude, x.epoch});
    }
    if (extras.size() > static_cast<std::size_t>(kMaxExtras))
        raiseError(6, errorPlace::kProgram,
                   "station file " + station_.dataFileName + ": more than " + std::to_string(kMaxExtras) +
                       " constituents beyond the 37");
    PreparedFactors prepared;
    prepareFactorsCore(tables.coefficients, astro, startJulianDate, endJulianDate, midJD, station_.stationAmplitude,
                       station_.stationEpoch, station_.KTIDTYP, nodal, prepared, extras);
    if (!prepared.finite())
        raiseError(6, errorPlace::kProgram,
                   "station file " + station_.dataFileName +
                       ": overflow: the station's amplitudes add up to more than a number holds");
    factors_ = prepared.factors;
    schedule_ = std::move(prepared.schedule);
}

namespace {

// The extremes of the fixed grid (findExtremes under the year convention).
std::vector<Event> findExtremesOnGrid(const Predictor& p, double fromHours, double toHours) {
    using searchdetail::kCoarseStep;
    SearchEvaluator evaluate = p.searchEvaluator();
    std::vector<Event> out;
    double cell = std::floor((fromHours - 24) / kCoarseStep) * kCoarseStep;
    double previousRate = evaluate(cell).rate;
    for (;;) {
        // A search started on a grid point steps along the grid: the extreme
        // it finds lies in the first step whose ends differ in sign.
        double t = cell;
        Evaluation at;
        if (!findNextExtremeOf(evaluate, t, previousRate, toHours, at)) break;
        out.push_back({t, extremeKind(p.station(), at), at.value});
        if (t >= toHours) break;
        // On from the end of that step, with the sign there.
        cell = std::max(std::ceil(t / kCoarseStep) * kCoarseStep, cell + kCoarseStep);
        previousRate = evaluate(cell).rate;
    }
    return out;
}

}  // namespace

std::vector<Event> findExtremes(const Predictor& p, double fromHours, double toHours) {
    if (p.nodal() == NodalConvention::year) return findExtremesOnGrid(p, fromHours, toHours);
    SearchEvaluator evaluate = p.searchEvaluator();
    const Station& s = p.station();

    // Menu A's chain: started at 0 h with the rate there, each search from
    // the extreme before. Its entries depend on where the chain started, so
    // the part at or after 0 h is that chain and nothing else.
    std::vector<Event> main;
    double t = 0;
    double previousRate = p.evaluate(t).rate;
    Evaluation at;
    do {
        if (!findNextExtremeOf(evaluate, t, previousRate, toHours, at)) break;
        main.push_back({t, extremeKind(s, at), at.value});
    } while (t < toHours);

    // Before 0 h (a clock ahead of the station's standard time, or the
    // bracket of a crossing just after 0 h): the same search from 24 h
    // earlier, up to the first extreme of the main chain.
    std::vector<Event> out;
    const double firstMain = main.empty() ? 0 : main.front().time;
    t = std::min(-24.0, fromHours - 24);
    previousRate = p.evaluate(t).rate;
    while (findNextExtremeOf(evaluate, t, previousRate, 0, at) && t < 0) {
        // The same extreme found by both chains lies within the refinement's
        // reach of the first main one.
        if (t < firstMain - 0.1) out.push_back({t, extremeKind(s, at), at.value});
    }
    out.insert(out.end(), main.begin(), main.end());
    return out;
}

std::vector<Event> findCrossings(const Predictor& p, const std::vector<Event>& extremes, double level, double fromHours,
                                 double toHours, bool slack) {
    std::vector<Event> out;
    // In the searches' arithmetic: the crossing is a root to 1e-6 h, far
    // coarser than the last bits it differs in.
    SearchEvaluator evaluate = p.searchEvaluator();
    for (size_t i = 0; i + 1 < extremes.size(); ++i) {
        const Event& a = extremes[i];
        const Event& b = extremes[i + 1];
        if (b.time < fromHours - 1 || a.time > toHours + 1) continue;
        if (signOf(a.value - level) * signOf(b.value - level) >= 0) continue;
        const double t = findCrossingOf(evaluate, level, a.time, a.value, b.time, b.value);
        const bool rising = b.value > a.value;
        const EventKind kind = slack ? (rising ? EventKind::SlackBeforeFlood : EventKind::SlackBeforeEbb)
                                     : (rising ? EventKind::Rising : EventKind::Falling);
        // The value there is the level itself (a slack's current is 0), not
        // the evaluation's last bits, which print as "-0.000" or "0.000"
        // by the side the root was approached from.
        out.push_back({t, kind, level});
    }
    return out;
}

long long listedMinute(double t, long long& lineDay) {
    // The table's entry: hour of its line's day plus 0.00833 h, whole hours
    // and whole minutes truncated (SELKOX/highslows.cpp, printExtremeEntry).
    double hour;
    long long day;
    if (t < 0) {
        day = static_cast<long long>(std::floor((t + 0.00833) / 24));
        hour = t - 24.0 * static_cast<double>(day) + 0.00833;
    } else {
        hour = t - 24.0 * static_cast<double>(lineDay) + 0.00833;
        while (hour > 24) {
            hour -= 24;
            ++lineDay;
        }
        day = lineDay;
    }
    const double hours = std::floor(hour);
    const double minutes = std::floor((hour - hours) * 60);
    return (day * 24 + static_cast<long long>(hours)) * 60 + static_cast<long long>(minutes);
}

}  // namespace selko
