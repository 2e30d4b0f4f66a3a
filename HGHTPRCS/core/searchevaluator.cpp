// The searches' evaluator: the exact evaluation with its phasors kept, the
// rotated sign of the rate at the coarse steps and the certain turn check.
// Pure computation on its arguments. Tests: tests/test_search.cpp.
#include <cmath>

#include "HGHTPRCS/core/search.h"

namespace selko {

namespace {

// Beyond this the phases (speed x time + phase) are no longer the small
// numbers the bounds are worked out for; the exact path decides there.
constexpr double kPhaseReach = 1e9;
// Each bound below is taken this many times over before a sign counts as
// certain.
constexpr double kSafety = 4;

}  // namespace

double SearchEvaluator::beyondTable(const Weights& w) { return w.terms > kConstituents ? w.terms - kConstituents : 0; }

SearchEvaluator::SearchEvaluator(const ConstituentFactors& factors, const FactorSchedule& schedule, double Z0,
                                 int KTIDTYP, void (*nonFinite)(double t), Arithmetic arithmetic, double coarseStep)
    : factors_(factors),
      schedule_(schedule),
      Z0_(Z0),
      KTIDTYP_(KTIDTYP),
      nonFinite_(nonFinite),
      arithmetic_(arithmetic),
      weights_(schedule.empty() ? 1 : schedule.sets.size()),
      weightsKnown_(weights_.size(), false),
      fastSums_(arithmetic == Arithmetic::polynomial ? weights_.size() : 0),
      coarse_(Z0, KTIDTYP, coarseStep) {}

const SearchEvaluator::Weights& SearchEvaluator::weights(std::size_t i) {
    if (weightsKnown_[i]) return weights_[i];
    const ConstituentFactors& f = set(i);
    Weights w;
    double amplitudes = 0;
    const int terms = kConstituents + static_cast<int>(f.extras.size());
    for (int k = 1; k <= terms; ++k) {
        const bool table = k <= kConstituents;
        const ExtraTermFactors* x = table ? nullptr : &f.extras[k - kConstituents - 1];
        const double A = table ? f.reducedAmplitude[k] : x->reducedAmplitude;
        if (!(A > 0)) continue;
        const double speed = std::fabs(table ? f.constituentSpeed[k] : x->speed);
        const double phase = std::fabs(table ? f.constituentPhase[k] : x->constituentPhase) + kTwoPi;
        ++w.terms;
        amplitudes += A;
        w.w1 += A * speed;
        w.w2 += A * speed * speed;
        w.w3 += A * speed * speed * speed;
        w.wp1 += A * speed * phase;
        w.wp2 += A * speed * speed * phase;
        w.maxSpeed = std::max(w.maxSpeed, speed);
        w.maxPhase = std::max(w.maxPhase, phase);
    }
    // Far from overflow: then no exact evaluation anywhere in reach can give
    // a value, rate or acceleration that is not finite, and a skipped one
    // cannot hide the error the caller would raise for it.
    constexpr double kFar = 1e-30 * 1.7976931348623157e308;
    w.usable = std::fabs(Z0_) + amplitudes < kFar && w.w1 < kFar && w.w2 < kFar && w.w3 < kFar && w.wp1 < kFar &&
               w.wp2 < kFar && w.maxSpeed < 1e3 && w.maxPhase < kPhaseReach;
    weights_[i] = w;
    weightsKnown_[i] = true;
    return weights_[i];
}

double SearchEvaluator::rateError(const Weights& w, double t) {
    // Per constituent, the phase as evaluateHeightCore (or FastHarmonicSum)
    // forms and reduces it is off by a few ulp of |w t| + |phase| + 2 pi (8 u
    // of it); sine (within 2 u either way), products and the sum of up to 37
    // terms add 41 u of A |w|, and u more for each term beyond 37 (a
    // station's extras).
    if (!(w.maxSpeed * std::fabs(t) + w.maxPhase < kPhaseReach)) return -1;
    const double u = kUnitRoundoff;
    return 8 * u * (w.w2 * std::fabs(t) + w.wp1) + (41 + beyondTable(w)) * u * w.w1;
}

double SearchEvaluator::accelerationError(const Weights& w, double t) {
    if (!(w.maxSpeed * std::fabs(t) + w.maxPhase < kPhaseReach)) return -1;
    const double u = kUnitRoundoff;
    return 8 * u * (w.w3 * std::fabs(t) + w.wp2) + (42 + beyondTable(w)) * u * w.w2;
}

Evaluation SearchEvaluator::operator()(double t) {
    const std::size_t i = setAt(t);
    double r[4];
    if (arithmetic_ == Arithmetic::polynomial) {
        if (!fastSums_[i]) fastSums_[i].emplace(set(i));
        fastSums_[i]->evaluate(Z0_, KTIDTYP_, t, r, lastSlots_);
        lastScattered_ = false;
    } else {
        evaluateHeightWithPhasorsCore(set(i), Z0_, KTIDTYP_, t, r, lastCos_, lastSin_);
        lastScattered_ = true;
    }
    ++exactEvaluations_;
    lastKnown_ = true;
    lastTime_ = t;
    lastSet_ = i;
    if (nonFinite_ && !(std::isfinite(r[1]) && std::isfinite(r[2]) && std::isfinite(r[3]))) nonFinite_(t);
    return Evaluation{r[1], r[2], r[3]};
}

void SearchEvaluator::startCoarse(double t) {
    coarseSet_ = setAt(t);
    coarseValid_ = weights(coarseSet_).usable;
    if (!coarseValid_) return;
    if (!(lastKnown_ && lastTime_ == t && lastSet_ == coarseSet_)) (*this)(t);
    if (!lastScattered_) {
        fastSums_[lastSet_]->scatter(lastSlots_, lastCos_, lastSin_);
        lastScattered_ = true;
    }
    // The sums behind the rotation's bound belong to the set: made again
    // only when the set changes.
    if (coarse_.anchored() && anchoredSet_ == coarseSet_) {
        coarse_.reanchor(t, lastCos_, lastSin_);
    } else {
        coarse_.anchor(set(coarseSet_), t, lastCos_, lastSin_);
        anchoredSet_ = coarseSet_;
    }
}

int SearchEvaluator::coarseSign(double t) {
    if (!coarseValid_) return kUncertain;
    coarse_.advance();
    // A change of factor set ends the rotation's validity for this search.
    if (setAt(t) != coarseSet_) {
        coarseValid_ = false;
        return kUncertain;
    }
    const double exactError = rateError(weights(coarseSet_), t);
    if (exactError < 0) return kUncertain;
    const RateValue r = coarse_.rate(t);
    // Both the rotated rate and the exact evaluation's lie within their
    // bounds of the true rate.
    if (!(std::fabs(r.rate) > r.bound + kSafety * exactError)) return kUncertain;
    return r.rate > 0 ? 1 : -1;
}

std::optional<bool> SearchEvaluator::turnCertain(double t, double before, double after, const Evaluation& at) {
    const std::size_t i = setAt(t);
    if (setAt(before) != i || setAt(after) != i) return std::nullopt;
    const Weights& w = weights(i);
    if (!w.usable) return std::nullopt;
    const double errorHere = rateError(w, t);
    const double accelerationHere = accelerationError(w, t);
    if (errorHere < 0 || accelerationHere < 0) return std::nullopt;
    const double u = kUnitRoundoff;
    // rate(t + h) = rate(t) + h acceleration(t) + h^2/2 rate''(x), and
    // |rate''| <= sum A |w|^3: the computed rate at t + h lies within `error`
    // of the straight line.
    const auto sign = [&](double at2) -> int {
        const double errorThere = rateError(w, at2);
        if (errorThere < 0) return 0;
        const double h = at2 - t;
        const double line = at.rate + at.acceleration * h;
        const double error = errorHere + std::fabs(h) * accelerationHere + 0.5 * h * h * w.w3 + errorThere +
                             4 * u * (std::fabs(at.rate) + std::fabs(at.acceleration * h)) + u * std::fabs(h) * w.w2;
        if (!(std::fabs(line) > kSafety * error)) return 0;
        return line > 0 ? 1 : -1;
    };
    const int signBefore = sign(before);
    const int signAfter = sign(after);
    if (signBefore == 0 || signAfter == 0) return std::nullopt;
    return signBefore != signAfter;
}

}  // namespace selko
