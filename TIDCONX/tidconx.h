// The tidal constant program: creates a new station's data file from typed
// harmonic constants or from differences to a reference station, and adds
// the station to the station list.
#pragma once
#include <optional>
#include <set>
#include <string>

#include "SELKOX/selkox.h"
#include "TIDCONX/core/conversion.h"
#include "station/stationfile.h"

namespace selko {

// Menu H: asks the station line and the data file name, then typed constants
// or differences, and writes the new station (writeStationFiles). The new
// station becomes the current one. After the differences path the interval is
// the conversion instant's day, 1999/12/31, until the user enters new dates.
void runConstantProgram();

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

// Copies `dataFileName` (at most 12 characters) into the station line from
// position 66 on.
void putFileNameIntoStationLine();
// Appends ".TID" (tide station) or ".CUR" (any other kind) to dataFileName,
// says on the screen where the data will be stored, and puts the name into
// the station line.
void setDataFileExtension();

}  // namespace selko
