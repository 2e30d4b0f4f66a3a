// The calendar-year nodal convention's costs against the interval
// convention's, in the same run: building the schedule for a 480-day interval
// (against BM_elementsAndFactors, one interval set) and one evaluation through
// the schedule (against BM_evaluateHeight, one fixed set).
#include <benchmark/benchmark.h>

#include <string>

#include "HGHTPRCS/hghtprcs.h"
#include "tests/boston.h"

namespace {

using namespace selko;

constexpr double kStart = 2461041.5;  // 2026/01/01
constexpr double kDays = 480;
constexpr double kStepHours = 0.37;   // not a divisor of any period

struct NodalSetup {
    ElementCoefficients coefficients;
    ConstituentArray amplitude{}, epoch{};
    FactorSchedule schedule;

    NodalSetup() {
        std::array<std::string, kConstituents + 1> names;
        readConstantTablesCore(coefficients, names);
        for (int k = 1; k <= kConstituents; ++k) {
            amplitude[k] = selko::test::bostonBenchAmplitude(k);
            epoch[k] = selko::test::bostonBenchEpoch(k);
        }
        buildFactorScheduleCore(coefficients, kStart, kStart, kStart + kDays, amplitude, epoch, 0, schedule);
    }
};

const NodalSetup& nodalSetup() {
    static const NodalSetup s;
    return s;
}

void BM_factorSchedule480(benchmark::State& state) {
    const NodalSetup& s = nodalSetup();
    FactorSchedule schedule;
    double start = kStart;
    for (auto _ : state) {
        buildFactorScheduleCore(s.coefficients, start, start, start + kDays, s.amplitude, s.epoch, 0, schedule);
        benchmark::DoNotOptimize(schedule.sets.data());
        start += 1;
        if (start > kStart + 7000) start = kStart;
    }
}
BENCHMARK(BM_factorSchedule480);

void BM_evaluateHeightNodalYear(benchmark::State& state) {
    const FactorSchedule& schedule = nodalSetup().schedule;
    double t = 0;
    double result[4];
    for (auto _ : state) {
        evaluateHeightCore(schedule.at(t), 1.586, 0, t, result);
        benchmark::DoNotOptimize(result);
        t += kStepHours;
        if (t > kDays * 24) t = 0;
    }
}
BENCHMARK(BM_evaluateHeightNodalYear);

}  // namespace
