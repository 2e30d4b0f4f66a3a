// The station library: one station as a value, and its station line. No
// console and no shared state: the dialogue, every verb and the importers
// work on these values (the dialogue keeps the current one in its state).
//
//   station/station.h      the Station value, the station line's columns
//   station/stationfile.h  reading and writing station files, the writer
//   station/stationlist.h  the station list (STALIST.T&C) and its search
//   station/predictor.h    one engine set-up, the searches, the zone's offset
//   station/offsets.h      a subordinate's offsets record (OFFSETS=)
//   station/subordinate.h  a subordinate from its reference; the Forecast every verb uses
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "HGHTPRCS/core/engine.h"

namespace selko {

// Metres in one foot: the unit conversions of menu I, predict's --units and
// the importers.
inline constexpr double kMetresPerFoot = 0.3048;

// A constituent beyond the table's 37 (import-neaps' sources list up to
// about 120): its name as the engine's table of extra constituents spells it
// (HGHTPRCS/core/extras.h), amplitude in the station's unit, epoch in degrees
// on the station's standard meridian, as the 37 are stored. The verbs
// evaluate them; the dialogue's reports keep their 37.
struct ExtraConstituent {
    std::string name;
    double amplitude = 0;
    double epoch = 0;
    bool operator==(const ExtraConstituent&) const = default;
};

// One station, as a value: everything a station data file holds. The loader
// makes one, the writers (menu H, menu G, the importers) take one, and the
// engine needs nothing else of a station.
struct Station {
    std::string dataFileName;
    double floodAzimuth = 0;
    double ebbAzimuth = 0;
    double Z0 = 0;
    int16_t KTIDTYP = 0;  // 0 tide, 1 current, 2 hydraulic current; any value is kept
    ConstituentArray stationAmplitude{};
    ConstituentArray stationEpoch{};  // degrees, never negative once loaded
    // The station line (line 40 of the file): name, position and data file
    // name in fixed columns (StationLine below), code page 437. The dialogue
    // shows it whole as its second header line.
    std::string stationName;
    std::string unitSystem;  // "ENGLISH" or "METRIC": only the first letter counts
    // The IANA time zone of the station's clock ("America/New_York"), empty
    // when unknown. Stored after the 41 lines that the dialogue reads, as an
    // optional line "TZ=<name>", so files with and without it load alike.
    std::string timeZone;
    // The station's name for people (UTF-8): what the verbs print and draw.
    // The loader takes it from the station line's name column.
    std::string name;
    // Constituents beyond the 37, in the source's order; stored after the
    // 41 lines, one "X=" line each.
    std::vector<ExtraConstituent> extras;
    // What else the station's source says of it ("ID", "COUNTRY", "SOURCE",
    // "LICENSE", "DATUM", "EPOCH", a subordinate's "REFERENCE" and
    // "OFFSETS", ...), in the order written, one "KEY=value" line each after
    // the 41. Kept as read, so a station rewritten loses none of it.
    std::vector<std::pair<std::string, std::string>> records;

    // The record of `key`, "" when there is none.
    std::string record(std::string_view key) const;
    // What the station's file says beyond the 41 lines that is its source's
    // and not the dialogue's: extras, records, the full name. Menu H clears
    // it for a new station made from another.
    void forgetSourceDetails();

    bool isTide() const { return KTIDTYP == 0; }
    bool isMetric() const;
};

// The columns of the station line, written out in this one place. Offsets
// are those of the line as loaded (without its quotes); a line that still
// carries its enclosing quotes, as menu H and the importers build it, has
// every column one further right (StationLine::quoteOffset).
namespace stationLine {
struct Column {
    std::size_t start, width;
};
inline constexpr Column kName{0, 40};        // the name, filled up with dashes
inline constexpr Column kPosition{40, 21};   // " DD\xF8MM.M'N DDD\xF8MM.M'W"
inline constexpr Column kLatitude{41, 9};    // "DD\xF8MM.M'N"
inline constexpr Column kLongitude{51, 10};  // "DDD\xF8MM.M'W"
inline constexpr Column kFileName{64, 12};   // after "--(", blank-padded, then ")"
inline constexpr std::size_t kLength = 77;   // as loaded; 79 with the quotes
inline constexpr std::size_t quoteOffset(std::string_view line) { return !line.empty() && line[0] == '"' ? 1 : 0; }
}  // namespace stationLine

// The 79-character station line with nothing filled in: quotes at both ends,
// 40 dashes for the name, the position template " __\xF8__._'N ___\xF8__._'W",
// "--(" and 12 blanks for the data file name, ")".
std::string blankStationLine();
// The 79-character quoted station line as menu H builds it: the name (code
// page 437, at most 40 columns shown) over 40 dashes, the position (NaN
// leaves the template), the file.
std::string buildStationLine(const std::string& shownName, double latitude, double longitude,
                             const std::string& fileName);
// A name (UTF-8) as code page 437 text for the station line: letters
// upper-cased, no double quote, no control characters.
std::string stationLineText(const std::string& utf8);
// The name column of a station line (quoted or not), trailing dashes and
// blanks removed, as UTF-8; the whole line when that leaves nothing.
std::string nameOfStationLine(std::string_view line);
// The data file name that a loaded station line names ("" when none).
std::string fileNameOfStationLine(std::string_view line);
// The latitude and longitude (degrees, north and east positive) that a
// station line as loaded holds, when it holds a complete, valid position.
std::optional<std::pair<double, double>> positionInStationLine(const std::string& line);
std::optional<std::pair<double, double>> stationPosition(const Station& station);
// The position column as written (UTF-8, "37°48.4'N 122°28.0'W"), "" when
// the line holds no valid position.
std::string positionTextOfStationLine(const std::string& line);

// Constituent names of the table and of the importers' sources meet on one
// spelling: upper case, no parentheses ("(2N)2" and "2N2" give "2N2"), and
// the sources' names of Lmbda2 and Rho1.
std::string constituentMatchKey(std::string_view name);

// Menu I's conversion of a tide station's heights (Z0 and amplitudes, the
// extras' too) to the other unit system, metres <-> feet; also predict's
// --units.
void toggleTideUnits(Station& station);

// Raises error 6 at `place` when a value of the station is not a finite
// number, before any file is written that could not be read back.
void refuseNonFiniteStation(const Station& station, int place);

}  // namespace selko
