// Pictures of the tide: a curve of height (or current) over days, with highs
// and lows labelled, nights shaded and the moon's phases marked, drawn with
// cairo as PNG, SVG or PDF; and the command `selko graph` that makes one
// from a station file.
//
// The renderer takes a plain GraphInput whose times are already in the clock
// to show: minutes since 1970-01-01 00:00 of that clock. It knows nothing of
// time zones, stations or the engine; graphcmd.cpp does all of that.
#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "HGHTPRCS/core/engine.h"
#include "astro/astro.h"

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

struct GraphInput {
    std::string title;          // station name
    std::string unitsWord;      // "m", "ft", "knots"
    std::string quantity;       // "Height" or "Current (flood +)"
    std::string timeZoneLabel;  // e.g. "local standard time, UTC-08:00 (longitude 122°28.0'W)"
    std::string notice;         // data source and not-for-navigation notice
    double fromMinute = 0;      // left edge
    double toMinute = 0;        // right edge
    std::vector<Sample> samples;
    std::vector<TideEvent> events;
    std::vector<Night> nights;
    std::vector<MoonMark> moonPhases;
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
    std::chrono::sys_days from{};  // first day, station clock
    std::chrono::sys_days to{};    // last day (inclusive), station clock
    // As for predict: the official tables' year convention unless asked.
    NodalConvention nodal = NodalConvention::year;
};

// What the graph and `selko predict --events` need of a station and an
// interval: the drawing input plus the offset used for sun and moon.
struct StationGraph {
    GraphInput input;
    int utcOffsetMinutes = 0;  // station clock = UTC + this
    std::optional<astro::GeoPosition> position;
};

// Loads the station file and computes curve, extremes (and slack water for
// a current station), nights and moon phases for the interval. It works
// through the shared program state, as the dialogue's loader and search do
// (the station and the engine's tables are left loaded): call it from a
// command, not while the dialogue runs. Throws
// std::runtime_error with a message for the user when the file is missing
// or unreadable, or its TZ= line names an unknown zone.
StationGraph makeStationGraph(const GraphRequest& request);

// `selko graph STATION [--from YYYY-MM-DD] [--to YYYY-MM-DD]
//  [--format png|svg|pdf] [--width W] [--height H] [-o FILE]`
// argv[0] is the first argument after "graph". Returns the exit status.
int runGraph(int argc, char** argv);

}  // namespace selko::graph
