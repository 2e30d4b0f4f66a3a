// Names of imported stations. Tests: tests/test_importtcd.cpp (TcdNames).
#include "import/naming.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/base.h"
#include "station/station.h"

namespace selko {

namespace {

// Upper-case code page 437 letters beyond ASCII that have a capital there.
std::string upperCp437(std::string s) {
    static const std::map<unsigned char, unsigned char> kUpper = {
        {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F}, {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}};
    for (char& c : s)
        if (auto it = kUpper.find(static_cast<unsigned char>(c)); it != kUpper.end()) c = static_cast<char>(it->second);
    return s;
}

// US states and territories by their postal codes, for the 40 columns.
const std::map<std::string, std::string>& stateCodes() {
    static const std::map<std::string, std::string> codes = {
        {"ALABAMA", "AL"},        {"ALASKA", "AK"},
        {"CALIFORNIA", "CA"},     {"CONNECTICUT", "CT"},
        {"DELAWARE", "DE"},       {"FLORIDA", "FL"},
        {"GEORGIA", "GA"},        {"HAWAII", "HI"},
        {"LOUISIANA", "LA"},      {"MAINE", "ME"},
        {"MARYLAND", "MD"},       {"MASSACHUSETTS", "MA"},
        {"MISSISSIPPI", "MS"},    {"NEW HAMPSHIRE", "NH"},
        {"NEW JERSEY", "NJ"},     {"NEW YORK", "NY"},
        {"NORTH CAROLINA", "NC"}, {"OREGON", "OR"},
        {"PENNSYLVANIA", "PA"},   {"RHODE ISLAND", "RI"},
        {"SOUTH CAROLINA", "SC"}, {"TEXAS", "TX"},
        {"VIRGINIA", "VA"},       {"WASHINGTON", "WA"},
        {"PUERTO RICO", "PR"},    {"DISTRICT OF COLUMBIA", "DC"},
        {"VIRGIN ISLANDS", "VI"}, {"AMERICAN SAMOA", "AS"},
        {"GUAM", "GU"},           {"NORTHERN MARIANA ISLANDS", "MP"},
        {"MICHIGAN", "MI"},       {"OHIO", "OH"},
        {"WISCONSIN", "WI"},      {"MINNESOTA", "MN"},
        {"ILLINOIS", "IL"},       {"INDIANA", "IN"}};
    return codes;
}

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    return s;
}

}  // namespace

std::string stationNameFromLatin1(const std::string& latin1) {
    std::string utf8;
    for (const unsigned char c : latin1) {
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            // A Latin-1 byte is its own Unicode code point, at most 0xFF, so two UTF-8 bytes are
            // enough: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return stationNameFromUtf8(utf8);
}

// upperCp437 looks up code page 437 bytes, so it has to run on the converted text; on raw UTF-8 it
// would change the wrong bytes.
std::string stationNameFromUtf8(const std::string& utf8) { return upperCp437(stationLineText(utf8)); }

// Takes the name apart into depth, region and comma parts, then builds it up again: the tail of
// region and depth claims its columns first, and the leading parts share the rest. Sizes count
// bytes, which equal columns in code page 437.
std::string fitStationName(const std::string& fullName, size_t width) {
    std::string name = fullName;
    // A current bin's depth, "(DEPTH 25.1FT)" or "(16D)", is kept at the end
    // so that the bins of one place stay apart.
    std::string depth;
    for (size_t open = name.find('('); open != std::string::npos; open = name.find('(', open + 1)) {
        const size_t close = name.find(')', open);
        if (close == std::string::npos) break;
        std::string inside = name.substr(open + 1, close - open - 1);
        // Without the digit test, "(D)" or "()" would pass the character test and be taken for a
        // depth. "(SUB)" fails both, and the search goes on at the next parenthesis.
        const bool hasDigit = inside.find_first_of("0123456789") != std::string::npos;
        const bool isDepth = inside.rfind("DEPTH", 0) == 0 ||
                             (hasDigit && inside.find_first_not_of("0123456789.D FT") == std::string::npos);
        if (!isDepth) continue;
        if (inside.rfind("DEPTH", 0) == 0) inside = trimmed(inside.substr(5));
        depth = inside;
        name.erase(open, close - open + 1);
        // Drops the blank left before the gap: "BAY (16D), OREGON" is first "BAY , OREGON", then
        // "BAY, OREGON".
        while (open > 0 && open <= name.size() && name[open - 1] == ' ' &&
               (open == name.size() || name[open] == ' ' || name[open] == ','))
            name.erase(--open, 1);
        break;
    }
    name = trimmed(name);
    // " (SUB)" goes first, so "X CURRENT (SUB)" loses both endings. Only the end of the whole name
    // counts: "X CURRENT, ALASKA" keeps its word.
    for (const char* suffix : {" (SUB)", " CURRENT"})
        if (name.size() >= std::strlen(suffix) &&
            name.compare(name.size() - std::strlen(suffix), std::string::npos, suffix) == 0)
            name.erase(name.size() - std::strlen(suffix));
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        const size_t comma = name.find(',', start);
        parts.push_back(trimmed(name.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    std::string tail;
    if (parts.size() > 1) {
        std::string region = parts.back();
        parts.pop_back();
        if (auto it = stateCodes().find(region); it != stateCodes().end()) region = it->second;
        tail = ", " + region;
    }
    if (!depth.empty()) tail += " " + depth;
    // The tail itself is cut here, which also keeps width - tail.size() below from wrapping round.
    if (tail.size() >= width) return (parts.front() + tail).substr(0, width);
    std::string head = parts.front();
    // With the tail ", AK 25.1FT" of 11 columns and a width of 40, the first part is cut to 29.
    if (head.size() + tail.size() > width) return head.substr(0, width - tail.size()) + tail;
    // Stops at the first part that does not fit instead of trying a shorter later one, so the
    // parts kept are consecutive. The 2 is the ", " before the part.
    for (size_t i = 1; i < parts.size(); ++i) {
        if (head.size() + 2 + parts[i].size() + tail.size() > width) break;
        head += ", " + parts[i];
    }
    return head + tail;
}

std::string tcdFileStem(const std::string& stationId) {
    std::string id;
    for (char c : upperCase(stationId))
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') id += c;
    const size_t bar = id.find('_');
    std::string joined = id;
    joined.erase(std::remove(joined.begin(), joined.end(), '_'), joined.end());
    if (joined.empty()) return "";
    if (joined.size() <= 8) return joined;
    // "PUG1515_12": two letters of the prefix, the number, the bin.
    if (bar != std::string::npos) {
        const std::string base = id.substr(0, bar), bin = id.substr(bar + 1);
        const size_t digits = base.find_first_of("0123456789");
        // With fewer than two characters before the number, substr(0, 2) would take a digit that
        // base.substr(digits) then repeats.
        if (digits != std::string::npos && digits >= 2) {
            const std::string shortened = base.substr(0, 2) + base.substr(digits) + bin;
            if (shortened.size() <= 8) return shortened;
        }
    }
    // Different long ids can share these 8 characters; FileNamesOfRun::take can then keep their
    // files apart.
    return joined.substr(0, 8);
}

std::string FileNamesOfRun::take(const std::string& stem, const std::string& extension) {
    std::string name = stem + extension;
    // The counter replaces only as many final characters as it needs: "8443970" has room and
    // becomes "84439701", but "ACT16161" is cut to "ACT1616", and counter 1 gives the same name
    // again, so 2 is the first that can succeed. The extension is part of the key, so one stem may
    // serve both ".TID" and ".CUR".
    for (int n = 1; used_.count(name); ++n) {
        const std::string counter = std::to_string(n);
        name = stem.substr(0, std::min(stem.size(), 8 - counter.size())) + counter + extension;
    }
    used_.insert(name);
    return name;
}

}  // namespace selko
