// The clocks of predict's output: the station's local civil time (daylight
// saving from the IANA time-zone database, through Howard Hinnant's date
// library on the system's tzdata), its local standard time, and UTC.
// Tests: tests/test_predict.cpp (the weeks around the 2026 changes).
#include <date/date.h>
#include <date/tz.h>

#include <cmath>
#include <cstdio>

#include "predict/predict.h"

namespace selko {

namespace {

using Seconds = std::chrono::seconds;
using SysSeconds = date::sys_time<Seconds>;

std::string offsetText(long long seconds) {
    const char sign = seconds < 0 ? '-' : '+';
    const long long a = std::llabs(seconds) / 60;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%c%02lld:%02lld", sign, a / 60 % 100, a % 60);
    return buf;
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

// 2440587.5 is the Julian date of 1970-01-01 0 h.
constexpr double kUnixEpochJulianDate = 2440587.5;

}  // namespace

StationClock::StationClock(const Station& station, TimeMode requested, double startJulianDate, std::string& notice)
    : mode_(requested) {
    epochStandardSeconds_ = std::llround((startJulianDate - kUnixEpochJulianDate) * 86400);
    if (!station.timeZone.empty()) {
        try {
            zone_ = date::locate_zone(station.timeZone);
            zoneName_ = station.timeZone;
        } catch (const std::exception&) {
            zone_ = nullptr;
        }
    }
    if (!zone_) {
        if (requested != TimeMode::Standard)
            notice = "the time zone of " + station.dataFileName + " is " +
                     (station.timeZone.empty() ? std::string("unknown")
                                               : "not in the time-zone database (" + station.timeZone + ")") +
                     "; times are local standard time";
        mode_ = TimeMode::Standard;
        return;
    }
    // The standard offset at 0 h of the first day (a zone does not change
    // its standard time within a prediction interval in practice).
    // The zone's rule in force at the last instant without daylight saving
    // up to then: the size of `save` is not recorded in the system's binary
    // tzdata (the library only marks it non-zero), so the offset is taken
    // from a period that has none.
    auto info = zone_->get_info(SysSeconds{Seconds{epochStandardSeconds_}});
    for (int i = 0; i < 8 && info.save != std::chrono::minutes{0}; ++i) info = zone_->get_info(info.begin - Seconds{1});
    standardOffsetSeconds_ = info.offset.count();
}

StationClock::Stamp StationClock::stamp(long long second) const {
    const long long standardSeconds = epochStandardSeconds_ + second;
    const long long utc = standardSeconds - standardOffsetSeconds_;
    long long shown = standardSeconds;
    long long offset = standardOffsetSeconds_;
    std::string abbreviation;
    if (mode_ == TimeMode::Utc) {
        shown = utc;
        offset = 0;
        abbreviation = "UTC";
    } else if (mode_ == TimeMode::Local) {
        const auto info = zone_->get_info(SysSeconds{Seconds{utc}});
        offset = info.offset.count();
        shown = utc + offset;
        abbreviation = info.abbrev;
    } else {
        abbreviation = zone_ ? "LST " + offsetText(offset) : "LST";
    }
    const Civil c = civilOf(shown);
    const Civil u = civilOf(zone_ ? utc : standardSeconds);
    static const char* const kWeekdays[] = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};
    char buf[96];
    Stamp s;
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d", c.year, c.month, c.day, c.hour, c.minute);
    s.iso = buf;
    const std::string seconds =
        c.second == 0 ? "" : ":" + std::string(1, char('0' + c.second / 10)) + char('0' + c.second % 10);
    s.iso += seconds;
    if (mode_ == TimeMode::Utc)
        s.iso += "Z";
    else if (zone_)
        s.iso += offsetText(offset);
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %s %02d:%02d", c.year, c.month, c.day, kWeekdays[c.weekday], c.hour,
                  c.minute);
    s.text = buf + seconds + " " + abbreviation;
    std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d%02d%s", u.year, u.month, u.day, u.hour, u.minute, u.second,
                  zone_ ? "Z" : "");
    s.ics = buf;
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
        const date::local_seconds local{Seconds{day + whole}};
        const auto info = zone_->get_info(local);
        if (info.result == date::local_info::nonexistent) {
            // Midnight itself can be skipped (a change at 0 h): the day then
            // begins at the change.
            if (secondsOfDay != 0.0) return std::nullopt;
            utc = info.first.end.time_since_epoch().count();
        } else {
            // An hour repeated by the end of daylight saving: the first.
            utc = day + whole - info.first.offset.count();
        }
    }
    const long long engineUtc = epochStandardSeconds_ - standardOffsetSeconds_;
    return (static_cast<double>(utc - engineUtc) + fraction) / 3600.0;
}

}  // namespace selko
