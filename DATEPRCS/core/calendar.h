// The calendar without a console: date records, Julian dates, date text,
// and dates as the command line writes them (YYYY-MM-DD).
#pragma once
#include <cstdint>
#include <optional>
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

// The Julian date of 1970-01-01 0 h (Unix time 0).
inline constexpr double kUnixEpochJulianDate = 2440587.5;

// A date as the command line and the station records write it.
struct CivilDate {
    int year, month, day;
};
// "YYYY-MM-DD" (or "YYYY/MM/DD"); nullopt unless it is a real date of the
// proleptic Gregorian calendar.
std::optional<CivilDate> parseIsoDate(std::string_view s);
inline double julianDateOf(const CivilDate& d) { return julianDateOf(d.year, d.month, d.day); }

}  // namespace selko
