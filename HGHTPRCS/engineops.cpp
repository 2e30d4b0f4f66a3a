// The engine's operations on the shared program state.
#include <algorithm>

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

void computeConstituentFactors() {
    scr().cls();
    scr().locate(10, 20);
    scr().write("COMPUTING CONSTITUENT FACTORS");
    state.factorSchedule = FactorSchedule{};
    // The year convention needs an interval: the single instant that the
    // differences entry sets up for its speeds keeps the interval convention,
    // so station files never depend on --nodal.
    if (state.nodalConvention == NodalConvention::year &&
        state.endDate.julianDate > state.startDate.julianDate) {
        // Sets for the whole interval, its exclusive end (the search for
        // extremes looks past it), and the reach of the given-dates report
        // (dates within 240 days of the middle, plus their hours).
        const double from = std::min(state.startDate.julianDate, state.midJD - kGivenDatesReach);
        const double to = std::max(state.endDate.julianDate, state.midJD + kGivenDatesReach);
        buildFactorScheduleCore(state.elementCoefficients, state.startDate.julianDate, from, to,
                                state.stationAmplitude, state.stationEpoch, state.KTIDTYP, state.factorSchedule);
        state.factors = state.factorSchedule.at(0);
        // The plot sizes its scale from amplitudeSum: the largest of the sets
        // bounds every value of the interval.
        for (const ConstituentFactors& set : state.factorSchedule.sets)
            state.factors.amplitudeSum = std::max(state.factors.amplitudeSum, set.amplitudeSum);
        return;
    }
    computeConstituentFactorsCore(state.astro, state.stationAmplitude, state.stationEpoch, state.KTIDTYP,
                                  state.factors);
}

void evaluateHeight(double t) {
    const ConstituentFactors& factors =
        state.factorSchedule.empty() ? state.factors : state.factorSchedule.at(t);
    evaluateHeightCore(factors, state.Z0, state.KTIDTYP, t, state.heightResult.data());
}

}  // namespace selko
