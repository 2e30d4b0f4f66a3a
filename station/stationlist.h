// The station list of a folder (STALIST.T&C): one quoted station line per
// station, read by the same item rules as the station files; found by text
// or by distance. The dialogue's browser, `selko stations` and every verb
// that names a station use this.
#pragma once
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace selko {

struct Station;

// What a verb that finds no stations tells the user to do.
inline constexpr const char* kNoStationsHint =
    "make a station folder with 'selko init DIR' (it copies the installed stations), then give --dir DIR";

// The items of a station list (STALIST.T&C), read by the browser's rules: a
// quoted item is the text between its quotes.
std::vector<std::string> readStationListItems(const std::string& bytes);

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
// letters (the name, the position and the file name are all on the line);
// with a names index (STALIST.IDX, declared below) also those whose indexed
// names contain it, ignoring case and accents; in list order.
struct IndexedStation;
using StationIndex = std::unordered_map<std::string, IndexedStation>;
std::vector<size_t> findStations(const std::vector<ListedStation>& list, std::string_view text,
                                 const StationIndex* index = nullptr);

// The names index beside the list (STALIST.IDX, UTF-8): for each station
// whose source named it (import-neaps), one line of tab-separated fields,
// file name, id, full name, locality, region, country, aliases ("; ") and
// its time zone (a line of an older index may end before it). The
// dialogue never reads it; `selko stations TEXT` searches it with the list,
// so a station is found by any of its names, ignoring case and accents.
// A station file listed but not indexed is found by its list line alone;
// an index line whose file is not listed is never shown.
inline constexpr const char* kStationIndexFile = "STALIST.IDX";
struct IndexedStation {
    std::string fileName, id, name;
    std::string zone;  // the station's IANA zone ("" when the line has none)
    // searchFolded, once when the index is read: the full name, and the
    // id, locality, region, country and aliases (tab-separated).
    std::string foldedName, foldedOthers;
};
// By upper-case file name.
using StationIndex = std::unordered_map<std::string, IndexedStation>;
// The index line of a station (with its line end), "" when its file records
// no ID.
std::string stationIndexLine(const Station& station);
// The index by upper-case file name; a file indexed twice: the last line.
StationIndex parseStationIndex(const std::string& bytes);
// The index of the working folder (empty when there is none).
StationIndex readStationIndex();

// Text folded for searching: lower case, Latin letters without their
// accents ("Ålesund" -> "alesund", "Øksfjord" -> "oksfjord"), anything else
// as it is.
std::string searchFolded(std::string_view utf8);

// The stations whose list line or indexed names contain `text` (folded),
// best first: the name itself, a name that begins with it, a name that holds
// it, then the other names and the list line; in list order within each.
// `ranks`, when given, receives each hit's rank: 0 the name itself, 1 a name
// that begins with the text, 2 one that holds it, 3 another name, 4 the line.
std::vector<size_t> findStationsByName(const std::vector<ListedStation>& list, const StationIndex& index,
                                       std::string_view text, std::vector<int>* ranks = nullptr);

// The zone of a position by its neighbours: the zone of the nearest indexed
// station of the list within `withinNm` (a station file that records none,
// made by menu H, takes its neighbours' clock); "" when there is none that
// near. `from`, when given, receives that station's full name and distance.
std::string zoneNear(const std::vector<ListedStation>& list, const StationIndex& index, double lat, double lon,
                     double withinNm = 30, std::string* from = nullptr);
// The same over the working folder's list and index, read once for the
// whole process (safe from several threads).
std::string zoneNearInFolder(double lat, double lon, std::string* from = nullptr);

// Great-circle distance in nautical miles.
double distanceNm(double lat1, double lon1, double lat2, double lon2);

// The `count` stations nearest to a position, nearest first, with their
// distance in nautical miles; lines without a position are left out.
std::vector<std::pair<size_t, double>> nearestStations(const std::vector<ListedStation>& list, double lat, double lon,
                                                       size_t count);

}  // namespace selko
