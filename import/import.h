// The importers: station files made from published harmonic constants.
//   selko import-noaa DIR [--datum NAME] [--force] [--bin N]   (import/importnoaa.cpp)
//   selko import-tcd [FILE.tcd] ...                            (import/importtcd.h)
//   selko import-neaps [DIR] ...                               (import/importneaps.h)
// Each reads its source, turns the constants into a Station through the one
// conversion (import/conversion.h; subordinate stations through menu H's,
// TIDCONX/core/conversion.h) and writes through the one writer
// (import/importfolder.h over station/stationfile.h). The folder's modules:
//   import/conversion.h    published constants into a Station
//   import/importfolder.h  the working folder: what is there, the writer
//   import/naming.h        station names in 40 columns, 8-character file names
//   import/means.h         a year's mean highs and lows of a station
//   import/tcdreader.h     libtcd's harmonics database as plain data
//   import/importtcd.h     import-tcd's options and summary
//   import/neapsreader.h   the Neaps tide database as plain data
//   import/importneaps.h   import-neaps' options and summary
#pragma once
#include "cli/cli.h"

namespace selko {

// selko import-noaa DIR [--datum NAME] [--force] [--bin N]. Returns the
// exit status.
int runImportNoaa(const cli::ImportNoaaArgs& args);

// selko import-tcd [FILE.tcd] [--force] [--name TEXT] [--kind tide|current]
//                  [--type reference|subordinate] [--verbose]
int runImportTcd(const cli::ImportTcdArgs& args);

// selko import-neaps [DIR] [--force] [--source S] [--kind K] [--type T]
//                    [--country CC] [--commercial-only] [--verbose]
int runImportNeaps(const cli::ImportNeapsArgs& args);

}  // namespace selko
