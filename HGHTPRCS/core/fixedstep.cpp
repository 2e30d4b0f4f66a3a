// Fixed-step evaluation by rotation, with an error bound against the exact
// evaluation. Pure computation on its arguments.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <type_traits>

#include "HGHTPRCS/core/engine.h"
#include "TRIGFNCT/trigfnct.h"

namespace selko {

namespace {

// sign(x) sqrt(|x|) for a hydraulic current, else x: the same transform as
// evaluateHeightCore. Monotone, as the bound's interval needs.
double transformed(double sum, int KTIDTYP) {
    if (KTIDTYP != 2) return sum;
    const double sign = sum > 0 ? 1.0 : (sum < 0 ? -1.0 : 0.0);
    return sign * std::sqrt(std::fabs(sum));
}

}  // namespace

FixedStepEvaluator::FixedStepEvaluator(double Z0, int KTIDTYP, double step) : Z0_(Z0), KTIDTYP_(KTIDTYP), step_(step) {}

void FixedStepEvaluator::anchor(const ConstituentFactors& factors, double t) {
    // The phase exactly as evaluateHeightCore forms it, so that the anchor
    // itself carries no more error than one exact evaluation. (The sum is
    // taken in another order, which the bound covers.)
    TermArray cosA{}, sinA{};
    for (int k = 1; k <= kConstituents; ++k) {
        const double A = factors.reducedAmplitude[k];
        if (!(A > 0)) continue;
        const double theta = reduceTwoPi(factors.constituentSpeed[k] * t + factors.constituentPhase[k]);
        cosA[k] = std::cos(theta) * A;
        sinA[k] = std::sin(theta) * A;
    }
    for (std::size_t i = 0; i < factors.extras.size(); ++i) {
        const ExtraTermFactors& x = factors.extras[i];
        const double A = x.reducedAmplitude;
        if (!(A > 0)) continue;
        const double theta = reduceTwoPi(x.speed * t + x.constituentPhase);
        cosA[kConstituents + 1 + i] = std::cos(theta) * A;
        sinA[kConstituents + 1 + i] = std::sin(theta) * A;
    }
    anchor(factors, t, cosA, sinA);
}

void FixedStepEvaluator::anchor(const ConstituentFactors& factors, double t, const TermArray& cosA,
                                const TermArray& sinA) {
    count_ = 0;
    sumA_ = sumAW_ = sumAP_ = sumAWW_ = sumAWP_ = 0;
    const int terms = kConstituents + static_cast<int>(factors.extras.size());
    for (int k = 1; k <= terms; ++k) {
        const bool table = k <= kConstituents;
        const ExtraTermFactors* x = table ? nullptr : &factors.extras[k - kConstituents - 1];
        const double A = table ? factors.reducedAmplitude[k] : x->reducedAmplitude;
        if (!(A > 0)) continue;
        const double omega = table ? factors.constituentSpeed[k] : x->speed;
        const double phase = table ? factors.constituentPhase[k] : x->constituentPhase;
        c_[count_] = cosA[k];
        s_[count_] = sinA[k];
        w_[count_] = omega;
        index_[count_] = k;
        // The per-step rotation depends on the speed alone: kept from the
        // last anchor when the speed is the same (the usual case).
        if (!(omega_[count_] == omega) || !rotationKnown_ || count_ >= highWater_) {
            const double angle = omega * step_;
            cr_[count_] = std::cos(angle);
            sr_[count_] = std::sin(angle);
            omega_[count_] = omega;
        }
        sumA_ += A;
        sumAW_ += A * std::fabs(omega);
        sumAP_ += A * (std::fabs(phase) + kTwoPi);
        sumAWW_ += A * omega * omega;
        sumAWP_ += A * std::fabs(omega) * (std::fabs(phase) + kTwoPi);
        ++count_;
    }
    rotationKnown_ = true;
    slots_ = count_ <= kFixedSlots ? kFixedSlots : (count_ + 3) / 4 * 4;
    // The slots up to the most any anchor used, the loops' reach; those past
    // it were never written.
    highWater_ = std::max(highWater_, slots_);
    for (int i = count_; i < highWater_; ++i) {
        c_[i] = s_[i] = sr_[i] = omega_[i] = w_[i] = 0;
        cr_[i] = 1;
    }
    anchorTime_ = t;
    steps_ = 0;
    anchored_ = true;
}

void FixedStepEvaluator::reanchor(double t, const TermArray& cosA, const TermArray& sinA) {
    for (int i = 0; i < count_; ++i) {
        c_[i] = cosA[index_[i]];
        s_[i] = sinA[index_[i]];
    }
    anchorTime_ = t;
    steps_ = 0;
}

double FixedStepEvaluator::driftFrom(double t) const {
    // |t - (anchor + n step)| and the rounding of that very difference.
    const double u = kUnitRoundoff;
    const double n = static_cast<double>(steps_);
    const double ideal = anchorTime_ + n * step_;
    return std::fabs(t - ideal) + 4 * u * (std::fabs(t) + std::fabs(anchorTime_) + n * std::fabs(step_));
}

namespace {

// The rounding of a sum of n terms, in units of the roundoff, beyond what
// the bounds below charge for the 37 of the table.
double extraTermsRounding(int count) { return count > kConstituents ? count - kConstituents : 0; }

// The loops below run over the slots with a trip count fixed at compile time
// (the 40 of every station without extras: the vector lanes and the four
// sums without a remainder loop, as fast as before there were extras) or
// not (slots_).
using FixedTrips = std::integral_constant<int, 40>;

}  // namespace

SELKO_VECTOR_CLONES
void FixedStepEvaluator::advance() {
    static_assert(FixedTrips::value == kFixedSlots);
    const auto rotate = [this](auto slots) {
        // Independent constituents: the compiler may run this loop in vector lanes.
        for (int i = 0; i < slots; ++i) {
            const double c = c_[i] * cr_[i] - s_[i] * sr_[i];
            const double s = s_[i] * cr_[i] + c_[i] * sr_[i];
            c_[i] = c;
            s_[i] = s;
        }
    };
    if (slots_ == kFixedSlots)
        rotate(FixedTrips{});
    else
        rotate(slots_);
    ++steps_;
}

SeriesValue FixedStepEvaluator::value(double t) const {
    const auto slotSum = [this](auto slots) {
        double part[4] = {};
        for (int i = 0; i < slots; i += 4)
            for (int j = 0; j < 4; ++j) part[j] += c_[i + j];
        return (part[0] + part[1]) + (part[2] + part[3]);
    };
    const double sum = slots_ == kFixedSlots ? slotSum(FixedTrips{}) : slotSum(slots_);

    // A bound on |sum - exact harmonic sum at t|, per unit of amplitude:
    // - each path's phase, formed from omega t + phase and reduced by a
    //   multiple of a rounded 2 pi, is off by a few ulp of |omega t| + |phase|
    //   + 2 pi (8u of it is generous); the anchor's at its own time;
    // - cosine, sine and the two sums of up to 37 terms: 128u, and 2u more
    //   for each term beyond (a station's extras);
    // - each rotation: the rounded per-step angle (u |omega step|) and the
    //   complex product with its rounded cosine and sine (8u);
    // - the caller's t against anchor + n step: |omega| times that distance,
    //   itself computed with a few ulp of error.
    // The whole is taken four times over; tests/test_fixedstep.cpp pins that
    // the exact value always lies inside.
    const double u = kUnitRoundoff;
    const double n = static_cast<double>(steps_);
    const double drift = driftFrom(t);
    double bound = 8 * u * (sumAW_ * (std::fabs(anchorTime_) + std::fabs(t)) + 2 * sumAP_) +
                   (128 + 2 * extraTermsRounding(count_)) * u * sumA_ +
                   n * (u * sumAW_ * std::fabs(step_) + 8 * u * sumA_) + sumAW_ * drift;
    bound = 4 * bound + 4 * u * std::fabs(sum);

    SeriesValue v;
    v.value = transformed(sum, KTIDTYP_) + Z0_;
    v.low = transformed(sum - bound, KTIDTYP_) + Z0_;
    v.high = transformed(sum + bound, KTIDTYP_) + Z0_;
    return v;
}

SELKO_VECTOR_CLONES
RateValue FixedStepEvaluator::rate(double t) const {
    const auto slotRate = [this](auto slots) {
        double part[4] = {};
        for (int i = 0; i < slots; i += 4)
            for (int j = 0; j < 4; ++j) part[j] -= w_[i + j] * s_[i + j];
        return (part[0] + part[1]) + (part[2] + part[3]);
    };
    RateValue r;
    r.rate = slots_ == kFixedSlots ? slotRate(FixedTrips{}) : slotRate(slots_);
    // The value's bound, each constituent weighted by its |speed| (the rate
    // is the sum of A omega sin): the anchor's phase, the rotations, the
    // caller's time against anchor + n step, and the sum itself.
    const double u = kUnitRoundoff;
    const double n = static_cast<double>(steps_);
    const double drift = driftFrom(t);
    const double bound = 8 * u * (sumAWW_ * std::fabs(anchorTime_) + sumAWP_) +
                         (48 + extraTermsRounding(count_)) * u * sumAW_ +
                         n * (u * sumAWW_ * std::fabs(step_) + 10 * u * sumAW_) + sumAWW_ * drift;
    r.bound = 4 * bound + 4 * u * std::fabs(r.rate);
    return r;
}

}  // namespace selko
