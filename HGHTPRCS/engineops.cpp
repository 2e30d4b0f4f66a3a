// The engine's operations on the shared program state.
#include <algorithm>
#include <cmath>

#include "SELKOX/selkox.h"

namespace selko {

void readConstantTables() { readConstantTablesCore(state.elementCoefficients, state.constituentName); }

void computeAstronomicalElements() {
    scr().cls();
    scr().locate(10, 20);
    scr().write("COMPUTING ASTRONOMICAL FACTORS");
    computeAstronomicalElementsCore(state.elementCoefficients, state.startDate.julianDate, state.midJD, state.astro);
}

void computeConstituentFactors() {
    scr().cls();
    scr().locate(10, 20);
    scr().write("COMPUTING CONSTITUENT FACTORS");
    PreparedFactors prepared;
    prepareFactorsCore(state.elementCoefficients, state.astro, state.startDate.julianDate, state.endDate.julianDate,
                       state.midJD, state.station.stationAmplitude, state.station.stationEpoch, state.station.KTIDTYP,
                       state.nodalConvention, prepared);
    state.factors = prepared.factors;
    state.factorSchedule = std::move(prepared.schedule);
    // An amplitude so large that the sum overflows is an arithmetic fault of
    // its own: error 6, not Inf or NaN in the reports (test_robustness,
    // OverflowIsError6).
    if (!prepared.finite())
        raiseError(6, errorPlace::kProgram, "overflow: the station's amplitudes add up to more than a number holds");
}

void evaluateHeight(double t) {
    const ConstituentFactors& factors = state.factorSchedule.empty() ? state.factors : state.factorSchedule.at(t);
    evaluateHeightCore(factors, state.station.Z0, state.station.KTIDTYP, t, state.heightResult.data());
    // Each report writes these values: one that overflowed is an error, not
    // a "%Inf" in a table.
    if (!std::isfinite(state.heightResult[1]) || !std::isfinite(state.heightResult[2]) ||
        !std::isfinite(state.heightResult[3]))
        raiseEvaluationOverflow(t);
}

void raiseEvaluationOverflow(double t) {
    raiseError(6, errorPlace::kProgram, "overflow in the height, rate or acceleration at hour " + numberText(t));
}

namespace {
bool seriesByRotation = true;
}  // namespace

void HeightSeries::setByRotation(bool on) { seriesByRotation = on; }
bool HeightSeries::byRotation() { return seriesByRotation; }

HeightSeries::HeightSeries(double step) : evaluator_(state.station.Z0, state.station.KTIDTYP, step) {}

double HeightSeries::exact(double t) {
    evaluateHeight(t);
    return state.heightResult[1];
}

SeriesValue HeightSeries::next(double t) {
    // A new day starts from the exact phases again: it bounds the rotation's
    // drift, and 0 h of a day is where a change of factor set would fall.
    const double day = std::floor(t / 24);
    const double step = evaluator_.step();
    const bool onSequence =
        evaluator_.anchored() &&
        std::fabs(t - (evaluator_.anchorTime() + static_cast<double>(evaluator_.stepsSinceAnchor() + 1) * step)) <=
            1e-6 * std::fabs(step);
    if (onSequence && day == anchorDay_) {
        evaluator_.advance();
    } else {
        evaluator_.anchor(state.factorSchedule.empty() ? state.factors : state.factorSchedule.at(t), t);
        anchorDay_ = day;
    }
    return evaluator_.value(t);
}

}  // namespace selko
