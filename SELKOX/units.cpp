// Menu I (metres <-> feet for a tide station) and menu G (store a station as
// the default station, DEFAULT.TID).
#include <string>

#include "SELKOX/selkox.h"

namespace selko {

void changeUnits() {
    std::string message = "VELOCITY IN KNOTS IN BOTH SYSTEMS";
    if (state.station.KTIDTYP == 0) {
        toggleTideUnits(state.station);
        state.unitsWord = firstLetter(state.station.unitSystem) == "M" ? "M.   " : "FEET ";
        // 1E308 metres are more feet than a number holds: error 6, before
        // any report shows "%Inf" (test_robustness, OverflowIsError6).
        refuseNonFiniteStation(state.station, errorPlace::kProgram);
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
