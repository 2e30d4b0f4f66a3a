// One engine set-up for every prediction: the dialogue's and the verbs'.
// Tests: tests/test_engine.cpp, tests/test_nodal_year.cpp, tests/test_robustness.cpp
// (HugeEpochKeepsTheTable, OverflowIsError6).
#include <algorithm>
#include <cmath>

#include "HGHTPRCS/core/engine.h"
#include "HGHTPRCS/core/extras.h"
#include "TRIGFNCT/trigfnct.h"

namespace selko {

const ConstantTables& constantTables() {
    // A function-local static is initialised once, even from two threads.
    static const ConstantTables tables = [] {
        ConstantTables t;
        readConstantTablesCore(t.coefficients, t.names);
        return t;
    }();
    return tables;
}

bool PreparedFactors::finite() const { return std::isfinite(factors.amplitudeSum); }

void prepareFactorsCore(const ElementCoefficients& coefficients, const AstroElements& astro, double startJulianDate,
                        double endJulianDate, double midJD, const ConstituentArray& stationAmplitude,
                        const ConstituentArray& stationEpoch, int KTIDTYP, NodalConvention convention,
                        PreparedFactors& out, const std::vector<StationExtraTerm>& stationExtras) {
    ConstituentArray epoch = stationEpoch;
    for (double& e : epoch) e = reduce360(e);
    std::vector<StationExtraTerm> extras = stationExtras;
    for (StationExtraTerm& x : extras) x.epoch = reduce360(x.epoch);
    out.schedule = FactorSchedule{};
    if (convention == NodalConvention::year && endJulianDate > startJulianDate) {
        // The day before the interval holds the events a clock ahead of
        // standard time shows on its first day; the day after, the searches
        // past the end. For intervals of up to 480 days the given dates'
        // reach covers both.
        const double from = std::min(startJulianDate - 2, midJD - kGivenDatesReach);
        const double to = std::max(endJulianDate + 2, midJD + kGivenDatesReach);
        buildFactorScheduleCore(coefficients, startJulianDate, from, to, stationAmplitude, epoch, KTIDTYP, out.schedule,
                                extras);
        out.factors = out.schedule.at(0);
        for (const ConstituentFactors& set : out.schedule.sets)
            out.factors.amplitudeSum = std::max(out.factors.amplitudeSum, set.amplitudeSum);
        return;
    }
    computeConstituentFactorsCore(astro, stationAmplitude, epoch, KTIDTYP, out.factors);
    if (!extras.empty()) {
        // The extras from the same elements (f and u at the middle, V0 at
        // the start), then the station folded in again with them.
        computeExtraArgumentsCore(astro, extras, out.factors);
        foldStationIntoFactorsCore(stationAmplitude, epoch, KTIDTYP, out.factors);
    }
}

}  // namespace selko
