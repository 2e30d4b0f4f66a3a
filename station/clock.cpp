// The clocks of the verbs' output (station/clock.h): the station's local
// civil time, its local standard time, and UTC; and the unit system asked
// for. Tests: tests/test_predict.cpp (PredictClock), tests/test_graph.cpp.
#include "station/clock.h"

#include <date/date.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/base.h"
#include "station/stationlist.h"

namespace selko {

namespace {

// Local mean time (before a zone's first standard time) has seconds in its
// offset: shown to the nearest minute, so that a time and its offset stay
// whole minutes and say the same instant (PredictClock).
long long shownOffset(long long seconds) { return (seconds >= 0 ? seconds + 30 : seconds - 29) / 60 * 60; }

// +hh:mm (hours taken modulo 100, as the two places allow).
std::string offsetText(long long seconds) {
    const long long a = std::llabs(seconds) / 60;
    const int hours = static_cast<int>(a / 60 % 100), minutes = static_cast<int>(a % 60);
    const char text[] = {seconds < 0 ? '-' : '+',
                         static_cast<char>('0' + hours / 10),
                         static_cast<char>('0' + hours % 10),
                         ':',
                         static_cast<char>('0' + minutes / 10),
                         static_cast<char>('0' + minutes % 10)};
    return std::string(text, sizeof text);
}

struct Civil {
    int year, month, day, hour, minute, second, weekday;
};

Civil civilOf(long long secondsSince1970) {
    const auto daysSince = static_cast<long long>(std::floor(static_cast<double>(secondsSince1970) / 86400));
    const long long rest = secondsSince1970 - daysSince * 86400;
    const date::sys_days day{date::days{daysSince}};
    const date::year_month_day ymd{day};
    return {int(ymd.year()),
            int(unsigned(ymd.month())),
            int(unsigned(ymd.day())),
            int(rest / 3600),
            int(rest % 3600 / 60),
            int(rest % 60),
            int(date::weekday{day}.c_encoding())};
}

long long daysOf(const CivilDate& d) {
    const date::sys_days day{date::year{d.year} / d.month / d.day};
    return day.time_since_epoch().count();
}

}  // namespace

std::optional<TimeMode> parseTimeMode(std::string_view word) {
    if (word == "local") return TimeMode::Local;
    if (word == "standard") return TimeMode::Standard;
    if (word == "utc") return TimeMode::Utc;
    return std::nullopt;
}

std::optional<bool> parseUnitsWord(std::string_view word) {
    for (std::string_view w : {"metric", "metres", "meters", "m"})
        if (word == w) return true;
    for (std::string_view w : {"english", "feet", "ft"})
        if (word == w) return false;
    return std::nullopt;
}

void applyUnits(Station& s, std::optional<bool> metric) {
    if (!metric || !s.isTide()) return;
    const bool isMetric = firstLetter(s.unitSystem) == "M";
    if (isMetric != *metric) toggleTideUnits(s);
}

StationClock::StationClock(const Station& station, TimeMode requested, double startJulianDate, std::string& notice)
    : mode_(requested) {
    epochStandardSeconds_ = std::llround((startJulianDate - kUnixEpochJulianDate) * 86400);
    zone_ = Zone::load(station.timeZone);
    if (zone_) zoneName_ = station.timeZone;
    if (!zone_ && station.timeZone.empty()) {
        // A file that records no zone (menu H makes such files) keeps the
        // clock of its neighbours in the folder's catalogue, and says so.
        if (const auto position = stationPosition(station)) {
            std::string from;
            const std::string near = zoneNearInFolder(position->first, position->second, &from);
            zone_ = Zone::load(near);
            if (zone_) {
                zoneName_ = near;
                notice = "the time zone of " + station.dataFileName + " is not recorded: " + near +
                         ", that of the nearest station with one (" + from + ")";
            }
        }
    }
    if (!zone_) {
        // UTC needs the zone: without it the times would be local standard
        // times that only claim to be UTC.
        if (requested == TimeMode::Utc)
            throw ClockError("--time utc: the time zone of " + station.dataFileName +
                             " is unknown, so its times cannot be given in UTC; use --time standard (its local "
                             "standard time) or give its file a TZ= line");
        if (requested != TimeMode::Standard)
            notice = "the time zone of " + station.dataFileName + " is " +
                     (station.timeZone.empty() ? std::string("unknown")
                                               : "not in the time-zone database (" + station.timeZone + ")") +
                     "; times are local standard time";
        mode_ = TimeMode::Standard;
        return;
    }
    // The engine's hours count from 0 h on the station's meridian, whatever
    // the zone's standard time was or will be on the day asked.
    standardOffsetSeconds_ = *meridianOffsetSeconds(zoneName_);
}

namespace {

// Fixed-width decimal fields, as %02d and %04d write them for the values a
// clock shows (0 to 9999).
char* digits(char* p, int value, int width) {
    if (value < 0 || (width == 4 && value > 9999)) {
        // Beyond the years the program accepts: as printf would write them.
        char buf[16];
        const int n = std::snprintf(buf, sizeof buf, "%0*d", width, value);
        std::memcpy(p, buf, static_cast<size_t>(n));
        return p + n;
    }
    for (int i = width - 1; i >= 0; --i) {
        p[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return p + width;
}

}  // namespace

StationClock::Stamp StationClock::stamp(long long second) const {
    const long long standardSeconds = epochStandardSeconds_ + second;
    const long long utc = standardSeconds - standardOffsetSeconds_;
    long long shown = standardSeconds;
    long long offset = standardOffsetSeconds_;
    std::string_view abbreviation;
    std::string standardAbbreviation;
    if (mode_ == TimeMode::Utc) {
        shown = utc;
        offset = 0;
        abbreviation = "UTC";
    } else if (mode_ == TimeMode::Local) {
        // Events come in order: the period found for the last one serves
        // until its end, so the zone database is asked once per change.
        if (!(periodBegin_ <= utc && utc < periodEnd_)) {
            const Zone::Period period = zone_->periodAt(utc);
            periodBegin_ = period.begin;
            periodEnd_ = period.end;
            periodOffset_ = period.offset;
            periodAbbreviation_ = period.abbreviation;
        }
        offset = shownOffset(periodOffset_);
        shown = utc + offset;
        abbreviation = periodAbbreviation_;
    } else {
        standardAbbreviation = zone_ ? "LST " + offsetText(offset) : "LST";
        abbreviation = standardAbbreviation;
    }
    const Civil c = civilOf(shown);
    const Civil u = civilOf(zone_ ? utc : standardSeconds);
    static const char* const kWeekdays[] = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};
    // Seconds appear only when not 0.
    char secondsText[4] = {};
    if (c.second != 0) {
        secondsText[0] = ':';
        digits(secondsText + 1, c.second, 2);
    }
    Stamp s;
    char buf[80];
    // 2026-12-13T04:12[:ss] and Z or the offset
    char* p = digits(buf, c.year, 4);
    *p++ = '-';
    p = digits(p, c.month, 2);
    *p++ = '-';
    p = digits(p, c.day, 2);
    const char* const dateEnd = p;
    *p++ = 'T';
    p = digits(p, c.hour, 2);
    *p++ = ':';
    p = digits(p, c.minute, 2);
    s.iso.assign(buf, p);
    s.iso += secondsText;
    if (mode_ == TimeMode::Utc)
        s.iso += "Z";
    else if (zone_)
        s.iso += offsetText(offset);
    // 2026-12-13 Su 04:12[:ss] EST
    s.text.assign(static_cast<const char*>(buf), dateEnd);
    s.text += ' ';
    s.text += kWeekdays[c.weekday];
    s.text += ' ';
    s.text.append(dateEnd + 1, 5);
    s.text += secondsText;
    s.text += ' ';
    s.text += abbreviation;
    // 20261213T091200[Z]
    p = digits(buf, u.year, 4);
    p = digits(p, u.month, 2);
    p = digits(p, u.day, 2);
    *p++ = 'T';
    p = digits(p, u.hour, 2);
    p = digits(p, u.minute, 2);
    p = digits(p, u.second, 2);
    if (zone_) *p++ = 'Z';
    s.ics.assign(buf, p);
    s.offsetMinutes = zone_ ? static_cast<int>(offset / 60) : 0;
    return s;
}

double StationClock::hoursOfMidnight(const CivilDate& d) const { return *hoursOf(d, 0.0); }

std::optional<double> StationClock::hoursOf(const CivilDate& d, double secondsOfDay) const {
    // The instant as seconds since 1970 in UTC (or standard time when the
    // zone is unknown), then measured from the engine's 0 h.
    const long long day = daysOf(d) * 86400;
    const long long whole = static_cast<long long>(std::floor(secondsOfDay));
    const double fraction = secondsOfDay - static_cast<double>(whole);
    long long utc;
    if (mode_ == TimeMode::Utc) {
        utc = day + whole;
    } else if (mode_ == TimeMode::Standard) {
        utc = day + whole - standardOffsetSeconds_;
    } else {
        long long transition = 0;
        // An hour repeated by the end of daylight saving: the first.
        const auto instant = zone_->utcOfLocal(day + whole, &transition);
        if (instant) {
            utc = *instant;
        } else {
            // Midnight itself can be skipped (a change at 0 h): the day then
            // begins at the change.
            if (secondsOfDay != 0.0) return std::nullopt;
            utc = transition;
        }
    }
    const long long engineUtc = epochStandardSeconds_ - standardOffsetSeconds_;
    return (static_cast<double>(utc - engineUtc) + fraction) / 3600.0;
}

std::vector<StationClock::Span> StationClock::spans(long long fromSecond, long long toSecond) const {
    if (mode_ == TimeMode::Utc) return {{fromSecond, -standardOffsetSeconds_, 0, "UTC"}};
    if (mode_ == TimeMode::Standard) return {{fromSecond, 0, standardOffsetSeconds_, "LST"}};
    // Engine second s is UTC second s + engineUtc.
    const long long engineUtc = epochStandardSeconds_ - standardOffsetSeconds_;
    std::vector<Span> out;
    for (long long s = fromSecond;;) {
        const Zone::Period p = zone_->periodAt(s + engineUtc);
        const long long offset = shownOffset(p.offset);
        out.push_back({s, offset - standardOffsetSeconds_, offset, p.abbreviation});
        if (p.end == LLONG_MAX || p.end - engineUtc >= toSecond) break;
        s = p.end - engineUtc;
    }
    return out;
}

}  // namespace selko
