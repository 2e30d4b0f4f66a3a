// Menu K and L: the engine's intermediate values for the current station and
// interval, on the screen and, when asked, on the printed output.
#include <string>

#include "SELKOX/reports.h"
#include "SELKOX/selkox.h"

namespace selko {
namespace {

double degrees(double radians) { return radians / kRadiansPerDegree; }

void elementLine(const char* label, double radians) {
    Screen& s = scr();
    s.write(label);
    s.formatted("     ####.######", {degrees(radians)});
    s.lineEnd();
}

}  // namespace

void showAstronomicalElements() {
    Screen& s = scr();
    const AstroElements& a = state.astro;
    s.cls();
    printHeaderLines(1, false);
    s.writeLine("     " + state.startDate.text + "   TO   " + state.endDate.text);
    s.write("     ELEMENTS EVALUATED AT START  OF INTERVAL, JD");
    s.formatted("     ##########.##", {state.startDate.julianDate});
    s.lineEnd();
    s.lineEnd();
    elementLine("     MEAN LONGITUDE OF MOON           (s)   ", a.astroElement[1]);
    elementLine("     MEAN LONGITUDE OF SUN            (h)   ", a.astroElement[2]);
    elementLine("     MEAN LONGITUDE OF LUNAR PERIGEE  (p)   ", a.astroElement[3]);
    elementLine("     MEAN LONGITUDE OF SOLAR PERIGEE  (p1)  ", a.astroElement[4]);
    s.lineEnd();
    s.write("     ELEMENTS EVALUATED AT MIDDLE OF INTERVAL, JD");
    s.formatted("     ##########.##", {state.midJD});
    s.lineEnd();
    s.lineEnd();
    elementLine("     LONGITUDE OF NODE OF LUNAR ORBIT (N)   ", a.astroElement[5]);
    elementLine("     OBLIQUITY OF ECLIPTIC            (w)   ", a.astroElement[6]);
    elementLine("     INCLINATION OF LUNAR ORBIT       (i)   ", a.astroElement[7]);
    s.lineEnd();
    elementLine("     OBLIQUITY OF LUNAR ORBIT         (I)   ", a.I);
    elementLine("     RT. ASC. OF INTERSECTION         (NU)  ", a.NU);
    elementLine("     LONG. IN ORBIT OF INTERSECTION   (XI)  ", a.XI);
    elementLine("     CONSTITUENT M1 ARGUMENT TERM     (QU)  ", a.QU);
    elementLine("     CONSTITUENT L2 ARGUMENT TERM     (R)   ", a.R);
    elementLine("     LUNISOLAR   K1 ARGUMENT TERM     (NU') ", a.NUprime);
    elementLine("     CONSTITUENT K2 ARGUMENT TERM     (NU'')", a.NUdoublePrime);
    s.locate(25, 10);
    if (firstLetter(inputLine("     PRINT UPDATED ELEMENTS (Y/N) ?  ", false, true)) != "Y") return;
    // A copy of the screen as it stands: rows 1 to 24 without separators.
    // The printer's line width breaks it into 24 lines; a file gets one line.
    std::string copy;
    copy.reserve(24 * Screen::kCols);
    for (int row = 1; row <= 24; ++row)
        for (int col = 1; col <= Screen::kCols; ++col) copy.push_back(static_cast<char>(s.charAt(row, col)));
    PrintedOutput& p = printedOutput();
    p.write(copy);
    p.lineEnd();
    p.write("\f");
    p.lineEnd();
}

void showConstituentFactors() {
    Screen& s = scr();
    s.cls();
    printHeaderLines(2, false);
    s.locate(10, 20);
    const bool toPrinter = firstLetter(inputLine("PRINT CONSTITUENT FACTORS (Y/N) ? ")) == "Y";
    const Mirror both{toPrinter};
    s.cls();
    printHeaderLines(2, toPrinter);

    // Under --nodal year the head also names the convention and the calendar
    // year whose set is in force at the interval's start (the set shown); the
    // default head stays as it was. Pinned by tests/test_nodal_year.cpp.
    std::string head = "      CONSTITUENT FACTORS FOR " + state.startDate.text + " - " + state.endDate.text;
    if (!state.factorSchedule.empty())
        head += "  NODAL: YEAR " + std::to_string(state.factorSchedule.years[state.factorSchedule.indexAt(0)]);
    both.writeLine(head);
    if (state.station.KTIDTYP > 0 && state.station.KTIDTYP < 3) {
        both.lineEnd();
        both.formatted("      AZIMUTH AT FLOOD(+) = ###, AT EBB(-) = ###",
                       {state.station.floodAzimuth, state.station.ebbAzimuth});
        both.lineEnd();
    }
    both.lineEnd();
    both.write("      Z0 = ");
    both.formatted("###.####", {state.station.Z0});
    both.write("     KTIDTYP = ");
    both.formatted("#", {static_cast<double>(state.station.KTIDTYP)});
    both.write("     " + state.station.unitSystem + " UNITS");
    both.lineEnd();
    both.lineEnd();
    both.writeLine("      CONST.  B/H     K'       EQULB ARG    NODE FCT   SPEED");

    const ConstituentFactors& f = state.factors;
    for (int k = 1; k <= kConstituents; ++k) {
        both.lineEnd();
        both.formatted("      \\    \\  ##.###  ###.#    ###.####    ##.#####    ###.#######",
                       {std::string_view(state.constituentName[k]), state.station.stationAmplitude[k],
                        state.station.stationEpoch[k], degrees(f.equilibriumArgument[k]), f.nodeFactor[k],
                        degrees(f.constituentSpeed[k])});
        if (k == 14) {
            // Pause under a full screen; the rest scrolls on from where the
            // table stood, with the hint kept on row 25.
            const int row = s.row(), col = s.column();
            s.locate(25, 27);
            s.write("HIT ANY KEY TO CONTINUE.");
            waitKey();
            s.locate(row, col);
        }
    }
    if (toPrinter) {
        printedOutput().write("\f");
        printedOutput().lineEnd();
    }
    s.locate(25, 27);
    s.write("HIT ANY KEY TO CONTINUE.");
    waitKey();
}

}  // namespace selko
