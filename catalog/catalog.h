// `selko stations`: the station list's search on the command line (the
// list itself is station/stationlist.h).
#pragma once
#include "cli/cli.h"
#include "station/stationlist.h"

namespace selko {

// selko stations TEXT | --near LAT,LON [--count N]: the matching lines of
// the working folder's station list on standard output (UTF-8), nearest with
// their distance in nautical miles. Exit 0 with matches, 1 with none or no
// list, 2 for a wrong command line. Tests: tests/test_catalog.cpp.
int runStations(const cli::StationsArgs& args);

}  // namespace selko
