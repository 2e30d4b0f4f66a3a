// A subordinate station from its published differences to a reference
// station: the reference's constants are turned in place into the new
// station's harmonic constants.
#include <cmath>

#include "SELKOX/selkox.h"
#include "TIDCONX/tidconx.h"

namespace selko {
namespace {

enum : int { M2 = 1, S2 = 2, K1 = 4, M4 = 5, O1 = 6, M6 = 7 };

double cosOfDegrees(double x) { return std::cos(x * kRadiansPerDegree); }

void pressAnyKey() {
    Screen& s = scr();
    s.write("PRESS ANY KEY TO CONTINUE");
    waitKey();
    s.lineEnd();
}

// Asks the two time differences until they give usable skew numbers.
void askTimeDifferences(double& meanTimeDifference, double& halfTimeDifference, double& skewFactor,
                        double& m2Divisor) {
    Screen& s = scr();
    const auto& speed = state.factors.constituentSpeed;
    for (;;) {
        s.lineEnd();
        const double highTimeDifference = parseTimeDifference(inputLine("TIME DIFFERENCE FOR HIGH/FLOOD (\xF1H:MM) = ? "));
        s.lineEnd();
        const double lowTimeDifference = parseTimeDifference(inputLine("TIME DIFFERENCE FOR LOW/EBB    (\xF1H:MM) = ? "));
        meanTimeDifference = (highTimeDifference + lowTimeDifference) / 2;
        halfTimeDifference = (highTimeDifference - lowTimeDifference) / 2;

        const double a = speed[M2] * halfTimeDifference;
        const double b = speed[M4] * halfTimeDifference;
        if (std::cos(b) == 0) {
            s.writeLine("TIME DIFFERENCES GIVING COS B = 0 CANNOT BE USED - RETYPE");
            continue;
        }
        skewFactor = std::sin(a) / (2 * std::cos(b));
        m2Divisor = std::cos(a) + skewFactor * std::sin(b);
        if (m2Divisor == 0 || !std::isfinite(m2Divisor)) {
            s.writeLine("TIME DIFFERENCES GIVING AN M2 DIVISOR OF 0 CANNOT BE USED - RETYPE");
            continue;
        }
        return;
    }
}

// Turns the mean tide level held in Z0 into the datum offset of the modelled
// half tide, from the new station's M2, S2, K1, O1, M4 and M6.
void convertMeanTideLevel() {
    const auto& A = state.station.stationAmplitude;
    const auto& k = state.station.stationEpoch;
    if (A[M2] == 0) {
        scr().writeLine("AN M2 AMPLITUDE OF 0 CANNOT BE USED - Z0 LEFT AT THE MEAN TIDE LEVEL");
        pressAnyKey();
        return;
    }
    if (A[K1] == 0) {
        scr().writeLine("A K1 AMPLITUDE OF 0 CANNOT BE USED - Z0 LEFT AT THE MEAN TIDE LEVEL");
        pressAnyKey();
        return;
    }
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
    state.station.Z0 = state.station.Z0 - halfTideOffset;
}

}  // namespace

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

void selectReferenceStation() {
    Screen& s = scr();
    s.locate(18, 21);
    s.writeLine("SELECT REFERENCE STATION.");
    s.locate(25, 20);
    s.writeLine("PRESS ANY KEY TO CONTINUE");
    waitKey();

    // The reference becomes the current station; the new station keeps its
    // own line and file name.
    const std::string newStationName = state.station.stationName;
    const std::string newDataFileName = state.station.dataFileName;
    loadStation(true);
    state.station.stationName = newStationName;
    state.station.dataFileName = newDataFileName;

    setDataFileExtension();
}

void enterDifferences() {
    Screen& s = scr();
    auto& A = state.station.stationAmplitude;
    auto& k = state.station.stationEpoch;
    const auto& speed = state.factors.constituentSpeed;

    setStationLabels();
    computeAstronomicalElements();
    computeConstituentFactors();

    s.cls();
    printHeaderLines(3, false);

    double meanTimeDifference = 0, halfTimeDifference = 0, skewFactor = 0, m2Divisor = 1;
    askTimeDifferences(meanTimeDifference, halfTimeDifference, skewFactor, m2Divisor);

    for (int i = 1; i <= kConstituents; ++i)
        k[i] = reduce360(k[i] + speed[i] * meanTimeDifference * kDegreesPerRadian);

    bool convertLevel = false;
    if (state.station.KTIDTYP == 0) {
        s.lineEnd();
        if (firstLetter(inputLine("ARE HEIGHT DIFFERENCES GIVEN AS A RATIO, I.E. MARKED BY * ? (Y/N) ")) == "Y") {
            s.lineEnd();
            const double subordinateRange = inputNumber("SPRING OR DIURNAL RANGE AT SUBORDINATE STATION = ? ");
            s.lineEnd();
            state.station.Z0 = inputNumber("MEAN TIDE LEVEL         AT SUBORDINATE STATION = ? ");
            s.lineEnd();
            const char* const kReferenceRangePrompt = "SPRING OR DIURNAL RANGE AT REFERENCE   STATION = ? ";
            double referenceRange = inputNumber(kReferenceRangePrompt);
            while (referenceRange == 0) {
                s.writeLine("A REFERENCE RANGE OF 0 CANNOT BE USED - RETYPE");
                referenceRange = inputNumber(kReferenceRangePrompt);
            }
            const double amplitudeRatio = subordinateRange / referenceRange;
            for (int i = 1; i <= kConstituents; ++i) A[i] *= amplitudeRatio;
            convertLevel = true;
        } else {
            s.lineEnd();
            const double dh = inputNumber("HEIGHT DIFFERENCE FOR HIGH = ? ");
            s.lineEnd();
            const double dl = inputNumber("HEIGHT DIFFERENCE FOR LOW  = ? ");
            state.station.Z0 = state.station.Z0 + (dh + dl) / 2;
            A[M2] = A[M2] + (dh - dl) / 2;
        }
    } else {
        const char* const kFloodSpeed = "SPEED   OF AVERAGE MAXIMUM FLOOD (KNOTS) = ? ";
        const char* const kEbbSpeed = "SPEED   OF AVERAGE MAXIMUM EBB   (KNOTS) = ? ";
        s.lineEnd();
        s.writeLine("DATA AT SUBORDINATE STATION -");
        const double fs = inputNumber(kFloodSpeed);
        state.station.floodAzimuth = inputNumber("AZIMUTH OF AVERAGE MAXIMUM FLOOD (DEG)   = ? ");
        const double es = inputNumber(kEbbSpeed);
        state.station.ebbAzimuth = inputNumber("AZIMUTH OF AVERAGE MAXIMUM EBB   (DEG)   = ? ");
        s.lineEnd();
        s.writeLine("DATA AT REFERENCE  STATION -");
        double fr = inputNumber(kFloodSpeed);
        double er = inputNumber(kEbbSpeed);
        while (fr + er == 0) {
            s.writeLine("REFERENCE SPEEDS THAT SUM TO 0 CANNOT BE USED - RETYPE");
            fr = inputNumber(kFloodSpeed);
            er = inputNumber(kEbbSpeed);
        }
        state.station.Z0 = (fs - es) / 2;
        double amplitudeRatio = (fs + es) / (fr + er);
        if (state.station.KTIDTYP == 2) amplitudeRatio = amplitudeRatio * amplitudeRatio;
        for (int i = 1; i <= kConstituents; ++i) A[i] *= amplitudeRatio;
    }

    // Unequal high and low time differences move part of M2 into M4.
    A[M2] = A[M2] / m2Divisor;
    const double m4Angle = (2 * k[M2] + 90) * kRadiansPerDegree;
    const double sinSum = A[M4] * std::sin(k[M4] * kRadiansPerDegree) + A[M2] * skewFactor * std::sin(m4Angle);
    const double cosSum = A[M4] * std::cos(k[M4] * kRadiansPerDegree) + A[M2] * skewFactor * std::cos(m4Angle);
    A[M4] = std::sqrt(sinSum * sinSum + cosSum * cosSum);
    k[M4] = reduce360(quadrantAtan(sinSum, cosSum) / kRadiansPerDegree);

    if (convertLevel) convertMeanTideLevel();
}

}  // namespace selko
