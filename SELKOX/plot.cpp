// The character plot: time runs down the page, two time steps a line, the
// value across 68 columns of a frame drawn with code page 437 line-drawing
// characters. The printer gets Epson ESC/P set-up and closing sequences.
#include <algorithm>
#include <cmath>
#include <string>

#include "SELKOX/reports.h"

namespace selko {

double niceStep(double v) {
    const double x = std::log(v) / std::log(10.0);
    const double e = std::floor(x);
    const double m = std::pow(10.0, x - e);
    const double power = std::pow(10.0, e);
    if (m < 2) return power * 0.2;
    if (m < 5) return power * 0.5;
    return power * 1;
}

namespace {

// ESC t 1: the character table with the line-drawing characters.
// ESC O: no skip over the perforation while the plot runs.
// ESC N 6: skip six lines over the perforation again.
const std::string kSelectGraphics = "\x1bt\x01";
const std::string kNoPerforationSkip = "\x1bO";
const std::string kPerforationSkip = "\x1bN\x06";

// One million time steps: 480 days at one minute. More would be half a
// million lines (40 MB printed) that no reader needs.
constexpr double kMostPlotSteps = 1e6;

constexpr char kUpperHalf = '\xDF';  // first time of a line
constexpr char kLowerHalf = '\xDC';  // second time of a line
constexpr char kFullBlock = '\xDB';  // both in one column

// A mark is put only where the line has a column for it: a value far outside
// the frame (or a zero line outside the plotted range) has no place.
void mark(std::string& line, double column, char c) {
    if (column >= 1 && column <= static_cast<double>(line.size())) line[static_cast<size_t>(column) - 1] = c;
}

// Writes text into a line from a column on, as far as the line reaches.
void overwrite(std::string& line, int column, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const size_t at = static_cast<size_t>(column - 1) + i;
        if (at < line.size()) line[at] = text[i];
    }
}

struct Scale {
    double gridStep = 0;
    int divisionCount = 0;
    int columnsPerDivision = 0;
    double columnsPerUnit = 0;
    double plotBottom = 0;

    explicit Scale(double amplitudeSum, double Z0) {
        gridStep = niceStep(2 * amplitudeSum);
        double count = std::floor((amplitudeSum - Z0) / gridStep) + 1 + std::floor((amplitudeSum + Z0) / gridStep);
        // Between 4 and 10 for any sane station; only a Z0 so large that the
        // amplitudes vanish beside it in the arithmetic could leave that range.
        if (!(count >= 1)) count = 1;
        if (count > 68) count = 68;
        divisionCount = static_cast<int>(count);
        columnsPerDivision = 68 / divisionCount;
        columnsPerUnit = columnsPerDivision / gridStep;
        plotBottom = std::floor((Z0 - amplitudeSum) / gridStep) * gridStep;
        // An amplitude of 1E308 (no grid step) or 1E-310 (no column width)
        // cannot be drawn: an arithmetic overflow, as anywhere else
        // (test_robustness, PlotOverflowIsError6).
        if (!std::isfinite(gridStep) || !std::isfinite(columnsPerUnit) || !std::isfinite(plotBottom) || !(gridStep > 0))
            raiseError(6, errorPlace::kProgram, "overflow in the plot scale: the amplitudes cannot be drawn");
    }
    // A grid value as its label: rounded to the grid step's decimals first,
    // so that 0.3999999999999999 is 0.4 and not its last characters "9999"
    // (test_robustness, PlotGridLabelsAreRounded).
    double gridValue(int k) const {
        const double v = k * gridStep + plotBottom;
        const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(gridStep) + 1e-9)));
        if (decimals == 0 || decimals > 15) return v;
        const double scale = std::pow(10.0, decimals);
        return std::round(v * scale) / scale;
    }
    // Not truncated to an integer here: a column far outside the line must
    // stay a number that mark() can refuse. Monotone in v (each rounded
    // operation is), so two values in the same column bracket only values in
    // that column: the series by rotation relies on it.
    double columnOf(double v) const { return std::floor((v - plotBottom) * columnsPerUnit + 9.5); }
};

struct Templates {
    std::string labelLine = std::string(80, ' ');
    std::string plainLine = std::string(80, ' ');
    std::string ruleLine;
    std::string topBorder;
    std::string bottomBorder;

    Templates() {
        plainLine[8] = plainLine[78] = '\xB3';
        ruleLine = std::string(8, ' ') + std::string(71, '\xC4');
        topBorder = bottomBorder = ruleLine;
        ruleLine[8] = '\xC3';
        ruleLine[78] = '\xB4';
        topBorder[8] = '\xDA';
        topBorder[78] = '\xBF';
        bottomBorder[8] = '\xC0';
        bottomBorder[78] = '\xD9';
    }
    void markAll(double column, char plain, char rule, char top, char bottom) {
        mark(plainLine, column, plain);
        mark(ruleLine, column, rule);
        mark(topBorder, column, top);
        mark(bottomBorder, column, bottom);
    }
};

// Days added to a 16-bit day field; absurd counts wrap rather than overflow.
int16_t dayPlus(int16_t day, double days) {
    if (!(std::fabs(days) < 1e15)) return day;
    return static_cast<int16_t>(static_cast<long long>(day) + static_cast<long long>(days));
}

void refuseEmptyStation() {
    Screen& s = scr();
    s.lineEnd();
    s.lineEnd();
    s.spaces(15);
    s.writeLine("NO TIDAL CONSTANTS - NOTHING TO PLOT");
    closingWait();
}

}  // namespace

void showPlot() {
    Screen& s = scr();
    PrintedOutput& p = printedOutput();
    const double amplitudeSum = state.factors.amplitudeSum;

    s.cls();
    printHeaderLines(4, false);
    // Without constants there is no scale to draw on.
    if (!(amplitudeSum > 0) || !std::isfinite(amplitudeSum)) {
        refuseEmptyStation();
        return;
    }
    askPrintQuestion("PRINT PLOT OF " + state.quantityWord + " (Y/N) ?  ");
    const bool printing = state.printFlag == 1;
    const Mirror both{printing};
    if (printing) {
        p.writeLine(kSelectGraphics);
        p.writeLine(kNoPerforationSkip);
    }

    s.lineEnd();
    double timeStep = 0;
    const double endHours = (state.endDate.julianDate - state.startDate.julianDate) * 24;
    // A step that does not move forward would never reach the end; one so
    // small that the plot would take more than kMostPlotSteps steps (1E-9
    // hours) would fill the disk and never end: both are asked again
    // (test_robustness, TinyPlotStepIsRefused).
    for (;;) {
        s.spaces(15);
        s.write("TIME INTERVAL IN HOURS (HH.HH) = ");
        timeStep = inputNumber("");
        if (timeStep > 0 && endHours / timeStep <= kMostPlotSteps) break;
        if (timeStep > 0) {
            s.spaces(15);
            s.writeLine("TIME INTERVAL TOO SMALL FOR THESE DATES");
        }
    }

    const double half = timeStep * 0.5;
    const double h = std::floor(half);
    const double m = (half - h) * 60;
    const std::string hh = twoDigitText(h);
    const std::string mm = twoDigitText(std::floor(m));
    const std::string ss = twoDigitText(std::floor((m - std::floor(m)) * 60));
    const std::string startLabel = hh + ":" + mm + ":" + ss;

    showPauseHint();
    printHeaderLines(4, printing);
    const std::string head = state.quantityWord + " IN " + state.unitsWord +
                             formatUsing("  -  TIME INTERVAL ##.## HOURS STARTING AT ", {timeStep});
    s.writeLine(head + startLabel);
    s.lineEnd();
    if (printing) {
        p.write(head);
        p.formatted("\\\\", {std::string_view(hh)});
        p.formatted("\\\\", {std::string_view(mm)});
        p.lineEnd();
        p.lineEnd();
    }

    const Scale scale(amplitudeSum, state.station.Z0);
    Templates t;
    for (int k = 1; k <= scale.divisionCount + 1; ++k) {
        const double v = scale.gridValue(k - 1);
        const int c = 9 + (k - 1) * scale.columnsPerDivision;
        if (8 < c && c < 78) {
            const std::string text = numberText(v);
            overwrite(t.labelLine, c - 1, text.size() > 4 ? text.substr(text.size() - 4) : text);
        }
        if (9 < c && c < 79) t.markAll(c, '\xB3', '\xC5', '\xC2', '\xC1');
    }
    t.markAll(scale.columnOf(0), '\xBA', '\xD7', '\xD2', '\xD0');

    overwrite(t.labelLine, 1, state.startDate.text.substr(0, 4));
    both.writeLine(t.labelLine);

    std::string line = t.topBorder;
    overwrite(line, 1, state.startDate.text.substr(5, 5));
    overwrite(line, 7, state.startDate.weekday);
    // The values by rotation, exact wherever the column is in doubt.
    HeightSeries series(timeStep);
    const auto sameColumn = [&scale](double low, double high) { return scale.columnOf(low) == scale.columnOf(high); };
    mark(line, scale.columnOf(series.value(0.5 * timeStep, sameColumn)), kLowerHalf);
    both.writeLine(line);

    DateRecord lineDate = state.startDate;
    double predictionTime = 1.5 * timeStep;
    do {
        const double mid = predictionTime + timeStep / 2;
        const double j = std::floor((mid + 3) / 6);
        if (std::fabs(mid - 6 * j) < timeStep) {
            line = t.ruleLine;
            const double q = (j - 4 * std::floor(j / 4)) * 6;
            if (q == 0) {
                lineDate = state.startDate;
                lineDate.day = dayPlus(lineDate.day, j / 4);
                julianFromDate(lineDate);
                overwrite(line, 1, lineDate.text.substr(5, 5));
                overwrite(line, 7, lineDate.weekday);
            } else {
                const std::string text = numberText(q);
                overwrite(line, 5, text.substr(text.size() - 2) + "00");
            }
        } else {
            line = t.plainLine;
        }

        const double a = scale.columnOf(series.value(predictionTime, sameColumn));
        mark(line, a, kUpperHalf);
        predictionTime += timeStep;
        const double b = scale.columnOf(series.value(predictionTime, sameColumn));
        mark(line, b, b == a ? kFullBlock : kLowerHalf);
        both.writeLine(line);
        predictionTime += timeStep;

        if (quitRequested()) {
            if (printing) {
                p.writeLine(t.bottomBorder);
                p.write("\f");
                p.lineEnd();
                p.write(kPerforationSkip);
            }
            return;
        }
    } while (endHours > predictionTime);

    both.writeLine(t.bottomBorder);
    if (printing) p.flush();  // a printer fault shows up under the plot
    closingWait();
    if (printing) {
        p.write("\f");
        p.lineEnd();
        p.write(kPerforationSkip);
    }
}

}  // namespace selko
