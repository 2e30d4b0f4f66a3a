// The calendar-year nodal convention of the official tables: for each
// calendar year V0 at 0 h of 1 January, f and u at the middle of the year,
// each year's values for its own times. Pure computation on its arguments.
//
// The per-year factors come from the same element polynomials and nodal
// terms as the interval convention (computeAstronomicalElementsCore with the
// year's 1 January as the start and the year's middle as the middle), with
// two constituents defined as the standard tables define them:
// - M1: V = T - s + h - 90 deg, u = xi - nu + Q with
//   tan Q = (5 cos I - 1) / (7 cos I + 1) tan P, f = f(O1) (2.310 + 1.435
//   cos 2P)^(1/2);
// - MSf: the compound S2 - M2, u = 2 nu - 2 xi, f = f(M2).
// tests/test_nodal_year.cpp compares every constituent with the per-year
// tables of the xtide-data harmonics database.
#include <algorithm>
#include <cmath>

#include "DATEPRCS/core/calendar.h"
#include "HGHTPRCS/core/engine.h"
#include "HGHTPRCS/core/extras.h"
#include "TRIGFNCT/trigfnct.h"

namespace selko {

namespace {

constexpr int kM1 = 18;
constexpr int kMSf = 23;
constexpr int kM2 = 1;
constexpr int kO1 = 6;

double julianDateOfNewYear(int year) {
    DateRecord d;
    d.year = static_cast<int16_t>(year);
    d.month = 1;
    d.day = 1;
    julianFromDate(d);
    return d.julianDate;
}

// Q of M1 in the quadrant of P, so that it follows P through whole turns.
double m1Q(double I, double P) {
    const double ratio = (5 * std::cos(I) - 1) / (7 * std::cos(I) + 1);
    return std::atan2(ratio * std::sin(P), std::cos(P));
}

}  // namespace

void computeYearFactorsCore(const ElementCoefficients& coefficients, int year, double originJulianDate,
                            const ConstituentArray& stationAmplitude, const ConstituentArray& stationEpoch, int KTIDTYP,
                            ConstituentFactors& out, const std::vector<StationExtraTerm>& extras) {
    const double newYear = julianDateOfNewYear(year);
    const double middle = (newYear + julianDateOfNewYear(year + 1)) / 2;
    AstroElements astro;
    computeAstronomicalElementsCore(coefficients, newYear, middle, astro);
    computeConstituentFactorsCore(astro, stationAmplitude, stationEpoch, KTIDTYP, out);

    // The standard M1 and MSf.
    const double P = astro.astroElement[3] + astro.astroRate[3] * 24 * (middle - newYear) - astro.XI;
    const double s = astro.astroElement[1], h = astro.astroElement[2];
    out.equilibriumArgument[kM1] = reduceTwoPi(kPi - s + h - kPi / 2 + astro.XI - astro.NU + m1Q(astro.I, P));
    out.nodeFactor[kM1] = out.nodeFactor[kO1] * std::sqrt(2.310 + 1.435 * std::cos(2 * P));
    out.equilibriumArgument[kMSf] = reduceTwoPi(2 * s - 2 * h + 2 * astro.NU - 2 * astro.XI);
    out.nodeFactor[kMSf] = out.nodeFactor[kM2];

    // The extras from the same elements and the year's 37 (compounds of M1
    // or MSf take them as just set).
    if (!extras.empty()) computeExtraArgumentsCore(astro, extras, out);

    // Refer the arguments to the origin: V0+u at the origin is V0+u at
    // 1 January plus the motion at the constant speed since then.
    const double hoursSinceNewYear = (originJulianDate - newYear) * 24;
    for (int k = 1; k <= kConstituents; ++k)
        out.equilibriumArgument[k] =
            reduceTwoPi(out.equilibriumArgument[k] + out.constituentSpeed[k] * hoursSinceNewYear);
    for (ExtraTermFactors& x : out.extras)
        x.equilibriumArgument = reduceTwoPi(x.equilibriumArgument + x.speed * hoursSinceNewYear);

    // Fold in the station with the changed factors and arguments.
    foldStationIntoFactorsCore(stationAmplitude, stationEpoch, KTIDTYP, out);
}

void buildFactorScheduleCore(const ElementCoefficients& coefficients, double originJulianDate, double fromJulianDate,
                             double toJulianDate, const ConstituentArray& stationAmplitude,
                             const ConstituentArray& stationEpoch, int KTIDTYP, FactorSchedule& out,
                             const std::vector<StationExtraTerm>& extras) {
    out = FactorSchedule{};
    DateRecord first, last;
    first.julianDate = std::floor(fromJulianDate - 0.5) + 0.5;
    dateFromJulian(first);
    last.julianDate = std::floor(std::max(fromJulianDate, toJulianDate) - 0.5) + 0.5;
    dateFromJulian(last);
    for (int year = first.year; year <= last.year; ++year) {
        out.startHours.push_back(year == first.year ? -HUGE_VAL : (julianDateOfNewYear(year) - originJulianDate) * 24);
        out.years.push_back(year);
        out.sets.emplace_back();
        computeYearFactorsCore(coefficients, year, originJulianDate, stationAmplitude, stationEpoch, KTIDTYP,
                               out.sets.back(), extras);
    }
}

std::size_t FactorSchedule::indexAt(double t) const {
    // The last set whose start is not after t; sets are few (at most three
    // for 480 days), so a linear search is the fastest.
    std::size_t i = 0;
    while (i + 1 < startHours.size() && startHours[i + 1] <= t) ++i;
    return i;
}

}  // namespace selko
