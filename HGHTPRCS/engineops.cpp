// The engine's operations on the shared program state.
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
    computeConstituentFactorsCore(state.astro, state.station.stationAmplitude, state.station.stationEpoch, state.station.KTIDTYP,
                                  state.factors);
    // An amplitude so large that the sum overflows is an arithmetic fault
    // of its own: error 6, not Inf or NaN in the reports (test_robustness,
    // OverflowIsError6).
    if (!std::isfinite(state.factors.amplitudeSum))
        raiseError(6, errorPlace::kProgram, "overflow: the station's amplitudes add up to more than a number holds");
}

void evaluateHeight(double t) {
    evaluateHeightCore(state.factors, state.station.Z0, state.station.KTIDTYP, t, state.heightResult.data());
    // Each report writes these values: one that overflowed is an error, not
    // a "%Inf" in a table.
    if (!std::isfinite(state.heightResult[1]) || !std::isfinite(state.heightResult[2]) ||
        !std::isfinite(state.heightResult[3]))
        raiseError(6, errorPlace::kProgram, "overflow in the height, rate or acceleration at hour " + numberText(t));
}

}  // namespace selko
