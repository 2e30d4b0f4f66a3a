// The Station value and its station line. Tests: tests/test_loader.cpp,
// tests/test_importnoaa.cpp (station lines), tests/test_units.cpp.
#include "station/station.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "platform/base.h"

namespace selko {

namespace sl = stationLine;

bool Station::isMetric() const { return firstLetter(unitSystem) == "M"; }

std::string blankStationLine() {
    // Two characters longer than the loaded line, for the quotes, so column n sits at index n + 1.
    // That is where the 1 + in each replace comes from.
    std::string line(sl::kLength + 2, '-');
    line.front() = '"';
    line.back() = '"';
    // The template is 37 characters, exactly columns 40 to 76, so the replace keeps the line at
    // 79. The \xF8 escape ends at the underscore because that is no hex digit; a digit typed there
    // would be read as part of the escape.
    line.replace(1 + sl::kPosition.start, sl::kLength - sl::kPosition.start,
                 " __\xF8__._'N ___\xF8__._'W--(            )");
    return line;
}

namespace {

// Degrees, minutes and tenths of a minute: "DD\xF8MM.T'N" (latitude, width 2)
// or "DDD\xF8MM.T'W" (longitude, width 3).
std::string positionText(double degrees, int width, char positive, char negative) {
    // Rounding once, to whole tenths of a minute, lets a carry run into the degrees, so the
    // minutes never show as 60.0. For 37.80667 this gives 22684: 22684 / 600 is 37 degrees, and
    // the remainder 484 prints as 48.4.
    const long tenths = std::lround(std::fabs(degrees) * 600.0);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*ld\xF8%02ld.%ld'%c", width, tenths / 600, (tenths % 600) / 10, tenths % 10,
                  degrees < 0 ? negative : positive);
    return buf;
}

}  // namespace

std::string buildStationLine(const std::string& shownName, double latitude, double longitude,
                             const std::string& fileName) {
    std::string line = blankStationLine();
    // Cut to the 40 columns of the name so that the position after it is not overwritten. A
    // shorter name leaves the template's dashes behind it.
    const std::string shown = shownName.substr(0, sl::kName.width);
    line.replace(1 + sl::kName.start, shown.size(), shown);
    // An unknown position (NaN) leaves the template to be filled in.
    if (std::isfinite(latitude) && std::isfinite(longitude)) {
        // A blank, 9 characters of latitude, a blank and 10 of longitude make the 21 of the
        // position column, so the replace shifts nothing.
        const std::string where =
            " " + positionText(latitude, 2, 'N', 'S') + " " + positionText(longitude, 3, 'E', 'W');
        line.replace(1 + sl::kPosition.start, where.size(), where);
    }
    line.replace(1 + sl::kFileName.start, fileName.size(), fileName);
    return line;
}

std::string stationLineText(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        // A broken sequence shows as '?' like any character without a byte.
        const char32_t c = decodeUtf8(utf8, i).value_or(0xFFFD);
        if (c == '"') {
            // A quote would end the quoted item early.
            out += '\'';
        } else if (c < 0x20 || c == 0x7F) {
            // A blank rather than nothing, so words parted by a tab stay apart.
            out += ' ';
        } else if (c < 0x80) {
            // Only a to z are raised here. An accented letter goes through the code page lookup in
            // the case it came in.
            out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        } else {
            const int cp = unicodeToCp437(c);
            // Each character decoded adds exactly one byte, which keeps the fixed columns aligned.
            out += cp >= 0x80 ? static_cast<char>(cp) : '?';
        }
    }
    return out;
}

std::string nameOfStationLine(std::string_view line) {
    const size_t at = sl::quoteOffset(line) + sl::kName.start;
    // The start is clamped to the line's length because substr throws when it begins past the end;
    // a short line gives an empty name and so falls back to the whole line.
    std::string_view name = line.substr(std::min(at, line.size()), sl::kName.width);
    while (!name.empty() && (name.back() == '-' || name.back() == ' ')) name.remove_suffix(1);
    return cp437ToUtf8(name.empty() ? line : name);
}

std::string fileNameOfStationLine(std::string_view line) {
    if (line.size() <= sl::kFileName.start) return "";
    std::string name(line.substr(sl::kFileName.start, sl::kFileName.width));
    const size_t close = name.find(')');
    // In a full line the ')' stands at column 76, just past this field, so it turns up here only
    // when the name was closed early.
    if (close != std::string::npos) name.erase(close);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    return name;
}

std::optional<std::pair<double, double>> positionInStationLine(const std::string& l) {
    // " DD\xF8MM.M'N DDD\xF8MM.M'W" in the position column of the loaded line.
    if (l.size() < sl::kPosition.start + sl::kPosition.width) return std::nullopt;
    // The length check above covers columns 0 to 60. The furthest index used below is lon + 9,
    // which is 60, so the direct indexing stays inside the line.
    const size_t lat = sl::kLatitude.start, lon = sl::kLongitude.start;
    auto field = [&](size_t at, size_t width, double& v) {
        const std::string_view t = std::string_view(l).substr(at, width);
        // The blank template fails here, since an underscore is neither digit, point nor blank. A
        // field of blanks alone fails for want of a digit.
        if (t.find_first_not_of("0123456789. ") != std::string_view::npos ||
            t.find_first_of("0123456789") == std::string_view::npos)
            return false;
        // Digits with at most one point, the usual case: the integer of the
        // digits over a power of ten, which rounds as atof does (both exact
        // before one correctly rounded division). Anything else: atof.
        long long digits = 0;
        // -1 means no point seen yet; from the point on it counts the digits after it. "48.4"
        // gives digits 484 and decimals 1, hence 484 / 10.
        int decimals = -1;
        bool plain = true;
        for (const char c : t) {
            if (c == '.' && decimals < 0) {
                decimals = 0;
            } else if (c >= '0' && c <= '9') {
                digits = digits * 10 + (c - '0');
                if (decimals >= 0) ++decimals;
            } else {
                // A blank or a second point ends the quick way, and atof reads the field from its
                // start, skipping leading blanks.
                plain = false;
                break;
            }
        }
        if (plain) {
            // Fields are at most 4 characters wide, so with a point there are at most three
            // decimals and 1000 is the largest divisor needed.
            v = decimals > 0 ? static_cast<double>(digits) / (decimals == 1   ? 10.0
                                                              : decimals == 2 ? 100.0
                                                                              : 1000.0)
                             : static_cast<double>(digits);
            return true;
        }
        v = std::atof(std::string(t).c_str());
        return true;
    };
    double latD, latM, lonD, lonM;
    // The casts matter where char is signed: the byte 0xF8 would otherwise compare as -8 and never
    // match.
    if (static_cast<unsigned char>(l[lat + 2]) != 0xF8 || static_cast<unsigned char>(l[lon + 3]) != 0xF8)
        return std::nullopt;
    if (!field(lat, 2, latD) || !field(lat + 3, 4, latM) || !field(lon, 3, lonD) || !field(lon + 4, 4, lonM))
        return std::nullopt;
    const char ns = l[lat + 8], ew = l[lon + 9];
    if ((ns != 'N' && ns != 'S') || (ew != 'E' && ew != 'W') || latM >= 60 || lonM >= 60) return std::nullopt;
    // 37 degrees 48.4 N gives 37 + 48.4 / 60 = 37.80667; the sign is applied after the minutes are
    // added, so they count away from zero in the south and west too.
    const double latitude = (latD + latM / 60) * (ns == 'S' ? -1 : 1);
    const double longitude = (lonD + lonM / 60) * (ew == 'W' ? -1 : 1);
    // Tested on the sum, so 90 degrees 00.0 passes and 90 degrees 00.1 does not.
    if (std::fabs(latitude) > 90 || std::fabs(longitude) > 180) return std::nullopt;
    return std::make_pair(latitude, longitude);
}

std::optional<std::pair<double, double>> stationPosition(const Station& st) {
    return positionInStationLine(st.stationName);
}

std::string positionTextOfStationLine(const std::string& line) {
    if (!positionInStationLine(line)) return "";
    const std::string t = line.substr(sl::kPosition.start, sl::kPosition.width);
    // A valid position contains digits, so a non-blank character is certain to be found and substr
    // gets a real index.
    return cp437ToUtf8(t.substr(t.find_first_not_of(' ')));
}

std::string constituentMatchKey(std::string_view name) {
    std::string key;
    for (char c : name)
        if (c != '(' && c != ')' && c != ' ') key += c;
    key = upperCase(key);
    // The sources' spellings of the two table names that differ beyond that.
    static const std::map<std::string, std::string> kAliases = {
        {"RHO", "RHO1"}, {"LAM2", "LMBDA2"}, {"LAMBDA2", "LMBDA2"}, {"LDA2", "LMBDA2"}};
    // Looked up after the clean-up, so the keys of kAliases must be upper case without blanks or
    // parentheses. "Lambda 2" becomes LAMBDA2 and then LMBDA2.
    if (auto it = kAliases.find(key); it != kAliases.end()) return it->second;
    return key;
}

std::string Station::record(std::string_view key) const {
    // The first record with the key wins, and case counts. A record with an empty value looks the
    // same to the caller as none.
    for (const auto& [k, v] : records)
        if (k == key) return v;
    return "";
}

void Station::forgetSourceDetails() {
    timeZone.clear();
    extras.clear();
    records.clear();
    // Rebuilt from the station line, so a caller changing stationName has to do that before this
    // call.
    name = nameOfStationLine(stationName);
}

void toggleTideUnits(Station& station) {
    double factor = kMetresPerFoot;
    // Anything that is not metric, an empty unit system too, counts as
    // English and becomes metric.
    if (station.isMetric()) {
        station.unitSystem = "ENGLISH";
        // The factor starts as feet to metres and is inverted for the way back: 10 ft become 3.048
        // m, and 3.048 m become 10 ft again.
        factor = 1 / factor;
    } else {
        station.unitSystem = "METRIC";
    }
    station.Z0 = station.Z0 * factor;
    // The arrays are used from index 1. Epochs are angles and keep their values.
    for (int i = 1; i <= kConstituents; ++i) station.stationAmplitude[i] = station.stationAmplitude[i] * factor;
    for (ExtraConstituent& x : station.extras) x.amplitude *= factor;
}

void refuseNonFiniteStation(const Station& st, int place) {
    // The checks run in a fixed order, so the message names the first bad value met: azimuths, Z0,
    // the 37, then the extras.
    auto refuse = [place](const std::string& what) {
        raiseError(6, place, "the station's " + what + " is not a finite number");
    };
    if (!std::isfinite(st.floodAzimuth)) refuse("flood azimuth");
    if (!std::isfinite(st.ebbAzimuth)) refuse("ebb azimuth");
    if (!std::isfinite(st.Z0)) refuse("Z0");
    // The names come from the engine's own table, read once, not the
    // dialogue's state.
    const auto& name = constantTables().names;
    for (int i = 1; i <= kConstituents; ++i) {
        if (!std::isfinite(st.stationAmplitude[i])) refuse("amplitude of " + name[i]);
        if (!std::isfinite(st.stationEpoch[i])) refuse("epoch of " + name[i]);
    }
    // The extras bring their own names, since the table read above is indexed only for the 37.
    for (const ExtraConstituent& x : st.extras) {
        if (!std::isfinite(x.amplitude)) refuse("amplitude of " + x.name);
        if (!std::isfinite(x.epoch)) refuse("epoch of " + x.name);
    }
}

}  // namespace selko
