// The harmonic sum by polynomialSinCos over constituents packed in fixed
// slots. Pure computation on its arguments. Tests: tests/test_search.cpp.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "HGHTPRCS/core/engine.h"
#include "TRIGFNCT/trigfnct.h"

namespace selko {

FastHarmonicSum::FastHarmonicSum(const ConstituentFactors& factors) {
    // The constituents that evaluateHeightCore sums (a positive amplitude);
    // the slots up to the next multiple of 4 stay zero and add nothing.
    for (int k = 1; k <= kConstituents; ++k) {
        const double A = factors.reducedAmplitude[k];
        if (!(A > 0)) continue;
        const double omega = factors.constituentSpeed[k];
        index_[count_] = k;
        speed_[count_] = omega;
        phase_[count_] = factors.constituentPhase[k];
        amplitude_[count_] = A;
        amplitudeSpeed_[count_] = A * omega;
        amplitudeSpeed2_[count_] = omega * omega * A;
        ++count_;
    }
    // The extras after the 37, as evaluateHeightCore sums them.
    for (std::size_t i = 0; i < factors.extras.size(); ++i) {
        const ExtraTermFactors& x = factors.extras[i];
        const double A = x.reducedAmplitude;
        if (!(A > 0)) continue;
        const double omega = x.speed;
        index_[count_] = kConstituents + 1 + static_cast<int>(i);
        speed_[count_] = omega;
        phase_[count_] = x.constituentPhase;
        amplitude_[count_] = A;
        amplitudeSpeed_[count_] = A * omega;
        amplitudeSpeed2_[count_] = omega * omega * A;
        ++count_;
    }
    slots_ = (count_ + 3) / 4 * 4;
    terms_ = kConstituents + static_cast<int>(factors.extras.size());
}

SELKO_VECTOR_CLONES
void FastHarmonicSum::evaluate(double Z0, int KTIDTYP, double t, double result[4], Phasors& phasors) const {
    alignas(16) double c[kSlots], s[kSlots];
    const int slots = slots_;
    for (int i = 0; i < slots; ++i) polynomialSinCos(speed_[i] * t + phase_[i], s[i], c[i]);
    double value[4] = {}, rate[4] = {}, acceleration[4] = {};
    for (int i = 0; i < slots; i += 4)
        for (int j = 0; j < 4; ++j) {
            value[j] += amplitude_[i + j] * c[i + j];
            rate[j] -= amplitudeSpeed_[i + j] * s[i + j];
            acceleration[j] -= amplitudeSpeed2_[i + j] * c[i + j];
        }
    double sum = (value[0] + value[1]) + (value[2] + value[3]);
    if (KTIDTYP == 2) sum = signOf(sum) * std::sqrt(std::fabs(sum));
    result[1] = sum + Z0;
    result[2] = (rate[0] + rate[1]) + (rate[2] + rate[3]);
    result[3] = (acceleration[0] + acceleration[1]) + (acceleration[2] + acceleration[3]);
    for (int i = 0; i < slots; ++i) {
        phasors.cosA[i] = amplitude_[i] * c[i];
        phasors.sinA[i] = amplitude_[i] * s[i];
    }
}

void FastHarmonicSum::scatter(const Phasors& phasors, TermArray& cosA, TermArray& sinA) const {
    // Up to the last of the factors' extras, as evaluateHeightWithPhasorsCore
    // writes them; the terms past it are left alone there too (most
    // stations have no extras: 38 of the array's places instead of all).
    std::fill_n(cosA.begin(), terms_ + 1, 0.0);
    std::fill_n(sinA.begin(), terms_ + 1, 0.0);
    for (int i = 0; i < count_; ++i) {
        cosA[index_[i]] = phasors.cosA[i];
        sinA[index_[i]] = phasors.sinA[i];
    }
}

}  // namespace selko
