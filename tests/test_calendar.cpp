// Calendar arithmetic: Julian dates, normalisation, date text, weekdays.
#include <gtest/gtest.h>

#include <string>

#include "DATEPRCS/dateprcs.h"

namespace selko {
namespace {

// Holds the calendar conversions to tables of known dates and to a day-by-day walk through eight
// centuries. A record is given a year, month and day, a Julian date or a text; one conversion then
// completes it, and its fields are compared with the expected ones. Months and days out of range
// are expected to carry over into a real date, not to be refused. The edge test and the long walk
// advance copies of one date by different means and demand that they agree at each step.
DateRecord dateOf(int year, int month, int day) {
    DateRecord d;
    d.year = static_cast<int16_t>(year);
    d.month = static_cast<int16_t>(month);
    d.day = static_cast<int16_t>(day);
    julianFromDate(d);
    return d;
}

// leapYear is 1 or 0, and text is the full ten characters with its padding, so year 999 is
// expected as " 999/06/15".
struct Expected {
    int year, month, day, leapYear;
    const char* text;
    double julianDate;
    const char* weekday;
};

void expectRecord(const DateRecord& d, const Expected& e) {
    EXPECT_EQ(d.year, e.year);
    EXPECT_EQ(d.month, e.month);
    EXPECT_EQ(d.day, e.day);
    EXPECT_EQ(d.leapYear, e.leapYear);
    EXPECT_EQ(d.text, e.text);
    // Exact comparison of doubles is sound here: these dates are whole or half days, which a
    // double of this size holds without rounding.
    EXPECT_EQ(d.julianDate, e.julianDate);
    EXPECT_EQ(d.weekday, e.weekday);
}

TEST(Calendar, DatesNormaliseToTheRightDayTextAndWeekday) {
    struct Case {
        int year, month, day;
        Expected expected;
    };
    // Julian dates: 2000/01/01 is 2451544.5; 400 Gregorian years are 146097
    // days (a whole number of weeks), the rest counted from the month table.
    const Case cases[] = {
        {2000, 1, 1, {2000, 1, 1, 1, "2000/01/01", 2451544.5, "SA"}},
        {1900, 3, 1, {1900, 3, 1, 0, "1900/03/01", 2415020 + 59.5, "TH"}},
        {2024, 1, 1, {2024, 1, 1, 1, "2024/01/01", 2460310.5, "MO"}},
        {2024, 2, 1, {2024, 2, 1, 1, "2024/02/01", 2460310.5 + 31, "TH"}},
        {2024, 2, 29, {2024, 2, 29, 1, "2024/02/29", 2460310.5 + 59, "TH"}},
        {2024, 3, 1, {2024, 3, 1, 1, "2024/03/01", 2460310.5 + 60, "FR"}},
        {2000, 2, 29, {2000, 2, 29, 1, "2000/02/29", 2451544.5 + 59, "TU"}},
        // Century years that are not leap years: the 29th is the 1st of March.
        {2100, 2, 29, {2100, 3, 1, 0, "2100/03/01", 2451544.5 + 36584, "MO"}},
        {1900, 2, 29, {1900, 3, 1, 0, "1900/03/01", 2415020 + 59.5, "TH"}},
        // Out-of-range months and days.
        {2026, 2, 30, {2026, 3, 2, 0, "2026/03/02", 2461101.5, "MO"}},
        {2026, 13, 1, {2027, 1, 1, 0, "2027/01/01", 2461406.5, "FR"}},
        {2026, 1, 0, {2025, 12, 31, 0, "2025/12/31", 2461040.5, "WE"}},
        {2026, 0, 15, {2025, 12, 15, 0, "2025/12/15", 2461024.5, "MO"}},
        {2024, 3, -1, {2024, 2, 28, 1, "2024/02/28", 2460368.5, "WE"}},
        {2026, 1, 365, {2026, 12, 31, 0, "2026/12/31", 2461041.5 + 364, "TH"}},
        // Years of fewer than four characters and negative years.
        {999, 6, 15, {999, 6, 15, 0, " 999/06/15", 2086102.5, "SA"}},
        {0, 1, 1, {0, 1, 1, 1, "   0/01/01", 2451544.5 - 5 * 146097, "SA"}},
        {-44, 3, 15, {-44, 3, 15, 1, " -44/03/15", 2451544.5 - 5 * 146097 - 44 * 365 - 11 + 74, "TH"}},
        {-400, 1, 1, {-400, 1, 1, 1, "-400/01/01", 2451544.5 - 6 * 146097, "SA"}},
        {-1600, 1, 1, {-1600, 1, 1, 1, "1600/01/01", 2451544.5 - 9 * 146097, "SA"}},
    };
    // Day 0 is the last day of the month before, so 2024/3/-1 lies one day before 29 February and
    // gives the 28th; month 13 of 2026 gives January 2027. The year has four places in the text:
    // -400 fills them, while -1600 is expected as "1600/01/01", so there the sign shows in the
    // year field and the Julian date, not in the text.
    for (const Case& c : cases) {
        // The checks fail inside expectRecord, whose lines are the same for every case; the trace
        // adds the date that was put in.
        SCOPED_TRACE(std::to_string(c.year) + "/" + std::to_string(c.month) + "/" + std::to_string(c.day));
        expectRecord(dateOf(c.year, c.month, c.day), c.expected);
    }
}

TEST(Calendar, JulianDateNotAtMidnightNormalisesToItsDay) {
    DateRecord d;
    // Julian days begin at noon, so the whole number 2451544.0 is noon of 31 December 1999, half a
    // day before 2000/01/01. The day is found from it, but the Julian date itself must stay as
    // given and not move to midnight.
    d.julianDate = 2451544.0;
    dateFromJulian(d);
    expectRecord(d, {1999, 12, 31, 0, "1999/12/31", 2451544.0, "FR"});
}

// The year is read from the first four characters, the month from the sixth and seventh, the day
// from the last two. In "2026/1/5" the day's places hold only padding, which gives day 0 and so 31
// December 2025. A fractional year is rounded: 99.7 becomes 100.
TEST(Calendar, TextIsParsedByPosition) {
    struct Case {
        const char* text;
        Expected expected;
    };
    const Case cases[] = {
        {"2026/08/15", {2026, 8, 15, 0, "2026/08/15", 2461267.5, "SA"}},
        {"2026/1/5", {2025, 12, 31, 0, "2025/12/31", 2461040.5, "WE"}},  // month 1, day 0
        {"2026/02/30", {2026, 3, 2, 0, "2026/03/02", 2461101.5, "MO"}},
        {"2026/13/01", {2027, 1, 1, 0, "2027/01/01", 2461406.5, "FR"}},
        {"2026-08-15", {2026, 8, 15, 0, "2026/08/15", 2461267.5, "SA"}},  // separators ignored
        {" 999/06/15", {999, 6, 15, 0, " 999/06/15", 2086102.5, "SA"}},
        {"99.7/03/01", {100, 3, 1, 0, " 100/03/01", 2451544.5 - 1900 * 365 - 460 + 59, "MO"}},
        // No numbers at all: year 0, month 0 (December of year -1), day 0.
        {"YYYY/MM/DD", {-1, 11, 30, 0, "  -1/11/30", 2451544.5 - 5 * 146097 - 32, "TU"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DateRecord d;
        // The text must be set first, since parsing reads it from the record. Parsing then
        // rewrites it in normal form along with the other fields, so "2026-08-15" comes back with
        // slashes.
        d.setText(c.text);
        parseDateText(d);
        expectRecord(d, c.expected);
    }
}

// Longer text is cut and shorter text padded with blanks on the right, without normalising the
// date. Parsing by position relies on this fixed width.
TEST(Calendar, TextIsAlwaysTenCharacters) {
    DateRecord d;
    d.setText("2026/08/15 and more");
    EXPECT_EQ(d.text, "2026/08/15");
    d.setText("2026/1/5");
    EXPECT_EQ(d.text, "2026/1/5  ");
    d.setText("");
    EXPECT_EQ(d.text, "          ");
}

// Walks every day from 1600 to 2400 through the Julian date and back, and
// checks the result against the Gregorian rules stated independently.
bool sameRecord(const DateRecord& a, const DateRecord& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.leapYear == b.leapYear && a.text == b.text &&
           a.julianDate == b.julianDate && a.weekday == b.weekday;
}

// nextDay where the shortcut must step aside: before and across the start of
// the Julian day count (the weekday's remainder changes sign there), at the
// end of the 16-bit years, and for records no conversion made.
TEST(Calendar, NextDayAgreesWithTheWholeConversionAtTheEdges) {
    // The fields of this record contradict each other: 40 February 2026 is 12 March, while the
    // Julian date lies in November 2025. The first step must give 13 March, so nextDay has to go
    // by year, month and day here.
    DateRecord made;
    made.year = 2026;
    made.month = 2;
    made.day = 40;  // set by hand, not yet normalised
    made.julianDate = 2461000.5;
    const DateRecord starts[] = {dateOf(-4713, 11, 20),
                                 dateOf(-4713, 11, 23),
                                 dateOf(-4713, 11, 25),
                                 dateOf(32767, 12, 28),
                                 dateOf(2024, 2, 27),
                                 dateOf(1900, 2, 27),
                                 made};
    for (const DateRecord& start : starts) {
        DateRecord byConversion = start, byStep = start;
        // Six steps carry 20 November -4713 past the start of the day count on the 24th, and 28
        // December 32767 past the end of its year.
        for (int i = 0; i < 6; ++i) {
            byConversion.day = static_cast<int16_t>(byConversion.day + 1);
            julianFromDate(byConversion);
            nextDay(byStep);
            EXPECT_TRUE(sameRecord(byStep, byConversion))
                << start.text << " + " << i + 1 << ": " << byStep.text << " " << byStep.weekday << " "
                << byStep.julianDate << ", expected " << byConversion.text << " " << byConversion.weekday << " "
                << byConversion.julianDate;
        }
    }
}

// Four tracks run side by side: the Julian date converted afresh, a record normalised by
// julianFromDate, one advanced by nextDay, and plain counters that use no code under test.
TEST(Calendar, EveryDayOfEightCenturiesRoundTrips) {
    const char* const names[7] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    // Entry 0 is a filler, so that month numbers 1 to 12 index the table directly.
    const int common[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

    DateRecord day = dateOf(1600, 1, 1);
    DateRecord stepped = day;  // advanced by nextDay, which must agree field by field
    ASSERT_EQ(day.julianDate, 2305447.5);
    ASSERT_EQ(day.weekday, "SA");
    int expectedYear = 1600, expectedMonth = 1, expectedDay = 1, weekdayIndex = 6;
    int failures = 0;
    // The last value is 31 December 2400, included. Stopping after five failures keeps one fault
    // from printing hundreds of thousands of messages.
    for (double jd = 2305447.5; jd <= 2598006.5 && failures < 5; jd += 1) {
        DateRecord fromJd;
        fromJd.julianDate = jd;
        dateFromJulian(fromJd);

        const bool leap = (expectedYear % 4 == 0 && expectedYear % 100 != 0) || expectedYear % 400 == 0;
        const bool ok = fromJd.year == expectedYear && fromJd.month == expectedMonth && fromJd.day == expectedDay &&
                        fromJd.leapYear == (leap ? 1 : 0) && fromJd.weekday == names[weekdayIndex] &&
                        dateOf(fromJd.year, fromJd.month, fromJd.day).julianDate == jd && day.julianDate == jd &&
                        day.text == fromJd.text && sameRecord(stepped, day);
        if (!ok) {
            ++failures;
            ADD_FAILURE() << "JD " << jd << " gave " << fromJd.text << " " << fromJd.weekday << ", expected "
                          << expectedYear << "/" << expectedMonth << "/" << expectedDay << " " << names[weekdayIndex];
        }

        // The next day, as the reports advance a date: day + 1, then normalise.
        day.day = static_cast<int16_t>(day.day + 1);
        julianFromDate(day);
        nextDay(stepped);

        weekdayIndex = (weekdayIndex + 1) % 7;
        // leap was worked out before the counters move, so it belongs to the day just checked. On
        // 29 February 1600 the length is 29, the day becomes 30, and the counters go to 1 March.
        const int monthLength = common[expectedMonth] + (expectedMonth == 2 && leap ? 1 : 0);
        if (++expectedDay > monthLength) {
            expectedDay = 1;
            if (++expectedMonth > 12) {
                expectedMonth = 1;
                ++expectedYear;
            }
        }
    }
    // The counters move once more after the last day, to 1 January 2401; a walk cut short by
    // failures in an earlier year ends below that.
    EXPECT_EQ(expectedYear, 2401);
}

// Leading blanks, a sign and one decimal point are accepted, and reading stops at the first
// character that does not fit: "1.2.3" is 1.2. Without a digit the result is 0, and "08" is
// decimal.
TEST(Calendar, LeadingNumber) {
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"2026", 2026}, {"  12ab", 12}, {"-3.5x", -3.5}, {"+7", 7},  {"08", 8},
        {".5", 0.5},    {"5.", 5},      {"1.2.3", 1.2},  {"1 2", 1}, {" -", 0},
        {"-.", 0},      {"abc", 0},     {"", 0},         {"/0", 0},  {"  -44", -44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(leadingNumber(c.text), c.value);
    }
}

}  // namespace
}  // namespace selko
