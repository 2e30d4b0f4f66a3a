// `selko graph`: a station file and an interval made into a picture. The
// station is read with the dialogue's loader, the curve comes from the
// engine core, the highs and lows from the highs-and-lows table's own search
// (so the picture marks the same events as menu A), slack water from a
// bisection of the value, nights and moon phases from astro/.
//
// The clock is the station's local standard time, as in the dialogue. Its
// offset from UTC (needed for sun and moon only) comes from an optional
// line 42 "TZ=<IANA name>" (the zone's standard offset at the interval's
// start), else from the longitude on the station line: -round(longitude/15)
// hours west. The title says which.
#include <date/tz.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "SELKOX/selkox.h"
#include "graph/graph.h"

namespace selko::graph {
namespace {

using namespace std::chrono;

// ---- what the graph uses of a station ------------------------------------
// Everything this command reads of the loaded station passes through here.
struct GraphStation {
    std::string stationLine;  // the station file's name line, CP437
    bool metric = false;
    bool current = false;
    double Z0 = 0;
};

GraphStation graphStationFromState() {
    GraphStation g;
    g.stationLine = state.station.stationName;
    g.metric = firstLetter(state.station.unitSystem) == "M";
    g.current = state.station.KTIDTYP != 0;
    g.Z0 = state.station.Z0;
    return g;
}

// " DD°MM.M'N DDD°MM.M'W" at positions 41-61 of the station line (° is
// 0xF8). Returns nullopt when the line holds no position of that form.
std::optional<astro::GeoPosition> positionFromStationLine(const std::string& line, std::string* text) {
    const auto p = positionInStationLine(line);
    if (!p) return std::nullopt;
    astro::GeoPosition g;
    g.latitude = p->first;
    g.longitude = p->second;
    if (text) {
        const std::string t = line.substr(40, 21);
        *text = cp437ToUtf8(t.substr(t.find_first_not_of(' ')));
    }
    return g;
}

std::string offsetText(int minutes) {
    char b[24];
    std::snprintf(b, sizeof b, "UTC%s%02d:%02d", minutes < 0 ? "\u2212" : "+", std::abs(minutes) / 60,
                  std::abs(minutes) % 60);
    return b;
}

std::string trimmedName(const std::string& line) {
    std::string name = line.substr(0, std::min<size_t>(line.size(), 40));
    while (!name.empty() && (name.back() == '-' || name.back() == ' ')) name.pop_back();
    return cp437ToUtf8(name.empty() ? line : name);
}

DateRecord dateRecordOf(sys_days d) {
    const year_month_day ymd(d);
    DateRecord r;
    r.year = static_cast<int16_t>(static_cast<int>(ymd.year()));
    r.month = static_cast<int16_t>(static_cast<unsigned>(ymd.month()));
    r.day = static_cast<int16_t>(static_cast<unsigned>(ymd.day()));
    julianFromDate(r);
    return r;
}

// The highs-and-lows table's search over [0, endHours]; the value and the
// sign of the acceleration at each extreme tell its kind.
void addExtremes(GraphInput& g, bool current, double startMinute, double endHours) {
    double t = 0;
    evaluateHeight(t);
    double previousRate = state.heightResult[2];
    while (t < endHours && findNextExtreme(t, previousRate, endHours)) {
        if (t > endHours) break;
        const double v = state.heightResult[1];
        const bool high = state.heightResult[3] < 0;
        TideEventKind kind = high ? TideEventKind::High : TideEventKind::Low;
        if (current && high && v > 0) kind = TideEventKind::Flood;
        if (current && !high && v < 0) kind = TideEventKind::Ebb;
        g.events.push_back({kind, startMinute + t * 60, v});
    }
}

// Slack water: the zero crossings of the current, each bracketed on a
// quarter-hour grid and bisected to a second.
void addSlackWater(GraphInput& g, double startMinute, double endHours) {
    constexpr double kScan = 0.25, kSecond = 1.0 / 3600;
    auto value = [](double t) {
        evaluateHeight(t);
        return state.heightResult[1];
    };
    double a = 0, va = value(0);
    std::vector<TideEvent> slacks;
    for (double b = kScan; b <= endHours + 1e-9; b += kScan) {
        const double vb = value(b);
        if ((va < 0) != (vb < 0) && va != 0) {
            double lo = a, hi = b;
            while (hi - lo > kSecond) {
                const double mid = (lo + hi) / 2;
                ((value(mid) < 0) == (va < 0) ? lo : hi) = mid;
            }
            slacks.push_back({TideEventKind::Slack, startMinute + (lo + hi) / 2 * 60, 0});
        }
        a = b, va = vb;
    }
    g.events.insert(g.events.end(), slacks.begin(), slacks.end());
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
    // A night runs from a sunset to the next sunrise; before the first event
    // it is night when that event is a sunrise.
    bool inNight = sun.front().kind == astro::EventKind::Sunrise;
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
    if (!bytes) fail("cannot read station file " + request.stationFile);
    if (request.to < request.from) fail("the last day comes before the first");

    readConstantTables();
    try {
        state.station = readStationData(*bytes, fileName);
    } catch (const BasicError& e) {
        fail(e.detail);
    }
    const GraphStation station = graphStationFromState();

    StationGraph sg;
    GraphInput& g = sg.input;
    std::string positionText;
    sg.position = positionFromStationLine(station.stationLine, &positionText);
    g.title = trimmedName(station.stationLine);
    g.current = station.current;
    g.quantity = station.current ? "Current (flood +, ebb \u2212)" : "Height above chart datum";
    g.unitsWord = station.current ? "knots" : (station.metric ? "m" : "ft");
    g.valueDecimals = station.metric ? 2 : 1;
    if (!station.current) g.meanLevel = station.Z0;

    // The clock's offset from UTC.
    if (const auto zoneName = std::optional<std::string>(state.station.timeZone); !zoneName->empty()) {
        const date::time_zone* zone = nullptr;
        try {
            zone = date::locate_zone(*zoneName);
        } catch (const std::exception&) {
            fail("station file " + request.stationFile + ": unknown time zone \"" + *zoneName + "\" on line 42");
        }
        // The system's zone files tell summer time only by a flag (save is
        // then 1 minute, not the hour), so the standard offset is read from
        // the next period without summer time.
        auto info = zone->get_info(sys_days(request.from));
        for (int i = 0; i < 4 && info.save != minutes(0); ++i) info = zone->get_info(info.end);
        sg.utcOffsetMinutes = static_cast<int>(duration_cast<minutes>(info.offset).count());
        g.timeZoneLabel = "local standard time " + offsetText(sg.utcOffsetMinutes) + " (" + *zoneName + ")";
    } else if (sg.position) {
        sg.utcOffsetMinutes = static_cast<int>(std::lround(sg.position->longitude / 15)) * 60;
        g.timeZoneLabel = "local standard time " + offsetText(sg.utcOffsetMinutes) + " (from the longitude " +
                          positionText.substr(positionText.find(' ') + 1) + ")";
    } else {
        g.timeZoneLabel = "local standard time (UTC offset unknown: no sun, no moon)";
    }
    g.notice = "Predicted by SELKO from the harmonic constants in " + fileName +
               ". Not for navigation: use official tide tables and charts.";

    // The engine over the interval, as the dialogue sets it up for menu A.
    state.startDate = dateRecordOf(request.from);
    state.endDate = dateRecordOf(request.to + days(1));
    state.midJD = (state.startDate.julianDate + state.endDate.julianDate) / 2;
    computeAstronomicalElementsCore(state.elementCoefficients, state.startDate.julianDate, state.midJD, state.astro);
    computeConstituentFactorsCore(state.astro, state.station.stationAmplitude, state.station.stationEpoch,
                                  state.station.KTIDTYP, state.factors);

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
        evaluateHeight(t);
        g.samples.push_back({g.fromMinute + t * 60, state.heightResult[1]});
    }
    addExtremes(g, station.current, g.fromMinute, endHours);
    if (station.current) addSlackWater(g, g.fromMinute, endHours);
    if (sg.position || !state.station.timeZone.empty()) addSunAndMoon(sg);
    return sg;
}

namespace {

const char kGraphUsage[] =
    "usage: selko graph STATION [--from YYYY-MM-DD] [--to YYYY-MM-DD]\n"
    "                   [--format png|svg|pdf] [--width W] [--height H] [-o FILE]\n"
    "\n"
    "  STATION    a station file in the working folder\n"
    "  --from     first day (default today), --to last day (default six days later);\n"
    "             at most 366 days, in the station's local standard time\n"
    "  --format   png, svg or pdf (default: from the -o name, else png)\n"
    "  --width, --height  size in pixels (points for svg/pdf), 200 to 8000;\n"
    "             default 1200 x 600\n"
    "  -o FILE    where to write (default STATION's name with the format's\n"
    "             extension; - for standard output)\n";

std::optional<sys_days> parseDay(const std::string& s) {
    int y = 0;
    unsigned m = 0, d = 0;
    char tail = 0;
    if (s.size() != 10 || std::sscanf(s.c_str(), "%4d-%2u-%2u%c", &y, &m, &d, &tail) != 3) return std::nullopt;
    const year_month_day ymd{year(y), month(m), day(d)};
    if (!ymd.ok()) return std::nullopt;
    return sys_days(ymd);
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
        const StationGraph sg = makeStationGraph({station, *from, *to});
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
