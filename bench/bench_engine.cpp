// Engine timings: the evaluation loop against a bare sin/cos loop over the same
// 37 arguments, and the once-per-interval elements and factors.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "HGHTPRCS/hghtprcs.h"

namespace {

using namespace selko;

// Boston, MA: amplitude (m) and local epoch (degrees) in table order; the
// three long-period constituents it lacks get a small amplitude so that every
// constituent costs its full share.
constexpr double kStation[kConstituents + 1][2] = {
    {0, 0},
    {1.371, 324.2}, {0.208, 356.2}, {0.305, 294.5}, {0.143, 130.4}, {0.023, 99.2},
    {0.116, 117.4}, {0.029, 206.5}, {0.006, 11.7},  {0.002, 179.3}, {0.011, 86.6},
    {0.066, 301.4}, {0.002, 156.8}, {0.01, 273.5},  {0.041, 274.3}, {0.004, 138.0},
    {0.02, 352.8},  {0.005, 56.6},  {0.005, 150.7}, {0.01, 132.1},  {0.001, 10.0},
    {0.022, 97.1},  {0.049, 136.1}, {0.001, 20.0},  {0.001, 30.0},  {0.005, 112.0},
    {0.019, 105.1}, {0.018, 330.3}, {0.004, 222.9}, {0.002, 147.0}, {0.047, 130.0},
    {0.003, 315.2}, {0.002, 291.8}, {0.068, 12.8},  {0.007, 350.1}, {0.059, 355.7},
    {0.006, 21.6},  {0.009, 139.1},
};

constexpr double kStart = 2461041.5;  // 2026/01/01
constexpr double kDays = 480;
constexpr double kStepHours = 0.37;   // not a divisor of any period

struct Setup {
    ElementCoefficients coefficients;
    ConstituentArray amplitude{}, epoch{};
    AstroElements astro;
    ConstituentFactors factors;

    Setup() {
        std::array<std::string, kConstituents + 1> names;
        readConstantTablesCore(coefficients, names);
        for (int k = 1; k <= kConstituents; ++k) {
            amplitude[k] = kStation[k][0];
            epoch[k] = kStation[k][1];
        }
        computeAstronomicalElementsCore(coefficients, kStart, kStart + kDays / 2, astro);
        computeConstituentFactorsCore(astro, amplitude, epoch, 0, factors);
    }
};

const Setup& setup() {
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
        start += 1;
        if (start > kStart + 7000) start = kStart;
    }
}
BENCHMARK(BM_elementsAndFactors);

}  // namespace
