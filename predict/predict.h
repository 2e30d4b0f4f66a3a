// `selko predict`: predictions without the dialogue, for scripts, calendars
// and web pages, in the station's own clock time.
//
//   selko predict STATION|--all [--from DATE] [--to DATE]
//                 [--events | --level H | --every MINUTES | --at "DATE TIME" ...]
//                 [--format text|csv|json|ics] [--time local|standard|utc]
//                 [--units metric|english] [--nodal interval|year]
//
// The engine works on a Station value (no shared program state), so --all
// runs stations on two threads. Its events are those of menu A: the same
// search (HGHTPRCS/core/search.h) over the same interval and factors.
// Tests: tests/test_predict.cpp; benchmarks: bench/bench_predict.cpp.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DATEPRCS/core/calendar.h"
#include "cli/cli.h"
#include "station/clock.h"
#include "station/predictor.h"

namespace selko {

// The command line after the word "predict". Returns the exit status: 0, 1
// when writing the output failed (closed pipe, full disk) or a station of
// --all could not be read, 2 for a wrong command line (one line on stderr,
// nothing on stdout).
int runPredict(const cli::PredictArgs& args);
// The same from the words after "predict" (the benchmark's way in).
int runPredict(int argc, char** argv);

// A picture: `selko graph ...` and `selko predict STATION --format
// png|svg|pdf ...` (verb "graph" or "predict"). The station is found as predict finds it (a file, an
// id or a name; --kind), then selko-graph draws it with the same options
// either way, its messages beginning with the verb typed.
int runPicture(const std::string& verb, cli::GraphArgs args);

// One station's events (highs and lows, or floods, ebbs and slacks) over
// `days` days from `first`, as the CSV records `selko predict STATION
// --format csv` writes after its head. For the benchmark.
std::string eventsCsv(const Station& station, const CivilDate& first, int days, TimeMode time);

}  // namespace selko
