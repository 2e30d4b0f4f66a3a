// A subordinate station from its published differences to a reference
// station: the reference's constants are turned in place into the new
// station's harmonic constants.
#include <cmath>

#include "SELKOX/selkox.h"
#include "TIDCONX/tidconx.h"

namespace selko {
namespace {

// Ends the line after the key, since the prompt leaves the cursor behind its text.
void pressAnyKey() {
    Screen& s = scr();
    s.write("PRESS ANY KEY TO CONTINUE");
    waitKey();
    s.lineEnd();
}

// Asks the two time differences until they can be converted.
void askTimeDifferences(double& highTimeDifference, double& lowTimeDifference) {
    Screen& s = scr();
    for (;;) {
        s.lineEnd();
        // The sign is taken from the first character, so "-0:30" gives -0 - 30/60 = -0.5 hours
        // although its hour part is zero.
        highTimeDifference = parseTimeDifference(inputLine("TIME DIFFERENCE FOR HIGH/FLOOD (\xF1H:MM) = ? "));
        s.lineEnd();
        lowTimeDifference = parseTimeDifference(inputLine("TIME DIFFERENCE FOR LOW/EBB    (\xF1H:MM) = ? "));
        // The two values are judged as a pair, so a refusal asks for both again: 3:00 and 0:20 are
        // 160 minutes apart, over the limit of 150.
        const std::string refusal = timeDifferencesRefusal(highTimeDifference, lowTimeDifference);
        if (refusal.empty()) return;
        s.writeLine(refusal + " - RETYPE");
    }
}

}  // namespace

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

    // Must follow the load, because the extension depends on KTIDTYP, now the reference's, and
    // must follow the restored names, because it edits both. It appends, so a second call would
    // give a name two extensions.
    setDataFileExtension();
}

// Expects the reference's constants in the current station and the interval already set to the
// conversion instant. Repeats the questions until a conversion is accepted, which overwrites those
// constants in place.
void enterDifferences() {
    Screen& s = scr();

    setStationLabels();
    computeAstronomicalElements();
    computeConstituentFactors();

    s.cls();
    printHeaderLines(3, false);

    for (;;) {
        // Fresh on each pass, so nothing from a refused attempt carries over. The reference's mean
        // tide level is never asked, so ratio conversions model the half tide instead.
        Differences d;
        askTimeDifferences(d.highTimeDifference, d.lowTimeDifference);
        if (state.station.KTIDTYP == 0) {
            s.lineEnd();
            d.ratio =
                firstLetter(inputLine("ARE HEIGHT DIFFERENCES GIVEN AS A RATIO, I.E. MARKED BY * ? (Y/N) ")) == "Y";
            if (d.ratio) {
                s.lineEnd();
                // The ranges give one factor for all amplitudes: 6 against a reference range of 4
                // multiplies each by 1.5.
                d.subordinateRange = inputNumber("SPRING OR DIURNAL RANGE AT SUBORDINATE STATION = ? ");
                s.lineEnd();
                d.subordinateMeanTideLevel = inputNumber("MEAN TIDE LEVEL         AT SUBORDINATE STATION = ? ");
                s.lineEnd();
                const char* const kReferenceRangePrompt = "SPRING OR DIURNAL RANGE AT REFERENCE   STATION = ? ";
                d.referenceRange = inputNumber(kReferenceRangePrompt);
                // The range is a divisor. Catching 0 here keeps the answers already typed, where a
                // refusal from the conversion would restart at the time differences.
                while (d.referenceRange == 0) {
                    s.writeLine("A REFERENCE RANGE OF 0 CANNOT BE USED - RETYPE");
                    d.referenceRange = inputNumber(kReferenceRangePrompt);
                }
            } else {
                s.lineEnd();
                // Half the sum shifts Z0 and half the difference changes M2: 1.0 and 0.4 add 0.7
                // and 0.3.
                d.highHeightDifference = inputNumber("HEIGHT DIFFERENCE FOR HIGH = ? ");
                s.lineEnd();
                d.lowHeightDifference = inputNumber("HEIGHT DIFFERENCE FOR LOW  = ? ");
            }
        } else {
            const char* const kFloodSpeed = "SPEED   OF AVERAGE MAXIMUM FLOOD (KNOTS) = ? ";
            const char* const kEbbSpeed = "SPEED   OF AVERAGE MAXIMUM EBB   (KNOTS) = ? ";
            s.lineEnd();
            s.writeLine("DATA AT SUBORDINATE STATION -");
            // Flood 3 and ebb 1 give Z0 = 1. Against reference speeds of 1 and 1 the amplitude
            // factor is 4/2 = 2, squared to 4 when KTIDTYP is 2.
            d.floodSpeed = inputNumber(kFloodSpeed);
            d.floodAzimuth = inputNumber("AZIMUTH OF AVERAGE MAXIMUM FLOOD (DEG)   = ? ");
            d.ebbSpeed = inputNumber(kEbbSpeed);
            d.ebbAzimuth = inputNumber("AZIMUTH OF AVERAGE MAXIMUM EBB   (DEG)   = ? ");
            s.lineEnd();
            s.writeLine("DATA AT REFERENCE  STATION -");
            d.referenceFloodSpeed = inputNumber(kFloodSpeed);
            d.referenceEbbSpeed = inputNumber(kEbbSpeed);
            // Only the sum matters: a single 0 passes, while 2 and -2 do not.
            while (d.referenceFloodSpeed + d.referenceEbbSpeed == 0) {
                s.writeLine("REFERENCE SPEEDS THAT SUM TO 0 CANNOT BE USED - RETYPE");
                d.referenceFloodSpeed = inputNumber(kFloodSpeed);
                d.referenceEbbSpeed = inputNumber(kEbbSpeed);
            }
        }
        // A refusal leaves the station untouched, so the next attempt starts again from the
        // reference's own constants.
        const DifferencesOutcome outcome = convertDifferences(state.station, state.factors.constituentSpeed, d);
        if (!outcome.refusal.empty()) {
            // Nothing converted: the differences are asked again.
            s.writeLine(outcome.refusal + " - RETYPE");
            continue;
        }
        // A note comes with a finished conversion, so it is held on screen until a key is pressed
        // and nothing is asked again.
        if (!outcome.note.empty()) {
            s.writeLine(outcome.note);
            pressAnyKey();
        }
        return;
    }
}

}  // namespace selko
