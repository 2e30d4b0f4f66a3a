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
    computeConstituentFactorsCore(state.astro, state.stationAmplitude, state.stationEpoch, state.KTIDTYP,
                                  state.factors);
}

void evaluateHeight(double t) {
    evaluateHeightCore(state.factors, state.Z0, state.KTIDTYP, t, state.heightResult.data());
}

namespace {
bool seriesByRotation = true;
}  // namespace

void HeightSeries::setByRotation(bool on) { seriesByRotation = on; }
bool HeightSeries::byRotation() { return seriesByRotation; }

HeightSeries::HeightSeries(double step) : evaluator_(state.Z0, state.KTIDTYP, step) {}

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
        evaluator_.anchor(state.factors, t);
        anchorDay_ = day;
    }
    return evaluator_.value(t);
}

}  // namespace selko
