// The searches over a prediction: the next extreme (a zero of the rate), as
// the table of highs and lows lists them, and the instant a prediction
// crosses a level (slack water is the crossing of 0 by a current).
//
// Pure functions over an evaluator: any callable t -> Evaluation, t in hours
// after 0 h of the interval's first day, or a SearchEvaluator (below). Menu A
// (SELKOX/highslows.cpp) searches with the shared state's factors in exact
// arithmetic, `selko predict` with a Station value's own factors in
// polynomial arithmetic; both list the same extremes to their printed
// precision (tests/test_report_search.cpp, tests/test_predict.cpp pin it).
#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

#include "HGHTPRCS/core/engine.h"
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

// What the searches evaluate with: the evaluation (evaluateHeightCore's bits,
// or FastHarmonicSum's) for the given factors, or for each time the set of a schedule; and
// two shortcuts that only ever answer where the exact evaluation's answer is
// certain, so that a search using them takes every decision the exact path
// takes and returns the same bits as without them (tests/test_search.cpp pins it at every
// bundled station, both nodal conventions):
// - the sign of the rate at the coarse steps, by rotating the phasors of the
//   last exact evaluation (FixedStepEvaluator::rate and its bound);
// - the turn check on either side of a found extreme, from the rate and
//   acceleration there and a bound on the rate's second derivative.
// Where a bound is in doubt, or the factors are too large for the bounds to
// hold (then an exact evaluation could overflow, which the caller must see),
// the search evaluates exactly.
class SearchEvaluator {
public:
    static constexpr int kUncertain = 2;
    // exact: evaluateHeightCore's arithmetic, the dialogue's bits.
    // polynomial: FastHarmonicSum's, within a few units of the last bit of
    // it and several times faster (what `selko predict` takes: its events
    // equal the dialogue's to their printed precision, tests/test_predict.cpp).
    enum class Arithmetic { exact, polynomial };
    // nonFinite, when given, is called with t after an exact evaluation whose
    // value, rate or acceleration is not finite (the dialogue's error 6).
    // coarseStep: the steps of startCoarse and coarseSign (the searches'
    // kCoarseStep; a scan of its own may take another).
    // The factors and schedule must outlive the evaluator.
    SearchEvaluator(const ConstituentFactors& factors, const FactorSchedule& schedule, double Z0, int KTIDTYP,
                    void (*nonFinite)(double t) = nullptr, Arithmetic arithmetic = Arithmetic::exact,
                    double coarseStep = searchdetail::kCoarseStep);

    Evaluation operator()(double t);
    // A coarse search begins at t (the time of the last exact evaluation, as
    // a rule) and steps by the coarse step: coarseSign(t) for each step in
    // turn gives the sign of the exact rate at t, or kUncertain.
    void startCoarse(double t);
    int coarseSign(double t);
    // Whether the exact rates at `before` and `after` (either side of t, at
    // which `at` is the exact evaluation) have different signs, where certain.
    std::optional<bool> turnCertain(double t, double before, double after, const Evaluation& at);
    // How many exact evaluations were made (what the shortcuts save).
    long exactEvaluations() const { return exactEvaluations_; }

private:
    // Sums over the constituents of a set for the bounds: A |w|, A w^2,
    // A |w|^3, A |w| (|phase| + 2 pi), A w^2 (|phase| + 2 pi), with w the
    // speed; usable when all are finite and far from overflow.
    struct Weights {
        double w1 = 0, w2 = 0, w3 = 0, wp1 = 0, wp2 = 0;
        double maxSpeed = 0, maxPhase = 0;
        int terms = 0;  // the summed constituents, extras included
        bool usable = false;
    };
    // The rounding of the sums beyond that of 37 terms, in units of the
    // roundoff: 1 for each extra summed term.
    static double beyondTable(const Weights& w);
    std::size_t setAt(double t) const { return schedule_.empty() ? 0 : schedule_.indexAt(t); }
    const ConstituentFactors& set(std::size_t i) const { return schedule_.empty() ? factors_ : schedule_.sets[i]; }
    const Weights& weights(std::size_t i);
    // A bound on |computed rate - true rate| of the exact evaluation at t,
    // and the same for the acceleration; negative when t is out of reach.
    static double rateError(const Weights& w, double t);
    static double accelerationError(const Weights& w, double t);

    const ConstituentFactors& factors_;
    const FactorSchedule& schedule_;
    double Z0_;
    int KTIDTYP_;
    void (*nonFinite_)(double);
    Arithmetic arithmetic_;
    std::vector<Weights> weights_;
    std::vector<bool> weightsKnown_;
    std::vector<std::optional<FastHarmonicSum>> fastSums_;  // per set, made when first needed
    // The last exact evaluation's phasors.
    long exactEvaluations_ = 0;
    bool lastKnown_ = false;
    double lastTime_ = 0;
    std::size_t lastSet_ = 0;
    TermArray lastCos_{}, lastSin_{};
    // Polynomial arithmetic leaves them in slot order, scattered only when a
    // rotation starts from them.
    FastHarmonicSum::Phasors lastSlots_;
    bool lastScattered_ = true;
    // The rotation of the current coarse search.
    FixedStepEvaluator coarse_;
    bool coarseValid_ = false;
    std::size_t coarseSet_ = 0;
    std::size_t anchoredSet_ = 0;  // the set of the rotation's last full anchor
};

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
//
// With a SearchEvaluator the signs at the coarse steps and the turn check
// come from its shortcuts where they are certain; the decisions, and so the
// results, are those of the exact evaluation.
template <class Evaluate>
bool findNextExtremeOf(Evaluate&& evaluate, double& time, double& previousRate, double endHours, Evaluation& at) {
    using namespace searchdetail;
    constexpr bool kShortcuts = requires { evaluate.coarseSign(0.0); };
    // The sign of the exact rate at the coarse step ending at `time`; `at` is
    // evaluated only where the shortcut is in doubt.
    bool atTime = false;
    const auto coarseSignAt = [&]() -> double {
        if constexpr (kShortcuts) {
            const int sign = evaluate.coarseSign(time);
            if (sign != SearchEvaluator::kUncertain) {
                atTime = false;
                return sign;
            }
        }
        at = evaluate(time);
        atTime = true;
        return signOf(at.rate);
    };
    double step = kCoarseStep;
    if constexpr (kShortcuts) evaluate.startCoarse(time);
    time += step;
    double sign = coarseSignAt();
    while (signOf(previousRate) == sign) {
        if (time > endHours + kGiveUpHours) {
            if (!atTime) at = evaluate(time);
            return false;
        }
        // Only the sign of previousRate is read.
        previousRate = atTime ? at.rate : sign;
        time += step;
        sign = coarseSignAt();
    }
    if (!atTime) at = evaluate(time);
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
            const double before = time - kTurnCheck;
            const double after = time + kTurnCheck;
            std::optional<bool> certain;
            if constexpr (kShortcuts) certain = evaluate.turnCertain(time, before, after, at);
            if (certain) {
                holds = *certain;
            } else {
                const int signBefore = signOf(evaluate(before).rate);
                const int signAfter = signOf(evaluate(after).rate);
                holds = signBefore != signAfter;
            }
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

// The instant in [lo, hi] at which the value crosses `level`, given opposite
// signs (or a zero) of value - level at the two ends, whose values are given
// (the extremes that bracket a crossing are known): Newton steps on value - level while they
// stay inside the bracket and shrink fast enough, else bisection; to within
// `tolerance` hours. evaluate(t) is any callable t -> Evaluation whose rate
// is the value's derivative (or has its sign: the bracket then still closes
// by bisection). Slack water is the crossing of 0 by a current.
template <class Evaluate>
double findCrossingOf(Evaluate&& evaluate, double level, double lo, double valueAtLo, double hi, double valueAtHi,
                      double tolerance = 1e-7) {
    const double flo = valueAtLo - level;
    if (flo == 0) return lo;
    const double fhi = valueAtHi - level;
    if (fhi == 0) return hi;
    // below: the end where value - level < 0
    double below = flo < 0 ? lo : hi, above = flo < 0 ? hi : lo;
    double t = (lo + hi) / 2;
    double lastStep = std::fabs(hi - lo), step = lastStep;
    Evaluation e = evaluate(t);
    for (int iteration = 0; iteration < 200; ++iteration) {
        const double f = e.value - level;
        if (f == 0) return t;
        if (f < 0)
            below = t;
        else
            above = t;
        const double newton = e.rate != 0 ? t - f / e.rate : below;
        const bool inside = (newton - below) * (newton - above) < 0;
        if (!inside || std::fabs(2 * f) > std::fabs(lastStep * e.rate)) {
            lastStep = step;
            step = (above - below) / 2;
            t = below + step;
        } else {
            lastStep = step;
            step = newton - t;
            t = newton;
        }
        if (std::fabs(step) < tolerance) return t;
        e = evaluate(t);
    }
    return t;
}

}  // namespace selko
