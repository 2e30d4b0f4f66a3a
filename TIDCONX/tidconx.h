// The tidal constant program: creates a new station's data file from typed
// harmonic constants or from differences to a reference station, and adds
// the station to the station list.
#pragma once
#include <optional>
#include <set>
#include <string>

#include "SELKOX/selkox.h"

namespace selko {

// Menu H: asks the station line and the data file name, then typed constants
// or differences, and writes the new station (writeStationFiles). The new
// station becomes the current one. After the differences path the interval is
// the conversion instant's day, 1999/12/31, until the user enters new dates.
void runConstantProgram();

// The instant whose constituent speeds the differences path uses: noon of
// 1999/12/31 (Julian date 2451544.0).
constexpr double kConversionInstant = 2451544.0;

// The typed-constants path: kind, units, azimuths, Z0 and the 37 amplitudes
// and epochs of the current station, then (on request) the inference of the
// minor constituents.
void enterHarmonicConstants();
// Fills each constituent still 0 from the typed majors by fixed amplitude
// ratios and epoch relations: the diurnals from K1 and O1, the semidiurnals
// from S2 and M2, the elliptic group from N2 when N2 was typed (else N2 too
// from M2). Typed values are never replaced.
void addInferredConstituents();
// The first step of the differences path: the user picks the reference
// station from the station list; it becomes the current station, keeping the
// new station's line and (extended) data file name.
void selectReferenceStation();
// The rest of the differences path, with the interval at kConversionInstant:
// asks the time and height (or speed) differences and turns the reference's
// constants in place into the subordinate station's.
void enterDifferences();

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

// Copies `dataFileName` (at most 12 characters) into the station line from
// position 66 on.
void putFileNameIntoStationLine();
// Appends ".TID" (tide station) or ".CUR" (any other kind) to dataFileName,
// says on the screen where the data will be stored, and puts the name into
// the station line.
void setDataFileExtension();

// The 41-line station data file of a station (amplitudes "##.###", epochs
// "####.#"), exactly as written to disk, with the time-zone line when known.
std::string stationDataText(const Station& station);
// Replaces the data file `dataFileName` atomically. A station holding a
// value that is not a finite number is refused with an overflow error before
// anything is written.
void writeStationDataFile(const Station& station, ReplaceMode mode = ReplaceMode::single);
// writeStationDataFile, then appends the station line to STALIST.T&C (a
// failed append leaves the list as it was).
//
// With a batch (the importers, thousands of stations in one run) the same
// checks and texts apply, but the data file is not synced on its own and the
// list line waits in the batch until finishStationBatch appends all of them
// and syncs the folder once.
struct StationBatch {
    std::set<std::string> listed;  // list lines already there: not added again
    std::string listLines;
    size_t written = 0;
};
void writeStationFiles(const Station& station, StationBatch* batch = nullptr);
void finishStationBatch(StationBatch& batch);

}  // namespace selko
