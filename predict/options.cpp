// `selko predict`'s command line. Tests: tests/test_predict.cpp (PredictErrors
// for the messages, PredictFormats and PredictClock for what is asked).
#include "predict/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "platform/base.h"

namespace selko::predict {

const char kUsage[] =
    "usage: selko predict STATION|--all [--from YYYY-MM-DD] [--to YYYY-MM-DD]\n"
    "                     [--events | --level H | --every MINUTES | --at \"YYYY-MM-DD HH:MM\" ...]\n"
    "                     [--format text|csv|json|ics] [--time local|standard|utc]\n"
    "                     [--units metric|english] [--nodal interval|year] [--today YYYY-MM-DD]\n"
    "                     [--kind tide|current]\n"
    "                     [--sun-moon]   (with --events: sunrise, sunset and moon phases too)\n"
    "       selko predict STATION --format png|svg|pdf [--from DATE] [--to DATE]\n"
    "                     [--width W] [--height H] [-o FILE] [--time T] [--units U]\n"
    "                     [--sun-moon] [--nodal N]   (a picture, as selko graph)\n"
    "\n"
    "  STATION        a station file name, an id (NOS, TICON, the database's), or\n"
    "                 a text that names one station of STALIST.T&C (its name first)\n"
    "  --kind K       tide or current: only stations of that kind answer to a name\n"
    "  --units U      metric (metres, meters, m) or english (feet, ft)\n"
    "  --all          every station of STALIST.T&C, with a station column\n"
    "  --from, --to   the first and last day (default: today and the next seven days,\n"
    "                 at most 480 days), in the clock of --time\n"
    "  --events       highs and lows, or floods, ebbs and slack waters (the default)\n"
    "  --level H      the times the water rises or falls through H\n"
    "  --every M      the value and its rate every M minutes\n"
    "  --at T ...     value, rate and acceleration at the given times\n"
    "  --time         local: the station's clock time with daylight saving (default);\n"
    "                 standard: its local standard time; utc\n"
    "  --nodal        year: node factors and equilibrium arguments per calendar year,\n"
    "                 as the official tables take them (default); interval: one set for\n"
    "                 the whole interval, as the dialogue takes them\n";

namespace {

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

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

// The value of an option that takes one of a few words; `words` lists
// them for the message.
template <class T>
T oneOf(const std::string& option, const std::string& value,
        std::initializer_list<std::pair<std::string_view, T>> choices, const char* words) {
    for (const auto& [word, choice] : choices)
        if (value == word) return choice;
    throw UsageError{option + ": \"" + value + "\" is not " + words};
}

}  // namespace

CivilDate civilFromJulian(double jd) {
    DateRecord r;
    r.julianDate = jd;
    dateFromJulian(r);
    return {r.year, r.month, r.day};
}

Request parseRequest(int argc, char** argv) {
    Request r;
    bool whatGiven = false;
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
            auto n = parseDecimal(v);
            if (!n) throw UsageError{"--level: \"" + v + "\" is not a number"};
            r.level = *n;
        } else if (a == "--every") {
            setWhat(What::Every);
            const std::string v = value();
            auto n = parseDecimal(v);
            if (!n || v.find('.') != std::string::npos || *n < 1 || *n > 1440)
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
            const std::string v = inlineValue ? *inlineValue : (i + 1 < argc ? argv[i + 1] : "");
            // Pictures of one station are drawn before the options get here.
            if (v == "png" || v == "svg" || v == "pdf")
                throw UsageError{"--format " + v + ": a picture shows one station; name it instead of --all, or " +
                                 "choose --format text, csv, json or ics"};
            r.format = oneOf<Format>(
                a, value(),
                {{"text", Format::Text}, {"csv", Format::Csv}, {"json", Format::Json}, {"ics", Format::Ics}},
                "text, csv, json, ics, png, svg or pdf");
        } else if (a == "--time") {
            const std::string v = value();
            const auto mode = parseTimeMode(v);
            if (!mode) throw UsageError{a + ": \"" + v + "\" is not local, standard or utc"};
            r.time = *mode;
        } else if (a == "--units") {
            const std::string v = value();
            r.metric = parseUnitsWord(v);
            if (!r.metric)
                throw UsageError{a + ": \"" + v + "\" is not metric (metres, meters, m) or english (feet, ft)"};
        } else if (a == "--kind") {
            r.current = oneOf<bool>(a, value(), {{"tide", false}, {"current", true}}, "tide or current");
        } else if (a == "--nodal") {
            r.nodal = oneOf<NodalConvention>(a, value(),
                                             {{"interval", NodalConvention::interval}, {"year", NodalConvention::year}},
                                             "interval or year");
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

}  // namespace selko::predict
