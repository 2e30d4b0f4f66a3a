// Entry of published harmonic constants, and the inference of the minor
// constituents from the major ones.
#include "SELKOX/selkox.h"
#include "TIDCONX/tidconx.h"

namespace selko {
namespace {

// Constituent indices in the table order.
enum : int {
    M2 = 1,
    S2 = 2,
    N2 = 3,
    K1 = 4,
    O1 = 6,
    Nu2 = 11,
    Mu2 = 13,
    TwoN2 = 14,
    OO1 = 15,
    Lmbda2 = 16,
    M1 = 18,
    J1 = 19,
    Rho1 = 25,
    Q1 = 26,
    T2 = 27,
    R2 = 28,
    TwoQ1 = 29,
    P1 = 30,
    L2 = 33,
    K2 = 35,
};

}  // namespace

void enterHarmonicConstants() {
    Screen& s = scr();
    s.cls();
    s.locate(1, 20);
    s.write("TIDAL CONSTANT PROGRAM");
    s.zone();
    s.writeLine(state.todayText);
    s.locate(3, 20);
    s.writeLine("     HARMONIC CONSTANT DATA");
    s.lineEnd();

    state.station.KTIDTYP = firstLetter(inputLine("CONSTANTS FOR TIDES OR CURRENTS (T/C) ? ")) == "C" ? 1 : 0;
    // The extension is fixed now: a hydraulic current station is a .CUR too.
    setDataFileExtension();

    if (state.station.KTIDTYP == 0) {
        s.lineEnd();
        state.station.unitSystem = inputLine("IS DATA IN ENGLISH OR METRIC UNITS (E/M)?  ");
    }
    state.station.unitSystem = firstLetter(state.station.unitSystem) == "M" ? "METRIC" : "ENGLISH";

    state.station.floodAzimuth = 0;
    state.station.ebbAzimuth = 0;
    if (state.station.KTIDTYP == 1) {
        s.lineEnd();
        if (firstLetter(inputLine("HYDRAULIC CURRENT STATION (Y/N) ? ")) == "Y") state.station.KTIDTYP = 2;
    }
    if (state.station.KTIDTYP == 1 || state.station.KTIDTYP == 2) {
        s.lineEnd();
        state.station.floodAzimuth = inputNumber("AZIMUTH OF CURRENT AT FLOOD = ? ");
        s.lineEnd();
        state.station.ebbAzimuth = inputNumber("AZIMUTH OF CURRENT AT EBB   = ? ");
    }

    s.lineEnd();
    s.writeLine(state.station.KTIDTYP > 0 ? "Z0 = PERMANENT CURRENT IN REMARKS COLUMN OF NOS FORM 444"
                                          : "Z0 (= H0) IS IN REMARKS COLUMN OF NOS FORM 444.");
    s.lineEnd();

    s.write("COMPONENT");
    s.zone();
    s.write("AMPLITUDE");
    s.zone();
    s.writeLine("EPCHM PRIME");
    s.write("         ");
    s.zone();
    s.write("B ( or H)");
    s.zone();
    s.writeLine("    k'    ");
    s.lineEnd();

    // Each value is read behind the console's "? " with the cursor left on
    // the line, so the constituent's row stays one line.
    s.write("Z0");
    s.tab(15);
    state.station.Z0 = inputNumber("", true, true);
    for (int i = 1; i <= kConstituents; ++i) {
        s.lineEnd();
        s.write(state.constituentName[i]);
        s.tab(15);
        state.station.stationAmplitude[i] = inputNumber("", true, true);
        s.tab(30);
        if (state.station.stationAmplitude[i] == 0) {
            state.station.stationEpoch[i] = 0;
            s.write("? 0");
        } else {
            state.station.stationEpoch[i] = inputNumber("", true, true);
        }
    }

    s.lineEnd();
    if (firstLetter(inputLine("ADD INFERRED CONSTITUENTS (Y/N) ? ")) == "Y") addInferredConstituents();
}

void addInferredConstituents() {
    auto& A = state.station.stationAmplitude;
    auto& k = state.station.stationEpoch;
    // The bases as typed: rows below never see an inferred value.
    const double aO1 = A[O1], aK1 = A[K1], aM2 = A[M2], aS2 = A[S2], aN2 = A[N2];
    const double kK1 = k[K1], kM2 = k[M2], kS2 = k[S2];
    const double D = kK1 - k[O1];
    const double E = kS2 - kM2;
    const double F = kM2 - k[N2];

    auto fill = [&](int i, double amplitude, double epoch) {
        if (A[i] != 0) return;
        A[i] = amplitude;
        k[i] = epoch;
    };
    // Diurnal constituents from K1 and O1.
    fill(J1, 0.079 * aO1, kK1 + 0.496 * D);
    fill(M1, 0.071 * aO1, kK1 - 0.5 * D);
    fill(OO1, 0.043 * aO1, kK1 + 1.0 * D);
    fill(P1, 0.331 * aK1, kK1 - 0.075 * D);
    fill(Q1, 0.194 * aO1, kK1 - 1.496 * D);
    fill(TwoQ1, 0.026 * aO1, kK1 - 1.992 * D);
    fill(Rho1, 0.038 * aO1, kK1 - 1.429 * D);
    // Semidiurnal constituents from S2 and M2.
    fill(K2, 0.272 * aS2, kS2 + 0.081 * E);
    fill(R2, 0.008 * aS2, kS2 + 0.04 * E);
    fill(T2, 0.059 * aS2, kS2 - 0.04 * E);
    fill(Lmbda2, 0.007 * aM2, kS2 - 0.536 * E);
    fill(Mu2, 0.024 * aM2, kS2 - 2.0 * E);
    if (aN2 == 0) {
        A[N2] = 0.194 * aM2;
        k[N2] = kS2 - 1.536 * E;
        fill(L2, 0.028 * aM2, kS2 - 0.464 * E);
        fill(TwoN2, 0.026 * aM2, kS2 - 2.072 * E);
        fill(Nu2, 0.038 * aM2, kS2 - 1.464 * E);
    } else {
        // The elliptic group follows N2 when it was given.
        fill(L2, 0.143 * aN2, kM2 + 1.0 * F);
        fill(TwoN2, 0.133 * aN2, kM2 - 2.0 * F);
        fill(Nu2, 0.194 * aN2, kM2 - 0.866 * F);
    }
}

}  // namespace selko
