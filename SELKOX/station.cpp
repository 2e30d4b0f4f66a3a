// Station data files: the loader, the labels derived from a station, and the
// DEFAULT.TID text.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "SELKOX/selkox.h"

namespace selko {
namespace {

// Reads items by the station file's syntax: items separated by commas or
// line ends, a number also ends at a blank, quoted strings may hold commas.
class ItemReader {
public:
    ItemReader(const std::string& bytes, const std::string& name) : b_(bytes), name_(name) {}

    double number(const char* what) {
        skipItemSpace(b_, pos_);
        if (pos_ >= b_.size()) fail(62, what, "the file ends before it");
        size_t start = pos_;
        while (pos_ < b_.size() && !isSeparator(b_[pos_]) && b_[pos_] != ' ') ++pos_;
        std::string token = b_.substr(start, pos_ - start);
        // A value too wide for its picture was written in full behind '%'.
        if (!token.empty() && token[0] == '%') token.erase(0, 1);
        double v = 0;
        if (!token.empty()) {
            auto parsed = parseBasicNumber(token);
            if (!parsed) {
                // Error 6 only for a number that overflows (1E+999) or a word
                // for a non-finite value; "1.2.3", "5-3", "E5" and "--1" are
                // not numbers at all: error 13 (test_loader, NotANumber).
                const std::string u = upperCase(token);
                const bool nonFinite = u.find("NAN") != std::string::npos || u.find("INF") != std::string::npos;
                if (nonFinite || isBasicNumberSyntax(token))
                    fail(6, what, "\"" + token.substr(0, 40) + "\" is not a finite number");
                fail(13, what, "\"" + token.substr(0, 40) + "\" is not a number");
            }
            v = *parsed;
        }
        while (pos_ < b_.size() && b_[pos_] == ' ') ++pos_;
        if (pos_ < b_.size() && b_[pos_] == ',') ++pos_;
        return v;
    }

    std::string text(const char* what) {
        skipItemSpace(b_, pos_);
        if (pos_ >= b_.size()) fail(62, what, "the file ends before it");
        return readStringItem(b_, pos_);
    }

    // The rest of the next line when it begins with `tag`, else "" (and
    // nothing is consumed): the optional lines after the 41st.
    std::string taggedLine(const std::string& tag) {
        size_t p = pos_;
        while (p < b_.size() && (b_[p] == '\r' || b_[p] == '\n')) ++p;
        if (b_.compare(p, tag.size(), tag) != 0) return "";
        p += tag.size();
        std::string v;
        while (p < b_.size() && b_[p] != '\r' && b_[p] != '\n') v += b_[p++];
        pos_ = p;
        while (!v.empty() && v.back() == ' ') v.pop_back();
        return v;
    }

private:
    static bool isSeparator(char c) { return c == ',' || c == '\r' || c == '\n'; }
    void skipLeading() {
        while (pos_ < b_.size() && (b_[pos_] == ' ' || b_[pos_] == '\r' || b_[pos_] == '\n' || b_[pos_] == '\t'))
            ++pos_;
    }
    int lineNumber() const {
        int n = 1;
        for (size_t i = 0; i < pos_ && i < b_.size(); ++i)
            if (b_[i] == '\n') ++n;
        return n;
    }
    [[noreturn]] void fail(int number, const char* what, const std::string& why) {
        raiseError(
            number, errorPlace::kStationRead,
            "station file " + name_ + ", line " + std::to_string(lineNumber()) + ": cannot read " + what + ": " + why);
    }

    const std::string& b_;
    const std::string& name_;
    size_t pos_ = 0;
};

constexpr size_t kLongestLine = 4096;
const std::string kTimeZoneTag = "TZ=";

bool isPlainZoneName(const std::string& z) {
    if (z.empty() || z.size() > 64 || z[0] == '/' || z.find("..") != std::string::npos) return false;
    for (char c : z)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '_' || c == '+' || c == '-'))
            return false;
    return true;
}

}  // namespace

void skipItemSpace(std::string_view bytes, size_t& pos) {
    while (pos < bytes.size() && (bytes[pos] == ' ' || bytes[pos] == '\t' || bytes[pos] == '\r' || bytes[pos] == '\n'))
        ++pos;
}

std::string readStringItem(std::string_view bytes, size_t& pos) {
    auto isLineEnd = [](char c) { return c == '\r' || c == '\n'; };
    skipItemSpace(bytes, pos);
    std::string v;
    if (pos < bytes.size() && bytes[pos] == '"') {
        ++pos;
        while (pos < bytes.size() && bytes[pos] != '"' && !isLineEnd(bytes[pos])) v += bytes[pos++];
        if (pos < bytes.size() && bytes[pos] == '"') ++pos;
        while (pos < bytes.size() && bytes[pos] != ',' && !isLineEnd(bytes[pos])) ++pos;
    } else {
        while (pos < bytes.size() && bytes[pos] != ',' && !isLineEnd(bytes[pos])) v += bytes[pos++];
        while (!v.empty() && v.back() == ' ') v.pop_back();
    }
    if (pos < bytes.size() && bytes[pos] == ',') ++pos;
    return v;
}

Station readStationData(const std::string& bytes, const std::string& fileName) {
    // Guard against a file that is not a station file at all.
    size_t lineStart = 0;
    int line = 1;
    for (size_t i = 0; i <= bytes.size(); ++i) {
        if (i == bytes.size() || bytes[i] == '\n') {
            if (i - lineStart > kLongestLine)
                raiseError(23, errorPlace::kStationRead,
                           "station file " + fileName + ", line " + std::to_string(line) + ": line longer than " +
                               std::to_string(kLongestLine) + " characters");
            lineStart = i + 1;
            ++line;
            if (line > 41) break;
        }
    }
    ItemReader in(bytes, fileName);
    Station s;  // a failed read leaves the caller's station untouched
    s.dataFileName = fileName;
    s.floodAzimuth = in.number("the flood azimuth");
    s.ebbAzimuth = in.number("the ebb azimuth");
    s.Z0 = in.number("Z0");
    const double kind = std::nearbyint(in.number("KTIDTYP"));
    if (kind < -32768 || kind > 32767)
        raiseError(6, errorPlace::kStationRead, "station file " + fileName + ": KTIDTYP out of range");
    s.KTIDTYP = static_cast<int16_t>(kind);
    for (int i = 1; i <= kConstituents; ++i) {
        const std::string what = "constituent " + std::to_string(i);
        s.stationAmplitude[i] = in.number((what + " amplitude").c_str());
        s.stationEpoch[i] = std::fabs(in.number((what + " epoch").c_str()));
    }
    s.stationName = in.text("the station line");
    s.unitSystem = in.text("the unit system");
    // A zone name is looked up as a path in the time-zone database: only a
    // plain name is taken; anything else counts as an unknown zone.
    const std::string zone = in.taggedLine(kTimeZoneTag);
    if (isPlainZoneName(zone)) s.timeZone = zone;
    return s;
}

void loadStation(bool askName) {
    Screen& scrn = scr();
    if (askName) {
        browseStationList();
        scrn.locate(25, 20);
        scrn.write("ENTER DATA FILE NAME OR 'Q' TO QUIT");
        scrn.locate(23, 1);
    }
    for (;;) {
        state.fileNotFound = false;
        if (!askName)
            state.station.dataFileName = "DEFAULT.TID";
        else
            state.station.dataFileName = inputLine("ENTER DATA FILE NAME ", true);
        state.station.dataFileName = upperCase(state.station.dataFileName);
        if (state.station.dataFileName == "Q") return;
        std::optional<std::string> bytes;
        if (auto path = findFile(state.station.dataFileName)) bytes = readFileBytes(*path);
        if (!bytes) {
            // The expected failure: say so under the prompt and blank the
            // prompt's row for the next attempt.
            state.fileNotFound = true;
            scrn.write("FILE NOT FOUND - RETYPE");
            const int row = scrn.row() > 1 ? scrn.row() - 1 : 1;
            scrn.locate(row, 1);
            scrn.write(std::string(79, ' '));
            scrn.locate(row, 1);
        }
        if (state.fileNotFound && askName) continue;
        if (!state.fileNotFound) {
            state.station = readStationData(*bytes, state.station.dataFileName);
            setStationLabels();
            return;
        }
        scrn.cls();
        printHeaderLines(1, false);
        scrn.locate(12, 22);
        scrn.writeLine("NO DEFAULT STATION SELECTED");
        scrn.locate(25, 23);
        scrn.write("PRESS ANY KEY TO CONTINUE");
        waitKey();
        return;
    }
}

void setStationLabels() {
    const bool tide = state.station.KTIDTYP == 0;
    state.quantityWord = tide ? "HEIGHTS" : "CURRENTS";
    if (tide)
        state.unitsWord = firstLetter(state.station.unitSystem) == "M" ? "M.   " : "FEET ";
    else
        state.unitsWord = "KNOTS";
    state.reportTitle = tide ? "HIGHS AND LOWS" : "FLOODS(+) AND EBBS(-)";
    state.headerLines[2] = state.station.stationName;
    state.headerLines[3] = "LOCAL STANDARD TIME - ADD ONE HOUR FOR DAYLIGHT SAVINGS TIME.";
    if (state.station.KTIDTYP > 0 && state.station.KTIDTYP < 3)
        state.headerLines[4] = "AZIMUTH AT FLOOD(+) =" + numberText(state.station.floodAzimuth) +
                               "\xF8, AT EBB(-) =" + numberText(state.station.ebbAzimuth) + "\xF8";
    else
        state.headerLines[4] = "";
}

void refuseNonFiniteStation(const Station& st, int place) {
    auto refuse = [place](const std::string& what) {
        raiseError(6, place, "the station's " + what + " is not a finite number");
    };
    if (!std::isfinite(st.floodAzimuth)) refuse("flood azimuth");
    if (!std::isfinite(st.ebbAzimuth)) refuse("ebb azimuth");
    if (!std::isfinite(st.Z0)) refuse("Z0");
    // The names come from the engine's own table: a writer outside the
    // dialogue (import-noaa) has not loaded the shared tables.
    ElementCoefficients unused;
    std::array<std::string, kConstituents + 1> name;
    readConstantTablesCore(unused, name);
    for (int i = 1; i <= kConstituents; ++i) {
        if (!std::isfinite(st.stationAmplitude[i])) refuse("amplitude of " + name[i]);
        if (!std::isfinite(st.stationEpoch[i])) refuse("epoch of " + name[i]);
    }
}

std::string quotedItem(std::string_view text) {
    // A line that already carries its quotes (menu H and the importers build
    // the station line with them) is quoted once, not twice.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    std::string out = "\"";
    // A quote inside would end the item early on reading: the rest of the
    // line would be lost, or read as the unit system (test_loader,
    // QuotedItems).
    for (char c : text) out += c == '"' ? '\'' : c;
    return out + "\"";
}

std::string blankStationLine() {
    std::string line(79, '-');
    line.front() = '"';
    line.back() = '"';
    line.replace(41, 37, " __\xF8__._'N ___\xF8__._'W--(            )");
    return line;
}

std::string timeZoneLine(const Station& st) {
    if (st.timeZone.empty()) return "";
    return kTimeZoneTag + st.timeZone + "\r\n";
}

std::optional<std::pair<double, double>> stationPosition(const Station& st) {
    return positionInStationLine(st.stationName);
}

std::optional<std::pair<double, double>> positionInStationLine(const std::string& l) {
    // " DD\xF8MM.M'N DDD\xF8MM.M'W" from the 41st character of the loaded line.
    if (l.size() < 61) return std::nullopt;
    auto field = [&](size_t at, size_t width, double& v) {
        const std::string t = l.substr(at, width);
        if (t.find_first_not_of("0123456789. ") != std::string::npos ||
            t.find_first_of("0123456789") == std::string::npos)
            return false;
        v = std::atof(t.c_str());
        return true;
    };
    double latD, latM, lonD, lonM;
    if (static_cast<unsigned char>(l[43]) != 0xF8 || static_cast<unsigned char>(l[54]) != 0xF8) return std::nullopt;
    if (!field(41, 2, latD) || !field(44, 4, latM) || !field(51, 3, lonD) || !field(55, 4, lonM)) return std::nullopt;
    const char ns = l[49], ew = l[60];
    if ((ns != 'N' && ns != 'S') || (ew != 'E' && ew != 'W') || latM >= 60 || lonM >= 60) return std::nullopt;
    const double lat = (latD + latM / 60) * (ns == 'S' ? -1 : 1);
    const double lon = (lonD + lonM / 60) * (ew == 'W' ? -1 : 1);
    if (std::fabs(lat) > 90 || std::fabs(lon) > 180) return std::nullopt;
    return std::make_pair(lat, lon);
}

std::string defaultStationText(const Station& st) {
    // 17 significant digits where needed, so the station loads back bit for bit.
    constexpr int kExact = 17;
    StringOut o;
    auto pair = [&](double a, double b) {
        o.number(a, kExact);
        o.zone();
        o.number(b, kExact);
        o.lineEnd();
    };
    pair(st.floodAzimuth, st.ebbAzimuth);
    pair(st.Z0, st.KTIDTYP);
    for (int i = 1; i <= kConstituents; ++i) pair(st.stationAmplitude[i], -st.stationEpoch[i]);
    o.writeLine(quotedItem(st.stationName));
    o.writeLine(quotedItem(st.unitSystem));
    return o.text() + timeZoneLine(st);
}

}  // namespace selko
