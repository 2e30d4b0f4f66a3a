// The tidal constant program's arithmetic without a console: a subordinate
// station's published differences turned into harmonic constants. Menu H's
// differences path and import-tcd share it.
#pragma once
#include <optional>
#include <string>

#include "station/station.h"

namespace selko {

// The instant whose constituent speeds the differences path uses: noon of
// 1999/12/31 (Julian date 2451544.0).
constexpr double kConversionInstant = 2451544.0;

// The phase (degrees) where M2 with its overtide of order m (ratio r, relative
// epoch g) has its high (n = 1) or low (n = -1): the root of
// extremumFunction, found by a 10-degree scan from -90 and Newton steps to
// 0.001 degree. 0 when the scan finds no change of sign in one turn (r or g
// not a number), so the search always ends.
double findExtremumPhase(int n, int m, double r, double g);
// sin(theta) - n m r sin(g - m theta), angles in degrees: 0 at an extreme.
double extremumFunction(double theta, int n, int m, double r, double g);
// The derivative of extremumFunction with respect to theta, per degree.
double extremumDerivative(double theta, int n, int m, double r, double g);

// What a subordinate station's published differences say, for
// `convertDifferences`. Times in hours, positive when the subordinate is later.
struct Differences {
    double highTimeDifference = 0;  // high water or maximum flood
    double lowTimeDifference = 0;   // low water or maximum ebb
    // Tide stations: height differences, or (ratio) the ranges and the
    // subordinate's mean tide level.
    bool ratio = false;
    double highHeightDifference = 0, lowHeightDifference = 0;
    double subordinateRange = 0, subordinateMeanTideLevel = 0, referenceRange = 0;
    // The reference's mean tide level when it is known (the importer derives
    // it from a year of the reference's highs and lows): Z0 is then written
    // directly, Z0 = MTL_sub - s/r (MTL_ref - Z0_ref), instead of through the
    // modelled high and low water.
    std::optional<double> referenceMeanTideLevel;
    // Current stations: average maximum speeds (knots) and azimuths.
    double floodSpeed = 0, floodAzimuth = 0, ebbSpeed = 0, ebbAzimuth = 0;
    double referenceFloodSpeed = 0, referenceEbbSpeed = 0;
};

struct DifferencesOutcome {
    std::string refusal;  // one line; "" when the station was converted
    std::string note;     // said on the screen, the station converted anyway
};

// High and low time differences further apart than this break the M2-to-M4
// step: M2 shrinks towards 0 while M4 grows (at 3.1 h the divisor passes
// infinity and turns negative). Pinned by DifferencesConversion tests.
inline constexpr double kMaxTimeDifferenceSpread = 2.5;

// "" when the two time differences can be converted, else the one-line reason.
std::string timeDifferencesRefusal(double highTimeDifference, double lowTimeDifference);

// Turns the reference station (its constants in `station`, its kind and
// units kept) into the subordinate station, without any console: the
// conversion of menu H's differences path and of `selko import-tcd`. `speed`
// is the constituent speed table (radians per hour). On a refusal `station`
// is left as it was; otherwise it holds no negative amplitude (epochs still
// to be reduced by the caller).
DifferencesOutcome convertDifferences(Station& station, const ConstituentArray& speed, const Differences& d);

// Whether a value fits the station file's "##.###" picture (written without
// the "%" that no loader reads back).
bool fitsStationFilePicture(double v);

// A published time difference "±H:MM" in hours: the number at the start of
// its first two characters, plus or minus (by its first character) the
// number at the start of its last two characters divided by 60.
double parseTimeDifference(const std::string& text);

}  // namespace selko
