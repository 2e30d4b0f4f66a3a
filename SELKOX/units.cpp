// Menu I (metres <-> feet for a tide station) and menu G (store a station as
// the default station, DEFAULT.TID).
#include <string>

#include "SELKOX/selkox.h"

namespace selko {

void changeUnits() {
    double factor = 0.3048;  // metres per foot
    std::string message = "VELOCITY IN KNOTS IN BOTH SYSTEMS";
    if (state.station.KTIDTYP == 0) {
        // Anything that is not metric, an empty unit system too, counts as
        // English and becomes metric.
        if (firstLetter(state.station.unitSystem) == "M") {
            state.station.unitSystem = "ENGLISH";
            state.unitsWord = "FEET ";
            factor = 1 / factor;
        } else {
            state.station.unitSystem = "METRIC";
            state.unitsWord = "M.   ";
        }
        state.station.Z0 = state.station.Z0 * factor;
        for (int i = 1; i <= kConstituents; ++i) state.station.stationAmplitude[i] = state.station.stationAmplitude[i] * factor;
        computeConstituentFactors();
        message = "   UNITS CONVERTED TO " + state.station.unitSystem;
    }
    Screen& s = scr();
    s.cls();
    printHeaderLines(2, false);
    s.locate(25, 25);
    s.write("PRESS ANY KEY TO CONTINUE");
    s.locate(13, 22);
    s.writeLine(message);
    waitKey();
}

void changeDefaultStation() {
    loadStation(true);
    // A value that is not a finite number (an amplitude of 1E308 converted to
    // feet, say) would be written as text the loader refuses, and every later
    // start would end on DEFAULT.TID: such a station is never stored.
    refuseNonFiniteStation(state.station, errorPlace::kDefaultWrite);
    // Written whole or not at all: a failed write leaves the previous
    // DEFAULT.TID in place and ends the program through the error trap.
    replaceFileAtomically("DEFAULT.TID", defaultStationText(state.station), errorPlace::kDefaultWrite);
    computeConstituentFactors();
}

}  // namespace selko
