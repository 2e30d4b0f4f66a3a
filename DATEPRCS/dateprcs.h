// Calendar: date records, Julian dates, date text, the default interval and
// the entry of a new interval.
#pragma once
#include "DATEPRCS/core/calendar.h"

namespace selko {

// Operations on the shared program state (they use the console).
void setDefaultDates();  // today and the next seven days
void enterDates();       // menu F: asks until the interval is valid
// Start, end and middle of the interval all at one instant (the menu shows
// its day as both START and END), as the differences path of menu H needs.
void setIntervalToInstant(double julianDate);

}  // namespace selko
