// Calendar arithmetic: proleptic Gregorian dates <-> Julian dates of 0 h.
// Every record is normalised through the Julian date, so out-of-range months
// and days (month 0 or 13, day 0, day 31 of a 30-day month, day + n when a
// report advances its date) silently become the matching real date.
#include "DATEPRCS/core/calendar.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace selko {

namespace {

// Days of a common year before the first of month i (1..12); element 13
// closes December. Index 0 is unused.
constexpr int monthStartDay[14] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

// 1 is Sunday. Index 0 is unused.
constexpr const char* weekdayName[8] = {"", "SU", "MO", "TU", "WE", "TH", "FR", "SA"};

std::string twoDigits(int v) {
    std::string s = std::to_string(v);
    if (v < 10) s.insert(s.begin(), '0');
    return s;
}

// Year as four characters: the decimal text with a leading blank (or its minus
// sign), keeping the last four characters of a longer one and padding a
// shorter one on the left.
std::string yearText(int year) {
    std::string s = std::to_string(year);
    if (year >= 0) s.insert(s.begin(), ' ');
    if (s.size() >= 4) return s.substr(s.size() - 4);
    s.insert(s.begin(), 4 - s.size(), ' ');
    return s;
}

// Start of month k in a year with the given leap flag: the leap day moves
// every boundary after February.
double monthBoundary(int k, int leapYear) { return monthStartDay[k] + (k > 2 ? leapYear : 0); }

// The record's fields are 16-bit integers (DateRecord); a value outside
// that range (only reachable from absurd inputs) wraps instead of being
// undefined, and a non-finite one becomes 0.
int16_t toInt16(double v) {
    if (!(std::fabs(v) < 9.0e18)) return 0;
    return static_cast<int16_t>(static_cast<long long>(v));
}

// 1 (Sunday) .. 7 of the day a Julian date of 0 h falls on. Julian day
// numbers change at noon; JD + 1.5 counts days with Sunday = 0 mod 7. Before
// the start of the Julian day count the remainder turns negative and is
// brought back into the week; a non-finite date gives Sunday.
int weekdayIndex(double julianDate) {
    const double k = std::trunc(julianDate + 1.5);
    double w = k - 7 * std::trunc(k / 7);
    if (w < 0) w += 7;
    if (!(w >= 0 && w < 7)) w = 0;
    return static_cast<int>(w) + 1;
}

int16_t roundedPiece(std::string_view text, std::size_t pos, std::size_t len) {
    if (pos >= text.size()) return 0;
    return toInt16(std::nearbyint(leadingNumber(text.substr(pos, len))));
}

}  // namespace

void DateRecord::setText(std::string_view t) {
    if (t.size() >= 10) {
        text.assign(t.substr(0, 10));
    } else {
        text.assign(t);
        text.append(10 - t.size(), ' ');
    }
}

void julianFromDate(DateRecord& d) {
    // Bring the month into 1..12 first, carrying whole years.
    const double a = std::floor((d.month - 1) / 12.0);
    d.year = toInt16(d.year + a);
    d.month = toInt16(d.month - 12 * a);

    // Position in the 400-year cycle that starts on 1 January of year 1 mod 400.
    const double c = std::floor((d.year - 1) / 400.0);
    const double b = d.year - 400 * c - 1;
    const double dd = std::floor(b / 100.0);
    const double e = b - 100 * dd;
    const double f = std::floor(e / 4.0);
    const double g = e - 4 * f;

    d.leapYear = (b == 399 || (g == 3 && e != 99)) ? 1 : 0;

    double jd = 146097 * c + 1721424.5 + 36524 * dd + 1461 * f + 365 * g + monthStartDay[d.month] + d.day;
    if (d.month > 2) jd += d.leapYear;
    d.julianDate = jd;

    dateFromJulian(d);
}

void dateFromJulian(DateRecord& d) {
    double r = d.julianDate - 1721425.5;
    const double a = std::floor(r / 146097);
    r = r - 146097 * a;
    double c = std::floor(r / 36524);
    if (c == 4) c = 3;  // the last day of a 400-year cycle
    r = r - 36524 * c;
    const double e = std::floor(r / 1461);
    r = r - 1461 * e;
    double g = std::floor(r / 365);
    if (g == 4) g = 3;  // the last day of a leap year
    r = r - 365 * g;

    d.year = toInt16(400 * a + 100 * c + 4 * e + g + 1);
    d.leapYear = (g == 3 && (c == 3 || e != 24)) ? 1 : 0;

    int i = 1;
    while (i < 12 && !(r < monthBoundary(i + 1, d.leapYear))) ++i;
    d.month = static_cast<int16_t>(i);

    double day = std::floor(r - monthStartDay[i] + 1);
    if (i > 2) day -= d.leapYear;
    d.day = toInt16(day);

    std::string text = yearText(d.year);
    text += '/';
    text += twoDigits(d.month);
    text += '/';
    text += twoDigits(d.day);
    d.setText(text);

    d.weekday = weekdayName[weekdayIndex(d.julianDate)];
}

void nextDay(DateRecord& d) {
    // Within the month of a record julianFromDate or dateFromJulian made, the
    // next day changes only the day, its two digits, the Julian date by an
    // exact 1 and the weekday. A new month, a day beyond its month, and dates
    // before the Julian day count or beyond the 16-bit years take the whole
    // conversion. Both give the same record (test_calendar,
    // EveryDayOfEightCenturiesRoundTrips and NextDayAgreesWithTheWholeConversionAtTheEdges).
    const bool normal = d.month >= 1 && d.month <= 12 && d.day >= 1 && d.text.size() == 10 && d.julianDate >= 0 &&
                        d.julianDate < 1.0e7 && (d.leapYear == 0 || d.leapYear == 1);
    if (normal && d.day + 1 <= monthStartDay[d.month + 1] - monthStartDay[d.month] + (d.month == 2 ? d.leapYear : 0)) {
        d.day = static_cast<int16_t>(d.day + 1);
        d.text[8] = static_cast<char>('0' + d.day / 10);
        d.text[9] = static_cast<char>('0' + d.day % 10);
        d.julianDate += 1;
        // weekdayIndex in whole numbers, which the range above keeps exact.
        d.weekday = weekdayName[static_cast<int64_t>(d.julianDate + 1.5) % 7 + 1];
        return;
    }
    d.day = static_cast<int16_t>(d.day + 1);
    julianFromDate(d);
}

void parseDateText(DateRecord& d) {
    // Pieces are taken by position only; the separators are never looked at.
    d.year = roundedPiece(d.text, 0, 4);
    d.month = roundedPiece(d.text, 5, 2);
    d.day = roundedPiece(d.text, 8, 2);
    julianFromDate(d);
}

double leadingNumber(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    const std::size_t start = i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    bool digits = false;
    bool point = false;
    for (; i < s.size(); ++i) {
        const char ch = s[i];
        if (ch >= '0' && ch <= '9') {
            digits = true;
        } else if (ch == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!digits) return 0.0;
    const std::string number(s.substr(start, i - start));
    return std::strtod(number.c_str(), nullptr);
}

double julianDateOf(int year, int month, int day) {
    DateRecord d;
    d.year = static_cast<int16_t>(year);
    d.month = static_cast<int16_t>(month);
    d.day = static_cast<int16_t>(day);
    julianFromDate(d);
    return d.julianDate;
}

std::optional<CivilDate> parseIsoDate(std::string_view s) {
    if (s.size() != 10 || !((s[4] == '-' && s[7] == '-') || (s[4] == '/' && s[7] == '/'))) return std::nullopt;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
    const auto num = [&s](size_t at, size_t n) {
        int v = 0;
        for (size_t i = at; i < at + n; ++i) v = v * 10 + (s[i] - '0');
        return v;
    };
    const CivilDate d{num(0, 4), num(5, 2), num(8, 2)};
    if (d.month < 1 || d.month > 12 || d.day < 1) return std::nullopt;
    const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    const int days[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d.day > days[d.month - 1]) return std::nullopt;
    return d;
}

}  // namespace selko
