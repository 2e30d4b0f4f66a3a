// SELKO, the main module: the shared program state, the program shell,
// station data, and the reports.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "DATEPRCS/dateprcs.h"
#include "HGHTPRCS/hghtprcs.h"
#include "TRIGFNCT/trigfnct.h"
#include "platform/platform.h"
#include "station/station.h"
#include "station/stationfile.h"
#include "station/stationlist.h"

namespace selko {

// All program-wide state. Created with every number 0 and every string empty
// before anything runs, never freed. Only what is on disk survives a run.
struct ProgramState {
    // Calendar.
    std::string todayText;  // "YYYY/MM/DD"
    DateRecord startDate;   // first day of the interval, 0 h
    DateRecord endDate;     // the day after the last day: exclusive end
    double midJD = 0;       // middle of the interval

    Station station;  // the current station

    // Labels derived from the station (setStationLabels).
    std::string quantityWord;                // "HEIGHTS" / "CURRENTS"
    std::string unitsWord;                   // "FEET ", "M.   ", "KNOTS"
    std::string reportTitle;                 // "HIGHS AND LOWS" / "FLOODS(+) AND EBBS(-)"
    std::array<std::string, 6> headerLines;  // 1..4 used

    // Engine tables and working values.
    std::array<std::string, kConstituents + 1> constituentName;
    ElementCoefficients elementCoefficients;
    AstroElements astro;
    ConstituentFactors factors;  // factors.constituentSpeed is the speed table
    // The nodal convention (command line --nodal); under the year convention
    // the per-year sets, and `factors` is the set in force at the interval's
    // start with the largest amplitudeSum of all sets.
    NodalConvention nodalConvention = NodalConvention::interval;
    FactorSchedule factorSchedule;
    std::array<double, 5> heightResult{};  // 1 value, 2 rate, 3 acceleration

    // Status flags of the two expected failures: STALIST.T&C could not be
    // read (browseStationList), the station file asked for could not be read
    // (loadStation).
    bool stationListMissing = false;
    bool fileNotFound = false;

    // Report state shared by the reports.
    int16_t printFlag = 0;
    int16_t entriesOnLine = 0;
};

extern ProgramState state;

// The printed-output channel (the printer "LPT1" or a file).
inline PrintedOutput& printedOutput() { return console().printer; }

// ---- program shell ---------------------------------------------------------
// Runs the whole interactive program: start-up, title, default station, menu.
void runProgram();
void mainMenu();
void showTitleAndNotice();
// Writes the non-empty header lines 1..count to the screen, each followed by
// an empty row, and when toPrinter also to the printed output.
void printHeaderLines(int count, bool toPrinter);
// Ends a line of the printed output the way the printed heads do: a print-zone
// advance, then lineFeeds times a line-feed character and a print-zone
// advance, then a carriage-return character and a line end. On paper the line
// is followed by lineFeeds empty lines.
void endPrintedLineWithFeeds(int lineFeeds);
void chooseOutputDestination();  // menu J
// The error trap's general path: "ERROR #" line and what failed, on screen.
void reportFatalError(const BasicError& e);

// ---- station data ------------------------------------------------------------
// askName false: read DEFAULT.TID (a missing file shows "NO DEFAULT STATION
// SELECTED" and sets fileNotFound); true: show the station list and ask for a
// name until a file loads or the user types Q. A file that loads replaces the
// current station whole (state.station); a failed read raises BasicError and
// leaves it as it was.
void loadStation(bool askName);
void setStationLabels();
void browseStationList();
// STALIST.T&C of the working folder as the browser shows it, parsed; read
// again only when the file changed (another file, size or modification
// time), and only one list kept. nullptr when there is none to read.
std::shared_ptr<const std::vector<ListedStation>> browsedStationList();
void changeUnits();           // menu I
void changeDefaultStation();  // menu G

// ---- reports ---------------------------------------------------------------
// The search of the highs-and-lows table, without screen or printing. The
// caller evaluates at the start and sets previousRate to the rate there; each
// call then finds the next extreme after predictionTime: on return
// predictionTime is its time, heightResult holds the value there and
// previousRate is set for the next call. Returns false when no change of sign
// came within 24 hours past endHours (a station without extremes).
bool findNextExtreme(double& predictionTime, double& previousRate, double endHours);
// The search's fallback: the extreme in the coarse step that ends at `coarse`
// (where the rate has the sign signAtCoarse), by bisection until its printed
// minute is certain. Leaves heightResult at the time returned.
double bisectCoarseStep(double coarse, int signAtCoarse);
void showHighsAndLows();  // menu A and start-up
void printExtremeEntry(double predictionTime, DateRecord& lineDate);
void showHourlyTable();  // menu B
void showPlot();         // menu C
void showGivenTimes();   // menu D
double niceStep(double v);

}  // namespace selko
