// The tidal constant program (menu H): the station line editor, the data
// file name, the choice between typed constants and differences, and the
// writing of the new station.
#include "TIDCONX/tidconx.h"

#include "SELKOX/selkox.h"

namespace selko {
namespace {

constexpr int kEditorRow = 7;
constexpr int kFirstEditable = 2;  // position after the opening quote
constexpr int kLastEditable = 62;  // the user may type into the position template up to here
constexpr char kLeftScan = 75;
constexpr char kRightScan = 77;

// One-line editor over positions 2..62 of the station line on row 7. The
// cursor column always equals the position the next character replaces.
void editStationLine() {
    Screen& s = scr();
    std::string& line = state.station.stationName;
    int p = kFirstEditable;
    s.locate(kEditorRow, p);
    s.setCursorVisible(true);
    for (;;) {
        std::string key = waitKey();
        if (key.empty()) continue;
        if (key[0] == '\0') {
            // An extended key: code 0, then its scan code (possibly as a key
            // of its own).
            const char scan = key.size() > 1 ? key[1] : waitKey().c_str()[0];
            if (scan == kLeftScan && p > kFirstEditable) {
                --p;
                s.locate(kEditorRow, p);
            } else if (scan == kRightScan && p < kLastEditable) {
                ++p;
                s.locate(kEditorRow, p);
            }
            continue;
        }
        if (key.size() != 1) continue;
        const char c = key[0];
        if (c == '\r') break;
        // A double quote would end the quoted station line early when it is
        // read back (the rest taken as the unit system): the key does nothing
        // (test_robustness, StationLineEditorIgnoresQuote).
        if (c == '"') continue;
        if (c == '\b') {
            if (p > kFirstEditable) {
                --p;
                s.locate(kEditorRow, p);
                s.write(" ");
                s.locate(kEditorRow, p);
                // Keep the stored line equal to what the screen shows.
                line[static_cast<size_t>(p - 1)] = ' ';
            }
            continue;
        }
        line[static_cast<size_t>(p - 1)] = c;
        s.write(key);
        if (p < kLastEditable)
            ++p;
        else
            s.locate(kEditorRow, kLastEditable);
    }
}

}  // namespace

void runConstantProgram() {
    Screen& s = scr();
    state.station.stationName = blankStationLine();

    s.cls();
    s.locate(1, 20);
    s.write("TIDAL CONSTANT PROGRAM");
    s.zone();
    s.writeLine(state.todayText);
    s.lineEnd();
    s.writeLine("STORES TIDAL CONSTANTS FOR USE IN SELKO PROGRAM");
    s.lineEnd();
    s.writeLine("NAME AND LOCATION OF STATION  (MAX. 60 LETTERS) = ");
    s.lineEnd();
    s.write(state.station.stationName.substr(0, 62));

    editStationLine();

    s.lineEnd();
    s.lineEnd();
    const char* const kFileNamePrompt = "DATA FILE NAME (EXTENSION WILL BE APPENDED) = ";
    state.station.dataFileName = inputLine(kFileNamePrompt);
    while (state.station.dataFileName.size() > 8) {
        s.writeLine("MAXIMUM OF 8 LETTERS IN DATA FILE NAME");
        state.station.dataFileName = inputLine(kFileNamePrompt);
    }

    s.lineEnd();
    if (firstLetter(inputLine("IS THE DATA HARMONIC CONSTANTS OR DIFFERENCES (H/D) ? ")) == "H") {
        enterHarmonicConstants();
    } else {
        selectReferenceStation();
        // The conversion takes the constituent speeds at one instant. The
        // interval stays at that instant (1999/12/31) after menu H, until the
        // user enters new dates with menu F; ConstantProgramDifferences tests
        // pin the menu line that shows it.
        setIntervalToInstant(kConversionInstant);
        enterDifferences();
    }

    // The station before (or the reference station) may have recorded a time
    // zone, a full name, constituents beyond the 37 and its source's
    // details; the new station's are not known, and its file gets none.
    state.station.forgetSourceDetails();
    for (int i = 1; i <= kConstituents; ++i) {
        state.station.stationEpoch[i] = reduce360(state.station.stationEpoch[i]);
        if (state.station.stationAmplitude[i] == 0) state.station.stationEpoch[i] = 0;
    }
    writeStationFiles(state.station);
    setStationLabels();
}

}  // namespace selko
