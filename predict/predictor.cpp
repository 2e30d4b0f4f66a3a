// The engine for one Station value, and the events predict lists: extremes
// by menu A's search, level crossings and slack water between them.
// Tests: tests/test_predict.cpp.
#include <algorithm>
#include <array>
#include <cmath>

#include "predict/predict.h"

namespace selko {

namespace {

const ElementCoefficients& elementCoefficients() {
    // Read once; a function-local static is initialised once even with
    // --all's two threads.
    static const ElementCoefficients coefficients = [] {
        ElementCoefficients c;
        std::array<std::string, kConstituents + 1> names;
        readConstantTablesCore(c, names);
        return c;
    }();
    return coefficients;
}

EventKind extremeKind(const Station& s, const Evaluation& at) {
    if (s.isTide()) return at.acceleration > 0 ? EventKind::Low : EventKind::High;
    if (at.value >= 0) return at.acceleration > 0 ? EventKind::MinFlood : EventKind::MaxFlood;
    return at.acceleration < 0 ? EventKind::MinEbb : EventKind::MaxEbb;
}

}  // namespace

Predictor::Predictor(const Station& station, double startJulianDate, int days, NodalConvention nodal)
    : station_(station), startJulianDate_(startJulianDate), days_(days) {
    // Epochs into one turn, as the dialogue takes them: identity for the
    // 0 to 360 that every writer stores, and a huge epoch cannot swallow the
    // time in speed * t + phase.
    for (double& e : station_.stationEpoch) e = reduce360(e);
    // The middle of the interval, as the dialogue forms it from its two
    // date records (both end in .5, so the sum is exact).
    const double midJD = (startJulianDate + (startJulianDate + days)) / 2;
    if (nodal == NodalConvention::year) {
        // Sets for the interval, the day before it (events before 0 h), the
        // searches past its end and the reach of --at (240 days from the
        // middle), as the dialogue's given-dates report has them.
        constexpr double kReach = 245;
        buildFactorScheduleCore(elementCoefficients(), startJulianDate, std::min(startJulianDate - 2, midJD - kReach),
                                std::max(startJulianDate + days + 2, midJD + kReach), station_.stationAmplitude,
                                station_.stationEpoch, station_.KTIDTYP, schedule_);
        factors_ = schedule_.at(0);
        return;
    }
    AstroElements astro;
    computeAstronomicalElementsCore(elementCoefficients(), startJulianDate, midJD, astro);
    computeConstituentFactorsCore(astro, station_.stationAmplitude, station_.stationEpoch, station_.KTIDTYP, factors_);
}

std::vector<Event> findExtremes(const Predictor& p, double fromHours, double toHours) {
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
    const auto value = [&evaluate](double t) { return evaluate(t).value; };
    for (size_t i = 0; i + 1 < extremes.size(); ++i) {
        const Event& a = extremes[i];
        const Event& b = extremes[i + 1];
        if (b.time < fromHours - 1 || a.time > toHours + 1) continue;
        if (signOf(a.value - level) * signOf(b.value - level) >= 0) continue;
        const double t = findCrossingOf(evaluate, level, a.time, a.value, b.time, b.value);
        const bool rising = b.value > a.value;
        const EventKind kind = slack ? (rising ? EventKind::SlackBeforeFlood : EventKind::SlackBeforeEbb)
                                     : (rising ? EventKind::Rising : EventKind::Falling);
        out.push_back({t, kind, value(t)});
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

std::optional<CivilDate> parseIsoDate(std::string_view s) {
    if (s.size() != 10 || !((s[4] == '-' && s[7] == '-') || (s[4] == '/' && s[7] == '/'))) return std::nullopt;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
    const auto num = [&s](size_t at, size_t n) {
        int v = 0;
        for (size_t i = at; i < at + n; ++i) v = v * 10 + (s[i] - '0');
        return v;
    };
    const CivilDate d{num(0, 4), num(5, 2), num(8, 2)};
    if (d.month < 1 || d.month > 12 || d.day < 1) return std::nullopt;
    const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    const int days[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d.day > days[d.month - 1]) return std::nullopt;
    return d;
}

}  // namespace selko
