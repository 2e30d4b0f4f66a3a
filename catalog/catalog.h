// The station catalogue of a folder: the lines of its STALIST.T&C, found by
// text or by distance. Used by the command-line verbs (predict, stations);
// the dialogue's browser shows the same lines.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace selko {

struct ListedStation {
    std::string line;                                   // the station line as listed, without its quotes
    std::string fileName;                               // the data file name it names (positions 65-76), "" when none
    std::optional<std::pair<double, double>> position;  // latitude, longitude in degrees
};

// Every line of a station list text (STALIST.T&C bytes).
std::vector<ListedStation> parseStationList(const std::string& bytes);
// The station list of the working folder; nullopt when it cannot be read.
std::optional<std::vector<ListedStation>> readStationList();

// The indexes of the lines that contain `text`, ignoring the case of
// letters (the name, the position and the file name are all on the line).
std::vector<size_t> findStations(const std::vector<ListedStation>& list, std::string_view text);

// Great-circle distance in nautical miles.
double distanceNm(double lat1, double lon1, double lat2, double lon2);

// The `count` stations nearest to a position, nearest first, with their
// distance in nautical miles; lines without a position are left out.
std::vector<std::pair<size_t, double>> nearestStations(const std::vector<ListedStation>& list, double lat, double lon,
                                                       size_t count);

// selko stations TEXT | --near LAT,LON [--count N]: the matching lines of
// the working folder's station list on standard output (UTF-8), nearest with
// their distance in nautical miles. Exit 0 with matches, 1 with none or no
// list, 2 for a wrong command line. Tests: tests/test_catalog.cpp.
int runStations(int argc, char** argv);

}  // namespace selko
