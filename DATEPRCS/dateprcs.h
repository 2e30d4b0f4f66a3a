// Calendar: date records, Julian dates, date text, the default interval and
// the entry of a new interval.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace selko {

// One date, always kept together: numbers, text, Julian date of 0 h, weekday.
struct DateRecord {
    int16_t year = 0;
    int16_t month = 0;
    int16_t day = 0;
    int16_t leapYear = 0;
    std::string text = std::string(10, ' ');  // "YYYY/MM/DD", always 10 characters
    double julianDate = 0.0;                  // 0 h of the day (ends in .5)
    std::string weekday = "  ";               // "SU" .. "SA"

    // Assigning a longer text keeps its first 10 characters; a shorter one is
    // padded with blanks.
    void setText(std::string_view t);
};

// Pure calendar arithmetic (no console).
void julianFromDate(DateRecord& d);  // from year/month/day (any values), then normalise
void dateFromJulian(DateRecord& d);  // from julianDate: year, month, day, leapYear, text, weekday
// The next day of a record julianFromDate or dateFromJulian made, as day + 1
// and julianFromDate give it, without the whole conversion where the month
// stays (the reports advance a day at a time).
void nextDay(DateRecord& d);
void parseDateText(DateRecord& d);                  // year/month/day from text by position, then julianFromDate
double julianDateOf(int year, int month, int day);  // the Julian date of 0 h of that day (julianFromDate)

// The number a text begins with after leading blanks (optional sign, digits,
// one decimal point); 0 when it does not begin with one.
double leadingNumber(std::string_view s);

// Operations on the shared program state (they use the console).
void setDefaultDates();  // today and the next seven days
void enterDates();       // menu F: asks until the interval is valid
// Start, end and middle of the interval all at one instant (the menu shows
// its day as both START and END), as the differences path of menu H needs.
void setIntervalToInstant(double julianDate);

}  // namespace selko
