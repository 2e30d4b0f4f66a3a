// The Neaps tide database (npm @neaps/tide-database) as plain data: read
// through the package's own JavaScript API by import/neaps-export.mjs, run
// with node, one JSON object per station. Tests: tests/test_importneaps.cpp.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace selko {

struct NeapsConstituent {
    std::string name;
    double amplitude = 0;  // metres (tides) or knots (currents)
    double phase = 0;      // degrees, Greenwich
};

struct NeapsRecord {
    std::string id, name, locality, region, country, countryCode, timezone;
    double latitude = 0, longitude = 0;
    bool reference = true, current = false;
    std::string chartDatum;
    std::map<std::string, double> datums;  // metres
    std::vector<NeapsConstituent> constituents;
    std::string epochStart, epochEnd;
    std::vector<std::string> aliases;
    std::string sourceName, sourceId, licence;
    bool commercialUse = false;
    // A subordinate's offsets: the reference's id, and for tides minutes
    // and heights (ratio or fixed, metres), for currents minutes and ratios.
    std::string referenceId;
    double highTime = 0, lowTime = 0, highHeight = 0, lowHeight = 0;
    bool heightRatio = true;
    double floodTime = 0, ebbTime = 0, slackBeforeFlood = 0, slackBeforeEbb = 0;
    double floodSpeedRatio = 1, ebbSpeedRatio = 1;
    // Currents: directions (degrees true) when given, the mean flow (knots).
    std::optional<double> floodDirection, ebbDirection;
    double meanFlow = 0;
};

// One line of the exporter's output as a record; nullopt when the line is
// not a station object.
std::optional<NeapsRecord> parseNeapsRecord(const std::string& line);

// Every station of the package installed in packageDir, by running
// `node exporter packageDir`; nullopt with `error` set when node, the
// exporter or the package fails.
std::optional<std::vector<NeapsRecord>> readNeapsDatabase(const std::string& packageDir, const std::string& exporter,
                                                          std::string& error);

}  // namespace selko
