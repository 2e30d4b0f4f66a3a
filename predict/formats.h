// The four formats of `selko predict`'s rows: text, CSV, JSON and
// iCalendar. One writer serves a single station and --all alike: its head
// before the first row, each station's rows, its separator between two
// stations' rows and its tail, so the two outputs differ only where a
// format shows the one station (the text head, the calendar's name) or
// --all's station column. Tests: tests/test_predict.cpp (PredictFormats).
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "predict/options.h"
#include "predict/rows.h"

namespace selko::predict {

// A writer only reads its request: --all formats stations on two threads.
class RowWriter {
public:
    virtual ~RowWriter() = default;
    // What comes before the first row: `one` is the station of a
    // single-station output, nullptr under --all.
    virtual std::string head(const StationRows* one) const = 0;
    // One station's rows, each ended (JSON's joined by separator()).
    virtual std::string rows(const StationRows& s) const = 0;
    // Between two stations' rows, when both have some.
    virtual std::string_view separator() const { return {}; }
    // After the last row; `anyRows`: whether there was one.
    virtual std::string tail(bool anyRows) const = 0;
};

// The writer of r.format; it keeps a reference to r.
std::unique_ptr<RowWriter> makeWriter(const Request& r);

// One station's whole output: head, rows, tail. `selko predict STATION`
// writes it, and `selko serve` answers with it, so the two are the same
// bytes (tests/test_serve.cpp).
std::string document(const RowWriter& writer, const StationRows& s);

// For the writers (predict/formats.cpp): the formats' shared words.

// A fixed-point decimal, as printf's %.*f writes it, without "-0.000".
std::string fixed(double v, int decimals);
// "high", "slack_before_flood", "full_moon": the event of CSV, JSON and the calendar's UID.
const char* eventToken(EventKind k);
// "High", "Slack, flood begins", "Full moon": the event of text and the calendar's summary.
const char* eventWords(EventKind k);

std::unique_ptr<RowWriter> textWriter(const Request& r);
std::unique_ptr<RowWriter> csvWriter(const Request& r);
std::unique_ptr<RowWriter> jsonWriter(const Request& r);
std::unique_ptr<RowWriter> icsWriter(const Request& r);

}  // namespace selko::predict
