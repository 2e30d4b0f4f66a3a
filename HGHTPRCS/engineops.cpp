// The engine's operations on the shared program state.
#include <algorithm>
#include <cmath>

#include "SELKOX/selkox.h"

namespace selko {

namespace {
// Days from the middle of the interval that the given-dates report reaches:
// 240 days and up to 99 typed hours.
constexpr double kGivenDatesReach = 245;
}  // namespace

void readConstantTables() { readConstantTablesCore(state.elementCoefficients, state.constituentName); }

void computeAstronomicalElements() {
    scr().cls();
    scr().locate(10, 20);
    scr().write("COMPUTING ASTRONOMICAL FACTORS");
    computeAstronomicalElementsCore(state.elementCoefficients, state.startDate.julianDate, state.midJD, state.astro);
}

namespace {

// An amplitude so large that the sum overflows is an arithmetic fault of its
// own: error 6, not Inf or NaN in the reports (test_robustness,
// OverflowIsError6).
void refuseOverflowingAmplitudes() {
    if (!std::isfinite(state.factors.amplitudeSum))
        raiseError(6, errorPlace::kProgram, "overflow: the station's amplitudes add up to more than a number holds");
}

}  // namespace

void computeConstituentFactors() {
    scr().cls();
    scr().locate(10, 20);
    scr().write("COMPUTING CONSTITUENT FACTORS");
    // Epochs into one turn before they become radians: an epoch of 1E19
    // degrees (finite, accepted by the loader) would otherwise swallow the
    // time in speed * t + phase, and the search for extremes would find a
    // false turn at every rounding step of that sum. Identity for the epochs
    // every writer stores (0 to 360), so those results stay bit for bit
    // (test_robustness, HugeEpochKeepsTheTable).
    ConstituentArray epoch = state.station.stationEpoch;
    for (double& e : epoch) e = reduce360(e);
    state.factorSchedule = FactorSchedule{};
    // The year convention needs an interval: the single instant that the
    // differences entry sets up for its speeds keeps the interval convention,
    // so station files never depend on --nodal.
    if (state.nodalConvention == NodalConvention::year && state.endDate.julianDate > state.startDate.julianDate) {
        // Sets for the whole interval, its exclusive end (the search for
        // extremes looks past it), and the reach of the given-dates report
        // (dates within 240 days of the middle, plus their hours).
        const double from = std::min(state.startDate.julianDate, state.midJD - kGivenDatesReach);
        const double to = std::max(state.endDate.julianDate, state.midJD + kGivenDatesReach);
        buildFactorScheduleCore(state.elementCoefficients, state.startDate.julianDate, from, to,
                                state.station.stationAmplitude, epoch, state.station.KTIDTYP, state.factorSchedule);
        state.factors = state.factorSchedule.at(0);
        // The plot sizes its scale from amplitudeSum: the largest of the sets
        // bounds every value of the interval.
        for (const ConstituentFactors& set : state.factorSchedule.sets)
            state.factors.amplitudeSum = std::max(state.factors.amplitudeSum, set.amplitudeSum);
        refuseOverflowingAmplitudes();
        return;
    }
    computeConstituentFactorsCore(state.astro, state.station.stationAmplitude, epoch, state.station.KTIDTYP,
                                  state.factors);
    refuseOverflowingAmplitudes();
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
