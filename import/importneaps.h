// selko import-neaps: every accepted station of the Neaps tide database
// (npm @neaps/tide-database: NOAA, TICON-4, the Canadian Hydrographic
// Service, Kartverket) written as station files and STALIST.T&C lines.
// Reference stations go through the importers' conversion
// (import/conversion.h), constituents beyond the 37 kept as extras;
// subordinate stations through menu H's differences conversion, their
// offsets and reference kept in the file. What the database says of a
// station (full name, id, country, source, licence, datum, epoch) goes into
// the optional lines after the 41 (station/stationfile.h).
// Tests: tests/test_importneaps.cpp.
#pragma once
#include <cstddef>
#include <map>
#include <optional>
#include <string>

namespace selko {

// The package the set-up installs beside the build (scripts/setup.sh), and
// the exporter that reads it with the package's own API.
std::string defaultNeapsPackage();
std::string neapsExporter();

inline constexpr const char* kNeapsCredit =
    "Station data: the Neaps tide database (https://github.com/openwatersio/tide-database, MIT), from\n"
    "NOAA CO-OPS (public domain), TICON-4 (CC BY 4.0; stations relayed from CMEMS CC BY-NC 4.0,\n"
    "commercial use not allowed), the Canadian Hydrographic Service and Kartverket (CC BY 4.0).\n"
    "NOT FOR NAVIGATION: predictions are astronomical; check them against official tables.";

struct NeapsImportOptions {
    std::string package;  // the @neaps/tide-database folder
    bool force = false;
    std::string source;   // "", "noaa", "ticon", "chs", "kartverket"
    std::string kind;     // "", "tide", "current"
    std::string type;     // "", "reference", "subordinate"
    std::string country;  // "" or an ISO code, any case
    bool commercialOnly = false;
    bool verbose = false;
};
struct NeapsImportSummary {
    std::map<std::string, size_t> converted;  // "ticon tide references" -> count
    std::map<std::string, size_t> refusals;   // reason -> count
    size_t left = 0;                          // not selected by the options
};

// The source of a station id: "noaa", "ticon", "chs", "kartverket".
std::string neapsSourceOfId(const std::string& id);

// The conversion into the working folder, without printing; nullopt with
// `error` when the database cannot be read. Raises BasicError when a file
// cannot be written.
std::optional<NeapsImportSummary> importNeaps(const NeapsImportOptions& options, std::string& error);

}  // namespace selko
