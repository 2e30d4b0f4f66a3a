// Pictures of the tide: a curve of height (or current) over days, with highs
// and lows labelled, nights shaded and the moon's phases marked, drawn with
// cairo as PNG, SVG or PDF; and the command `selko graph` that makes one
// from a station file.
//
// The renderer takes a plain GraphInput: times on one continuous axis (the
// station's standard time, minutes since 1970-01-01 00:00 of it) and the
// pieces of the clock to write them in (daylight saving moves the written
// clock, not the axis). It knows nothing of time zones, stations or the
// engine; graphcmd.cpp does all of that, with the clock of every verb
// (station/clock.h).
#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "HGHTPRCS/core/engine.h"
#include "astro/astro.h"
#include "cli/cli.h"
#include "station/clock.h"
#include "station/station.h"
#include "station/subordinate.h"

namespace selko::graph {

enum class Format { Png, Svg, Pdf };

struct Sample {
    double minute = 0;  // in the shown clock, since 1970-01-01 00:00
    double value = 0;
};

enum class TideEventKind { High, Low, Flood, Ebb, Slack };

struct TideEvent {
    TideEventKind kind = TideEventKind::High;
    double minute = 0;
    double value = 0;
};

// One night: from a sunset to the next sunrise, clipped to the interval.
struct Night {
    double start = 0;
    double end = 0;
};

struct MoonMark {
    astro::EventKind phase = astro::EventKind::NewMoon;  // one of the four phases
    double minute = 0;
};

struct SunMark {
    bool sunrise = true;  // else sunset
    double minute = 0;
};

// A piece of the written clock: from `from` on (the first piece also before
// it) a time of the axis is written as minute + shift, in the clock named
// `abbreviation` ("PDT", "PST", "UTC", "LST").
struct ClockSpan {
    double from = 0;
    double shift = 0;
    std::string abbreviation;
};

struct GraphInput {
    std::string title;          // station name
    std::string unitsWord;      // "m", "ft", "knots"
    std::string quantity;       // "Height" or "Current (flood +)"
    std::string timeZoneLabel;  // e.g. "local time PDT (UTC−07:00, America/Los_Angeles)"
    std::string notice;         // data source and not-for-navigation notice
    double fromMinute = 0;      // left edge
    double toMinute = 0;        // right edge
    std::vector<Sample> samples;
    std::vector<TideEvent> events;
    std::vector<Night> nights;
    std::vector<MoonMark> moonPhases;
    std::vector<SunMark> sunTimes;    // --sun-moon: each day's sunrise and sunset written under its name
    std::vector<ClockSpan> clock;     // empty: the axis's own clock
    std::optional<double> meanLevel;  // dashed line, when known
    bool current = false;             // the zero line is slack water, not chart datum
    int valueDecimals = 2;            // digits after the point in value labels
};

// The picture, as the bytes of a PNG, SVG or PDF file of width x height
// pixels (points for SVG and PDF). Throws std::runtime_error when cairo
// fails. Sizes are clamped by the caller (graphcmd.cpp: 200..8000).
std::string renderGraph(const GraphInput& input, Format format, int width, int height);

// Gives back what cairo and fontconfig keep for fonts between pictures, so
// that a program ends with nothing allocated (the sanitizer builds check
// leaks). Call it once, after the last picture; a later render loads the
// fonts again.
void releaseFontCaches();

// ---- the station's side (graphcmd.cpp) ----------------------------------

struct GraphRequest {
    std::string stationFile;       // as given; looked up in the working folder
    std::chrono::sys_days from{};  // first day, in the clock of `time`
    std::chrono::sys_days to{};    // last day (inclusive), in the clock of `time`
    // As for predict: the official tables' year convention unless asked.
    NodalConvention nodal = NodalConvention::year;
    // As for predict's text: the station's clock with daylight saving.
    TimeMode time = TimeMode::Local;
    std::optional<bool> metric{};  // --units: metric (true) or english; else the file's
    bool sunMoon = false;          // --sun-moon: each day's sunrise and sunset written
};

// What the graph needs of a station and an interval: the drawing input plus
// the offset used for sun and moon.
struct StationGraph {
    GraphInput input;
    int utcOffsetMinutes = 0;  // the axis (station standard time) = UTC + this
    std::optional<astro::GeoPosition> position;
    std::string notice;  // for stderr: the clock could not be given as asked
};

// Curve, extremes (and slack water for a current station), nights, moon
// phases and the clock for a station value and an interval. A subordinate
// (REFERENCE= and OFFSETS=) is computed from its reference, found by
// `references` (by default in the working folder). No console and no
// shared state. Throws std::runtime_error with a message for the user when
// the station names an unknown zone on its TZ= line or its reference cannot
// be read.
StationGraph makeStationGraph(Station station, const GraphRequest& request,
                              const ReferenceFinder* references = nullptr);
// The same for the station file request.stationFile of the working folder;
// throws std::runtime_error when it is missing or unreadable.
StationGraph makeStationGraph(const GraphRequest& request);

// `selko graph STATION [--from YYYY-MM-DD] [--to YYYY-MM-DD]
//  [--format png|svg|pdf] [--width W] [--height H] [-o FILE]
//  [--time local|standard|utc] [--units metric|english] [--sun-moon]
//  [--nodal year|interval] [--today YYYY-MM-DD]`
// with the values parsed (cli/cli.h); `verb` ("selko graph" or "selko
// predict") starts every message, as the user typed it. Returns the exit
// status.
int runGraph(const std::string& verb, const cli::GraphArgs& args);

}  // namespace selko::graph
