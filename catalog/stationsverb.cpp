// selko stations: the station list searched from the command line.
// Tests: tests/test_catalog.cpp (through the real binary).
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "catalog/catalog.h"
#include "cli/cli.h"
#include "platform/base.h"

namespace selko {
namespace {

// A plain decimal (no exponent, no hexadecimal: "1e3" and "0x10" are not
// numbers here).
bool parseNumber(const std::string& text, double& out) {
    // `out` is written only when the whole parse succeeds, so after a failure it still holds what
    // the caller put there.
    const std::optional<double> v = parseDecimal(text);
    if (v) out = *v;
    return v.has_value();
}

int usageError(const std::string& what) { return cli::usageError("selko stations", what); }

}  // namespace

int runStations(const cli::StationsArgs& args) {
    const std::string& text = args.text;
    // Whether TEXT was given comes from the parser's own mark, not from `text` being non-empty, so
    // an empty TEXT still counts as given.
    const bool near = args.near.has_value(), haveText = args.textGiven;
    double lat = 0, lon = 0;
    size_t count = 10;
    if (near) {
        const std::string& pos = *args.near;
        const size_t comma = pos.find(',');
        // The missing comma is tested first: with npos, comma + 1 would wrap to 0 and the whole
        // text would be read as the longitude. Exactly 90 and 180 degrees, of either sign, still
        // pass.
        if (comma == std::string::npos || !parseNumber(pos.substr(0, comma), lat) ||
            !parseNumber(pos.substr(comma + 1), lon) || std::fabs(lat) > 90 || std::fabs(lon) > 180)
            return usageError(cli::wrongValue("--near", pos, "LAT,LON in degrees, e.g. 47.6,-122.3"));
    }
    // A wrong --count is refused even beside TEXT, although only the --near search uses the
    // number.
    if (args.count) {
        double n = 0;
        const std::string& countText = *args.count;
        // The search for a point refuses "5.0", whose value alone would pass. The range test comes
        // before the cast to size_t, which a negative number would not survive.
        if (!parseNumber(countText, n) || countText.find('.') != std::string::npos || n < 1 || n > 100000)
            return usageError(cli::wrongValue("--count", countText, "a whole number from 1 to 100000"));
        count = static_cast<size_t>(n);
    }
    // Equal means both or neither: the two wrong lines share one test, and `near` then tells which
    // message fits.
    if (near == haveText) return usageError(near ? "give TEXT or --near, not both" : "give TEXT or --near LAT,LON");
    // The list is read only after the line has been checked, so a wrong line gives 2 even in a
    // folder without a list.
    const auto list = readStationList();
    if (!list) {
        std::fprintf(stderr, "selko stations: STALIST.T&C FILE MISSING in the current folder: %s\n", kNoStationsHint);
        return 1;
    }
    size_t shown = 0;
    if (near) {
        for (const auto& [index, nm] : nearestStations(*list, lat, lon, count)) {
            std::printf("%8.1f nm  %s\n", nm, cp437ToUtf8((*list)[index].line).c_str());
            ++shown;
        }
    } else {
        const auto names = readStationIndex();
        // The search gives positions in `list`, not copies of its lines, so `list` must stay
        // unchanged while they are used.
        for (size_t index : findStationsByName(*list, names, text)) {
            const ListedStation& s = (*list)[index];
            // A station its source named: its full name and id after the line.
            const auto it = s.fileName.empty() ? names.end() : names.find(upperCase(s.fileName));
            // end() stands for two cases here: the line has no file name, or the index does not
            // know its file. Both print the line alone.
            if (it == names.end())
                std::printf("%s\n", cp437ToUtf8(s.line).c_str());
            else
                std::printf("%s  %s (%s)\n", cp437ToUtf8(s.line).c_str(), it->second.name.c_str(),
                            it->second.id.c_str());
            ++shown;
        }
    }
    // The message goes to standard error, so a script reading standard output gets nothing at all
    // when nothing matched.
    if (shown == 0) std::fputs("selko stations: no station found\n", stderr);
    return shown ? 0 : 1;
}

}  // namespace selko
