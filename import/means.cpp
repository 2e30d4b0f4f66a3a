// A year's mean highs and lows, on the Predictor (station/predictor.h).
// Tests: tests/test_search.cpp (YearMeans), tests/test_importtcd.cpp.
#include "import/means.h"

#include "DATEPRCS/core/calendar.h"
#include "station/predictor.h"

namespace selko {

YearMeans meanHighsAndLows(const Station& st, int year) {
    const double first = julianDateOf(year, 1, 1);
    const int days = static_cast<int>(julianDateOf(year + 1, 1, 1) - first);
    const double hours = days * 24.0;
    const Predictor p(st, first, days);
    // Steps of 0.5 h find every extreme of a tide curve; each is placed where
    // the rate, linear between the two steps, is 0 (the value there is off by
    // less than the rate's second-order change).
    constexpr double kStep = 0.5;
    // The rate's sign at a step comes from rotating the phasors of the last
    // exact evaluation wherever that sign is certain; a step is evaluated
    // exactly only where the sign is in doubt or may change, so the extremes
    // and their values keep the bits of evaluating every step exactly
    // (tests/test_search.cpp, YearMeans).
    SearchEvaluator rates = p.searchEvaluator(SearchEvaluator::Arithmetic::exact, kStep);
    YearMeans m;
    double sumHigh = 0, sumLow = 0;
    double previous = 0;
    double prevRate = rates(previous).rate;
    bool prevExact = true;
    rates.startCoarse(previous);
    for (double t = kStep; t <= hours; t += kStep) {
        const int sign = rates.coarseSign(t);
        if (sign != SearchEvaluator::kUncertain && sign == signOf(prevRate)) {
            prevRate = sign, prevExact = false, previous = t;
            continue;
        }
        const double rate = rates(t).rate;
        rates.startCoarse(t);
        if ((prevRate > 0 && rate <= 0) || (prevRate < 0 && rate >= 0)) {
            // A rate known only by its sign is evaluated where a turn is placed.
            if (!prevExact) prevRate = rates(previous).rate;
            const double at = t - kStep + kStep * prevRate / (prevRate - rate);
            const double value = p.evaluate(at).value;
            const bool high = prevRate > 0;
            if (st.isTide()) {
                if (high)
                    sumHigh += value, ++m.highs;
                else
                    sumLow += value, ++m.lows;
            } else if (high && value > 0) {
                sumHigh += value, ++m.highs;
            } else if (!high && value < 0) {
                sumLow += -value, ++m.lows;
            }
        }
        prevRate = rate, prevExact = true, previous = t;
    }
    if (m.highs) m.meanHigh = sumHigh / static_cast<double>(m.highs);
    if (m.lows) m.meanLow = sumLow / static_cast<double>(m.lows);
    return m;
}

}  // namespace selko
