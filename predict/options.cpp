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
#include "station/predictor.h"

namespace selko::predict {

namespace {

// parseIsoDate checks the shape and the calendar, so 2023-02-29 is refused there, but it lets year
// 0 through; the year test here closes that gap.
CivilDate dateArgument(const std::string& option, const std::string& value) {
    auto d = parseIsoDate(value);
    if (!d || d->year < 1) throw UsageError{cli::wrongValue(option, value, cli::kDateWords)};
    return *d;
}

// A bare date means 0 h of that day; otherwise one space or T and then HH:MM or HH:MM:SS must
// follow. The text is kept as typed because computeRows quotes it when the clock skips that time
// or it lies too far from the interval.
AtTime atArgument(const std::string& value) {
    const auto bad = [&value]() {
        return UsageError{"--at: \"" + value + "\" is not a date and time (YYYY-MM-DD HH:MM[:SS])"};
    };
    if (value.size() < 10) throw bad();
    auto d = parseIsoDate(value.substr(0, 10));
    if (!d || d->year < 1) throw bad();
    AtTime a{*d, 0, value};
    if (value.size() == 10) return a;
    // At least 11 characters are left at this point, so substr cannot throw. With exactly 11, rest
    // is empty, and the size test below must come before rest[2] is read.
    const std::string rest = value.substr(11);
    if ((value[10] != ' ' && value[10] != 'T') || !(rest.size() == 5 || rest.size() == 8) || rest[2] != ':' ||
        (rest.size() == 8 && rest[5] != ':'))
        throw bad();
    // Digits are checked before std::stoi, which would accept a sign or leading blank and throw
    // exceptions of its own.
    for (size_t i = 0; i < rest.size(); ++i)
        if (i != 2 && i != 5 && (rest[i] < '0' || rest[i] > '9')) throw bad();
    const int h = std::stoi(rest.substr(0, 2)), m = std::stoi(rest.substr(3, 2));
    const int s = rest.size() == 8 ? std::stoi(rest.substr(6, 2)) : 0;
    if (h > 23 || m > 59 || s > 59) throw bad();
    // 06:30:15 gives 21600 + 1800 + 15 = 23415.
    a.secondsOfDay = h * 3600.0 + m * 60.0 + s;
    return a;
}

// The value of an option that takes one of a few words; `words` lists
// them for the message.
template <class T>
T oneOf(const std::string& option, const std::string& value,
        std::initializer_list<std::pair<std::string_view, T>> choices, const char* words) {
    // The match is exact, case included; the first equal word wins.
    for (const auto& [word, choice] : choices)
        if (value == word) return choice;
    throw UsageError{cli::wrongValue(option, value, words)};
}

}  // namespace

// Lets callers do day arithmetic on Julian dates and come back to a calendar date, so month and
// year ends need no special care.
CivilDate civilFromJulian(double jd) {
    DateRecord r;
    r.julianDate = jd;
    dateFromJulian(r);
    return {r.year, r.month, r.day};
}

// Checks run in order and the first fault is thrown: each value first, then the options that
// exclude each other, and last the interval, which needs the dates already read.
Request requestOf(const cli::PredictArgs& a) {
    Request r;
    r.all = a.all;
    r.station = a.station;
    if (a.from) r.from = dateArgument("--from", *a.from);
    if (a.to) r.to = dateArgument("--to", *a.to);
    if (a.today) {
        r.today = *a.today;
        if (!parseIsoDate(r.today)) throw UsageError{cli::wrongValue("--today", r.today, cli::kDateWords)};
    }
    // Several --at count as one here, since only a non-empty list is tested. With none of the four
    // given, r.what keeps its default, Events.
    const int asked = int(a.events) + int(a.level.has_value()) + int(a.every.has_value()) + int(!a.at.empty());
    if (asked > 1) throw UsageError{"give only one of --events, --level, --every and --at"};
    if (a.level) {
        r.what = What::Level;
        auto n = parseDecimal(*a.level);
        if (!n) throw UsageError{"--level: \"" + *a.level + "\" is not a number"};
        r.level = *n;
    }
    if (a.every) {
        r.what = What::Every;
        const std::string& v = *a.every;
        auto n = parseDecimal(v);
        // The point is looked for in the text, so "60.0" is refused although its value is whole.
        // The range test also keeps the cast to int below within bounds.
        if (!n || v.find('.') != std::string::npos || *n < 1 || *n > 1440)
            throw UsageError{"--every: \"" + v + "\" is not a whole number of minutes from 1 to 1440"};
        r.everyMinutes = static_cast<int>(*n);
    }
    if (!a.at.empty()) {
        r.what = What::At;
        for (const std::string& t : a.at) r.at.push_back(atArgument(t));
    }
    r.sunMoon = a.sunMoon;
    if (a.format) {
        const std::string& v = *a.format;
        // Pictures of one station are drawn before the options get here.
        if (v == "png" || v == "svg" || v == "pdf")
            throw UsageError{"--format " + v + ": a picture shows one station; name it instead of --all, or " +
                             "choose --format text, csv, json or ics"};
        r.format = oneOf<Format>(
            "--format", v, {{"text", Format::Text}, {"csv", Format::Csv}, {"json", Format::Json}, {"ics", Format::Ics}},
            "text, csv, json, ics, png, svg or pdf");
    }
    for (const auto& [option, given] : {std::pair{"--width", a.picture.width}, std::pair{"--height", a.picture.height},
                                        std::pair{"-o", a.picture.output}})
        if (given) throw UsageError{std::string(option) + " goes with --format png, svg or pdf"};
    if (a.time) {
        const auto mode = parseTimeMode(*a.time);
        if (!mode) throw UsageError{cli::wrongValue("--time", *a.time, cli::kTimeWords)};
        r.time = *mode;
    }
    if (a.units) {
        // This tests whether a word was recognised, not which one: an optional holding false still
        // passes. Without --units r.metric stays empty.
        r.metric = parseUnitsWord(*a.units);
        if (!r.metric) throw UsageError{cli::wrongValue("--units", *a.units, cli::kUnitsWords)};
    }
    if (a.kind) r.current = oneOf<bool>("--kind", *a.kind, {{"tide", false}, {"current", true}}, "tide or current");
    if (a.nodal) {
        const auto nodal = parseNodalWord(*a.nodal);
        if (!nodal) throw UsageError{cli::wrongValue("--nodal", *a.nodal, cli::kNodalWords)};
        r.nodal = *nodal;
    }
    if (r.all && !r.station.empty()) throw UsageError{"give a station or --all, not both"};
    if (!r.all && r.station.empty()) throw UsageError{"name a station (or --all)"};
    // Events is also the default, so --sun-moon alone is accepted.
    if (r.sunMoon && r.what != What::Events) throw UsageError{"--sun-moon goes with --events only"};
    if (r.format == Format::Ics && (r.what == What::Every || r.what == What::At))
        throw UsageError{"--format ics holds events only (--events or --level)"};

    // The interval: today and the next seven days unless given.
    const std::string todayText = systemDateText(r.today);  // MM-DD-YYYY
    // 03-09-2024 is cut into year 2024, month 3, day 9.
    const CivilDate today{std::stoi(todayText.substr(6, 4)), std::stoi(todayText.substr(0, 2)),
                          std::stoi(todayText.substr(3, 2))};
    r.first = r.from.value_or(today);
    // The last day is included, hence + 6 for seven days: from 2023-02-28 the default ends on
    // 2023-03-06.
    if (r.to)
        r.last = *r.to;
    else
        r.last = civilFromJulian(julianDateOf(r.first) + 6);
    r.startJulianDate = julianDateOf(r.first);
    // Both ends count: equal dates give 1, and --to one day before --from gives 0, which is
    // refused.
    const double span = julianDateOf(r.last) - r.startJulianDate + 1;
    if (span < 1) throw UsageError{"--to is before --from"};
    if (span > 480) throw UsageError{"the interval is longer than 480 days"};
    r.days = static_cast<int>(span);
    return r;
}

// checkVerb returns its complaint as text, empty when the words parse; throwing it gives callers
// one kind of failure for syntax and values alike.
Request parseRequest(int argc, const char* const* argv) {
    cli::CommandLine line;
    const std::string wrong = cli::checkVerb("predict", argc, argv, line);
    if (!wrong.empty()) throw UsageError{wrong};
    return requestOf(line.predict);
}

// An absent --format compares unequal to each word, so it yields false. runPredict asks this
// before requestOf, which refuses the picture formats.
bool isPictureRequest(const cli::PredictArgs& a) {
    return !a.all && (a.format == "png" || a.format == "svg" || a.format == "pdf");
}

}  // namespace selko::predict
