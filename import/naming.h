// Names of imported stations: the 40 columns of the station line's name and
// the 8-character data file names, from what the sources call their
// stations. Tests: tests/test_importtcd.cpp (TcdNames).
#pragma once
#include <cstddef>
#include <set>
#include <string>

namespace selko {

// A Latin-1 name (the harmonics database's) as code page 437 text for the
// station line, upper case, letters beyond ASCII included.
std::string stationNameFromLatin1(const std::string& latin1);
// The same from UTF-8 (the Neaps tide database's names).
std::string stationNameFromUtf8(const std::string& utf8);

// A database station name (code page 437) fitted to `width` columns: the
// first part of the name, as many of the following parts as fit, then the
// state or country (US states by their postal code) and the depth of a
// current bin, which are always kept.
std::string fitStationName(const std::string& name, size_t width = 40);

// The 8-character stem of a data file name from a NOS id: "8443970",
// "ACT1616_1" -> "ACT16161", "PUG1515_12" -> "PU151512"; "" when the id gives
// no usable name (the caller then makes one).
std::string tcdFileStem(const std::string& stationId);

// The data file names given in one run, each once: a name already given
// gives way, in the stem's last characters, to a counter ("8443970.TID"
// asked for again becomes "84439701.TID", "ACT16161.CUR" "ACT16162.CUR").
class FileNamesOfRun {
public:
    // stem: at most 8 characters; extension with its dot (".TID").
    std::string take(const std::string& stem, const std::string& extension);

private:
    std::set<std::string> used_;
};

}  // namespace selko
