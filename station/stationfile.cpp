// Station files: the 41-line data file and DEFAULT.TID, read and written,
// and the one writer of new stations (menu H and every importer). Tests:
// tests/test_loader.cpp, tests/test_robustness.cpp, fuzz/fuzz_station_reader.cpp.
#include "station/stationfile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/base.h"
#include "station/stationlist.h"

namespace selko {
namespace {

constexpr size_t kLongestLine = 4096;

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

    // The next line when it reads KEY=value (KEY of capitals, digits and
    // underscores, the value at most one line long), consumed; false, with
    // nothing consumed, for anything else: the optional lines after the 41st.
    bool taggedLine(std::string& key, std::string& value) {
        size_t p = pos_;
        while (p < b_.size() && (b_[p] == '\r' || b_[p] == '\n')) ++p;
        size_t k = p;
        while (k < b_.size() && k - p < 16 &&
               ((b_[k] >= 'A' && b_[k] <= 'Z') || (b_[k] >= '0' && b_[k] <= '9') || b_[k] == '_'))
            ++k;
        if (k == p || k >= b_.size() || b_[k] != '=') return false;
        size_t e = k + 1;
        while (e < b_.size() && b_[e] != '\r' && b_[e] != '\n') ++e;
        if (e - k > kLongestLine) return false;
        key.assign(b_, p, k - p);
        value.assign(b_, k + 1, e - k - 1);
        while (!value.empty() && value.back() == ' ') value.pop_back();
        pos_ = e;
        return true;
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

const std::string kTimeZoneTag = "TZ=";
// Optional lines after the 41st that a station keeps (the rest are read
// past): enough for every source's constituents and details, never a file's
// worth of lines to evaluate.
constexpr size_t kMostDetailLines = 512;

// "NAME,amplitude,epoch" of an X= line; nullopt when it is not one.
std::optional<ExtraConstituent> extraOfLine(const std::string& v) {
    const size_t a = v.find(',');
    const size_t b = a == std::string::npos ? a : v.find(',', a + 1);
    if (b == std::string::npos || a == 0) return std::nullopt;
    const std::optional<double> amplitude = parseBasicNumber(v.substr(a + 1, b - a - 1));
    const std::optional<double> epoch = parseBasicNumber(v.substr(b + 1));
    if (!amplitude || !epoch) return std::nullopt;
    return ExtraConstituent{v.substr(0, a), *amplitude, std::fabs(*epoch)};
}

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
    skipItemSpace(bytes, pos);
    std::string v;
    // Each run taken whole (the station list is thousands of items).
    auto runTo = [&](const char* stops) {
        const size_t end = std::min(bytes.find_first_of(stops, pos), bytes.size());
        const std::string_view run = bytes.substr(pos, end - pos);
        pos = end;
        return run;
    };
    if (pos < bytes.size() && bytes[pos] == '"') {
        ++pos;
        v.assign(runTo("\"\r\n"));
        if (pos < bytes.size() && bytes[pos] == '"') ++pos;
        runTo(",\r\n");
    } else {
        v.assign(runTo(",\r\n"));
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
    s.name = nameOfStationLine(s.stationName);
    std::string key, value;
    for (size_t n = 0; n < kMostDetailLines && in.taggedLine(key, value); ++n) {
        if (key == "TZ") {
            // A zone name is looked up as a path in the time-zone database:
            // only a plain name is taken; anything else counts as unknown.
            if (isPlainZoneName(value)) s.timeZone = value;
        } else if (key == "NAME") {
            if (!value.empty()) s.name = value;
        } else if (key == "X") {
            if (std::optional<ExtraConstituent> x = extraOfLine(value)) s.extras.push_back(std::move(*x));
        } else {
            s.records.emplace_back(key, value);
        }
    }
    return s;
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

std::string timeZoneLine(const Station& st) {
    if (st.timeZone.empty()) return "";
    return kTimeZoneTag + st.timeZone + "\r\n";
}

std::string detailLines(const Station& st) {
    // A value never carries a line end into the file: it would end the line.
    auto line = [](const std::string& key, const std::string& value) {
        std::string v = value;
        for (char& c : v)
            if (c == '\r' || c == '\n') c = ' ';
        return key + "=" + v + "\r\n";
    };
    std::string out = timeZoneLine(st);
    if (!st.name.empty() && st.name != nameOfStationLine(st.stationName)) out += line("NAME", st.name);
    for (const auto& [k, v] : st.records) out += line(k, v);
    char number[64];
    for (const ExtraConstituent& x : st.extras) {
        std::snprintf(number, sizeof number, ",%.4f,%.2f", x.amplitude, x.epoch);
        out += line("X", x.name + number);
    }
    return out;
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
    return o.text() + detailLines(st);
}

std::string stationDataText(const Station& st) {
    StringOut o;
    o.number(st.floodAzimuth);
    o.zone();
    o.number(st.ebbAzimuth);
    o.lineEnd();
    o.formatted("##.###", {st.Z0});
    o.write("   ");
    o.formatted("#", {static_cast<double>(st.KTIDTYP)});
    o.lineEnd();
    for (int i = 1; i <= kConstituents; ++i) {
        o.formatted("##.###", {st.stationAmplitude[i]});
        o.write("   ");
        o.formatted("####.#", {st.stationEpoch[i]});
        o.lineEnd();
    }
    o.writeLine(quotedItem(st.stationName));
    o.writeLine(quotedItem(st.unitSystem));
    return o.text() + detailLines(st);
}

void writeStationDataFile(const Station& st, ReplaceMode mode) {
    // The loader could not read back an infinity or a NaN, and no prediction
    // could use it: such a station is never written, by any path
    // (test_importnoaa, NonFinitePhaseIsRefused).
    refuseNonFiniteStation(st, errorPlace::kConstantEntry);
    replaceFileAtomically(st.dataFileName, stationDataText(st), errorPlace::kStationWrite, mode);
}

void writeStationFiles(const Station& st, StationBatch* batch) {
    // The data file first: when it cannot be written the list gains no line
    // that names a missing file (test_robustness, FailedWriteLeavesListAlone).
    const std::string line = quotedItem(st.stationName);
    const std::string indexLine = stationIndexLine(st);
    if (!batch) {
        writeStationDataFile(st);
        appendToFile("STALIST.T&C", line + "\r\n", errorPlace::kStationWrite);
        if (!indexLine.empty()) appendToFile(kStationIndexFile, indexLine, errorPlace::kStationWrite);
        return;
    }
    writeStationDataFile(st, ReplaceMode::batch);
    if (batch->listed.insert(line).second) batch->listLines += line + "\r\n";
    batch->indexLines += indexLine;
    ++batch->written;
}

void finishStationBatch(StationBatch& batch) {
    if (!batch.listLines.empty()) appendToFile("STALIST.T&C", batch.listLines, errorPlace::kStationWrite);
    if (!batch.indexLines.empty()) appendToFile(kStationIndexFile, batch.indexLines, errorPlace::kStationWrite);
    batch.listLines.clear();
    batch.indexLines.clear();
    syncFolder(".", errorPlace::kStationWrite);
}

}  // namespace selko
