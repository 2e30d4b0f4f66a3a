// The importers' one conversion of published constants. Tests:
// tests/test_importnoaa.cpp, tests/test_importtcd.cpp.
#include "import/conversion.h"

#include <cmath>
#include <limits>
#include <map>

#include "TIDCONX/core/conversion.h"
#include "TRIGFNCT/trigfnct.h"
#include "station/zone.h"

namespace selko {

namespace {

// "A, B": the names of a refusal.
std::string joined(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
    return list;
}

}  // namespace

const std::string& tableConstituentName(int k) { return constantTables().names[k]; }

int PublishedConstants::match(std::string_view sourceName) {
    static const std::map<std::string, int> kIndexOfKey = [] {
        std::map<std::string, int> index;
        for (int k = 1; k <= kConstituents; ++k) index[constituentMatchKey(tableConstituentName(k))] = k;
        return index;
    }();
    auto it = kIndexOfKey.find(constituentMatchKey(sourceName));
    if (it != kIndexOfKey.end()) return it->second;
    unknown_.emplace_back(sourceName);
    return 0;
}

size_t PublishedConstants::count() const {
    size_t n = 0;
    for (int k = 1; k <= kConstituents; ++k) n += given_[k];
    return n;
}

void PublishedConstants::give(int k, double amplitude, double epoch) {
    given_[k] = true;
    amplitude_[k] = amplitude;
    epoch_[k] = epoch;
}

std::string PublishedConstants::unknownNames() const { return joined(unknown_); }

std::string PublishedConstants::missingNames() const {
    std::vector<std::string> missing;
    for (int k = 1; k <= kConstituents; ++k)
        if (!given_[k]) missing.push_back(tableConstituentName(k));
    return joined(missing);
}

void PublishedConstants::storeIn(Station& st) const {
    st.stationAmplitude = amplitude_;
    st.stationEpoch = epoch_;
}

double standardOffsetHours(const std::string& zone) {
    static std::map<std::string, double> cache;
    if (auto it = cache.find(zone); it != cache.end()) return it->second;
    constexpr long long kJanuary2020 = 1579089600;
    const auto seconds = standardOffsetSeconds(zone, kJanuary2020);
    const double result = seconds ? static_cast<double>(*seconds) / 3600 : std::numeric_limits<double>::quiet_NaN();
    cache[zone] = result;
    return result;
}

double carriedEpoch(double epoch, double speedDegreesPerHour, double hours) {
    return epoch + speedDegreesPerHour * hours;
}

bool amplitudeFitsStationFile(double amplitude) { return amplitude >= 0 && fitsStationFilePicture(amplitude); }

bool fitsStationFile(const Station& st) {
    bool fits = fitsStationFilePicture(st.Z0);
    for (int k = 1; k <= kConstituents; ++k) fits = fits && fitsStationFilePicture(st.stationAmplitude[k]);
    return fits;
}

void roundEpochsForStationFile(Station& st) {
    for (int k = 1; k <= kConstituents; ++k)
        st.stationEpoch[k] = st.stationAmplitude[k] == 0 ? 0 : reduce360(std::round(st.stationEpoch[k] * 10) / 10);
}

}  // namespace selko
