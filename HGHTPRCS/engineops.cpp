// The engine's operations on the shared program state.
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
}

void evaluateHeight(double t) {
    evaluateHeightCore(state.factors, state.station.Z0, state.station.KTIDTYP, t, state.heightResult.data());
}

}  // namespace selko
