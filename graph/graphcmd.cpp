// `selko graph`: a station file and an interval made into a picture. The
// station is read by the station library, the curve, the highs and lows
// (menu A's search) and slack water come from its Predictor, as for every
// verb; nights and moon phases from astro/.
//
// The clock is the station's local standard time, as in the dialogue. Its
// offset from UTC (needed for sun and moon only) comes from an optional
// line 42 "TZ=<IANA name>" (the zone's standard offset at the interval's
// start), else from the longitude on the station line: -round(longitude/15)
// hours west. The title says which.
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

std::string offsetText(int minutes) {
    char b[24];
    std::snprintf(b, sizeof b, "UTC%s%02d:%02d", minutes < 0 ? "\u2212" : "+", std::abs(minutes) / 60,
                  std::abs(minutes) % 60);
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

// The highs and lows (or floods and ebbs) of (0, endHours], by the search
// every verb uses, and for a current station the slack waters between them.
void addEvents(GraphInput& g, const Forecast& p, double endHours) {
    const std::vector<Event> extremes = p.extremes(0, endHours);
    for (const Event& e : extremes)
        if (e.time > 0 && e.time <= endHours)
            g.events.push_back({graphKind(e.kind), g.fromMinute + e.time * 60, e.value});
    if (!g.current) return;
    for (const Event& e : p.crossings(extremes, 0, 0, endHours, true))
        if (e.time > 0 && e.time <= endHours) g.events.push_back({TideEventKind::Slack, g.fromMinute + e.time * 60, 0});
    std::stable_sort(g.events.begin(), g.events.end(),
                     [](const TideEvent& x, const TideEvent& y) { return x.minute < y.minute; });
}

void addSunAndMoon(StationGraph& sg) {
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
        if (e.kind == astro::EventKind::Sunset) {
            nightStart = local(e.time);
            inNight = true;
        } else if (inNight) {
            const double a = std::max(nightStart, g.fromMinute), b = std::min(local(e.time), g.toMinute);
            if (b > a) g.nights.push_back({a, b});
            inNight = false;
        }
    }
    if (inNight && nightStart < g.toMinute) g.nights.push_back({std::max(nightStart, g.fromMinute), g.toMinute});
}

[[noreturn]] void fail(const std::string& why) { throw std::runtime_error(why); }

}  // namespace

StationGraph makeStationGraph(const GraphRequest& request) {
    const std::string fileName = upperCase(request.stationFile);
    const auto path = findFile(request.stationFile);
    std::optional<std::string> bytes;
    if (path) bytes = readFileBytes(*path);
    if (!bytes)
        fail("cannot read station file " + request.stationFile +
             (findFile("STALIST.T&C") ? std::string()
                                      : std::string(" (no station list here: ") + kNoStationsHint + ")"));
    if (request.to < request.from) fail("the last day comes before the first");

    Station station;
    try {
        station = readStationData(*bytes, fileName);
    } catch (const BasicError& e) {
        fail(e.detail);
    }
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

    // The clock's offset from UTC.
    const long long fromSeconds = static_cast<long long>(request.from.time_since_epoch().count()) * 86400;
    // A file that records no zone keeps the clock of its neighbours in the
    // folder's catalogue, as predict does.
    if (station.timeZone.empty() && sg.position)
        station.timeZone = zoneNearInFolder(sg.position->latitude, sg.position->longitude);
    if (!station.timeZone.empty()) {
        const auto offset = standardOffsetSeconds(station.timeZone, fromSeconds);
        if (!offset)
            fail("station file " + request.stationFile + ": unknown time zone \"" + station.timeZone + "\" on line 42");
        sg.utcOffsetMinutes = static_cast<int>(*offset / 60);
        g.timeZoneLabel = "local standard time " + offsetText(sg.utcOffsetMinutes) + " (" + station.timeZone + ")";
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

    // The engine over the interval, as every verb sets it up.
    const CivilDate first = civilDateOf(request.from);
    const int dayCount = static_cast<int>((request.to - request.from).count()) + 1;
    // A subordinate from its reference (found in the same folder) and its
    // offsets, as predict computes it.
    std::optional<SubordinateLink> link;
    std::shared_ptr<const Station> reference;
    try {
        link = subordinateLinkOf(station);
        if (link) reference = ReferenceFinder().find(link->referenceId, fileName);
    } catch (const SubordinateError& e) {
        fail(e.message);
    }
    std::optional<Forecast> forecast;
    try {
        forecast.emplace(station, reference.get(), link ? &link->offsets : nullptr, julianDateOf(first), dayCount,
                         request.nodal);
    } catch (const SubordinateError& e) {
        fail(e.message);
    }
    const Forecast& p = *forecast;
    if (reference)
        g.notice = "Predicted by SELKO from the reference station " + reference->dataFileName + " and the offsets in " +
                   fileName + ". Not for navigation: use official tide tables and charts.";

    g.fromMinute = static_cast<double>(request.from.time_since_epoch().count()) * 1440;
    g.toMinute = static_cast<double>((request.to + days(1)).time_since_epoch().count()) * 1440;
    const double endHours = (g.toMinute - g.fromMinute) / 60;
    // Six minutes a sample up to a month (under 2 px apart at 1200 px for a
    // week), then about 8000 samples.
    const double step = std::max(0.1, endHours / 8000);
    const long long n = static_cast<long long>(std::ceil(endHours / step));
    g.samples.reserve(static_cast<size_t>(n) + 1);
    for (long long i = 0; i <= n; ++i) {
        const double t = std::min(endHours, static_cast<double>(i) * step);
        g.samples.push_back({g.fromMinute + t * 60, p.evaluate(t).value});
    }
    addEvents(g, p, endHours);
    if (sg.position || !station.timeZone.empty()) addSunAndMoon(sg);
    return sg;
}

namespace {

const char kGraphUsage[] =
    "usage: selko graph STATION [--from YYYY-MM-DD] [--to YYYY-MM-DD]\n"
    "                   [--format png|svg|pdf] [--width W] [--height H] [-o FILE]\n"
    "                   [--nodal year|interval]\n"
    "\n"
    "  STATION    a station file in the working folder\n"
    "  --from     first day (default today), --to last day (default six days later);\n"
    "             at most 366 days, in the station's local standard time\n"
    "  --format   png, svg or pdf (default: from the -o name, else png)\n"
    "  --width, --height  size in pixels (points for svg/pdf), 200 to 8000;\n"
    "             default 1200 x 600\n"
    "  -o FILE    where to write (default STATION's name with the format's\n"
    "             extension; - for standard output)\n"
    "  --nodal    year: node factors per calendar year, as the official tables\n"
    "             (default); interval: one set for the interval, as the dialogue\n";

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

int usageError(const std::string& why) {
    std::fprintf(stderr, "selko graph: %s\n%s", why.c_str(), kGraphUsage);
    return 2;
}

}  // namespace

int runGraph(int argc, char** argv) {
    std::string station, output;
    std::optional<sys_days> from, to;
    std::optional<Format> format;
    NodalConvention nodal = NodalConvention::year;
    int width = 1200, height = 600;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kGraphUsage, stdout);
            return 0;
        } else if (a == "--from" || a == "--to") {
            const auto v = value();
            const auto d = v ? parseDay(*v) : std::nullopt;
            if (!d) return usageError(a + " needs a date YYYY-MM-DD");
            (a == "--from" ? from : to) = d;
        } else if (a == "--nodal") {
            const auto v = value();
            if (v && *v == "year")
                nodal = NodalConvention::year;
            else if (v && *v == "interval")
                nodal = NodalConvention::interval;
            else
                return usageError("--nodal needs year or interval");
        } else if (a == "--format") {
            const auto v = value();
            format = v ? parseFormat(*v) : std::nullopt;
            if (!format) return usageError("--format needs png, svg or pdf");
        } else if (a == "--width" || a == "--height") {
            const auto v = value();
            char* end = nullptr;
            const long n = v ? std::strtol(v->c_str(), &end, 10) : 0;
            if (!v || v->empty() || *end != 0 || n < 200 || n > 8000)
                return usageError(a + " needs a whole number from 200 to 8000");
            (a == "--width" ? width : height) = static_cast<int>(n);
        } else if (a == "-o" || a == "--output") {
            const auto v = value();
            if (!v || v->empty()) return usageError("-o needs a file name");
            output = *v;
        } else if (!a.empty() && a[0] == '-') {
            return usageError("unexpected option '" + a + "'");
        } else if (station.empty()) {
            station = a;
        } else {
            return usageError("unexpected argument '" + a + "'");
        }
    }
    if (station.empty()) return usageError("which station file?");
    if (!from) {
        // Today as the dialogue has it: the machine's local date.
        const std::string today = systemDateText("");  // MM-DD-YYYY
        from = parseDay(today.substr(6, 4) + "-" + today.substr(0, 2) + "-" + today.substr(3, 2));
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
        const StationGraph sg = makeStationGraph({station, *from, *to, nodal});
        const std::string picture = renderGraph(sg.input, *format, width, height);
        releaseFontCaches();
        if (output == "-") {
            if (std::fwrite(picture.data(), 1, picture.size(), stdout) != picture.size() || std::fflush(stdout) != 0)
                fail("cannot write to standard output");
        } else {
            replaceFileAtomically(output, picture, errorPlace::kProgram);
        }
    } catch (const BasicError& e) {
        std::fprintf(stderr, "selko graph: %s\n", e.detail.c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "selko graph: %s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace selko::graph
