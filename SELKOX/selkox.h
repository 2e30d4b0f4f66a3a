// SELKO, the main module: the shared program state, the program shell,
// station data, and the reports.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "DATEPRCS/dateprcs.h"
#include "HGHTPRCS/hghtprcs.h"
#include "TRIGFNCT/trigfnct.h"
#include "platform/platform.h"

namespace selko {

// One station, as a value: everything a station data file holds. The loader
// makes one, the writers (menu H, menu G, the importers) take one, and the
// engine needs nothing else of a station.
struct Station {
    std::string dataFileName;
    double floodAzimuth = 0;
    double ebbAzimuth = 0;
    double Z0 = 0;
    int16_t KTIDTYP = 0;  // 0 tide, 1 current, 2 hydraulic current; any value is kept
    ConstituentArray stationAmplitude{};
    ConstituentArray stationEpoch{};  // degrees, never negative once loaded
    std::string stationName;
    std::string unitSystem;  // "ENGLISH" or "METRIC": only the first letter counts
    // The IANA time zone of the station's clock ("America/New_York"), empty
    // when unknown. Stored after the 41 lines that the dialogue reads, as an
    // optional line "TZ=<name>", so files with and without it load alike.
    std::string timeZone;

    bool isTide() const { return KTIDTYP == 0; }
};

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
// Reads the 41-line station data layout (and the optional time-zone line
// after it). Raises BasicError when the text cannot be read to the end; the
// station returned carries `fileName` as its dataFileName.
Station readStationData(const std::string& bytes, const std::string& fileName);
// The item syntax of the data files (station files and STALIST.T&C).
// Blanks, tabs and line ends before an item are skipped.
void skipItemSpace(std::string_view bytes, size_t& pos);
// The string item at pos, pos moved past it and a comma after it: a quoted
// item is the text between the quotes (anything after the closing quote up
// to a comma or line end is dropped); an unquoted one runs to the first comma
// or line end, trailing blanks removed. At the end of the bytes: "".
std::string readStringItem(std::string_view bytes, size_t& pos);
// The 79-character station line with nothing filled in: quotes at both ends,
// 40 dashes for the name, the position template " __\xF8__._'N ___\xF8__._'W",
// "--(" and 12 blanks for the data file name, ")".
std::string blankStationLine();
void browseStationList();
// The items of a station list (STALIST.T&C), read by the browser's rules: a
// quoted item is the text between its quotes.
std::vector<std::string> readStationListItems(const std::string& bytes);
void changeUnits();  // menu I
// Menu I's conversion of a tide station's heights (Z0 and amplitudes) to the
// other unit system, metres <-> feet; also used by `selko predict --units`.
void toggleTideUnits(Station& station);
void changeDefaultStation();  // menu G
// Raises error 6 at `place` when a value of the station is not a finite
// number, before any file is written that could not be read back.
void refuseNonFiniteStation(const Station& station, int place);
// A string item as the station files and the station list hold it: between
// double quotes, quoted once whether or not the text already carries its
// quotes; a quote inside becomes an apostrophe so that it never ends the
// item on reading.
std::string quotedItem(std::string_view text);
// The text of DEFAULT.TID for a station (free form, epochs negated).
std::string defaultStationText(const Station& station);
// The optional line that records a known time zone after line 41 ("" when
// the zone is unknown, so such files stay byte for byte as before).
std::string timeZoneLine(const Station& station);
// The latitude and longitude (degrees, north and east positive) that the
// station line's template holds, when it holds a complete, valid position.
std::optional<std::pair<double, double>> stationPosition(const Station& station);
// The same for a station line as the list and DEFAULT.TID hold it (without
// its quotes).
std::optional<std::pair<double, double>> positionInStationLine(const std::string& line);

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

// ---- NOAA import (command line: selko import-noaa DIR [--datum NAME] [--force])
int runImportNoaa(int argc, char** argv);
// Constituent names of the table and of the importers' sources meet on one
// spelling: upper case, no parentheses ("(2N)2" and "2N2" give "2N2"), and
// the sources' names of Lmbda2 and Rho1.
std::string constituentMatchKey(std::string_view name);
// A station's name (UTF-8) as code page 437 text for the station line:
// letters upper-cased, no double quote, no control characters.
std::string stationLineText(const std::string& utf8);
// The 79-character quoted station line as menu H builds it: the name (code
// page 437, at most 40 columns shown) over 40 dashes, the position, the file.
std::string buildStationLine(const std::string& shownName, double latitude, double longitude,
                             const std::string& fileName);

}  // namespace selko
