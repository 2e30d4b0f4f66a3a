// The tidal constant program: creates a new station's data file from typed
// harmonic constants or from differences to a reference station, and adds
// the station to the station list.
#pragma once
#include <string>

#include "SELKOX/selkox.h"

namespace selko {

void runConstantProgram();  // menu H
void enterHarmonicConstants();
void addInferredConstituents();
void enterDifferences();
double findExtremumPhase(int n, int m, double r, double g);
double extremumFunction(double theta, int n, int m, double r, double g);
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
// Replaces the data file `dataFileName` atomically. A station holding a
// value that is not a finite number is refused with an overflow error before
// anything is written.
void writeStationDataFile(const Station& station);
// writeStationDataFile, then appends the station line to STALIST.T&C (a
// failed append leaves the list as it was).
void writeStationFiles(const Station& station);

}  // namespace selko
