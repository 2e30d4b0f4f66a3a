// Published harmonic constants into a Station: the one conversion of every
// importer, between reading its source and writing through the one writer
// (import/importfolder.h). A source's constituent names meet the table's 37
// by constituentMatchKey; amplitudes come into the station's units; epochs
// referred to another meridian are carried to the station's standard
// meridian at each constituent's speed; and nothing the station file cannot
// hold is written. A subordinate station's offsets go through menu H's
// conversion instead (TIDCONX/core/conversion.h).
// Tests: tests/test_importnoaa.cpp, tests/test_importtcd.cpp.
#pragma once
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "station/station.h"

namespace selko {

// A station's constants as its source publishes them, gathered one
// constituent at a time in the source's order, so that an importer refuses
// at the first fault it reads.
class PublishedConstants {
public:
    // `sourcePerStationUnit`: one unit of the station (foot, metre or knot)
    // in the source's unit, 51.44 for NOAA's currents in cm/s; 1 when the
    // source gives the station's units.
    explicit PublishedConstants(double sourcePerStationUnit = 1) : sourcePerStationUnit_(sourcePerStationUnit) {}

    // The table's constituent (1..37) of a name as the source spells it
    // ("M2", "RHO", "(2N)2"); 0 when the table has none, and the name is
    // kept for unknownNames().
    int match(std::string_view sourceName);
    bool given(int k) const { return given_[k]; }
    size_t count() const;
    // A value in the source's unit (an amplitude, a mean flow) in the station's.
    double inStationUnits(double sourceValue) const { return sourceValue / sourcePerStationUnit_; }
    // Constituent k: its amplitude in the station's unit and its epoch
    // (degrees) on the station's standard meridian. Given again, the last wins.
    void give(int k, double amplitude, double epoch);

    // The names that matched no constituent, in the source's order, and the
    // table's constituents not given: "A, B", "" when none.
    std::string unknownNames() const;
    std::string missingNames() const;
    // The amplitudes and epochs into the station (0 for those not given);
    // epochs still as given, for roundEpochsForStationFile.
    void storeIn(Station& station) const;

private:
    double sourcePerStationUnit_;
    std::array<bool, kConstituents + 1> given_{};
    ConstituentArray amplitude_{}, epoch_{};
    std::vector<std::string> unknown_;
};

// The name of the table's constituent k (1..37): "M2".
const std::string& tableConstituentName(int k);

// The standard (winter) offset from UTC of an IANA zone, in hours east; NaN
// when the zone is unknown. Taken in mid-January 2020, the harmonics
// database's year: its standard time, or that of the winter before it in the
// southern hemisphere.
double standardOffsetHours(const std::string& zone);

// An epoch referred to one meridian carried to a clock `hours` further east
// (the station's standard offset less that of the epoch's meridian, 0 for
// Greenwich): kappa' = kappa + sigma hours, not reduced. Pinned by
// ImportNoaa.EpochIsTheGreenwichOneCarriedToStandardTime and
// TcdImport.ReferenceConstantsEqualTheDatabaseOnTheLocalMeridian.
double carriedEpoch(double epoch, double speedDegreesPerHour, double hours);

// Whether an amplitude (in the station's unit) can stand in the station
// file: not negative, and within its "##.###" picture.
bool amplitudeFitsStationFile(double amplitude);
// Whether Z0 and every amplitude of the station fit the file's picture.
bool fitsStationFile(const Station& station);

// Each epoch to the tenth that the file keeps, then into one turn (359.96
// is 0.0); 0 where the amplitude is 0. Extras' epochs to the hundredth.
void roundEpochsForStationFile(Station& station);

}  // namespace selko

namespace selko {

struct YearMeans;

// A subordinate station's offsets from its reference as the importers'
// sources give them, in the form menu H's differences conversion takes:
// times in hours (the difference of the two stations' standard times
// included), each extreme's value multiplied, then added to (in the
// reference's unit).
struct OffsetsFromReference {
    double highTimeHours = 0, lowTimeHours = 0;  // high water or maximum flood; low water or maximum ebb
    double highMultiply = 1, lowMultiply = 1;
    double highAdd = 0, lowAdd = 0;
    double floodAzimuth = 0, ebbAzimuth = 0;  // currents
};

// The subordinate station made from its reference by menu H's differences
// conversion: additive offsets as they are; ratios (tides) and speed ratios
// (currents) applied to `means()`, a year of the reference's highs and lows,
// asked only when needed. nullopt with `reason` (lower case, one line) when
// it cannot be converted soundly. `speed`: the constituent speeds of the
// conversion (conversionSpeeds). The reference's extras are not the
// subordinate's: the station returned has none.
// Tests: tests/test_importtcd.cpp (SubordinatesFollowTheirOffsets),
// tests/test_importneaps.cpp.
std::optional<Station> subordinateFromOffsets(const Station& reference, bool current,
                                              const OffsetsFromReference& offsets,
                                              const std::function<const YearMeans&()>& means,
                                              const ConstituentArray& speed, std::string& reason);

// The constituent speeds (radians per hour) of menu H's conversion, taken at
// its instant.
ConstituentArray conversionSpeeds();

}  // namespace selko
