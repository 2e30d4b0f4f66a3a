// The default interval and the entry of a new one (menu F).
#include "SELKOX/selkox.h"

namespace selko {

// Leaves the interval running from 0 h today to 0 h seven days later, with both records normalised
// before the midpoint is taken.
void setDefaultDates() {
    const std::string& d = console().systemDate;  // MM-DD-YYYY
    state.todayText = d.substr(6, 4) + "/" + d.substr(0, 2) + "/" + d.substr(3, 2);
    state.startDate.setText(state.todayText);
    parseDateText(state.startDate);
    state.endDate.setText(state.todayText);
    parseDateText(state.endDate);
    // The day may run past its month here; julianFromDate carries it over, so 28 January + 7 = day
    // 35 becomes 4 February.
    state.endDate.day = static_cast<int16_t>(state.endDate.day + 7);
    julianFromDate(state.endDate);
    state.midJD = (state.startDate.julianDate + state.endDate.julianDate) / 2;
}

void enterDates() {
    Screen& s = scr();
    s.cls();
    printHeaderLines(4, false);
    const std::string indent(15, ' ');
    for (;;) {
        s.lineEnd();
        s.lineEnd();
        s.write(indent);
        // No input is rejected here: short text is padded, non-numeric pieces count as 0, and
        // 2024/02/30 becomes 1 March.
        state.startDate.setText(inputLine("STARTING DATE (YYYY/MM/DD) = "));
        parseDateText(state.startDate);
        s.lineEnd();
        s.write(indent);
        state.endDate.setText(inputLine("ENDING   DATE (YYYY/MM/DD) = "));
        parseDateText(state.endDate);
        // Moves the end to 0 h of the following day so the typed last day is included; equal dates
        // give days = 1.
        state.endDate.day = static_cast<int16_t>(state.endDate.day + 1);
        julianFromDate(state.endDate);
        const double days = state.endDate.julianDate - state.startDate.julianDate;
        if (days < 1) {
            s.lineEnd();
            s.writeLine(indent + "END BEFORE START - ENTER NEW DATES");
        }
        if (days > 480) {
            s.lineEnd();
            s.writeLine(indent + "INTERVAL GREATER THAN 480 DAYS - ENTER NEW DATES");
        }
        // Both dates fall at 0 h, so days is whole and 1 to 480 pass; otherwise both dates are
        // asked again.
        if (days > 0 && days < 481) break;
    }
    state.midJD = (state.startDate.julianDate + state.endDate.julianDate) / 2;
}

void setIntervalToInstant(double julianDate) {
    state.startDate.julianDate = julianDate;
    state.endDate.julianDate = julianDate;
    state.midJD = julianDate;
    // dateFromJulian leaves julianDate untouched, so a time of day within the instant survives;
    // julianFromDate would reset it to 0 h.
    dateFromJulian(state.startDate);
    dateFromJulian(state.endDate);
}

}  // namespace selko
