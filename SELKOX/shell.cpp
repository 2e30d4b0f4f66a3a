// The program shell: start-up, title and notice, the main menu, header lines,
// the printed-output destination and the error trap's report.
#include <string>

#include "SELKOX/selkox.h"
#include "TIDCONX/tidconx.h"

namespace selko {

// Holds the program's single state object and drives everything around it. runProgram prepares the
// screen, the tables, today's date, the printed output, the default dates and the default station,
// then hands over to mainMenu, which loops until Q throws ProgramExit. Menu choices and reports
// pass data through the shared state instead of arguments, so a choice that changes the dates or
// the station must recompute what depends on them before the next report. The header lines and the
// printer helpers here serve the reports too.
ProgramState state;

namespace {

// Five rows of code page 437 block characters. Each row must stay within 60 columns, because
// showTitleAndNotice puts 10 blanks before it and cuts the result at 70.
const char* const kTitleLetters[5] = {
    " \xDC\xDB\xDB\xDB\xDB\xDC  \xDB\xDB\xDB\xDB\xDB\xDB\xDB \xDB\xDB      \xDB\xDB   \xDC\xDB\xDB  "
    "\xDC\xDB\xDB\xDB\xDB\xDB\xDC",
    "\xDB\xDB\xDF   \xDF\xDF \xDB\xDB      \xDB\xDB      \xDB\xDB \xDC\xDB\xDB\xDF  \xDB\xDB\xDF   \xDF\xDB\xDB",
    " \xDF\xDB\xDB\xDB\xDB\xDC  \xDB\xDB\xDB\xDB\xDB   \xDB\xDB      \xDB\xDB\xDB\xDB\xDF    \xDB\xDB     \xDB\xDB",
    "\xDC\xDC   \xDF\xDB\xDB \xDB\xDB      \xDB\xDB      \xDB\xDB \xDF\xDB\xDB\xDC  \xDB\xDB\xDC   \xDC\xDB\xDB",
    " \xDF\xDB\xDB\xDB\xDB\xDF  \xDB\xDB\xDB\xDB\xDB\xDB\xDB \xDB\xDB\xDB\xDB\xDB\xDB\xDB \xDB\xDB   \xDF\xDB\xDB  "
    "\xDF\xDB\xDB\xDB\xDB\xDB\xDF",
};

// Gives 76 columns: 4 blanks, a border character, 70 fill characters and a border character. The
// title rows build the same width by hand, so a change to the 70 here has to be made there too.
std::string boxLine(char left, char fill, char right) {
    return "    " + std::string(1, left) + std::string(70, fill) + std::string(1, right);
}

void waitWithHint(int row, int col, const char* text) {
    scr().locate(row, col);
    scr().write(text);
    waitKey();
}

}  // namespace

// Two pages, each held until a key is hit. The first page's text ends on row 23, so about one more
// line fits before it meets the hint on row 25.
void showTitleAndNotice() {
    Screen& s = scr();
    s.setColors(14, 1, 1);
    s.cls();
    s.writeLine(boxLine('\xC9', '\xCD', '\xBB'));
    s.writeLine(boxLine('\xBA', ' ', '\xBA'));
    for (const char* letters : kTitleLetters) {
        std::string inside = std::string(10, ' ') + letters;
        // Padding to exactly 70 puts the right border under the corner drawn by boxLine, whatever
        // the length of the letter row.
        inside.resize(70, ' ');
        s.writeLine("    \xBA" + inside + "\xBA");
    }
    s.writeLine(boxLine('\xBA', ' ', '\xBA'));
    s.writeLine(boxLine('\xC8', '\xCD', '\xBC'));
    s.writeLine(std::string(27, ' ') + "    Version 2.00");
    const std::string in27(27, ' '), in5(5, ' ');
    s.writeLine(in27 + "Free software, 2026");
    s.lineEnd();
    s.writeLine(in27 + "Written by the SELKO developers");
    s.writeLine(in27 + "No postal address: this program");
    s.writeLine(in27 + "is kept and shared as source code");
    s.writeLine(in27 + "No telephone: see README.md");
    s.lineEnd();
    s.writeLine(in5 + "You may use, copy and share this program freely, for any purpose,");
    s.writeLine(in5 + "as long as this notice stays with it.");
    s.writeLine(in5 + "If it serves you well, contribute by reporting faults and by helping");
    s.writeLine(in5 + "to keep its station data correct.");
    s.writeLine(in5 + "No one takes responsibility for the accuracy of this program or of its");
    s.write(in5 + "predictions: check them against official tables before relying on them.");
    waitWithHint(25, 28, "HIT ANY KEY TO CONTINUE.");

    s.cls();
    s.locate(2, 35);
    s.writeLine("NOTICE");
    s.lineEnd();
    s.lineEnd();
    s.lineEnd();
    s.writeLine("The predicted tidal heights should be considered those expected under average");
    s.writeLine("weather conditions. The mariner should be cautioned that during times when");
    s.writeLine("weather conditions differ from what is considered average for the area,");
    s.writeLine("corresponding differences between predicted levels and those actually observed");
    s.writeLine("will be noted. Generally, prolonged onshore winds or a low barometric pressure");
    s.writeLine("can produce higher levels than predicted, while the opposite can result in");
    s.writeLine("lower levels than those predicted.");
    s.lineEnd();
    s.writeLine("During times of storm surges or when extreme weather conditions are imminent,");
    s.writeLine("it would be prudent for the mariner to keep closely advised by local weather");
    s.writeLine("forecasts as they relate to the effects upon the tide levels.");
    s.lineEnd();
    s.writeLine(std::string(45, ' ') + "(From the NOS Tide Tables)");
    waitWithHint(25, 28, "HIT ANY KEY TO CONTINUE.");
}

// Empty lines are skipped together with their spacing row, so a station without an azimuth line
// leaves no gap. Index 0 is unused, and the bound of 5 keeps a larger count inside the six-element
// array.
void printHeaderLines(int count, bool toPrinter) {
    Screen& s = scr();
    for (int i = 1; i <= count && i <= 5; ++i) {
        if (state.headerLines[i].empty()) continue;
        s.writeLine(state.headerLines[i]);
        s.lineEnd();
    }
    // The printed copy runs as a second pass because its lines end differently: line-feed
    // characters make the empty row there, not a second line end.
    if (!toPrinter) return;
    for (int i = 1; i <= count && i <= 5; ++i) {
        if (state.headerLines[i].empty()) continue;
        printedOutput().write(state.headerLines[i]);
        endPrintedLineWithFeeds(1);
    }
}

// With lineFeeds = 1 the output gets a zone advance, a line feed, another zone advance, a carriage
// return and the line end; with 0 the line feed and the second advance drop out.
void endPrintedLineWithFeeds(int lineFeeds) {
    PrintedOutput& p = printedOutput();
    p.zone();
    for (int i = 0; i < lineFeeds; ++i) {
        p.write("\n");
        p.zone();
    }
    p.write("\r");
    p.lineEnd();
}

void chooseOutputDestination() {
    Screen& s = scr();
    s.cls();
    printHeaderLines(1, false);
    s.locate(10, 15);
    std::string name = "LPT1";
    // Only an F leads to the file name question; any other first letter keeps LPT1.
    if (firstLetter(inputLine("SEND PRINTED OUTPUT TO PRINTER OR FILE (P/F) ? ")) == "F") {
        s.locate(12, 15);
        name = inputLine("FILE NAME = ", true, true);
    }
    // There is one printed-output channel, so the old destination is closed before the new one is
    // opened on it.
    printedOutput().close();
    printedOutput().open(name);
}

void reportFatalError(const BasicError& e) {
    Screen& s = scr();
    // The report starts a line of its own in the text area, where it scrolls
    // into view rather than being overwritten on row 25.
    if (s.row() == 25) {
        s.locate(24, 1);
        s.lineEnd();
    } else if (s.column() > 1) {
        s.lineEnd();
    }
    s.write("ERROR #");
    s.zone();
    s.number(e.number);
    s.zone();
    s.write(" AT LINE ");
    s.zone();
    s.number(e.line);
    s.lineEnd();
    // At most 237 characters, which take three rows of the 80-column screen, so a long detail
    // cannot push the error number out of view.
    s.writeLine(e.detail.substr(0, 79 * 3));
}

// The menu is redrawn from the state on every pass, so new dates, units or station words appear at
// once. A letter that matches no choice simply draws it again.
void mainMenu() {
    Screen& s = scr();
    const std::string indent(15, ' ');
    for (;;) {
        s.cls();
        printHeaderLines(2, false);
        s.writeLine("               START: " + state.startDate.text + "   END: " + state.endDate.text);
        s.lineEnd();
        s.writeLine(indent + "A. COMPUTE " + state.reportTitle);
        s.writeLine(indent + "B. COMPUTE HOURLY " + state.quantityWord);
        s.writeLine(indent + "C. PLOT " + state.quantityWord);
        s.writeLine(indent + "D. COMPUTE " + state.quantityWord + " FOR GIVEN DATES AND TIMES");
        s.writeLine(indent + "E. CHANGE STATION");
        s.writeLine(indent + "F. CHANGE DATES");
        s.writeLine(indent + "G. CHANGE DEFAULT STATION");
        s.writeLine(indent + "H. CREATE DATA FILE FOR NEW STATION");
        s.writeLine(indent + "I. CHANGE UNITS - METRIC <-> ENGLISH");
        s.writeLine(indent + "J. NEW DESTINATION FOR PRINTED OUTPUT");
        s.writeLine(indent + "K. DISPLAY/PRINT ASTRONOMICAL FACTORS");
        s.writeLine(indent + "L. DISPLAY/PRINT CONSTITUENT FACTORS");
        s.writeLine(indent + "Q. QUIT PROGRAM");
        s.lineEnd();
        s.write(indent);
        const std::string choice = firstLetter(inputLine("SELECTION = ", false, true));
        if (choice == "A") {
            showHighsAndLows();
        } else if (choice == "B") {
            showHourlyTable();
        } else if (choice == "C") {
            showPlot();
        } else if (choice == "D") {
            showGivenTimes();
        } else if (choice == "E") {
            loadStation(true);
            // New constants need new factors. The astronomical elements are left alone here; F,
            // which changes the dates, computes them again.
            computeConstituentFactors();
        } else if (choice == "F") {
            // The order matters: the elements follow from the dates, and the factors are computed
            // last, as at start-up.
            enterDates();
            computeAstronomicalElements();
            computeConstituentFactors();
        } else if (choice == "G") {
            changeDefaultStation();
        } else if (choice == "H") {
            runConstantProgram();
            computeConstituentFactors();
        } else if (choice == "I") {
            changeUnits();
        } else if (choice == "J") {
            chooseOutputDestination();
        } else if (choice == "K") {
            showAstronomicalElements();
        } else if (choice == "L") {
            showConstituentFactors();
        } else if (choice == "Q") {
            // The loop has no break, so quitting leaves through this exception, past runProgram as
            // well.
            throw ProgramExit{0};
        }
    }
}

void runProgram() {
    Screen& s = scr();
    s.setColors(14, 1, 1);
    s.cls();
    s.locate(25, 1);
    s.write(std::string(80, ' '));
    s.locate(1, 1);
    readConstantTables();
    const std::string& d = console().systemDate;  // MM-DD-YYYY
    // Reorders month, day and year: "03-09-2031" becomes "2031/03/09", the form used for
    // todayText.
    state.todayText = d.substr(6, 4) + "/" + d.substr(0, 2) + "/" + d.substr(3, 2);
    // 30 blanks, 10 characters of name, 27 blanks and the 10-character date make 77 columns, which
    // fits an 80-column row.
    state.headerLines[1] = std::string(30, ' ') + "SELKO 2.00" + std::string(27, ' ') + state.todayText;
    showTitleAndNotice();
    printedOutput().open("LPT1");
    setDefaultDates();
    computeAstronomicalElements();
    loadStation(false);
    // Without a default station there is nothing to compute, so the first report is skipped and
    // the menu, where E loads a station, comes up directly.
    if (!state.fileNotFound) {
        computeConstituentFactors();
        showHighsAndLows();
    }
    mainMenu();
}

}  // namespace selko
