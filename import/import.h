// The importers: station files made from published harmonic constants.
//   selko import-noaa DIR [--datum NAME] [--force] [--bin N]   (import/importnoaa.cpp)
//   selko import-tcd [FILE.tcd] ...                            (import/importtcd.h)
// They write through the one station writer (station/stationfile.h) and
// convert subordinate stations with menu H's conversion
// (TIDCONX/core/conversion.h).
#pragma once

namespace selko {

// selko import-noaa DIR [--datum NAME] [--force] [--bin N]: the argument
// list after the verb. Returns the exit status.
int runImportNoaa(int argc, char** argv);

}  // namespace selko
