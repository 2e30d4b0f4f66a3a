// The station list (STALIST.T&C): its lines, found by text or by distance.
// Tests: tests/test_catalog.cpp, tests/test_stationlist.cpp.
#include "station/stationlist.h"

#include <algorithm>
#include <cmath>

#include "TRIGFNCT/trigfnct.h"
#include "platform/base.h"
#include "station/stationfile.h"

namespace selko {
namespace {

// Reads the list one string item at a time, by the same item rules as the
// station data files (readStringItem).
class ListReader {
public:
    explicit ListReader(std::string bytes) : b_(std::move(bytes)) {}

    // Nothing but blanks and line ends left (a DOS end-of-file mark counts as
    // the end too).
    bool exhausted() {
        skipItemSpace(b_, pos_);
        return pos_ >= b_.size() || b_[pos_] == '\x1A';
    }

    std::string next() { return readStringItem(b_, pos_); }

private:
    std::string b_;
    size_t pos_ = 0;
};

}  // namespace

std::vector<std::string> readStationListItems(const std::string& bytes) {
    std::vector<std::string> items;
    ListReader list(bytes);
    while (!list.exhausted()) items.push_back(list.next());
    return items;
}

std::vector<ListedStation> parseStationList(const std::string& bytes) {
    std::vector<ListedStation> out;
    for (std::string& item : readStationListItems(bytes)) {
        ListedStation s;
        s.fileName = fileNameOfStationLine(item);
        s.position = positionInStationLine(item);
        s.line = std::move(item);
        out.push_back(std::move(s));
    }
    return out;
}

std::optional<std::vector<ListedStation>> readStationList() {
    auto path = findFile("STALIST.T&C");
    if (!path) return std::nullopt;
    auto bytes = readFileBytes(*path);
    if (!bytes) return std::nullopt;
    return parseStationList(*bytes);
}

std::vector<size_t> findStations(const std::vector<ListedStation>& list, std::string_view text) {
    const std::string wanted = upperCase(text);
    std::vector<size_t> hits;
    for (size_t i = 0; i < list.size(); ++i)
        if (upperCase(list[i].line).find(wanted) != std::string::npos) hits.push_back(i);
    return hits;
}

double distanceNm(double lat1, double lon1, double lat2, double lon2) {
    constexpr double kRad = kRadiansPerDegree;
    constexpr double kEarthRadiusNm = 3440.065;
    const double dLat = (lat2 - lat1) * kRad, dLon = (lon2 - lon1) * kRad;
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(lat1 * kRad) * std::cos(lat2 * kRad) * std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2 * kEarthRadiusNm * std::asin(std::min(1.0, std::sqrt(a)));
}

std::vector<std::pair<size_t, double>> nearestStations(const std::vector<ListedStation>& list, double lat, double lon,
                                                       size_t count) {
    std::vector<std::pair<size_t, double>> all;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].position)
            all.emplace_back(i, distanceNm(lat, lon, list[i].position->first, list[i].position->second));
    const size_t n = std::min(count, all.size());
    std::partial_sort(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n), all.end(),
                      [](const auto& a, const auto& b) {
                          return a.second < b.second || (a.second == b.second && a.first < b.first);
                      });
    all.resize(n);
    return all;
}

}  // namespace selko
