// The dialogue's side of station data: loading into the current station
// (the file format itself is station/stationfile.h) and the labels derived
// from it.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "SELKOX/selkox.h"

namespace selko {

// Loads a station file into the shared state and derives the wording that menus and reports show
// for it. loadStation either tries DEFAULT.TID once or asks for names until one loads or Q is
// typed, and setStationLabels then runs on the new data. A missing file is reported through
// state.fileNotFound, which runProgram tests; computing the factors is left to the caller.
void loadStation(bool askName) {
    Screen& scrn = scr();
    if (askName) {
        browseStationList();
        scrn.locate(25, 20);
        scrn.write("ENTER DATA FILE NAME OR 'Q' TO QUIT");
        scrn.locate(23, 1);
    }
    for (;;) {
        state.fileNotFound = false;
        if (!askName)
            state.station.dataFileName = "DEFAULT.TID";
        else
            state.station.dataFileName = inputLine("ENTER DATA FILE NAME ", true);
        state.station.dataFileName = upperCase(state.station.dataFileName);
        // Tested after upperCase, so a small q quits too.
        if (state.station.dataFileName == "Q") return;
        std::optional<std::string> bytes;
        if (auto path = findFile(state.station.dataFileName)) bytes = readFileBytes(*path);
        if (!bytes) {
            // The expected failure: say so under the prompt and blank the
            // prompt's row for the next attempt.
            state.fileNotFound = true;
            scrn.write("FILE NOT FOUND - RETYPE");
            const int row = scrn.row() > 1 ? scrn.row() - 1 : 1;
            scrn.locate(row, 1);
            // 79 blanks, not 80, keep the cursor from wrapping to the next row.
            scrn.write(std::string(79, ' '));
            scrn.locate(row, 1);
        }
        if (state.fileNotFound && askName) continue;
        if (!state.fileNotFound) {
            // The labels are set only after the whole file has been read, so they never describe a
            // half-read station.
            state.station = readStationData(*bytes, state.station.dataFileName);
            setStationLabels();
            return;
        }
        // Reached only for DEFAULT.TID: asking again for the same fixed name would loop forever,
        // so a notice is shown and fileNotFound stays set.
        scrn.cls();
        printHeaderLines(1, false);
        scrn.locate(12, 22);
        scrn.writeLine("NO DEFAULT STATION SELECTED");
        scrn.locate(25, 23);
        scrn.write("PRESS ANY KEY TO CONTINUE");
        waitKey();
        return;
    }
}

// Must run after a change of station type, units, name or azimuths, since the labels are stored
// copies.
void setStationLabels() {
    const bool tide = state.station.KTIDTYP == 0;
    state.quantityWord = tide ? "HEIGHTS" : "CURRENTS";
    if (tide)
        state.unitsWord = firstLetter(state.station.unitSystem) == "M" ? "M.   " : "FEET ";
    else
        state.unitsWord = "KNOTS";
    state.reportTitle = tide ? "HIGHS AND LOWS" : "FLOODS(+) AND EBBS(-)";
    state.headerLines[2] = state.station.stationName;
    state.headerLines[3] = "LOCAL STANDARD TIME - ADD ONE HOUR FOR DAYLIGHT SAVINGS TIME.";
    // Only types 1 and 2 get azimuths. Otherwise the line is emptied, so the previous station's
    // azimuths do not linger and printHeaderLines skips it.
    if (state.station.KTIDTYP > 0 && state.station.KTIDTYP < 3)
        state.headerLines[4] = "AZIMUTH AT FLOOD(+) =" + numberText(state.station.floodAzimuth) +
                               "\xF8, AT EBB(-) =" + numberText(state.station.ebbAzimuth) + "\xF8";
    else
        state.headerLines[4] = "";
}

}  // namespace selko
