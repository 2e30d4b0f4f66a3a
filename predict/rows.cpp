// The rows of `selko predict`: the engine's events, crossings and values
// for one station over the interval asked for, in engine seconds.
// Tests: tests/test_predict.cpp (PredictDialogue: the events and values of
// menus A, B and D; PredictSlack; PredictClock; PredictFormats).
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "astro/astro.h"
#include "platform/base.h"
#include "predict/rows.h"

namespace selko::predict {

Units unitsOf(const Station& s) {
    std::string u = !s.isTide() ? "kn" : (firstLetter(s.unitSystem) == "M" ? "m" : "ft");
    return {u, u + "/h", u + "/h^2", s.isTide() ? "heights" : "currents"};
}

namespace {

// Sunrise, sunset (at the station line's position) and the moon's phases
// between two engine seconds, merged into the rows in time order; they need
// the clock's offset from UTC, so without a known zone they are left out.
void addSkyEvents(const Station& station, const StationClock& clock, long long fromSecond, long long toSecond,
                  std::vector<Row>& rows, std::string& notice) {
    const auto origin = clock.secondOfUtc(0);
    if (!origin) {
        notice += std::string(notice.empty() ? "" : "; ") + "no time zone known: sun and moon left out";
        return;
    }
    const auto position = stationPosition(station);
    astro::GeoPosition where{};
    if (position) {
        where.latitude = position->first;
        where.longitude = position->second;
    }
    // Engine second s is UTC second s - origin.
    const astro::Instant from{std::chrono::seconds(fromSecond - *origin)};
    const astro::Instant to{std::chrono::seconds(toSecond - *origin)};
    std::vector<astro::Event> sky = astro::moonPhases(from, to);
    if (position) {
        const auto sun = astro::sunEvents(where, from, to);
        sky.insert(sky.end(), sun.begin(), sun.end());
    } else {
        notice += std::string(notice.empty() ? "" : "; ") + "the station line holds no position: no sunrise or sunset";
    }
    for (const astro::Event& e : sky) {
        static const EventKind kinds[] = {EventKind::Sunrise,      EventKind::Sunset,   EventKind::NewMoon,
                                          EventKind::FirstQuarter, EventKind::FullMoon, EventKind::LastQuarter};
        const long long second = static_cast<long long>(e.time.time_since_epoch().count()) + *origin;
        // To the minute, as the tide events are listed.
        const long long minute = static_cast<long long>(std::floor((static_cast<double>(second) + 30) / 60));
        rows.push_back({minute * 60, kinds[static_cast<int>(e.kind)], {0, 0, 0}, static_cast<double>(second) / 3600});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.second < b.second; });
}

}  // namespace

StationRows computeRows(const Request& r, Station station, const ReferenceFinder* references,
                        ReferenceEventCache* shared) {
    applyUnits(station, r.metric);
    // A subordinate: its reference's events moved and scaled by its offsets.
    const std::optional<SubordinateLink> link = subordinateLinkOf(station);
    std::shared_ptr<const Station> reference;
    if (link) {
        const ReferenceFinder here;
        reference = (references ? *references : here).find(link->referenceId, station.dataFileName);
    }
    const Forecast p(station, reference.get(), link ? &link->offsets : nullptr, r.startJulianDate, r.days, r.nodal,
                     shared);
    std::string notice;
    StationClock clock(station, r.time, r.startJulianDate, notice);
    const double from = clock.hoursOfMidnight(r.first);
    const double to = clock.hoursOfMidnight(civilFromJulian(julianDateOf(r.last) + 1));
    const long long fromSecond = static_cast<long long>(std::ceil(from * 3600 - 1e-6));
    const long long toSecond = static_cast<long long>(std::ceil(to * 3600 - 1e-6));

    std::vector<Row> rows;
    if (r.what == What::Events || r.what == What::Level) {
        const std::vector<Event> extremes = p.extremes(from, to);
        if (r.what == What::Events) {
            long long lineDay = 0;
            for (const Event& e : extremes) {
                rows.push_back({listedMinute(e.time, lineDay) * 60, e.kind, {e.value, 0, 0}, e.time});
            }
        }
        const bool slack = r.what == What::Events && !station.isTide();
        if (slack || r.what == What::Level) {
            for (const Event& e : p.crossings(extremes, r.what == What::Level ? r.level : 0, from, to, slack)) {
                long long lineDay = e.time >= 0 ? static_cast<long long>(e.time / 24) : 0;
                rows.push_back({listedMinute(e.time, lineDay) * 60, e.kind, {e.value, 0, 0}, e.time});
            }
            std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.second < b.second; });
        }
        if (r.sunMoon) addSkyEvents(station, clock, fromSecond, toSecond, rows, notice);
        // Under the interval convention an event belongs to the interval by
        // the minute it is listed at, as menu A lists it; under the year
        // convention by its own instant, so that the runs over the days of
        // an interval together list exactly its events.
        if (p.nodal() == NodalConvention::interval)
            std::erase_if(rows, [&](const Row& x) { return x.second < fromSecond || x.second >= toSecond; });
        else
            std::erase_if(rows, [&](const Row& x) { return x.hours < from || x.hours >= to; });
    } else if (r.what == What::Every) {
        const auto fromMinute = static_cast<long long>(std::ceil(from * 60 - 1e-9));
        for (long long k = 0;; ++k) {
            const long long minute = fromMinute + k * r.everyMinutes;
            if (minute * 60 >= toSecond) break;
            rows.push_back({minute * 60, std::nullopt, p.evaluate(static_cast<double>(minute) / 60.0)});
        }
    } else {
        for (const AtTime& a : r.at) {
            const auto t = clock.hoursOf(a.date, a.secondsOfDay);
            if (!t)
                throw UsageError{"--at: \"" + a.typed + "\" does not exist in " + clock.zoneName() +
                                 " (the clock skips it for daylight saving)"};
            if (std::fabs(*t - p.endHours() / 2) > 240 * 24)
                throw UsageError{
                    "--at: \"" + a.typed +
                    "\" is more than 240 days from the middle of the interval; give --from and --to around it"};
            rows.push_back({std::llround(*t * 3600), std::nullopt, p.evaluate(*t)});
        }
    }
    return {std::move(station), std::move(clock), std::move(rows), std::move(notice)};
}

}  // namespace selko::predict
