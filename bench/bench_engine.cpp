// Engine timings: the evaluation loop against a bare sin/cos loop over the same
// 37 arguments, and the once-per-interval elements and factors.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "HGHTPRCS/hghtprcs.h"
#include "tests/boston.h"

namespace {

using namespace selko;

// Julian days begin at noon, so the .5 puts the start at midnight.
constexpr double kStart = 2461041.5;  // 2026/01/01
constexpr double kDays = 480;
constexpr double kStepHours = 0.37;  // not a divisor of any period

// The inputs the benchmarks share. The constructor fills the members in dependency order: the
// elements need the coefficient tables, and the factors need the elements and both constant
// arrays.
struct Setup {
    ElementCoefficients coefficients;
    ConstituentArray amplitude{}, epoch{};
    AstroElements astro;
    ConstituentFactors factors;

    Setup() {
        std::array<std::string, kConstituents + 1> names;
        readConstantTablesCore(coefficients, names);
        // Constituents count from 1; slot 0 keeps the zero from the member initializers.
        for (int k = 1; k <= kConstituents; ++k) {
            amplitude[k] = selko::test::bostonBenchAmplitude(k);
            epoch[k] = selko::test::bostonBenchEpoch(k);
        }
        // The second instant is the middle of the interval, 240 days after the start.
        computeAstronomicalElementsCore(coefficients, kStart, kStart + kDays / 2, astro);
        computeConstituentFactorsCore(astro, amplitude, epoch, 0, factors);
    }
};

const Setup& setup() {
    // Built on the first call and shared from then on. Each benchmark calls setup() before its
    // loop, so reading the tables is never timed.
    static const Setup s;
    return s;
}

void BM_evaluateHeight(benchmark::State& state) {
    const ConstituentFactors& f = setup().factors;
    double t = 0;
    double result[4];
    for (auto _ : state) {
        evaluateHeightCore(f, 1.586, 0, t, result);
        benchmark::DoNotOptimize(result);
        t += kStepHours;
        // The 480 days are 11520 hours, so t returns to 0 after 31136 steps (31136 * 0.37 =
        // 11520.32).
        if (t > kDays * 24) t = 0;
    }
}
BENCHMARK(BM_evaluateHeight);

void BM_sinCosBaseline(benchmark::State& state) {
    const ConstituentFactors& f = setup().factors;
    double t = 0;
    for (auto _ : state) {
        double sumCos = 0, sumSin = 0;
        for (int k = 1; k <= kConstituents; ++k) {
            const double theta = f.constituentSpeed[k] * t + f.constituentPhase[k];
            sumCos += std::cos(theta);
            sumSin += std::sin(theta);
        }
        // Both sums must be kept alive; otherwise the compiler could drop the sine or cosine work
        // and the baseline would look too fast.
        benchmark::DoNotOptimize(sumCos);
        benchmark::DoNotOptimize(sumSin);
        t += kStepHours;
        if (t > kDays * 24) t = 0;
    }
}
BENCHMARK(BM_sinCosBaseline);

void BM_elementsAndFactors(benchmark::State& state) {
    const Setup& s = setup();
    AstroElements astro;
    ConstituentFactors factors;
    double start = kStart;
    for (auto _ : state) {
        computeAstronomicalElementsCore(s.coefficients, start, start + 3.5, astro);
        computeConstituentFactorsCore(astro, s.amplitude, s.epoch, 0, factors);
        benchmark::DoNotOptimize(factors);
        // Moving the start by a day gives each pass new input, so no result can be carried over
        // from the pass before.
        start += 1;
        if (start > kStart + 7000) start = kStart;
    }
}
BENCHMARK(BM_elementsAndFactors);

// The calendar-year nodal convention against the interval convention, in the
// same run: the schedule for a 480-day interval (two calendar years) against
// BM_elementsAndFactors, and one evaluation through the schedule against
// BM_evaluateHeight.
void BM_factorSchedule480(benchmark::State& state) {
    const Setup& s = setup();
    FactorSchedule schedule;
    double start = kStart;
    for (auto _ : state) {
        buildFactorScheduleCore(s.coefficients, start, start, start + kDays, s.amplitude, s.epoch, 0, schedule);
        benchmark::DoNotOptimize(schedule.sets.data());
        // The moving start changes how many calendar years the interval touches: from 2026/12/01
        // the 480 days take 31 in 2026, 365 in 2027 and 84 in 2028.
        start += 1;
        if (start > kStart + 7000) start = kStart;
    }
}
BENCHMARK(BM_factorSchedule480);

void BM_evaluateHeightNodalYear(benchmark::State& state) {
    const Setup& s = setup();
    FactorSchedule schedule;
    // Built once outside the loop, so only the lookup and the evaluation are timed.
    buildFactorScheduleCore(s.coefficients, kStart, kStart, kStart + kDays, s.amplitude, s.epoch, 0, schedule);
    double t = 0;
    double result[4];
    for (auto _ : state) {
        evaluateHeightCore(schedule.at(t), 1.586, 0, t, result);
        benchmark::DoNotOptimize(result);
        t += kStepHours;
        // The wrap also keeps the lookup within the 480 days the schedule was built for.
        if (t > kDays * 24) t = 0;
    }
}
BENCHMARK(BM_evaluateHeightNodalYear);

}  // namespace
