// selko import-tcd: every station of a harmonics database in libtcd's format
// (Debian's xtide-data: NOAA's harmonic constants and subordinate-station
// offsets) written as ordinary station files and STALIST.T&C lines, through
// the writer of menu H. Reference stations are taken as they are, their
// epochs moved to the local standard meridian; subordinate stations go
// through menu H's differences conversion. Tests: tests/test_importtcd.cpp.
#pragma once
#include <map>
#include <optional>
#include <string>

#include "station/station.h"

namespace selko {

// The database Debian's xtide-data installs; the default of import-tcd.
inline constexpr const char* kDefaultTcdFile = "/usr/share/xtide/harmonics-dwf-20191229-free.tcd";

// The data's licence travels with it: printed by import-tcd and in the README.
inline constexpr const char* kTcdCredit =
    "Station data: NOAA harmonic constants, public domain, from the harmonics-dwf-20191229-free\n"
    "database distributed with XTide (David Flater). NOT FOR NAVIGATION: predictions are\n"
    "astronomical; check them against official tables before relying on them.";

// selko import-tcd [FILE.tcd] [--force] [--name TEXT] [--kind tide|current]
//                  [--type reference|subordinate] [--verbose]
int runImportTcd(int argc, char** argv);

struct TcdImportOptions {
    std::string file = kDefaultTcdFile;
    bool force = false;
    std::string name;      // only stations whose name or id contains it
    std::string kind;      // "", "tide", "current"
    std::string type;      // "", "reference", "subordinate"
    bool verbose = false;  // each refused station on standard error
};
struct TcdImportSummary {
    std::map<std::string, size_t> converted;  // "tide references", ... -> count
    std::map<std::string, size_t> refusals;   // reason -> count
    size_t twins = 0;                         // subordinate twins left out
};
// The conversion into the working folder, without printing; nullopt when the
// database cannot be read. Raises BasicError when a file cannot be written.
std::optional<TcdImportSummary> importTcd(const TcdImportOptions& options);

// A database station name (code page 437) fitted to `width` columns: the
// first part of the name, as many of the following parts as fit, then the
// state or country (US states by their postal code) and the depth of a
// current bin, which are always kept.
std::string fitStationName(const std::string& name, size_t width = 40);

// The 8-character stem of a data file name from a NOS id: "8443970",
// "ACT1616_1" -> "ACT16161", "PUG1515_12" -> "PU151512"; "" when the id gives
// no usable name (the caller then makes one).
std::string tcdFileStem(const std::string& stationId);

// The standard (winter) offset from UTC of an IANA zone, in hours; NaN when
// the zone is unknown.
double standardOffsetHours(const std::string& zone);

// The mean of the highs and of the lows (tide station: high and low waters;
// current station: maximum floods and maximum ebbs, the ebbs as positive
// speeds) over the calendar year `year`, from the station's own constants.
struct YearMeans {
    double meanHigh = 0, meanLow = 0;
    size_t highs = 0, lows = 0;
};
YearMeans meanHighsAndLows(const Station& station, int year);

}  // namespace selko
