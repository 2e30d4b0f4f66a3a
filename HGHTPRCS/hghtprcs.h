// Prediction engine: the operations on the shared program state. They show
// their "COMPUTING ..." message and call the core (HGHTPRCS/core/engine.h),
// whose functions compute only from their arguments.
#pragma once
#include "HGHTPRCS/core/engine.h"

namespace selko {

// ---- operations on the shared program state -------------------------------
void readConstantTables();
void computeAstronomicalElements();
void computeConstituentFactors();
void evaluateHeight(double t);  // fills the shared heightResult 1..3
// Error 6 for a value, rate or acceleration at hour t that is not finite, as
// evaluateHeight raises it.
[[noreturn]] void raiseEvaluationOverflow(double t);

// The value at each step of a fixed-step report (the hourly table, the plot)
// for the current station and interval. By rotation, re-anchored on the exact
// evaluation at the first step of each new day and whenever the caller's time
// leaves the step sequence; by evaluateHeight itself whenever the rotation's
// bound leaves the caller's printed result undecided. The printed output is
// therefore always that of evaluateHeight at every step (pinned by
// tests/test_fixedstep.cpp, which runs both paths at every bundled station).
// Unlike evaluateHeight it leaves heightResult alone on the rotation path.
class HeightSeries {
public:
    explicit HeightSeries(double step);
    // sameOutput(low, high): whether every value in [low, high] gives the
    // caller's output that `low` gives (true only when the output is a
    // monotone step function of the value, and low and high share a step).
    template <class SameOutput>
    double value(double t, SameOutput sameOutput) {
        if (!byRotation()) return exact(t);
        const SeriesValue v = next(t);
        return sameOutput(v.low, v.high) ? v.value : exact(t);
    }
    // Off: every step by evaluateHeight (the command line's --exact-steps).
    static void setByRotation(bool on);
    static bool byRotation();

private:
    SeriesValue next(double t);
    static double exact(double t);
    FixedStepEvaluator evaluator_;
    double anchorDay_ = 0;
};

// Factor displays (menu K and L).
void showAstronomicalElements();
void showConstituentFactors();

}  // namespace selko
