// Prediction engine: constituent table, astronomical elements, constituent
// factors and the evaluation of height or current at a time.
//
// The *Core functions compute only from their arguments and never touch the
// console; the operations without "Core" work on the shared program state,
// show their "COMPUTING ..." message and call the core.
#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace selko {

inline constexpr int kConstituents = 37;  // index 1..37, index 0 never used

using ConstituentArray = std::array<double, kConstituents + 1>;

// Polynomial coefficients of the seven elements: elementCoefficients[e][k],
// e = 1..7 (rows), k = 1..4 (a0..a3). Row/column 0 unused.
struct ElementCoefficients {
    double a[8][5] = {};
};

// Results of the astronomical elements step (radians, radians per hour).
struct AstroElements {
    std::array<double, 8> astroElement{};  // 1..7: s, h, p, p1, N, w, i
    std::array<double, 8> astroRate{};     // 1..4 used, 5..7 stay 0
    double I = 0, sinI = 0, NU = 0, XI = 0;
    double NUprime = 0;        // NU'
    double NUdoublePrime = 0;  // NU''
    double QU = 0, R = 0;
    double k1Numerator = 0, k1Mean = 0, k2Numerator = 0, k2Mean = 0;
    double l2Term = 0, m1Term = 0;
};

// Results of the constituent factors step.
struct ConstituentFactors {
    ConstituentArray constituentSpeed{};     // radians per hour
    ConstituentArray equilibriumArgument{};  // V0+u at 0 h of the first day, [0, 2pi)
    ConstituentArray nodeFactor{};
    ConstituentArray reducedAmplitude{};     // f * H
    ConstituentArray constituentPhase{};     // V0+u - epoch, radians, not reduced
    double amplitudeSum = 0;
};

// ---- pure core -----------------------------------------------------------
void readConstantTablesCore(ElementCoefficients& coefficients,
                            std::array<std::string, kConstituents + 1>& names);
void computeAstronomicalElementsCore(const ElementCoefficients& coefficients,
                                     double startJulianDate, double midJD,
                                     AstroElements& out);
void computeConstituentFactorsCore(const AstroElements& astro,
                                   const ConstituentArray& stationAmplitude,
                                   const ConstituentArray& stationEpoch,
                                   int KTIDTYP, ConstituentFactors& out);
// The last step of computeConstituentFactorsCore: reducedAmplitude = f * H,
// constituentPhase = V0+u - epoch, amplitudeSum (its square root for KTIDTYP
// 2), from out.nodeFactor and out.equilibriumArgument.
void foldStationIntoFactorsCore(const ConstituentArray& stationAmplitude,
                                const ConstituentArray& stationEpoch, int KTIDTYP,
                                ConstituentFactors& out);
// result[1] value (Z0 included), result[2] rate per hour, result[3]
// acceleration per hour squared; result[0] untouched.
void evaluateHeightCore(const ConstituentFactors& factors, double Z0, int KTIDTYP,
                        double t, double result[4]);

// ---- the calendar-year nodal convention (command line: --nodal year) -------
// interval: one set of factors for the whole interval (f, u and the slow
// elements at its middle, V0 at its start). year: the official tables' way,
// V0 at 0 h of each 1 January, f and u at the middle of that year, each
// calendar year's set for its own times.
enum class NodalConvention { interval, year };

// The factor sets of one interval under the year convention, one per calendar
// year of the times it may be asked for (tests/test_nodal_year.cpp), every set referred to the same origin
// (t = hours after 0 h of the interval's first day) so that evaluateHeightCore
// takes any of them unchanged.
struct FactorSchedule {
    std::vector<double> startHours;  // where each set takes over; the first is -infinity
    std::vector<int> years;
    std::vector<ConstituentFactors> sets;
    // The set in force at t: that of the calendar year holding t; the first
    // year's set also before it, the last year's also after it. A fixed-step
    // evaluator that re-anchors at each day start asks for the set at that
    // day's 0 h: years change only at 0 h of 1 January.
    std::size_t indexAt(double t) const;
    const ConstituentFactors& at(double t) const { return sets[indexAt(t)]; }
    bool empty() const { return sets.empty(); }
};

// Factors of calendar year `year` referred to originJulianDate (0 h of a day):
// f and u of the year's middle, V0 of its 1 January carried at each
// constituent's speed to the origin; M1 and MSf as the standard tables define
// them.
void computeYearFactorsCore(const ElementCoefficients& coefficients, int year, double originJulianDate,
                            const ConstituentArray& stationAmplitude, const ConstituentArray& stationEpoch,
                            int KTIDTYP, ConstituentFactors& out);
// The schedule for times referred to originJulianDate (0 h of the first day),
// with a set for every calendar year from that of fromJulianDate to that of
// toJulianDate.
void buildFactorScheduleCore(const ElementCoefficients& coefficients, double originJulianDate,
                             double fromJulianDate, double toJulianDate, const ConstituentArray& stationAmplitude,
                             const ConstituentArray& stationEpoch, int KTIDTYP, FactorSchedule& out);

// ---- operations on the shared program state -------------------------------
void readConstantTables();
void computeAstronomicalElements();
void computeConstituentFactors();
void evaluateHeight(double t);  // fills the shared heightResult 1..3

// Factor displays (menu K and L).
void showAstronomicalElements();
void showConstituentFactors();

}  // namespace selko
