// Values at given dates and times: the user types YYYY/MM/DD/HH:MM.MM and
// gets the value, its rate and its acceleration there, until Q.
#include <cmath>
#include <string>

#include "SELKOX/reports.h"

namespace selko {

namespace {

// The typed line read by position: a short line is filled with zeros to the
// full picture, with the colon and the point put in their places.
std::string completedLine(std::string line) {
    if (line.size() < 19) {
        line.resize(19, '0');
        line[13] = ':';
        line[16] = '.';
    }
    return line;
}

void writeCaption(TextOut& out) {
    out.tab(13);
    out.write("YYYY/MM/DD/HH:MM.MM");
    out.tab(36);
    out.write("HT/CUR");
    out.tab(46);
    out.write("RATE");
    out.tab(56);
    out.write("ACCEL.");
}

void writeResult(TextOut& out) {
    out.tab(36);
    out.formatted("###.##", {state.heightResult[1]});
    out.tab(44);
    out.formatted("###.###", {state.heightResult[2]});
    out.tab(54);
    out.formatted("###.###", {state.heightResult[3]});
    out.lineEnd();
}

}  // namespace

void showGivenTimes() {
    Screen& s = scr();

    s.cls();
    printHeaderLines(4, false);
    askPrintQuestion("PRINT " + state.quantityWord + " (Y/N) ?  ");
    const bool printing = state.printFlag == 1;
    PrintedOutput& p = printedOutput();

    s.cls();
    s.locate(25, 27);
    s.write("ENTER 'Q' TO QUIT.");
    s.locate(1, 1);
    printHeaderLines(4, printing);

    const std::string title = state.quantityWord + " IN " + state.unitsWord + ".";
    s.writeLine(title);
    s.lineEnd();
    s.lineEnd();
    s.lineEnd();
    writeCaption(s);
    s.lineEnd();
    s.lineEnd();
    if (printing) {
        p.write(title);
        endPrintedLineWithFeeds(3);
        writeCaption(p);
        p.write("\n");
        endPrintedLineWithFeeds(0);
    }

    for (;;) {
        const std::string typed = inputLine("DATE/TIME = ", false, true);
        if (firstLetter(typed) == "Q") {
            printFormFeed();
            return;
        }
        const std::string line = completedLine(typed);

        DateRecord date;
        date.setText(line.substr(0, 10));
        parseDateText(date);
        const double distance = std::fabs(date.julianDate - state.midJD);
        if (distance > 240) s.writeLine("DATE NOT WITHIN 240 DAYS OF MID-INTERVAL");
        if (distance >= 241) continue;

        const double hour = leadingNumber(line.substr(11, 2)) + leadingNumber(line.substr(14)) / 60;
        const double predictionTime = (date.julianDate - state.startDate.julianDate) * 24 + hour;
        evaluateHeight(predictionTime);

        writeResult(s);
        if (printing) {
            p.write("DATE/TIME = ");
            p.tab(13);
            p.write(line);
            writeResult(p);
        }
    }
}

}  // namespace selko
