// The formats' shared words, and the writer of each format.
// Tests: tests/test_predict.cpp (PredictFormats).
#include "predict/formats.h"

#include <charconv>

namespace selko::predict {

// Chooses the writer for the requested format, joins its parts into a document for one station,
// and supplies the number and event wording the writers share. A caller gets a RowWriter from
// makeWriter and can hand it to document, whose call to rows leads back here to fixed, eventToken
// and eventWords.
std::unique_ptr<RowWriter> makeWriter(const Request& r) {
    switch (r.format) {
        case Format::Text: return textWriter(r);
        case Format::Csv: return csvWriter(r);
        case Format::Json: return jsonWriter(r);
        case Format::Ics: return icsWriter(r);
    }
    // Reached only if the format is none of the four above; text is the fallback.
    return textWriter(r);
}

std::string document(const RowWriter& writer, const StationRows& s) {
    // The rows come first because tail must know whether there were any: JSON closes with "]"
    // alone after an empty array, but needs a line end before it after a last object.
    const std::string rows = writer.rows(s);
    return writer.head(&s) + rows + writer.tail(!rows.empty());
}

std::string fixed(double v, int decimals) {
    // to_chars with a precision writes what printf's %.*f writes (the
    // correctly rounded decimal of the binary value), without a locale.
    char buf[400];
    // The largest double has 309 digits before the point, so with sign and point 400 bytes leave
    // room for 89 decimals. Asking for more can fail, and to_string then gives six decimals.
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    if (r.ec != std::errc{}) return std::to_string(v);
    // The length comes from r.ptr, as to_chars writes no terminating null. At three decimals
    // -0.0004 becomes "-0.000" and loses its sign below, while -0.0006 becomes "-0.001" and keeps
    // it.
    std::string_view text(buf, static_cast<size_t>(r.ptr - buf));
    // no "-0.000"
    if (text.size() > 1 && text[0] == '-' && text.find_first_not_of("-0.") == std::string_view::npos)
        text.remove_prefix(1);
    return std::string(text);
}

// These tokens appear in CSV and JSON output and in iCalendar UIDs, so changing one alters the
// identity of calendar events already imported.
const char* eventToken(EventKind k) {
    switch (k) {
        case EventKind::High: return "high";
        case EventKind::Low: return "low";
        case EventKind::MaxFlood: return "max_flood";
        case EventKind::MaxEbb: return "max_ebb";
        case EventKind::MinFlood: return "min_flood";
        case EventKind::MinEbb: return "min_ebb";
        case EventKind::SlackBeforeFlood: return "slack_before_flood";
        case EventKind::SlackBeforeEbb: return "slack_before_ebb";
        case EventKind::Rising: return "rising";
        case EventKind::Falling: return "falling";
        case EventKind::Sunrise: return "sunrise";
        case EventKind::Sunset: return "sunset";
        case EventKind::NewMoon: return "new_moon";
        case EventKind::FirstQuarter: return "first_quarter";
        case EventKind::FullMoon: return "full_moon";
        case EventKind::LastQuarter: return "last_quarter";
    }
    return "";
}

const char* eventWords(EventKind k) {
    switch (k) {
        case EventKind::High: return "High";
        case EventKind::Low: return "Low";
        case EventKind::MaxFlood: return "Max flood";
        case EventKind::MaxEbb: return "Max ebb";
        case EventKind::MinFlood: return "Min flood";
        case EventKind::MinEbb: return "Min ebb";
        case EventKind::SlackBeforeFlood: return "Slack, flood begins";
        case EventKind::SlackBeforeEbb: return "Slack, ebb begins";
        case EventKind::Rising: return "Rising through";
        case EventKind::Falling: return "Falling through";
        case EventKind::Sunrise: return "Sunrise";
        case EventKind::Sunset: return "Sunset";
        case EventKind::NewMoon: return "New moon";
        case EventKind::FirstQuarter: return "First quarter";
        case EventKind::FullMoon: return "Full moon";
        case EventKind::LastQuarter: return "Last quarter";
    }
    return "";
}

}  // namespace selko::predict
