// The tidal constant program: creates a new station's data file from typed
// harmonic constants or from differences to a reference station, and adds
// the station to the station list.
#pragma once
#include <string>

namespace selko {

void runConstantProgram();  // menu H
void enterHarmonicConstants();
void addInferredConstituents();
void enterDifferences();
double findExtremumPhase(int n, int m, double r, double g);
double extremumFunction(double theta, int n, int m, double r, double g);
double extremumDerivative(double theta, int n, int m, double r, double g);

// The 41-line station data file of the current station (amplitudes "##.###",
// epochs "####.#"), exactly as written to disk.
std::string stationDataText();
// Appends the station line to STALIST.T&C, then replaces the data file
// `dataFileName` atomically.
void writeStationFiles();

}  // namespace selko
