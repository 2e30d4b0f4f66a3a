// The prediction engine without a console or shared state: constituent
// table, astronomical elements, constituent factors, the evaluation of height
// or current at a time, its fixed-step and polynomial shortcuts, and the
// calendar-year factor sets. Everything computes only from its arguments.
#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace selko {

inline constexpr int kConstituents = 37;  // index 1..37, index 0 never used

using ConstituentArray = std::array<double, kConstituents + 1>;

// Constituents beyond the 37 (HGHTPRCS/core/extras.h) that one station may
// carry: the Neaps tide database's richest station lists 83. The terms of a
// factor set are numbered 1..37 for the table, 38 on for the extras in the
// station's order; TermArray holds one value per term (A cos, A sin of the
// phase for the rotations).
inline constexpr int kMaxExtras = 128;
inline constexpr int kMaxTerms = kConstituents + kMaxExtras;
using TermArray = std::array<double, kMaxTerms + 1>;

// The unit roundoff of double arithmetic, in which the error bounds of the
// rotation and of the searches' shortcuts are stated.
inline constexpr double kUnitRoundoff = 0x1p-53;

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

// A station's constituent beyond the 37 as the engine takes it: its place
// in the table of extras (extraConstituentIndex), amplitude in the station's
// unit, epoch in degrees on the station's standard meridian.
struct StationExtraTerm {
    int index = -1;
    double amplitude = 0;
    double epoch = 0;
};

// One extra constituent's part of a factor set, as ConstituentFactors holds
// the 37's (computeExtraArgumentsCore; foldStationIntoFactorsCore folds in
// amplitude and epoch).
struct ExtraTermFactors {
    double amplitude = 0;            // the station's H
    double epoch = 0;                // the station's kappa', degrees
    double speed = 0;                // radians per hour
    double equilibriumArgument = 0;  // V0+u at 0 h of the first day, [0, 2pi)
    double nodeFactor = 1;
    double reducedAmplitude = 0;  // f * H
    double constituentPhase = 0;  // V0+u - epoch, radians
    bool operator==(const ExtraTermFactors&) const = default;
};

// Results of the constituent factors step.
struct ConstituentFactors {
    ConstituentArray constituentSpeed{};     // radians per hour
    ConstituentArray equilibriumArgument{};  // V0+u at 0 h of the first day, [0, 2pi)
    ConstituentArray nodeFactor{};
    ConstituentArray reducedAmplitude{};  // f * H
    ConstituentArray constituentPhase{};  // V0+u - epoch, radians, not reduced
    double amplitudeSum = 0;
    // The station's constituents beyond the 37, summed after them (term
    // 38 + i is extras[i]). Empty for the dialogue, which evaluates the 37
    // only: its sums then are those of the 37 bit for bit.
    std::vector<ExtraTermFactors> extras;
};

// ---- pure core -----------------------------------------------------------
// The tables of readConstantTablesCore, read once for the whole process
// (safe from several threads): for the verbs and importers, which have no
// dialogue state to keep them in.
struct ConstantTables {
    ElementCoefficients coefficients;
    std::array<std::string, kConstituents + 1> names;
};
const ConstantTables& constantTables();
void readConstantTablesCore(ElementCoefficients& coefficients, std::array<std::string, kConstituents + 1>& names);
void computeAstronomicalElementsCore(const ElementCoefficients& coefficients, double startJulianDate, double midJD,
                                     AstroElements& out);
void computeConstituentFactorsCore(const AstroElements& astro, const ConstituentArray& stationAmplitude,
                                   const ConstituentArray& stationEpoch, int KTIDTYP, ConstituentFactors& out);
// The last step of computeConstituentFactorsCore: reducedAmplitude = f * H,
// constituentPhase = V0+u - epoch, amplitudeSum (its square root for KTIDTYP
// 2), from out.nodeFactor and out.equilibriumArgument; the same for each of
// out.extras from its own amplitude, epoch, f and V0+u (added to the sum
// after the 37).
void foldStationIntoFactorsCore(const ConstituentArray& stationAmplitude, const ConstituentArray& stationEpoch,
                                int KTIDTYP, ConstituentFactors& out);
// result[1] value (Z0 included), result[2] rate per hour, result[3]
// acceleration per hour squared; result[0] untouched.
void evaluateHeightCore(const ConstituentFactors& factors, double Z0, int KTIDTYP, double t, double result[4]);
// The same, bit for bit, and A cos, A sin of each constituent's phase at t
// (0 where the amplitude is not positive), term by term up to the last of
// the factors' extras (the terms past it are left alone): what a rotation
// starts from.
void evaluateHeightWithPhasorsCore(const ConstituentFactors& factors, double Z0, int KTIDTYP, double t,
                                   double result[4], TermArray& cosA, TermArray& sinA);

// A value of a fixed-step series: `value` by rotation, and an interval
// [low, high] guaranteed to hold the value evaluateHeightCore gives at the
// same time with the same factors (tests/test_fixedstep.cpp checks the
// guarantee against the exact path on every bundled station). A caller whose
// output is a monotone step function of the value (a rounded number, a plot
// column) prints the same as the exact path whenever low and high print alike.
struct SeriesValue {
    double value = 0;
    double low = 0;
    double high = 0;
};

// The hot loops over constituents (FastHarmonicSum::evaluate,
// FixedStepEvaluator::advance and rate) are compiled also for the wider
// vector lanes of AVX2 and AVX-512, the processor's best chosen at load time.
// Each clone does the same operations in the same order, lane by lane, and
// none fuses a multiply and an add (no clone enables FMA, and their files are
// built with -ffp-contract=off), so all give the same bits: the search's
// results and `selko predict`'s output do not depend on the processor
// (tests/test_search.cpp, tests/test_fixedstep.cpp, tests/test_predict.cpp).
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__) && \
    !defined(__SANITIZE_ADDRESS__)
#define SELKO_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define SELKO_VECTOR_CLONES
#endif

// The harmonic sum of evaluateHeightCore with polynomialSinCos in place of
// the library's sine and cosine, over the summed constituents packed into
// fixed slots so that the compiler runs it in vector lanes: several times
// faster, and within a few units of the last bit of the exact sum (the
// bounds of SearchEvaluator hold for both; tests/test_search.cpp measures
// the difference). `selko predict` searches with it.
class FastHarmonicSum {
public:
    static constexpr int kSlots = kMaxTerms + 3;  // up to a multiple of 4
    // A cos and A sin of each summed constituent's phase, slot by slot.
    struct Phasors {
        alignas(16) double cosA[kSlots] = {};
        alignas(16) double sinA[kSlots] = {};
    };
    explicit FastHarmonicSum(const ConstituentFactors& factors);
    // result as evaluateHeightCore gives it; the phasors in slot order.
    void evaluate(double Z0, int KTIDTYP, double t, double result[4], Phasors& phasors) const;
    // The phasors by term, as evaluateHeightWithPhasorsCore gives them.
    void scatter(const Phasors& phasors, TermArray& cosA, TermArray& sinA) const;

private:
    int count_ = 0;           // summed constituents
    int slots_ = 0;           // count_ up to a multiple of 4: the loops' length
    int terms_ = 0;           // the last term of the factors (37 and the extras)
    int index_[kSlots] = {};  // the term in each slot
    alignas(16) double speed_[kSlots] = {};
    alignas(16) double phase_[kSlots] = {};
    alignas(16) double amplitude_[kSlots] = {};
    alignas(16) double amplitudeSpeed_[kSlots] = {};
    alignas(16) double amplitudeSpeed2_[kSlots] = {};
};

// A rate by rotation and a bound on its distance from the true rate (the
// exact harmonic sum's, without rounding).
struct RateValue {
    double rate = 0;
    double bound = 0;
};

// The value (result 1 of evaluateHeightCore) at t0, t0 + step, t0 + 2 step,
// ... by rotating each constituent's phasor by its fixed per-step angle: one
// complex multiplication per constituent instead of a sine and a cosine.
// anchor() starts from the exact sine and cosine of the given factors at t;
// the caller re-anchors as often as it likes (the dialogue does at each new
// day, where a change of factor set can also happen), and after each
// advance() asks value(t) with its own time for that step, which may differ
// from t0 + n step by the rounding of a running sum; the bound covers that.
class FixedStepEvaluator {
public:
    FixedStepEvaluator(double Z0, int KTIDTYP, double step);
    void anchor(const ConstituentFactors& factors, double t);
    // The same from the phasors the exact evaluation gave at t
    // (evaluateHeightWithPhasorsCore), without a sine or cosine of its own.
    void anchor(const ConstituentFactors& factors, double t, const TermArray& cosA, const TermArray& sinA);
    // The same for the factors of the last anchor, unchanged since: only the
    // phasors and the time are new.
    void reanchor(double t, const TermArray& cosA, const TermArray& sinA);
    void advance();
    SeriesValue value(double t) const;
    // The rate (result 2 of evaluateHeightCore, the harmonic sum's) by
    // rotation, and a bound on its distance from the true rate at t.
    RateValue rate(double t) const;
    bool anchored() const { return anchored_; }
    double anchorTime() const { return anchorTime_; }
    long stepsSinceAnchor() const { return steps_; }
    double step() const { return step_; }

private:
    // |t - (anchor + n step)| with the rounding of that difference: what
    // both bounds charge at each constituent's speed.
    double driftFrom(double t) const;

    double Z0_;
    int KTIDTYP_;
    double step_;
    bool anchored_ = false;
    double anchorTime_ = 0;
    long steps_ = 0;
    // Slots for the constituents with a positive amplitude, the rest zero
    // phasors that rotate by 1. Up to 40 of them (every station without
    // extras) the loops run a fixed trip count of 40, which lets the compiler
    // use vector lanes and four independent sums; beyond, up to the next
    // multiple of 4 (slots_).
    static constexpr int kFixedSlots = 40;
    static constexpr int kSlots = kMaxTerms + 3;
    int count_ = 0;
    int slots_ = kFixedSlots;
    int highWater_ = 0;       // the most slots an anchor has set
    int index_[kSlots] = {};  // the term in each slot
    // A cos, A sin of the phase, and the cosine and sine of the per-step angle.
    // On cache lines of their own: the vector loads then never straddle two
    // lines, wherever the evaluator lies (on the stack its alignment would
    // otherwise change with the stack's, and its speed with it).
    alignas(64) double c_[kSlots] = {};
    alignas(64) double s_[kSlots] = {};
    alignas(64) double cr_[kSlots] = {};
    alignas(64) double sr_[kSlots] = {};
    double omega_[kSlots] = {};  // the speed cr_ and sr_ belong to
    bool rotationKnown_ = false;
    // Sums over the constituents for the error bound: amplitude, amplitude x
    // |speed|, amplitude x (|phase| + 2 pi).
    double sumA_ = 0, sumAW_ = 0, sumAP_ = 0;
    // For the rate's bound: amplitude x speed squared, amplitude x |speed| x
    // (|phase| + 2 pi); the speeds themselves.
    double sumAWW_ = 0, sumAWP_ = 0;
    double w_[kSlots] = {};
};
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
// them. The extras, when given, the same way (their f, u and V0 from the
// year's elements and the year's 37).
void computeYearFactorsCore(const ElementCoefficients& coefficients, int year, double originJulianDate,
                            const ConstituentArray& stationAmplitude, const ConstituentArray& stationEpoch, int KTIDTYP,
                            ConstituentFactors& out, const std::vector<StationExtraTerm>& extras = {});
// The schedule for times referred to originJulianDate (0 h of the first day),
// with a set for every calendar year from that of fromJulianDate to that of
// toJulianDate.
void buildFactorScheduleCore(const ElementCoefficients& coefficients, double originJulianDate, double fromJulianDate,
                             double toJulianDate, const ConstituentArray& stationAmplitude,
                             const ConstituentArray& stationEpoch, int KTIDTYP, FactorSchedule& out,
                             const std::vector<StationExtraTerm>& extras = {});

// ---- one engine set-up ------------------------------------------------------
// Days from the middle of an interval that a prediction is asked about: the
// given-dates report's 240 days and up to 99 typed hours.
inline constexpr double kGivenDatesReach = 245;

// One station's factors for one interval, as every prediction sets them up
// (the dialogue's computeConstituentFactors and the verbs' Predictor):
// epochs reduced to one turn first, so that a huge epoch cannot swallow the
// time in speed * t + phase (identity for the 0 to 360 that every writer
// stores). Under the interval convention, one set from `astro` (the
// elements of the interval's start and middle). Under the year convention,
// and only when the interval is longer than an instant (the differences
// entry's single instant keeps the interval convention, so station files
// never depend on the convention), a set per calendar year from the day
// before the interval to the day after it and the reach of the given dates;
// `factors` is then the set at 0 h with amplitudeSum the largest of all sets,
// which bounds every value of the interval (the plot sizes its scale by it).
struct PreparedFactors {
    ConstituentFactors factors;
    FactorSchedule schedule;  // empty under the interval convention
    // Whether amplitudeSum is finite: otherwise the amplitudes overflow and
    // nothing computed from them can be trusted (the callers refuse).
    bool finite() const;
};
// `extras`: the station's constituents beyond the 37 (the verbs' Predictor;
// the dialogue passes none), their epochs reduced as the 37's, their f, u and
// V0 under either convention as the 37's are taken.
void prepareFactorsCore(const ElementCoefficients& coefficients, const AstroElements& astro, double startJulianDate,
                        double endJulianDate, double midJD, const ConstituentArray& stationAmplitude,
                        const ConstituentArray& stationEpoch, int KTIDTYP, NodalConvention convention,
                        PreparedFactors& out, const std::vector<StationExtraTerm>& extras = {});

}  // namespace selko
