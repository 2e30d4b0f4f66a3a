// The importers' one conversion of published constants. Tests:
// tests/test_importnoaa.cpp, tests/test_importtcd.cpp.
#include "import/conversion.h"

#include <cmath>
#include <limits>
#include <map>

#include "TIDCONX/core/conversion.h"
#include "TRIGFNCT/trigfnct.h"
#include "import/means.h"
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

// Both the table's names and the source's go through constituentMatchKey, so they meet on equal
// keys, not equal spelling. The index is built once, at the first call. This is more than a
// lookup: a name without a match is recorded at each call, so one asked twice is listed twice.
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

// Adds each bool as 0 or 1, so a constituent given twice counts once.
size_t PublishedConstants::count() const {
    size_t n = 0;
    for (int k = 1; k <= kConstituents; ++k) n += given_[k];
    return n;
}

// k must be 1 to 37 and is not checked. The caller has to skip the 0 that match returns for an
// unknown name: it would fill slot 0, which count and missingNames never read.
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

// Replaces both arrays whole, so constants the station already had are lost, also for constituents
// not given. Z0 and the extras stay as they are.
void PublishedConstants::storeIn(Station& st) const {
    st.stationAmplitude = amplitude_;
    st.stationEpoch = epoch_;
}

double standardOffsetHours(const std::string& zone) {
    static std::map<std::string, double> cache;
    if (auto it = cache.find(zone); it != cache.end()) return it->second;
    const auto seconds = meridianOffsetSeconds(zone);
    // The cast comes before the division to keep part hours: 19800 seconds give 5.5. An unknown
    // zone's NaN is cached too; callers must test it with isnan, as NaN equals nothing, itself
    // included.
    const double result = seconds ? static_cast<double>(*seconds) / 3600 : std::numeric_limits<double>::quiet_NaN();
    cache[zone] = result;
    return result;
}

// At 30 degrees per hour, 350 carried 2 hours east becomes 410; roundEpochsForStationFile later
// brings it to 50.
double carriedEpoch(double epoch, double speedDegreesPerHour, double hours) {
    return epoch + speedDegreesPerHour * hours;
}

// NaN fails the first comparison, so it never fits.
bool amplitudeFitsStationFile(double amplitude) { return amplitude >= 0 && fitsStationFilePicture(amplitude); }

// Looks at Z0 and the table's constituents only, not at epochs or extras.
bool fitsStationFile(const Station& st) {
    bool fits = fitsStationFilePicture(st.Z0);
    for (int k = 1; k <= kConstituents; ++k) fits = fits && fitsStationFilePicture(st.stationAmplitude[k]);
    return fits;
}

// Rounding has to come before reduce360: in the other order 359.96 would pass the reduction
// unchanged and then round up to 360.0, a full turn.
void roundEpochsForStationFile(Station& st) {
    for (int k = 1; k <= kConstituents; ++k)
        st.stationEpoch[k] = st.stationAmplitude[k] == 0 ? 0 : reduce360(std::round(st.stationEpoch[k] * 10) / 10);
    // An extra's X= line keeps hundredths.
    for (ExtraConstituent& x : st.extras) x.epoch = reduce360(std::round(x.epoch * 100) / 100);
}

}  // namespace selko

namespace selko {

// Works on a copy of the reference: the offsets become Differences, which convertDifferences
// applies to the copy. `reason` is written only when nullopt is returned.
std::optional<Station> subordinateFromOffsets(const Station& reference, bool current, const OffsetsFromReference& o,
                                              const std::function<const YearMeans&()>& means,
                                              const ConstituentArray& speed, std::string& reason) {
    Differences d;
    d.highTimeDifference = o.highTimeHours;
    d.lowTimeDifference = o.lowTimeHours;
    Station st = reference;
    st.extras.clear();
    if (!current) {
        if (!reference.isTide()) {
            reason = "a tide station on a current reference";
            return std::nullopt;
        }
        // Only when both factors are exactly 1 can the offsets pass as plain differences, and then
        // means() is not called. One factor other than 1 is enough to take the ratio branch for
        // both.
        if (o.highMultiply == 1 && o.lowMultiply == 1) {
            d.highHeightDifference = o.highAdd;
            d.lowHeightDifference = o.lowAdd;
        } else {
            // Ratios: the reference's mean high and low water of a year, moved
            // as the offsets say, give the ranges and the mean tide levels.
            const YearMeans& m = means();
            if (m.highs == 0 || m.lows == 0) {
                reason = "no highs and lows at the reference in a year";
                return std::nullopt;
            }
            // With means of 5 and 1, factors 1.2 and 0.5 and nothing added, the subordinate's high
            // is 6 and its low 0.5: a range of 5.5 against 4, and a mean level of 3.25 against 3.
            const double subHigh = o.highMultiply * m.meanHigh + o.highAdd;
            const double subLow = o.lowMultiply * m.meanLow + o.lowAdd;
            d.ratio = true;
            d.subordinateRange = subHigh - subLow;
            d.referenceRange = m.meanHigh - m.meanLow;
            d.subordinateMeanTideLevel = (subHigh + subLow) / 2;
            d.referenceMeanTideLevel = (m.meanHigh + m.meanLow) / 2;
        }
    } else {
        if (reference.isTide()) {
            reason = "a current station on a tide reference";
            return std::nullopt;
        }
        // Currents need the year's means even with factors of 1, because the conversion is given
        // speeds, not differences of speed.
        const YearMeans& m = means();
        if (m.highs == 0 || m.lows == 0) {
            reason = "no floods and ebbs at the reference in a year";
            return std::nullopt;
        }
        d.floodSpeed = o.highMultiply * m.meanHigh + o.highAdd;
        d.ebbSpeed = o.lowMultiply * m.meanLow + o.lowAdd;
        d.floodAzimuth = o.floodAzimuth;
        d.ebbAzimuth = o.ebbAzimuth;
        d.referenceFloodSpeed = m.meanHigh;
        d.referenceEbbSpeed = m.meanLow;
    }
    const DifferencesOutcome outcome = convertDifferences(st, speed, d);
    // A refusal's text is passed on in lower case, to read like the reasons set above.
    if (!outcome.refusal.empty()) {
        reason = outcome.refusal;
        for (char& c : reason)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        return std::nullopt;
    }
    // A note refuses the station as well, although the conversion itself did not: a station whose
    // mean tide level was not converted is not handed out.
    if (!outcome.note.empty()) {
        reason = "mean tide level could not be converted";
        return std::nullopt;
    }
    return st;
}

// Of all the factors computed, only the speeds leave here. They are in radians per hour, while
// carriedEpoch takes degrees per hour, so one cannot be fed to the other unconverted.
ConstituentArray conversionSpeeds() {
    AstroElements astro;
    computeAstronomicalElementsCore(constantTables().coefficients, kConversionInstant, kConversionInstant, astro);
    ConstituentFactors factors;
    const ConstituentArray none{};
    computeConstituentFactorsCore(astro, none, none, 0, factors);
    return factors.constituentSpeed;
}

}  // namespace selko
