// The conversion of a subordinate station's published differences into
// harmonic constants, without a console: menu H's differences path and
// import-tcd both turn a reference station's constants into the new
// station's with it. Tests: tests/test_tidconx.cpp (DifferencesConversion).
#include "TIDCONX/core/conversion.h"

#include <cmath>

#include "DATEPRCS/core/calendar.h"
#include "TRIGFNCT/trigfnct.h"

namespace selko {
namespace {

enum : int { M2 = 1, S2 = 2, K1 = 4, M4 = 5, O1 = 6, M6 = 7 };

double cosOfDegrees(double x) { return std::cos(x * kRadiansPerDegree); }

// Turns the mean tide level held in Z0 into the datum offset of the modelled
// half tide, from the new station's M2, S2, K1, O1, M4 and M6. Returns the
// note to show when it cannot (Z0 then stays at the mean tide level).
std::string convertMeanTideLevel(Station& st) {
    const auto& A = st.stationAmplitude;
    const auto& k = st.stationEpoch;
    if (A[M2] == 0) return "AN M2 AMPLITUDE OF 0 CANNOT BE USED - Z0 LEFT AT THE MEAN TIDE LEVEL";
    if (A[K1] == 0) return "A K1 AMPLITUDE OF 0 CANNOT BE USED - Z0 LEFT AT THE MEAN TIDE LEVEL";
    const double g4 = reduce360(2 * k[M2] - k[M4]);
    const double g6 = reduce360(3 * k[M2] - k[M6]);
    const double r4 = A[M4] / A[M2];
    const double r6 = A[M6] / A[M2];
    const double rS = A[S2] / A[M2];
    const double sumD = A[K1] + A[O1];
    const double rD = sumD / A[M2];
    double rO = A[O1] / A[K1];
    if (rO > 1) rO = 1 / rO;

    const double t1 = findExtremumPhase(1, 2, r4, g4);
    const double t2 = findExtremumPhase(-1, 2, r4, g4);
    const double t3 = findExtremumPhase(1, 3, r6, reduce360(g6 - 3 * t1));
    const double highPhase = reduce360(t1 + t3);
    const double t4 = findExtremumPhase(1, 3, r6, reduce360(g6 - 3 * t2));
    // Measured from the M2 phase 180 degrees.
    const double lowPhase = reduce360(t2 + t4);

    const double semidiurnalTerm = (0.2885 * rS * rS + 0.01) * A[M2];
    const double diurnalTerm = 0.036 * rD * rD * A[M2];
    const double highLevel = A[M2] * cosOfDegrees(highPhase) + semidiurnalTerm + diurnalTerm +
                             A[M4] * cosOfDegrees(g4 - 2 * highPhase) + A[M6] * cosOfDegrees(g6 - 3 * highPhase);
    const double lowLevel = -A[M2] * cosOfDegrees(lowPhase) - semidiurnalTerm - diurnalTerm +
                            A[M4] * cosOfDegrees(g4 - 2 * lowPhase) - A[M6] * cosOfDegrees(g6 - 3 * lowPhase);
    const double P = k[M2] - k[K1] - k[O1];
    const double halfTideOffset =
        (highLevel + lowLevel) / 2 - 0.031 * rD * sumD * (1 - std::exp(-rO / 0.24)) * cosOfDegrees(P);
    st.Z0 = st.Z0 - halfTideOffset;
    return "";
}

}  // namespace

bool fitsStationFilePicture(double v) {
    const double rounded = std::round(v * 1000) / 1000;
    return rounded < 100 && rounded > -10;
}

std::string timeDifferencesRefusal(double highTimeDifference, double lowTimeDifference) {
    if (!std::isfinite(highTimeDifference) || !std::isfinite(lowTimeDifference))
        return "TIME DIFFERENCES THAT ARE NOT NUMBERS CANNOT BE USED";
    // Compared in whole minutes, so that 2:30 itself is accepted.
    if (std::round(std::fabs(highTimeDifference - lowTimeDifference) * 60) > kMaxTimeDifferenceSpread * 60)
        return "HIGH AND LOW TIME DIFFERENCES MORE THAN 2:30 APART CANNOT BE CONVERTED";
    return "";
}

DifferencesOutcome convertDifferences(Station& station, const ConstituentArray& speed, const Differences& d) {
    if (std::string r = timeDifferencesRefusal(d.highTimeDifference, d.lowTimeDifference); !r.empty()) return {r, ""};
    Station st = station;
    auto& A = st.stationAmplitude;
    auto& k = st.stationEpoch;
    const double meanTimeDifference = (d.highTimeDifference + d.lowTimeDifference) / 2;
    const double halfTimeDifference = (d.highTimeDifference - d.lowTimeDifference) / 2;
    // Within the accepted spread cos b stays above cos(72.5 degrees).
    const double a = speed[M2] * halfTimeDifference;
    const double b = speed[M4] * halfTimeDifference;
    const double skewFactor = std::sin(a) / (2 * std::cos(b));
    const double m2Divisor = std::cos(a) + skewFactor * std::sin(b);

    for (int i = 1; i <= kConstituents; ++i) k[i] = reduce360(k[i] + speed[i] * meanTimeDifference * kDegreesPerRadian);

    double amplitudeRatio = 1;
    if (st.KTIDTYP == 0) {
        if (d.ratio) {
            if (d.referenceRange == 0) return {"A REFERENCE RANGE OF 0 CANNOT BE USED", ""};
            amplitudeRatio = d.subordinateRange / d.referenceRange;
            for (int i = 1; i <= kConstituents; ++i) A[i] *= amplitudeRatio;
            st.Z0 = d.subordinateMeanTideLevel;
        } else {
            st.Z0 = st.Z0 + (d.highHeightDifference + d.lowHeightDifference) / 2;
            A[M2] = A[M2] + (d.highHeightDifference - d.lowHeightDifference) / 2;
        }
    } else {
        if (d.referenceFloodSpeed + d.referenceEbbSpeed == 0)
            return {"REFERENCE SPEEDS THAT SUM TO 0 CANNOT BE USED", ""};
        st.floodAzimuth = d.floodAzimuth;
        st.ebbAzimuth = d.ebbAzimuth;
        st.Z0 = (d.floodSpeed - d.ebbSpeed) / 2;
        amplitudeRatio = (d.floodSpeed + d.ebbSpeed) / (d.referenceFloodSpeed + d.referenceEbbSpeed);
        if (st.KTIDTYP == 2) amplitudeRatio = amplitudeRatio * amplitudeRatio;
        for (int i = 1; i <= kConstituents; ++i) A[i] *= amplitudeRatio;
    }

    // Unequal high and low time differences move part of M2 into M4.
    A[M2] = A[M2] / m2Divisor;
    const double m4Angle = (2 * k[M2] + 90) * kRadiansPerDegree;
    const double sinSum = A[M4] * std::sin(k[M4] * kRadiansPerDegree) + A[M2] * skewFactor * std::sin(m4Angle);
    const double cosSum = A[M4] * std::cos(k[M4] * kRadiansPerDegree) + A[M2] * skewFactor * std::cos(m4Angle);
    A[M4] = std::sqrt(sinSum * sinSum + cosSum * cosSum);
    k[M4] = reduce360(quadrantAtan(sinSum, cosSum) / kRadiansPerDegree);

    std::string note;
    if (st.KTIDTYP == 0 && d.ratio) {
        if (d.referenceMeanTideLevel)
            st.Z0 = d.subordinateMeanTideLevel - amplitudeRatio * (*d.referenceMeanTideLevel - station.Z0);
        else
            note = convertMeanTideLevel(st);
    }

    // A negative amplitude is no tide: the breakdown of the M2-to-M4 step or
    // height differences larger than the reference's M2. (Values too wide
    // for the file's pictures are written with "%", which the loader reads;
    // the importer, whose files other programs may read, refuses those.)
    // (A reference's own negative amplitude, which the loader accepts, is
    // left to its owner.)
    for (int i = 1; i <= kConstituents; ++i)
        if (A[i] < 0 && station.stationAmplitude[i] >= 0) return {"THE DIFFERENCES GIVE A NEGATIVE AMPLITUDE", ""};
    station = st;
    return {"", note};
}

double parseTimeDifference(const std::string& text) {
    const std::string head = text.substr(0, 2);
    const std::string tail = text.size() > 2 ? text.substr(text.size() - 2) : text;
    const double h = leadingNumber(head);
    const double mm = leadingNumber(tail);
    return !text.empty() && text[0] == '-' ? h - mm / 60 : h + mm / 60;
}

double extremumFunction(double theta, int n, int m, double r, double g) {
    return std::sin(theta * kRadiansPerDegree) - (n * m) * r * std::sin((g - m * theta) * kRadiansPerDegree);
}

double extremumDerivative(double theta, int n, int m, double r, double g) {
    return (std::cos(theta * kRadiansPerDegree) + (n * m * m) * r * std::cos((g - m * theta) * kRadiansPerDegree)) *
           kRadiansPerDegree;
}

double findExtremumPhase(int n, int m, double r, double g) {
    auto F = [&](double theta) { return extremumFunction(theta, n, m, r, g); };
    double step = 10;
    double theta = -90;
    double fPrev = F(theta);
    theta += step;
    double fCur = F(theta);
    // One turn is enough for any finite r and g; without a change of sign
    // (r or g not a number) the phase 0 is taken.
    constexpr int kSamplesPerTurn = 36;
    int samples = 1;
    while (signOf(fPrev) == signOf(fCur)) {
        if (samples == kSamplesPerTurn) return 0;
        fPrev = fCur;
        theta += step;
        fCur = F(theta);
        ++samples;
    }
    if (fCur == 0) return theta;
    while (std::fabs(step) > 0.001) {
        const double last = step;
        const double d = extremumDerivative(theta, n, m, r, g);
        if (d != 0) step = -fCur / d;
        if (std::fabs(step) > 0.6 * std::fabs(last)) step = signOf(step) * 0.6 * std::fabs(last);
        theta += step;
        fCur = F(theta);
    }
    return theta;
}

}  // namespace selko
