// `selko graph`: a station and an interval made into a picture. The station
// is read by the station library, the curve, the highs and lows (menu A's
// search) and slack water come from its Forecast, as for every verb; nights
// and moon phases from astro/; the clock from station/clock.h, the one
// predict's text is written in.
//
// The axis runs in the station's standard time, continuous through a change
// of daylight saving; the labels, the day lines and the title are in the
// clock asked for (--time: local civil time by default, standard or UTC).
// The offset from UTC (needed for sun and moon) comes from the zone of the
// station's line 42 "TZ=<IANA name>" (or its neighbours' in the folder's
// catalogue), else from the longitude on the station line: -round(longitude
// / 15) hours west, in standard time only. The title says which.
#include <date/date.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>

#include "DATEPRCS/core/calendar.h"
#include "graph/graph.h"
#include "platform/base.h"
#include "station/predictor.h"
#include "station/stationfile.h"
#include "station/stationlist.h"
#include "station/subordinate.h"
#include "station/zone.h"

namespace selko::graph {
namespace {

using namespace std::chrono;

std::string offsetText(long long minutes) {
    char b[64];
    std::snprintf(b, sizeof b, "UTC%s%02lld:%02lld", minutes < 0 ? "\u2212" : "+", std::llabs(minutes) / 60,
                  std::llabs(minutes) % 60);
    return b;
}

CivilDate civilDateOf(sys_days d) {
    const year_month_day ymd(d);
    return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
            static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

TideEventKind graphKind(EventKind k) {
    switch (k) {
        case EventKind::MaxFlood: return TideEventKind::Flood;
        case EventKind::MaxEbb: return TideEventKind::Ebb;
        // A weaker maximum is a turn of the curve like any other.
        case EventKind::MinFlood:
        case EventKind::Low: return TideEventKind::Low;
        default: return TideEventKind::High;
    }
}

// The highs and lows (or floods and ebbs) of (fromHours, toHours], by the
// search every verb uses, and for a current station the slack waters
// between them. `origin` is the axis minute of engine hour 0.
void addEvents(GraphInput& g, const Forecast& p, double origin, double fromHours, double toHours) {
    const std::vector<Event> extremes = p.extremes(fromHours, toHours);
    for (const Event& e : extremes)
        if (e.time > fromHours && e.time <= toHours)
            g.events.push_back({graphKind(e.kind), origin + e.time * 60, e.value});
    if (!g.current) return;
    for (const Event& e : p.crossings(extremes, 0, fromHours, toHours, true))
        if (e.time > fromHours && e.time <= toHours)
            g.events.push_back({TideEventKind::Slack, origin + e.time * 60, 0});
    std::stable_sort(g.events.begin(), g.events.end(),
                     [](const TideEvent& x, const TideEvent& y) { return x.minute < y.minute; });
}

void addSunAndMoon(StationGraph& sg, bool sunTimes) {
    GraphInput& g = sg.input;
    const double offset = sg.utcOffsetMinutes;
    auto utc = [&](double localMinute) {
        return astro::Instant(seconds(static_cast<long long>(std::llround((localMinute - offset) * 60))));
    };
    auto local = [&](astro::Instant t) { return static_cast<double>(t.time_since_epoch().count()) / 60 + offset; };
    for (const astro::Event& e : astro::moonPhases(utc(g.fromMinute), utc(g.toMinute)))
        g.moonPhases.push_back({e.kind, local(e.time)});
    if (!sg.position) return;
    // Two days on either side, so that the nights at the edges are whole.
    const auto sun = astro::sunEvents(*sg.position, utc(g.fromMinute - 2880), utc(g.toMinute + 2880));
    // A night runs from a sunset to the next sunrise. Before the first event
    // it is night when the sun is below the horizon: in the polar night a
    // whole picture is, in the polar day none of it (tests/test_graph.cpp).
    bool inNight = astro::sunAltitude(*sg.position, utc(g.fromMinute - 2880)) < astro::kHorizonAltitude;
    double nightStart = g.fromMinute - 2880;
    for (const astro::Event& e : sun) {
        const double at = local(e.time);
        if (sunTimes && at >= g.fromMinute && at < g.toMinute)
            g.sunTimes.push_back({e.kind == astro::EventKind::Sunrise, at});
        if (e.kind == astro::EventKind::Sunset) {
            nightStart = at;
            inNight = true;
        } else if (inNight) {
            const double a = std::max(nightStart, g.fromMinute), b = std::min(at, g.toMinute);
            if (b > a) g.nights.push_back({a, b});
            inNight = false;
        }
    }
    if (inNight && nightStart < g.toMinute) g.nights.push_back({std::max(nightStart, g.fromMinute), g.toMinute});
}

[[noreturn]] void fail(const std::string& why) { throw std::runtime_error(why); }

}  // namespace

StationGraph makeStationGraph(Station station, const GraphRequest& request, const ReferenceFinder* references) {
    if (request.to < request.from) fail("the last day comes before the first");
    applyUnits(station, request.metric);
    const std::string fileName = station.dataFileName;
    const bool current = !station.isTide();

    StationGraph sg;
    GraphInput& g = sg.input;
    if (const auto position = stationPosition(station))
        sg.position = astro::GeoPosition{position->first, position->second};
    g.title = station.name;
    g.current = current;
    g.quantity = current ? "Current (flood +, ebb \u2212)" : "Height above chart datum";
    g.unitsWord = current ? "knots" : (station.isMetric() ? "m" : "ft");
    g.valueDecimals = station.isMetric() ? 2 : 1;
    if (!current) g.meanLevel = station.Z0;
    if (!station.timeZone.empty() && !Zone::load(station.timeZone))
        fail("station file " + fileName + ": unknown time zone \"" + station.timeZone + "\" on line 42");

    // The clock predict's text is written in: a file that records no zone
    // keeps the clock of its neighbours in the folder's catalogue.
    const CivilDate first = civilDateOf(request.from);
    const double startJulianDate = julianDateOf(first);
    StationClock clock(station, request.time, startJulianDate, sg.notice);
    const double origin = static_cast<double>(request.from.time_since_epoch().count()) * 1440;
    const double fromHours = clock.hoursOfMidnight(first);
    const double toHours = clock.hoursOfMidnight(civilDateOf(request.to + days(1)));
    g.fromMinute = origin + fromHours * 60;
    g.toMinute = origin + toHours * 60;
    if (clock.zoneKnown()) {
        sg.utcOffsetMinutes = static_cast<int>(clock.standardOffsetSeconds() / 60);
        for (const StationClock::Span& s : clock.spans(std::llround(fromHours * 3600), std::llround(toHours * 3600)))
            g.clock.push_back(
                {origin + static_cast<double>(s.from) / 60, static_cast<double>(s.shift) / 60, s.abbreviation});
        const std::string zone = " (" + clock.zoneName() + ")";
        if (clock.mode() == TimeMode::Utc) {
            g.timeZoneLabel = "UTC";
        } else if (clock.mode() == TimeMode::Standard) {
            g.timeZoneLabel = "local standard time " + offsetText(sg.utcOffsetMinutes) + zone;
        } else {
            // Each piece of the clock in turn; the picture marks where one
            // gives way to the next.
            g.timeZoneLabel = "local time";
            for (size_t i = 0; i < g.clock.size(); ++i) {
                const ClockSpan& c = g.clock[i];
                g.timeZoneLabel += (i ? " \u2192 " : " ") + c.abbreviation + " " +
                                   offsetText(sg.utcOffsetMinutes + std::llround(c.shift));
            }
            g.timeZoneLabel += zone;
        }
    } else if (sg.position) {
        const std::string positionText = positionTextOfStationLine(station.stationName);
        sg.utcOffsetMinutes = static_cast<int>(std::lround(sg.position->longitude / 15)) * 60;
        g.timeZoneLabel = "local standard time " + offsetText(sg.utcOffsetMinutes) + " (from the longitude " +
                          positionText.substr(positionText.find(' ') + 1) + ")";
    } else {
        g.timeZoneLabel = "local standard time (UTC offset unknown: no sun, no moon)";
    }
    g.notice = "Predicted by SELKO from the harmonic constants in " + fileName +
               ". Not for navigation: use official tide tables and charts.";

    // The engine over the interval, as every verb sets it up. A subordinate
    // from its reference (found in the same folder) and its offsets, as
    // predict computes it.
    const int dayCount = static_cast<int>((request.to - request.from).count()) + 1;
    std::optional<SubordinateLink> link;
    std::shared_ptr<const Station> reference;
    std::optional<Forecast> forecast;
    try {
        link = subordinateLinkOf(station);
        if (link) {
            const ReferenceFinder here;
            reference = (references ? *references : here).find(link->referenceId, fileName);
        }
        forecast.emplace(station, reference.get(), link ? &link->offsets : nullptr, startJulianDate, dayCount,
                         request.nodal);
    } catch (const SubordinateError& e) {
        fail(e.message);
    }
    const Forecast& p = *forecast;
    if (reference)
        g.notice = "Predicted by SELKO from the reference station " + reference->dataFileName + " and the offsets in " +
                   fileName + ". Not for navigation: use official tide tables and charts.";

    const double spanHours = toHours - fromHours;
    // Six minutes a sample up to a month (under 2 px apart at 1200 px for a
    // week), then about 8000 samples.
    const double step = std::max(0.1, spanHours / 8000);
    const long long n = static_cast<long long>(std::ceil(spanHours / step));
    g.samples.reserve(static_cast<size_t>(n) + 1);
    for (long long i = 0; i <= n; ++i) {
        const double t = std::min(toHours, fromHours + static_cast<double>(i) * step);
        g.samples.push_back({origin + t * 60, p.evaluate(t).value});
    }
    addEvents(g, p, origin, fromHours, toHours);
    if (sg.position || clock.zoneKnown()) addSunAndMoon(sg, request.sunMoon);
    if (request.sunMoon && !sg.position)
        sg.notice +=
            std::string(sg.notice.empty() ? "" : "; ") + "the station line holds no position: no sunrise or sunset";
    return sg;
}

StationGraph makeStationGraph(const GraphRequest& request) {
    const std::string fileName = upperCase(request.stationFile);
    const auto path = findFile(request.stationFile);
    std::optional<std::string> bytes;
    if (path) bytes = readFileBytes(*path);
    if (!bytes)
        fail("cannot read station file " + request.stationFile +
             (findFile("STALIST.T&C") ? std::string()
                                      : std::string(" (no station list here: ") + kNoStationsHint + ")"));
    Station station;
    try {
        station = readStationData(*bytes, fileName);
    } catch (const BasicError& e) {
        fail(e.detail);
    }
    return makeStationGraph(std::move(station), request);
}

namespace {

std::optional<sys_days> parseDay(const std::string& s) {
    const auto d = parseIsoDate(s);
    if (!d) return std::nullopt;
    return sys_days(
        year_month_day{year(d->year), month(static_cast<unsigned>(d->month)), day(static_cast<unsigned>(d->day))});
}

std::optional<Format> parseFormat(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (s == "png") return Format::Png;
    if (s == "svg") return Format::Svg;
    if (s == "pdf") return Format::Pdf;
    return std::nullopt;
}

const char* extensionOf(Format f) { return f == Format::Png ? "png" : (f == Format::Svg ? "svg" : "pdf"); }

}  // namespace

int runGraph(const std::string& verb, const cli::GraphArgs& args) {
    const auto usageError = [&verb](const std::string& why) { return cli::usageError(verb, why); };
    const std::string& station = args.station;
    std::string output = args.picture.output.value_or("");
    const std::string today = args.today.value_or("");
    std::optional<sys_days> from, to;
    std::optional<Format> format;
    GraphRequest request;
    int width = 1200, height = 600;
    for (const auto& [option, given, into] :
         {std::tuple{"--from", &args.from, &from}, std::tuple{"--to", &args.to, &to}})
        if (*given) {
            *into = parseDay(**given);
            if (!*into) return usageError(cli::wrongValue(option, **given, cli::kDateWords));
        }
    if (args.today && !parseDay(today)) return usageError(cli::wrongValue("--today", today, cli::kDateWords));
    if (args.nodal) {
        const auto nodal = parseNodalWord(*args.nodal);
        if (!nodal) return usageError(cli::wrongValue("--nodal", *args.nodal, cli::kNodalWords));
        request.nodal = *nodal;
    }
    if (args.time) {
        const auto mode = parseTimeMode(*args.time);
        if (!mode) return usageError(cli::wrongValue("--time", *args.time, cli::kTimeWords));
        request.time = *mode;
    }
    if (args.units) {
        request.metric = parseUnitsWord(*args.units);
        if (!request.metric) return usageError(cli::wrongValue("--units", *args.units, cli::kUnitsWords));
    }
    request.sunMoon = args.sunMoon;
    if (args.format) {
        format = parseFormat(*args.format);
        if (!format) return usageError(cli::wrongValue("--format", *args.format, "png, svg or pdf"));
    }
    for (const auto& [option, given, into] :
         {std::tuple{"--width", &args.picture.width, &width}, std::tuple{"--height", &args.picture.height, &height}})
        if (*given) {
            const std::string& v = **given;
            char* end = nullptr;
            const long n = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end != 0 || n < 200 || n > 8000)
                return usageError(cli::wrongValue(option, v, "a whole number from 200 to 8000"));
            *into = static_cast<int>(n);
        }
    if (args.picture.output && output.empty()) return usageError("-o needs a file name");
    if (station.empty()) return usageError("which station file?");
    if (!from) {
        // Today as the dialogue has it: the machine's local date, or --today.
        const std::string t = systemDateText(today);  // MM-DD-YYYY
        from = parseDay(t.substr(6, 4) + "-" + t.substr(0, 2) + "-" + t.substr(3, 2));
        if (!from) return usageError("cannot tell today's date; give --from");
    }
    if (!to) to = *from + days(6);
    if (*to < *from) return usageError("--to comes before --from");
    if (*to - *from >= days(366)) return usageError("at most 366 days in one picture");
    if (!format && !output.empty() && output.size() > 4 && output[output.size() - 4] == '.')
        format = parseFormat(output.substr(output.size() - 3));
    if (!format) format = Format::Png;
    if (output.empty()) {
        const std::string base =
            station.substr(0, station.rfind('.') == std::string::npos || station.rfind('.') == 0 ? station.size()
                                                                                                 : station.rfind('.'));
        output = base + "." + extensionOf(*format);
    }

    try {
        request.stationFile = station;
        request.from = *from;
        request.to = *to;
        const StationGraph sg = makeStationGraph(request);
        if (!sg.notice.empty()) std::fprintf(stderr, "%s: %s\n", verb.c_str(), sg.notice.c_str());
        const std::string picture = renderGraph(sg.input, *format, width, height);
        releaseFontCaches();
        if (output == "-") {
            if (std::fwrite(picture.data(), 1, picture.size(), stdout) != picture.size() || std::fflush(stdout) != 0)
                fail("cannot write to standard output");
        } else {
            replaceFileAtomically(output, picture, errorPlace::kProgram);
        }
    } catch (const BasicError& e) {
        std::fprintf(stderr, "%s: %s\n", verb.c_str(), e.detail.c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", verb.c_str(), e.what());
        return 1;
    }
    return 0;
}

}  // namespace selko::graph
