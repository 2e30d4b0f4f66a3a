// Time zones through Abseil (cctz). Tests: tests/test_predict.cpp
// (PredictClock), tests/test_importtcd.cpp (TcdZones).
#include "station/zone.h"

#include <limits>

namespace selko {

std::optional<Zone> Zone::load(const std::string& name) {
    if (name.empty() || name == "localtime") return std::nullopt;
    absl::TimeZone tz;
    // A failed load leaves tz at UTC, so without this test an unknown name would pass as a UTC
    // zone.
    if (!absl::LoadTimeZone(name, &tz)) return std::nullopt;
    return Zone(tz);
}

Zone::Period Zone::periodAt(long long utc) const {
    const absl::Time t = absl::FromUnixSeconds(utc);
    const absl::TimeZone::CivilInfo info = tz_.At(t);
    Period p{std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max(), info.offset, info.is_dst,
             info.zone_abbr ? info.zone_abbr : ""};
    absl::TimeZone::CivilTransition change;
    // A change at the instant itself begins this period.
    if (tz_.PrevTransition(t + absl::Seconds(1), &change)) p.begin = absl::ToUnixSeconds(tz_.At(change.to).trans);
    // At a fall-back, change.to is a repeated clock time; trans gives the change itself, where pre
    // would be an hour early.
    if (tz_.NextTransition(t, &change)) p.end = absl::ToUnixSeconds(tz_.At(change.to).trans);
    return p;
}

std::optional<long long> Zone::utcOfLocal(long long local, long long* transition) const {
    const absl::CivilSecond civil = absl::CivilSecond(1970, 1, 1, 0, 0, 0) + local;
    const absl::TimeZone::TimeInfo info = tz_.At(civil);
    if (info.kind == absl::TimeZone::TimeInfo::SKIPPED) {
        if (transition) *transition = absl::ToUnixSeconds(info.trans);
        return std::nullopt;
    }
    // For an unambiguous time pre is the only answer; for a repeated one it uses the offset before
    // the change.
    return absl::ToUnixSeconds(info.pre);
}

long long Zone::standardOffset(long long utc) const {
    Period p = periodAt(utc);
    // begin belongs to its period, so begin - 1 falls in the one before; the test against min
    // keeps that subtraction from overflowing. After eight steps the offset reached is returned,
    // daylight saving or not.
    for (int i = 0; i < 8 && p.dst && p.begin != std::numeric_limits<long long>::min(); ++i) p = periodAt(p.begin - 1);
    return p.offset;
}

std::optional<long long> standardOffsetSeconds(const std::string& zone, long long atUnixSeconds) {
    const auto z = Zone::load(zone);
    if (!z) return std::nullopt;
    return z->standardOffset(atUnixSeconds);
}

std::optional<long long> meridianOffsetSeconds(const std::string& zone) {
    constexpr long long kJanuary2020 = 1579089600;  // 2020-01-15 12:00 UTC
    // January is summer in the south: Sydney is at 39600 then, and standardOffset steps back to
    // 36000.
    return standardOffsetSeconds(zone, kJanuary2020);
}

}  // namespace selko
