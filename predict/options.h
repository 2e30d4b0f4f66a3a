// `selko predict`'s command line: what it asks for, read and checked before
// any station is read. A wrong one is a UsageError: one line on stderr, exit
// 2, nothing on stdout. Tests: tests/test_predict.cpp (PredictErrors).
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "DATEPRCS/core/calendar.h"
#include "predict/predict.h"

namespace selko::predict {

// What `selko predict --help` writes.
extern const char kUsage[];

struct UsageError {
    std::string message;
};

// A station file that is there but cannot be read as one (damaged, or not a
// station file at all, as STALIST.T&C): one line on stderr, exit 1, as for
// every other fault in the data rather than in the command line.
struct StationError {
    std::string message;
};

enum class Format { Text, Csv, Json, Ics };
enum class What { Events, Level, Every, At };

struct AtTime {
    CivilDate date;
    double secondsOfDay;
    std::string typed;
};

struct Request {
    std::string station;
    bool all = false;
    std::optional<CivilDate> from, to;
    What what = What::Events;
    double level = 0;
    int everyMinutes = 60;
    std::vector<AtTime> at;
    Format format = Format::Text;
    // The official tables' convention by default: the answer for a day does
    // not depend on the interval asked.
    NodalConvention nodal = NodalConvention::year;
    bool sunMoon = false;  // --sun-moon: sunrise, sunset and moon phases among the events
    TimeMode time = TimeMode::Local;
    std::optional<bool> metric;
    std::optional<bool> current;  // --kind: current (true) or tide (false) stations only
    std::string today;
    // filled from the above
    CivilDate first{}, last{};
    double startJulianDate = 0;
    int days = 0;
};

// The words after "predict"; throws UsageError.
Request parseRequest(int argc, char** argv);

// Whether the command line asks for a picture (--format png, svg or pdf).
bool isPictureRequest(int argc, char** argv);

CivilDate civilFromJulian(double jd);

}  // namespace selko::predict
