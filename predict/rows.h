// `selko predict`'s rows: the station a command line names, and what is
// computed for it (highs and lows or floods, ebbs and slacks with the sky's
// events, level crossings, a series, values at given times) as plain data in
// engine seconds, which any of the formats (predict/formats.h) writes.
// Tests: tests/test_predict.cpp.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "predict/options.h"
#include "predict/predict.h"
#include "station/predictor.h"
#include "station/subordinate.h"

namespace selko::predict {

// Stations (predict/stations.cpp).

struct Loaded {
    Station station;
    std::string error;
};
// A station file of the working folder; `error` says why it could not be read.
Loaded loadStationFile(const std::string& name);

// A station file name, an NOS id, or a text that names one line of
// STALIST.T&C; throws UsageError when it names none, or more than one.
// `current`, when given (--kind), leaves only current (.CUR) or tide
// (.TID) stations to answer to a name.
Station resolveStation(const std::string& wanted, std::optional<bool> current = std::nullopt);

// A file name without its extension, upper case ("8443970").
std::string stem(const std::string& fileName);

// Rows (predict/rows.cpp).

struct Units {
    std::string value, rate, acceleration, quantity;
};
Units unitsOf(const Station& s);

// One row of output: an event, or a value of a series or of a given time.
struct Row {
    long long second;  // after 0 h standard time of the first day, as listed
    std::optional<EventKind> kind;
    Evaluation at;
    // An event's own instant in engine hours: it decides whether the event
    // belongs to the interval, whatever minute it is listed at.
    double hours = 0;
};

// One station's rows in time order, with the clock they are to be shown in.
struct StationRows {
    Station station;  // in the unit system asked for
    StationClock clock;
    std::vector<Row> rows;
    std::string notice;  // for stderr: a clock or sky events that could not be given
};

// Throws UsageError for an --at time the clock skips or that lies too far
// from the interval. A subordinate station (REFERENCE= and OFFSETS=) is
// computed from its reference, found by `references` (by default in the
// working folder); SubordinateError when it cannot be.
StationRows computeRows(const Request& r, Station station, const ReferenceFinder* references = nullptr,
                        ReferenceEventCache* shared = nullptr);

}  // namespace selko::predict
