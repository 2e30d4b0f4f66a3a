// The searches over a prediction: the next extreme (a zero of the rate), as
// the table of highs and lows lists them, and the instant a prediction
// crosses a level (slack water is the crossing of 0 by a current).
//
// Pure functions over an evaluator: any callable t -> Evaluation, t in hours
// after 0 h of the interval's first day. Menu A (SELKOX/highslows.cpp) calls
// them with the shared state's evaluateHeight, `selko predict` with a
// Station value's own factors; so both list the same extremes
// (tests/test_report_search.cpp, tests/test_predict.cpp pin it).
#pragma once
#include <algorithm>
#include <cmath>

#include "TRIGFNCT/trigfnct.h"

namespace selko {

// The engine's three outputs at one time: value (Z0 included), rate per
// hour, acceleration per hour squared.
struct Evaluation {
    double value = 0, rate = 0, acceleration = 0;
    bool operator==(const Evaluation&) const = default;
};

namespace searchdetail {

inline constexpr double kCoarseStep = 1.5;         // hours
inline constexpr double kRefinementEnd = 0.005;    // hours
inline constexpr double kTurnCheck = 0.01;         // hours on either side of a found extreme
inline constexpr double kEntryRounding = 0.00833;  // hours added before a table entry's minute is cut off
// With no change of sign this long after the end of the interval the station
// has no extremes at all (no station loaded, or every amplitude 0).
inline constexpr double kGiveUpHours = 24;

// The minute a table entry writes for a time (up to whole days).
inline double entryMinute(double t) { return std::floor((t + kEntryRounding) * 60); }

}  // namespace searchdetail

// The turn of the rate within the coarse step that ends at `coarse`, by
// bisection on the sign of the rate, to the printed minute: until both ends
// give the same minute, not only to 0.005 h, since an extreme near a
// minute's edge would otherwise be a minute off (test_robustness,
// BisectionFindsTheMinute). 1E-7 h ends the search where the rate's own
// rounding decides.
template <class Evaluate>
double bisectCoarseStepOf(Evaluate&& evaluate, double coarse, int signAtCoarse) {
    using namespace searchdetail;
    double lo = coarse - kCoarseStep;
    double hi = coarse;
    while (hi - lo > kRefinementEnd || (entryMinute(lo) != entryMinute(hi) && hi - lo > 1e-7)) {
        const double mid = (lo + hi) / 2;
        if (signOf(evaluate(mid).rate) == signAtCoarse)
            hi = mid;
        else
            lo = mid;
    }
    return (lo + hi) / 2;
}

// Finds the next extreme after `time`. The caller evaluates at the start and
// sets previousRate to the rate there; on return `time` is the extreme's
// time, `at` the evaluation there (the last one the search made at that
// time) and previousRate is set so that the next call starts on the far side
// of it. Returns false when no change of sign came within 24 hours past
// endHours (a station without extremes).
//
// The coarse search steps 1.5 h until the rate changes sign, then takes
// bounded Newton steps on the rate. Newton steps can leave the coarse step in
// which the sign changed (the rate need not be monotonic there), and they can
// come to rest where the rate does not turn; either way the extreme is then
// taken from a bisection of that coarse step.
template <class Evaluate>
bool findNextExtremeOf(Evaluate&& evaluate, double& time, double& previousRate, double endHours, Evaluation& at) {
    using namespace searchdetail;
    double step = kCoarseStep;
    time += step;
    at = evaluate(time);
    while (signOf(previousRate) == signOf(at.rate)) {
        if (time > endHours + kGiveUpHours) return false;
        previousRate = at.rate;
        time += step;
        at = evaluate(time);
    }
    const double coarse = time;
    const int signAtCoarse = signOf(at.rate);
    const bool exactZero = at.rate == 0;
    if (exactZero) step = 0;

    while (std::fabs(step) > kRefinementEnd) {
        const double previousStep = step;
        step = at.acceleration == 0 ? 0 : -at.rate / at.acceleration;
        if (std::fabs(step) > 0.6 * std::fabs(previousStep)) step = signOf(step) * 0.6 * std::fabs(previousStep);
        time += step;
        at = evaluate(time);
    }
    if (!exactZero) {
        bool holds = time >= coarse - kCoarseStep && time <= coarse;
        if (holds) {
            const int before = signOf(evaluate(time - kTurnCheck).rate);
            const int after = signOf(evaluate(time + kTurnCheck).rate);
            holds = before != after;
        }
        if (!holds) {
            time = bisectCoarseStepOf(evaluate, coarse, signAtCoarse);
            at = evaluate(time);
        }
    }
    // The rate just past this extreme.
    previousRate = at.acceleration * 0.005;
    return true;
}

// The instant in [lo, hi] at which value(t) - level changes sign, given that
// it has opposite signs (or a zero) at the two ends: Brent's method (inverse
// quadratic interpolation, secant and bisection steps) on the engine's value,
// to within `tolerance` hours. value(t) is any callable t -> double.
template <class Value>
double findCrossingOf(Value&& value, double level, double lo, double hi, double tolerance = 1e-6) {
    double a = lo, b = hi;
    double fa = value(a) - level, fb = value(b) - level;
    if (fa == 0) return a;
    if (fb == 0) return b;
    double c = a, fc = fa, d = b - a, e = d;
    for (int iteration = 0; iteration < 200; ++iteration) {
        if ((fb > 0) == (fc > 0)) {
            c = a;
            fc = fa;
            d = e = b - a;
        }
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        const double tol = 2 * 2.2e-16 * std::fabs(b) + 0.5 * tolerance;
        const double m = 0.5 * (c - b);
        if (std::fabs(m) <= tol || fb == 0) return b;
        if (std::fabs(e) >= tol && std::fabs(fa) > std::fabs(fb)) {
            double p, q;
            const double s = fb / fa;
            if (a == c) {
                p = 2 * m * s;
                q = 1 - s;
            } else {
                const double r = fb / fc, qq = fa / fc;
                p = s * (2 * m * qq * (qq - r) - (b - a) * (r - 1));
                q = (qq - 1) * (r - 1) * (s - 1);
            }
            if (p > 0)
                q = -q;
            else
                p = -p;
            if (2 * p < std::min(3 * m * q - std::fabs(tol * q), std::fabs(e * q))) {
                e = d;
                d = p / q;
            } else {
                d = m;
                e = d;
            }
        } else {
            d = m;
            e = d;
        }
        a = b;
        fa = fb;
        b += std::fabs(d) > tol ? d : (m > 0 ? tol : -tol);
        fb = value(b) - level;
    }
    return b;
}

}  // namespace selko
