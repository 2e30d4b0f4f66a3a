// `selko predict`'s command line: what it asks for, read and checked before
// any station is read. A wrong one is a UsageError: one line on stderr, exit
// 2, nothing on stdout. Tests: tests/test_predict.cpp (PredictErrors).
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "DATEPRCS/core/calendar.h"
#include "cli/cli.h"
#include "predict/predict.h"

namespace selko::predict {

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

// What the values of `selko predict`'s command line ask for; throws
// UsageError.
Request requestOf(const cli::PredictArgs& args);

// The same from the words after "predict" (the web API's requests): parsed
// by the command line's definition (cli/cli.h); throws UsageError.
Request parseRequest(int argc, const char* const* argv);

// Whether the command line asks for a picture (--format png, svg or pdf of
// one station).
bool isPictureRequest(const cli::PredictArgs& args);

CivilDate civilFromJulian(double jd);

}  // namespace selko::predict
