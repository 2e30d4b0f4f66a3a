// selko import-tcd: every station of a harmonics database in libtcd's format
// (Debian's xtide-data: NOAA's harmonic constants and subordinate-station
// offsets) written as ordinary station files and STALIST.T&C lines. Reference
// stations go through the importers' conversion (import/conversion.h), their
// epochs moved to the local standard meridian; subordinate stations through
// menu H's differences conversion. The database is read by
// import/tcdreader.h, names made by import/naming.h, the yearly means by
// import/means.h. Tests: tests/test_importtcd.cpp.
#pragma once
#include <cstddef>
#include <map>
#include <optional>
#include <string>

namespace selko {

// The database Debian's xtide-data installs; the default of import-tcd.
inline constexpr const char* kDefaultTcdFile = "/usr/share/xtide/harmonics-dwf-20191229-free.tcd";

// The data's licence travels with it: printed by import-tcd and in the README.
inline constexpr const char* kTcdCredit =
    "Station data: NOAA harmonic constants, public domain, from the harmonics-dwf-20191229-free\n"
    "database distributed with XTide (David Flater). NOT FOR NAVIGATION: predictions are\n"
    "astronomical; check them against official tables before relying on them.";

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

}  // namespace selko
