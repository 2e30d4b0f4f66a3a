// The hourly table: the value at every whole hour of the interval, 24 values
// a day in four lines of six.
#include <exception>

#include "SELKOX/reports.h"

namespace selko {

void showHourlyTable() {
    Screen& s = scr();

    s.cls();
    printHeaderLines(4, false);
    askPrintQuestion("PRINT HOURLY " + state.quantityWord + " (Y/N) ?  ");
    const bool printing = state.printFlag == 1;
    const Mirror both{printing};

    showPauseHint();
    printHeaderLines(4, printing);

    const std::string title = state.quantityWord + " IN " + state.unitsWord + ".";
    s.writeLine(title);
    s.lineEnd();
    s.lineEnd();
    s.lineEnd();
    s.write("YEAR MO DA");
    if (printing) {
        PrintedOutput& p = printedOutput();
        p.write(title);
        endPrintedLineWithFeeds(3);
        p.write("YEAR MO DA");
    }
    for (int group = 0; group < 4; ++group) {
        both.tab(21);
        for (int j = 0; j < 6; ++j) both.formatted("## HRS   ", {6.0 * group + j});
    }
    both.lineEnd();

    double predictionTime = 0;
    DateRecord lineDate = state.startDate;
    both.lineEnd();
    both.write(lineDate.text + " " + lineDate.weekday);

    const double endHours = (state.endDate.julianDate - state.startDate.julianDate) * 24;
    // The values by rotation, exact wherever the field's rounding is in doubt.
    HeightSeries series(1.0);
    const auto printsAlike = [](double low, double high) { return roundsAlike(low, high, 1); };
    // A line's leading blanks and its six values go to each channel as one
    // run (GatheredLine).
    const Picture valueField("####.#   ");
    GatheredLine values{both};
    do {
        // The day's 24 values first, then each laid out and followed by the
        // look for a key, as value by value: a pause or a quit shows the
        // same, and the evaluations run back to back. An evaluation that
        // fails (error 6) fails after the values before it are laid out and
        // looked after, as it would have value by value (test_reports,
        // ReportHourly.OverflowMidDayShowsTheHoursBeforeIt).
        double day[24];
        int ready = 0;
        std::exception_ptr failure;
        try {
            for (; ready < 24; ++ready) {
                day[ready] = series.value(predictionTime, printsAlike);
                predictionTime += 1.0;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        for (int k = 0; k < 24; ++k) {
            if (k % 6 == 0) values.tab(19);
            if (k == ready) break;
            values.add(valueField, day[k]);
            if (values.quitRequested()) {
                printFormFeed();
                return;
            }
            if (k % 6 == 5) values.write();
        }
        if (failure) {
            values.write();
            std::rethrow_exception(failure);
        }
        both.lineEnd();
        nextDay(lineDate);
        both.lineEnd();
        both.write(lineDate.text + " " + lineDate.weekday);
    } while (endHours > predictionTime);

    printFormFeed();
    closingWait();
}

}  // namespace selko
