// `selko predict`: the command line, the station it names, the rows it
// computes and the four formats it writes them in.
// Tests: tests/test_predict.cpp (end to end through the real binary).
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "astro/astro.h"
#include "catalog/catalog.h"
#include "graph/launch.h"
#include "platform/base.h"
#include "predict/predict.h"
#include "station/stationfile.h"

namespace selko {

namespace {

const char kPredictUsage[] =
    "usage: selko predict STATION|--all [--from YYYY-MM-DD] [--to YYYY-MM-DD]\n"
    "                     [--events | --level H | --every MINUTES | --at \"YYYY-MM-DD HH:MM\" ...]\n"
    "                     [--format text|csv|json|ics] [--time local|standard|utc]\n"
    "                     [--units metric|english] [--nodal interval|year] [--today YYYY-MM-DD]\n"
    "                     [--sun-moon]   (with --events: sunrise, sunset and moon phases too)\n"
    "       selko predict STATION --format png|svg|pdf [--from DATE] [--to DATE]\n"
    "                     [--width W] [--height H] [-o FILE]   (a picture, as selko graph)\n"
    "\n"
    "  STATION        a station file name, an NOS id, or a text that names one line\n"
    "                 of STALIST.T&C in the working folder\n"
    "  --all          every station of STALIST.T&C, with a station column\n"
    "  --from, --to   the first and last day (default: today and the next seven days,\n"
    "                 at most 480 days), in the clock of --time\n"
    "  --events       highs and lows, or floods, ebbs and slack waters (the default)\n"
    "  --level H      the times the water rises or falls through H\n"
    "  --every M      the value and its rate every M minutes\n"
    "  --at T ...     value, rate and acceleration at the given times\n"
    "  --time         local: the station's clock time with daylight saving (default);\n"
    "                 standard: its local standard time; utc\n";

// A wrong command line: one line on stderr, exit 2, nothing on stdout.
struct UsageError {
    std::string message;
};

enum class Format { Text, Csv, Json, Ics };
enum class What { Events, Level, Every, At };

struct AtTime {
    CivilDate date;
    double secondsOfDay;
    std::string typed;
};

struct Request {
    std::string station;
    bool all = false;
    std::optional<CivilDate> from, to;
    What what = What::Events;
    double level = 0;
    int everyMinutes = 60;
    std::vector<AtTime> at;
    Format format = Format::Text;
    NodalConvention nodal = NodalConvention::interval;
    bool sunMoon = false;  // --sun-moon: sunrise, sunset and moon phases among the events
    TimeMode time = TimeMode::Local;
    std::optional<bool> metric;
    std::string today;
    // filled from the above
    CivilDate first{}, last{};
    double startJulianDate = 0;
    int days = 0;
};

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

CivilDate civilFromJulian(double jd) {
    DateRecord r;
    r.julianDate = jd;
    dateFromJulian(r);
    return {r.year, r.month, r.day};
}

std::optional<double> parseNumber(const std::string& s) {
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(s.c_str(), &end);
    if (*end != '\0' || errno != 0 || !std::isfinite(v)) return std::nullopt;
    return v;
}

CivilDate dateArgument(const std::string& option, const std::string& value) {
    auto d = parseIsoDate(value);
    if (!d || d->year < 1) throw UsageError{option + ": \"" + value + "\" is not a date (YYYY-MM-DD)"};
    return *d;
}

AtTime atArgument(const std::string& value) {
    const auto bad = [&value]() {
        return UsageError{"--at: \"" + value + "\" is not a date and time (YYYY-MM-DD HH:MM[:SS])"};
    };
    if (value.size() < 10) throw bad();
    auto d = parseIsoDate(value.substr(0, 10));
    if (!d || d->year < 1) throw bad();
    AtTime a{*d, 0, value};
    if (value.size() == 10) return a;
    const std::string rest = value.substr(11);
    if ((value[10] != ' ' && value[10] != 'T') || !(rest.size() == 5 || rest.size() == 8) || rest[2] != ':' ||
        (rest.size() == 8 && rest[5] != ':'))
        throw bad();
    for (size_t i = 0; i < rest.size(); ++i)
        if (i != 2 && i != 5 && (rest[i] < '0' || rest[i] > '9')) throw bad();
    const int h = std::stoi(rest.substr(0, 2)), m = std::stoi(rest.substr(3, 2));
    const int s = rest.size() == 8 ? std::stoi(rest.substr(6, 2)) : 0;
    if (h > 23 || m > 59 || s > 59) throw bad();
    a.secondsOfDay = h * 3600.0 + m * 60.0 + s;
    return a;
}

Request parseRequest(int argc, char** argv) {
    Request r;
    bool whatGiven = false;
    std::optional<std::string> nodal;
    const auto setWhat = [&](What w) {
        if (whatGiven && r.what != w) throw UsageError{"give only one of --events, --level, --every and --at"};
        whatGiven = true;
        r.what = w;
    };
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        std::optional<std::string> inlineValue;
        if (startsWith(a, "--") && a.find('=') != std::string::npos) {
            inlineValue = a.substr(a.find('=') + 1);
            a = a.substr(0, a.find('='));
        }
        const auto value = [&]() -> std::string {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= argc) throw UsageError{a + " needs a value"};
            return argv[++i];
        };
        if (a == "--all") {
            r.all = true;
        } else if (a == "--from") {
            r.from = dateArgument(a, value());
        } else if (a == "--to") {
            r.to = dateArgument(a, value());
        } else if (a == "--today") {
            r.today = value();
            if (!parseIsoDate(r.today)) throw UsageError{"--today: \"" + r.today + "\" is not a date (YYYY-MM-DD)"};
        } else if (a == "--events") {
            setWhat(What::Events);
        } else if (a == "--level") {
            setWhat(What::Level);
            const std::string v = value();
            auto n = parseNumber(v);
            if (!n) throw UsageError{"--level: \"" + v + "\" is not a number"};
            r.level = *n;
        } else if (a == "--every") {
            setWhat(What::Every);
            const std::string v = value();
            auto n = parseNumber(v);
            if (!n || *n != std::floor(*n) || *n < 1 || *n > 1440)
                throw UsageError{"--every: \"" + v + "\" is not a whole number of minutes from 1 to 1440"};
            r.everyMinutes = static_cast<int>(*n);
        } else if (a == "--at") {
            setWhat(What::At);
            r.at.push_back(atArgument(value()));
            // more times may follow, up to the next option
            while (!inlineValue && i + 1 < argc && !startsWith(argv[i + 1], "--"))
                r.at.push_back(atArgument(argv[++i]));
        } else if (a == "--sun-moon") {
            r.sunMoon = true;
        } else if (a == "--format") {
            const std::string v = value();
            if (v == "text")
                r.format = Format::Text;
            else if (v == "csv")
                r.format = Format::Csv;
            else if (v == "json")
                r.format = Format::Json;
            else if (v == "ics")
                r.format = Format::Ics;
            else
                throw UsageError{"--format: \"" + v + "\" is not text, csv, json, ics, png, svg or pdf"};
        } else if (a == "--time") {
            const std::string v = value();
            if (v == "local")
                r.time = TimeMode::Local;
            else if (v == "standard")
                r.time = TimeMode::Standard;
            else if (v == "utc")
                r.time = TimeMode::Utc;
            else
                throw UsageError{"--time: \"" + v + "\" is not local, standard or utc"};
        } else if (a == "--units") {
            const std::string v = value();
            if (v == "metric")
                r.metric = true;
            else if (v == "english")
                r.metric = false;
            else
                throw UsageError{"--units: \"" + v + "\" is not metric or english"};
        } else if (a == "--nodal") {
            nodal = value();
            if (*nodal != "interval" && *nodal != "year")
                throw UsageError{"--nodal: \"" + *nodal + "\" is not interval or year"};
        } else if (startsWith(a, "-") && a != "-") {
            throw UsageError{"unknown option " + a};
        } else if (r.station.empty() && !r.all) {
            r.station = a;
        } else {
            throw UsageError{"unexpected argument \"" + a + "\""};
        }
    }
    if (r.all && !r.station.empty()) throw UsageError{"give a station or --all, not both"};
    if (!r.all && r.station.empty()) throw UsageError{"name a station (or --all)"};
    if (nodal && *nodal == "year") r.nodal = NodalConvention::year;
    if (r.sunMoon && r.what != What::Events) throw UsageError{"--sun-moon goes with --events only"};
    if (r.format == Format::Ics && (r.what == What::Every || r.what == What::At))
        throw UsageError{"--format ics holds events only (--events or --level)"};

    // The interval: today and the next seven days unless given.
    const std::string todayText = systemDateText(r.today);  // MM-DD-YYYY
    const CivilDate today{std::stoi(todayText.substr(6, 4)), std::stoi(todayText.substr(0, 2)),
                          std::stoi(todayText.substr(3, 2))};
    r.first = r.from.value_or(today);
    if (r.to)
        r.last = *r.to;
    else
        r.last = civilFromJulian(julianDateOf(r.first) + 6);
    r.startJulianDate = julianDateOf(r.first);
    const double span = julianDateOf(r.last) - r.startJulianDate + 1;
    if (span < 1) throw UsageError{"--to is before --from"};
    if (span > 480) throw UsageError{"the interval is longer than 480 days"};
    r.days = static_cast<int>(span);
    return r;
}

// ---------------------------------------------------------------------------
// Stations.

struct Loaded {
    Station station;
    std::string error;
};

Loaded loadStationFile(const std::string& name) {
    Loaded l;
    auto path = findFile(name);
    std::optional<std::string> bytes;
    if (path) bytes = readFileBytes(*path);
    if (!bytes) {
        l.error = "cannot read the station file " + name;
        return l;
    }
    try {
        l.station = readStationData(*bytes, upperCase(name));
    } catch (const BasicError& e) {
        l.error = e.detail;
    }
    return l;
}

std::string stem(const std::string& fileName) { return upperCase(fileName.substr(0, fileName.find('.'))); }

Station resolveStation(const std::string& wanted) {
    const bool plainName = wanted.find('/') == std::string::npos;
    if (plainName && findFile(wanted)) {
        Loaded l = loadStationFile(wanted);
        if (!l.error.empty()) throw UsageError{l.error};
        return l.station;
    }
    auto list = readStationList();
    if (!list) throw UsageError{"no station file " + wanted + " and no station list STALIST.T&C in this folder"};
    std::vector<size_t> hits;
    for (size_t i = 0; i < list->size(); ++i)
        if (!(*list)[i].fileName.empty() &&
            (stem((*list)[i].fileName) == upperCase(wanted) || upperCase((*list)[i].fileName) == upperCase(wanted)))
            hits.push_back(i);
    if (hits.empty()) hits = findStations(*list, wanted);
    if (hits.empty()) throw UsageError{"unknown station \"" + wanted + "\": no file and no line of STALIST.T&C"};
    if (hits.size() > 1) {
        std::string m = "\"" + wanted + "\" names " + std::to_string(hits.size()) + " stations of STALIST.T&C:";
        for (size_t i : hits) m += "\n  " + cp437ToUtf8((*list)[i].line);
        throw UsageError{m};
    }
    const ListedStation& s = (*list)[hits.front()];
    if (s.fileName.empty()) throw UsageError{"the line of STALIST.T&C for \"" + wanted + "\" names no file"};
    Loaded l = loadStationFile(s.fileName);
    if (!l.error.empty()) throw UsageError{l.error};
    return l.station;
}

// The station's heights in the unit system asked for (menu I's conversion);
// currents stay in knots.
void applyUnits(Station& s, std::optional<bool> metric) {
    if (!metric || !s.isTide()) return;
    const bool isMetric = firstLetter(s.unitSystem) == "M";
    if (isMetric != *metric) toggleTideUnits(s);
}

// ---------------------------------------------------------------------------
// Rows and formats.

struct Units {
    std::string value, rate, acceleration, quantity;
};

Units unitsOf(const Station& s) {
    std::string u = !s.isTide() ? "kn" : (firstLetter(s.unitSystem) == "M" ? "m" : "ft");
    return {u, u + "/h", u + "/h^2", s.isTide() ? "heights" : "currents"};
}

const char* eventToken(EventKind k) {
    switch (k) {
        case EventKind::High: return "high";
        case EventKind::Low: return "low";
        case EventKind::MaxFlood: return "max_flood";
        case EventKind::MaxEbb: return "max_ebb";
        case EventKind::MinFlood: return "min_flood";
        case EventKind::MinEbb: return "min_ebb";
        case EventKind::SlackBeforeFlood: return "slack_before_flood";
        case EventKind::SlackBeforeEbb: return "slack_before_ebb";
        case EventKind::Rising: return "rising";
        case EventKind::Falling: return "falling";
        case EventKind::Sunrise: return "sunrise";
        case EventKind::Sunset: return "sunset";
        case EventKind::NewMoon: return "new_moon";
        case EventKind::FirstQuarter: return "first_quarter";
        case EventKind::FullMoon: return "full_moon";
        case EventKind::LastQuarter: return "last_quarter";
    }
    return "";
}

const char* eventWords(EventKind k) {
    switch (k) {
        case EventKind::High: return "High";
        case EventKind::Low: return "Low";
        case EventKind::MaxFlood: return "Max flood";
        case EventKind::MaxEbb: return "Max ebb";
        case EventKind::MinFlood: return "Min flood";
        case EventKind::MinEbb: return "Min ebb";
        case EventKind::SlackBeforeFlood: return "Slack, flood begins";
        case EventKind::SlackBeforeEbb: return "Slack, ebb begins";
        case EventKind::Rising: return "Rising through";
        case EventKind::Falling: return "Falling through";
        case EventKind::Sunrise: return "Sunrise";
        case EventKind::Sunset: return "Sunset";
        case EventKind::NewMoon: return "New moon";
        case EventKind::FirstQuarter: return "First quarter";
        case EventKind::FullMoon: return "Full moon";
        case EventKind::LastQuarter: return "Last quarter";
    }
    return "";
}

// One row of output: an event, or a value of a series or of a given time.
struct Row {
    long long second;  // after 0 h standard time of the first day
    std::optional<EventKind> kind;
    Evaluation at;
};

// The station's name without the position and file name that its line
// also holds ("BOSTON, MA").
std::string csvField(const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string q = "\"";
    for (char c : s) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

std::string fixed(double v, int decimals) {
    // to_chars with a precision writes what printf's %.*f writes (the
    // correctly rounded decimal of the binary value), without a locale.
    char buf[400];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    if (r.ec != std::errc{}) return std::to_string(v);
    std::string_view text(buf, static_cast<size_t>(r.ptr - buf));
    // no "-0.000"
    if (text.size() > 1 && text[0] == '-' && text.find_first_not_of("-0.") == std::string_view::npos)
        text.remove_prefix(1);
    return std::string(text);
}

// iCalendar text: backslash, semicolon, comma and newline escaped (RFC 5545
// 3.3.11), lines folded at 75 octets, CRLF ends.
std::string icsEscape(const std::string& s) {
    std::string o;
    for (char c : s) {
        if (c == '\\' || c == ';' || c == ',') o += '\\';
        if (c == '\n') {
            o += "\\n";
            continue;
        }
        o += c;
    }
    return o;
}

std::string icsLine(const std::string& line) {
    std::string o;
    size_t pos = 0, limit = 75;
    while (line.size() - pos > limit) {
        size_t cut = pos + limit;
        // never inside a UTF-8 sequence
        while (cut > pos && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        o += line.substr(pos, cut - pos) + "\r\n ";
        pos = cut;
        limit = 74;  // the continuation's leading blank counts
    }
    return o + line.substr(pos) + "\r\n";
}

struct Output {
    std::string body;    // rows in the chosen format
    std::string notice;  // for stderr
    size_t rows = 0;
};

std::string dtstamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &utc);
    return buf;
}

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
        rows.push_back({minute * 60, kinds[static_cast<int>(e.kind)], {0, 0, 0}});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.second < b.second; });
}

Output renderStation(const Request& r, Station station, const std::string& stamp) {
    Output out;
    applyUnits(station, r.metric);
    const Predictor p(station, r.startJulianDate, r.days, r.nodal);
    const StationClock clock(station, r.time, r.startJulianDate, out.notice);
    const double from = clock.hoursOfMidnight(r.first);
    const double to = clock.hoursOfMidnight(civilFromJulian(julianDateOf(r.last) + 1));
    const long long fromSecond = static_cast<long long>(std::ceil(from * 3600 - 1e-6));
    const long long toSecond = static_cast<long long>(std::ceil(to * 3600 - 1e-6));

    std::vector<Row> rows;
    if (r.what == What::Events || r.what == What::Level) {
        const std::vector<Event> extremes = findExtremes(p, from, to);
        if (r.what == What::Events) {
            long long lineDay = 0;
            for (const Event& e : extremes) {
                rows.push_back({listedMinute(e.time, lineDay) * 60, e.kind, {e.value, 0, 0}});
            }
        }
        const bool slack = r.what == What::Events && !station.isTide();
        if (slack || r.what == What::Level) {
            for (const Event& e : findCrossings(p, extremes, r.what == What::Level ? r.level : 0, from, to, slack)) {
                long long lineDay = e.time >= 0 ? static_cast<long long>(e.time / 24) : 0;
                rows.push_back({listedMinute(e.time, lineDay) * 60, e.kind, {e.value, 0, 0}});
            }
            std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.second < b.second; });
        }
        if (r.sunMoon) addSkyEvents(station, clock, fromSecond, toSecond, rows, out.notice);
        std::erase_if(rows, [&](const Row& x) { return x.second < fromSecond || x.second >= toSecond; });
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
    out.rows = rows.size();

    const Units units = unitsOf(station);
    const std::string id = station.dataFileName;
    const std::string name = station.name;
    const bool events = r.what == What::Events || r.what == What::Level;
    std::string& b = out.body;
    const std::string csvLead = csvField(id) + "," + csvField(name) + ",";
    char buf[256];
    for (const Row& row : rows) {
        const StationClock::Stamp s = clock.stamp(row.second);
        switch (r.format) {
            case Format::Text: {
                const std::string lead = r.all ? id + std::string(id.size() < 13 ? 13 - id.size() : 1, ' ') : "";
                if (events) {
                    if (isSkyEvent(*row.kind))
                        std::snprintf(buf, sizeof buf, "%s  %s\n", s.text.c_str(), eventWords(*row.kind));
                    else
                        std::snprintf(buf, sizeof buf, "%s  %-19s %7s %s\n", s.text.c_str(), eventWords(*row.kind),
                                      fixed(row.at.value, units.value == "ft" ? 1 : 2).c_str(), units.value.c_str());
                } else if (r.what == What::Every) {
                    std::snprintf(buf, sizeof buf, "%s  %7s %-2s %8s %s\n", s.text.c_str(),
                                  fixed(row.at.value, 2).c_str(), units.value.c_str(), fixed(row.at.rate, 3).c_str(),
                                  units.rate.c_str());
                } else {
                    std::snprintf(buf, sizeof buf, "%s  %7s %-2s %8s %-4s %8s %s\n", s.text.c_str(),
                                  fixed(row.at.value, 2).c_str(), units.value.c_str(), fixed(row.at.rate, 3).c_str(),
                                  units.rate.c_str(), fixed(row.at.acceleration, 3).c_str(),
                                  units.acceleration.c_str());
                }
                b += lead + buf;
                break;
            }
            case Format::Csv: {
                b += csvLead;
                b += s.iso;
                b += ',';
                if (events && isSkyEvent(*row.kind))
                    b += std::string(eventToken(*row.kind)) + ",,";
                else if (events)
                    b += std::string(eventToken(*row.kind)) + "," + fixed(row.at.value, 3) + "," + units.value;
                else if (r.what == What::Every)
                    b += fixed(row.at.value, 3) + "," + fixed(row.at.rate, 3) + "," + units.value + "," + units.rate;
                else
                    b += fixed(row.at.value, 3) + "," + fixed(row.at.rate, 3) + "," + fixed(row.at.acceleration, 4) +
                         "," + units.value + "," + units.rate + "," + units.acceleration;
                b += "\r\n";
                break;
            }
            case Format::Json: {
                nlohmann::ordered_json j;
                j["station"] = id;
                j["name"] = name;
                j["time"] = s.iso;
                if (events) j["event"] = eventToken(*row.kind);
                if (!events || !isSkyEvent(*row.kind)) {
                    j["value"] = row.at.value;
                    j["unit"] = units.value;
                }
                if (!events) {
                    j["rate"] = row.at.rate;
                    j["rateUnit"] = units.rate;
                }
                if (r.what == What::At) {
                    j["acceleration"] = row.at.acceleration;
                    j["accelerationUnit"] = units.acceleration;
                }
                if (!b.empty()) b += ",\n";
                b += "  " + j.dump();
                break;
            }
            case Format::Ics: {
                const std::string what = eventWords(*row.kind);
                const std::string value = fixed(row.at.value, units.value == "ft" ? 1 : 2) + " " + units.value;
                std::string summary = what + " " + value;
                if (r.what == What::Level) summary = what + " " + fixed(r.level, 2) + " " + units.value;
                if (isSkyEvent(*row.kind)) summary = what;
                b += icsLine("BEGIN:VEVENT");
                b += icsLine("UID:" + stem(id) + "-" + std::string(eventToken(*row.kind)) + "-" + s.ics + "@selko");
                b += icsLine("DTSTAMP:" + stamp);
                b += icsLine("DTSTART:" + s.ics);
                b += icsLine("SUMMARY:" + icsEscape(summary + " - " + name));
                b += icsLine("DESCRIPTION:" + icsEscape(isSkyEvent(*row.kind)
                                                            ? what + " at " + name + ": " + s.text
                                                            : what + " at " + name + ": " + value + " at " + s.text));
                b += icsLine("TRANSP:TRANSPARENT");
                b += icsLine("END:VEVENT");
                break;
            }
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Writing: every failure of standard output (a closed pipe, a full disk)
// makes the exit status non-zero.

class Writer {
public:
    bool write(const std::string& s) {
        if (failed_ || s.empty()) return !failed_;
        if (std::fwrite(s.data(), 1, s.size(), stdout) != s.size()) fail();
        return !failed_;
    }
    bool finish() {
        if (!failed_ && std::fflush(stdout) != 0) fail();
        return !failed_;
    }
    bool failed() const { return failed_; }

private:
    void fail() {
        if (!failed_) std::fprintf(stderr, "selko predict: cannot write the output: %s\n", std::strerror(errno));
        failed_ = true;
    }
    bool failed_ = false;
};

std::string textHead(const Request& r, const Station& s, const StationClock& clock) {
    const Units u = unitsOf(s);
    std::string when;
    switch (clock.mode()) {
        case TimeMode::Local: when = "local time (" + clock.zoneName() + ")"; break;
        case TimeMode::Standard:
            when = clock.zoneKnown() ? "local standard time (" + clock.zoneName() + " without daylight saving)"
                                     : "local standard time";
            break;
        case TimeMode::Utc: when = "UTC"; break;
    }
    char dates[64];
    std::snprintf(dates, sizeof dates, "%04d-%02d-%02d to %04d-%02d-%02d", r.first.year, r.first.month, r.first.day,
                  r.last.year, r.last.month, r.last.day);
    std::string head =
        cp437ToUtf8(s.stationName) + "\n" + dates + ", times in " + when + ", " + u.quantity + " in " + u.value + "\n";
    if (r.what == What::Level) head += "Level " + fixed(r.level, 2) + " " + u.value + "\n";
    return head + "\n";
}

std::string csvHead(const Request& r) {
    if (r.what == What::Every) return "station,name,time,value,rate,unit,rate_unit\r\n";
    if (r.what == What::At) return "station,name,time,value,rate,acceleration,unit,rate_unit,acceleration_unit\r\n";
    return "station,name,time,event,value,unit\r\n";
}

int runAll(const Request& r, Writer& out, const std::string& stamp) {
    auto list = readStationList();
    if (!list) throw UsageError{"no station list STALIST.T&C in this folder"};
    std::vector<std::string> files;
    for (const ListedStation& s : *list)
        if (!s.fileName.empty()) files.push_back(s.fileName);
    if (files.empty()) throw UsageError{"STALIST.T&C names no station files"};

    int status = 0;
    bool anyRows = false;
    // Batches in list order, each computed on two threads and written in
    // order: the output is the same as one thread's, and memory stays bounded.
    constexpr size_t kBatch = 64;
    for (size_t begin = 0; begin < files.size() && !out.failed(); begin += kBatch) {
        const size_t end = std::min(files.size(), begin + kBatch);
        std::vector<Output> results(end - begin);
        std::vector<std::string> errors(end - begin);
        std::atomic<size_t> next{begin};
        const auto work = [&]() {
            for (size_t i = next++; i < end; i = next++) {
                Loaded l = loadStationFile(files[i]);
                if (!l.error.empty()) {
                    errors[i - begin] = l.error;
                    continue;
                }
                try {
                    results[i - begin] = renderStation(r, l.station, stamp);
                } catch (const UsageError& e) {
                    errors[i - begin] = e.message;
                }
            }
        };
        std::thread helper(work);
        work();
        helper.join();
        for (size_t i = 0; i < results.size(); ++i) {
            if (!errors[i].empty()) {
                std::fprintf(stderr, "selko predict: %s: left out: %s\n", files[begin + i].c_str(), errors[i].c_str());
                status = 1;
                continue;
            }
            if (!results[i].notice.empty()) std::fprintf(stderr, "selko predict: %s\n", results[i].notice.c_str());
            if (r.format == Format::Json && anyRows && !results[i].body.empty()) out.write(",\n");
            if (!results[i].body.empty()) anyRows = true;
            out.write(results[i].body);
        }
    }
    if (r.format == Format::Json) out.write(anyRows ? "\n]\n" : "]\n");
    return status;
}

}  // namespace

std::string eventsCsv(const Station& station, const CivilDate& first, int days, TimeMode time) {
    Request r;
    r.format = Format::Csv;
    r.time = time;
    r.first = first;
    r.startJulianDate = julianDateOf(first);
    r.last = civilFromJulian(r.startJulianDate + days - 1);
    r.days = days;
    return renderStation(r, station, "").body;
}

namespace {

// Whether the command line asks for a picture (--format png, svg or pdf).
bool isPictureRequest(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
        std::string v;
        if (std::strcmp(argv[i], "--format") == 0 && i + 1 < argc)
            v = argv[i + 1];
        else if (std::strncmp(argv[i], "--format=", 9) == 0)
            v = argv[i] + 9;
        if (v == "png" || v == "svg" || v == "pdf") return true;
    }
    return false;
}

}  // namespace

int runPredict(int argc, char** argv) {
    // A closed pipe is a failed write (EPIPE), reported and counted, not a
    // silent death by signal.
    std::signal(SIGPIPE, SIG_IGN);
    Writer out;
    int status = 0;
    try {
        if (argc >= 1 && (std::strcmp(argv[0], "--help") == 0 || std::strcmp(argv[0], "-h") == 0)) {
            out.write(kPredictUsage);
            return out.finish() ? 0 : 1;
        }
        // Pictures: `selko predict STATION --format png|svg|pdf` draws what
        // `selko graph` draws, the station found as for the other formats.
        if (argc >= 1 && argv[0][0] != '-' && isPictureRequest(argc, argv)) {
            const Station station = resolveStation(argv[0]);
            std::vector<std::string> args(argv + 1, argv + argc);
            args.insert(args.begin(), station.dataFileName);
            std::vector<char*> graphArgv;
            for (std::string& a : args) graphArgv.push_back(a.data());
            return graph::runGraphProgram(static_cast<int>(graphArgv.size()), graphArgv.data());
        }
        const Request r = parseRequest(argc, argv);
        const std::string stamp = dtstamp();
        if (r.all) {
            // Everything that can be refused is refused before the first byte.
            if (!readStationList()) throw UsageError{"no station list STALIST.T&C in this folder"};
            if (r.format == Format::Csv) out.write(csvHead(r));
            if (r.format == Format::Json) out.write("[\n");
            if (r.format == Format::Ics)
                out.write(icsLine("BEGIN:VCALENDAR") + icsLine("VERSION:2.0") +
                          icsLine("PRODID:-//SELKO//selko predict//EN") + icsLine("CALSCALE:GREGORIAN"));
            status = runAll(r, out, stamp);
            if (r.format == Format::Ics) out.write(icsLine("END:VCALENDAR"));
        } else {
            Station station = resolveStation(r.station);
            Output o = renderStation(r, station, stamp);
            if (!o.notice.empty()) std::fprintf(stderr, "selko predict: %s\n", o.notice.c_str());
            switch (r.format) {
                case Format::Text: {
                    applyUnits(station, r.metric);
                    std::string ignored;
                    const StationClock clock(station, r.time, r.startJulianDate, ignored);
                    out.write(textHead(r, station, clock));
                    out.write(o.body);
                    break;
                }
                case Format::Csv: out.write(csvHead(r) + o.body); break;
                case Format::Json: out.write("[\n" + o.body + (o.body.empty() ? "]\n" : "\n]\n")); break;
                case Format::Ics: {
                    const std::string name = station.name;
                    out.write(icsLine("BEGIN:VCALENDAR") + icsLine("VERSION:2.0") +
                              icsLine("PRODID:-//SELKO//selko predict//EN") + icsLine("CALSCALE:GREGORIAN") +
                              icsLine("X-WR-CALNAME:" + icsEscape("Tides - " + name)) + o.body +
                              icsLine("END:VCALENDAR"));
                    break;
                }
            }
        }
    } catch (const UsageError& e) {
        std::fprintf(stderr, "selko predict: %s\n", e.message.c_str());
        return 2;
    }
    if (!out.finish()) return 1;
    return status;
}

}  // namespace selko
