// Boston, MA (NOAA 8443970): amplitude in metres and epoch referred to local
// standard time (UTC-5), in constituent table order, as the station file
// holds them. Shared by the engine tests and the benchmarks.
#pragma once
#include "HGHTPRCS/core/engine.h"

namespace selko::test {

constexpr double kBoston[kConstituents + 1][2] = {
    {0, 0},         {1.371, 324.2}, {0.208, 356.2}, {0.305, 294.5}, {0.143, 130.4}, {0.023, 99.2},  {0.116, 117.4},
    {0.029, 206.5}, {0.006, 11.7},  {0.002, 179.3}, {0.011, 86.6},  {0.066, 301.4}, {0.002, 156.8}, {0.01, 273.5},
    {0.041, 274.3}, {0.004, 138.0}, {0.02, 352.8},  {0.005, 56.6},  {0.005, 150.7}, {0.01, 132.1},  {0.0, 0.0},
    {0.022, 97.1},  {0.049, 136.1}, {0.0, 0.0},     {0.0, 0.0},     {0.005, 112.0}, {0.019, 105.1}, {0.018, 330.3},
    {0.004, 222.9}, {0.002, 147.0}, {0.047, 130.0}, {0.003, 315.2}, {0.002, 291.8}, {0.068, 12.8},  {0.007, 350.1},
    {0.059, 355.7}, {0.006, 21.6},  {0.009, 139.1},
};
// Mean sea level above mean lower low water, metres.
constexpr double kBostonZ0 = 2.66 - 1.074;

// Boston with the three long-period constituents it lacks given a small
// amplitude, so that every constituent costs its full share in a benchmark.
inline double bostonBenchAmplitude(int k) { return kBoston[k][0] > 0 ? kBoston[k][0] : 0.001; }
inline double bostonBenchEpoch(int k) {
    static const double kMissingEpochs[] = {10.0, 20.0, 30.0};  // Mm, MSf, Mf
    if (kBoston[k][0] > 0) return kBoston[k][1];
    return k == 20 ? kMissingEpochs[0] : k == 23 ? kMissingEpochs[1] : kMissingEpochs[2];
}

}  // namespace selko::test
