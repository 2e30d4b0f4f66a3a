// The tidal constant program: creates a new station's data file from typed
// harmonic constants or from differences to a reference station, and adds
// the station to the station list.
#pragma once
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
// Appends the station line to STALIST.T&C, then replaces the data file
// `dataFileName` atomically. A station holding a value that is not a finite
// number is refused with an overflow error before anything is written.
void writeStationFiles(const Station& station);

}  // namespace selko
