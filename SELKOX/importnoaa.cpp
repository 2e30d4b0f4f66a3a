// selko import-noaa DIR [--datum NAME] [--force]
//
// Makes a tide station's data file from the harmonic constants that NOAA
// CO-OPS publishes (harcon.json, datums.json, station.json in DIR), in the
// working folder, through the same writer as the tidal constant program: the
// station line goes to STALIST.T&C and the data file is <station id>.TID.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SELKOX/selkox.h"
#include "TIDCONX/tidconx.h"

namespace selko {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const char kImportUsage[] =
    "usage: selko import-noaa DIR [--datum NAME] [--force]\n"
    "\n"
    "  Makes a tide station file from NOAA harmonic constants: reads harcon.json,\n"
    "  datums.json and station.json in DIR and writes <station id>.TID in the\n"
    "  current folder, adding the station to STALIST.T&C.\n"
    "\n"
    "  --datum NAME  the chart datum the heights are referred to (default MLLW);\n"
    "                Z0 = MSL - NAME, so --datum MSL gives heights about mean sea level\n"
    "  --force       replace an existing station file of the same name\n";

// A reason to refuse the import; nothing has been written when it is thrown.
struct Refusal {
    std::string message;
};

constexpr double kMetresPerFoot = 0.3048;

// Table names and NOAA names meet on one spelling: upper case, without the
// parentheses of the compound tides ("(2N)2" and "2N2" both give "2N2").
std::string matchKey(std::string_view name) {
    std::string key;
    for (char c : name)
        if (c != '(' && c != ')' && c != ' ') key += c;
    key = upperCase(key);
    // NOAA's spellings of the two table names that differ beyond that.
    static const std::map<std::string, std::string> kAliases = {
        {"RHO", "RHO1"}, {"LAM2", "LMBDA2"}, {"LAMBDA2", "LMBDA2"}};
    if (auto it = kAliases.find(key); it != kAliases.end()) return it->second;
    return key;
}

// The IANA zone of a US station from what station.json says of its clock:
// the state, the standard offset ("timezonecorr", hours) and whether it
// keeps daylight saving time. "" when these do not name one zone.
std::string timeZoneOf(const json& station) {
    auto text = [&](const char* key) {
        return station.contains(key) && station[key].is_string() ? station[key].get<std::string>() : std::string();
    };
    if (!station.contains("timezonecorr") || !station["timezonecorr"].is_number()) return "";
    const double offset = station["timezonecorr"].get<double>();
    const bool dst = !station.contains("observedst") || !station["observedst"].is_boolean() ||
                     station["observedst"].get<bool>();
    const std::string st = text("state");
    if (st == "HI") return "Pacific/Honolulu";
    if (st == "PR" || st == "VI") return "America/Puerto_Rico";
    if (st == "GU" || st == "MP") return "Pacific/Guam";
    if (st == "AS") return "Pacific/Pago_Pago";
    static const std::map<int, std::pair<const char*, const char*>> kUs = {
        {-4, {"America/Halifax", "America/Puerto_Rico"}},  {-5, {"America/New_York", "America/Cancun"}},
        {-6, {"America/Chicago", "America/Regina"}},       {-7, {"America/Denver", "America/Phoenix"}},
        {-8, {"America/Los_Angeles", "Etc/GMT+8"}},        {-9, {"America/Anchorage", "Etc/GMT+9"}},
        {-10, {"America/Adak", "Pacific/Honolulu"}}};
    if (offset != std::floor(offset)) return "";
    auto it = kUs.find(static_cast<int>(offset));
    if (it == kUs.end()) return "";
    return dst ? it->second.first : it->second.second;
}

json readJson(const fs::path& dir, const char* file) {
    const fs::path p = dir / file;
    std::error_code ec;
    std::optional<std::string> bytes;
    if (fs::is_regular_file(p, ec)) bytes = readFileBytes(p);
    if (!bytes) throw Refusal{"cannot read " + p.string()};
    try {
        return json::parse(*bytes);
    } catch (const json::exception& e) {
        throw Refusal{p.string() + " is not valid JSON: " + e.what()};
    }
}

// A member that must be there and be a number.
double numberField(const json& object, const char* key, const std::string& where) {
    if (!object.is_object() || !object.contains(key) || !object[key].is_number())
        throw Refusal{where + ": no number \"" + key + "\""};
    const double v = object[key].get<double>();
    if (!std::isfinite(v)) throw Refusal{where + ": \"" + key + "\" is not finite"};
    return v;
}

std::string textField(const json& object, const char* key, const std::string& where) {
    if (!object.is_object() || !object.contains(key) || !object[key].is_string())
        throw Refusal{where + ": no text \"" + key + "\""};
    return object[key].get<std::string>();
}

// "meters" or "feet" (as NOAA writes them) to the program's unit system.
std::string unitSystemOf(const json& file, const std::string& where) {
    const std::string units = upperCase(textField(file, "units", where));
    if (units == "METERS" || units == "METRES" || units == "METER" || units == "METRE") return "METRIC";
    if (units == "FEET" || units == "FOOT") return "ENGLISH";
    throw Refusal{where + ": units \"" + file["units"].get<std::string>() + "\" are neither meters nor feet"};
}

// The station's name as code page 437 text for the station line: UTF-8
// decoded, letters upper-cased, no double quote (it would end the quoted
// item early) and no control characters.
std::string stationLineText(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        // The JSON reader has checked the UTF-8: a broken sequence cannot
        // come here, and would show as '?' like any character without a byte.
        const char32_t c = decodeUtf8(utf8, i).value_or(0xFFFD);
        if (c == '"') {
            out += '\'';
        } else if (c < 0x20 || c == 0x7F) {
            out += ' ';
        } else if (c < 0x80) {
            out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        } else {
            const int cp = unicodeToCp437(c);
            out += cp >= 0x80 ? static_cast<char>(cp) : '?';
        }
    }
    return out;
}

// Degrees, minutes and tenths of a minute: "DD\xF8MM.T'N" (latitude, width 2)
// or "DDD\xF8MM.T'W" (longitude, width 3).
std::string positionText(double degrees, int width, char positive, char negative) {
    const long tenths = std::lround(std::fabs(degrees) * 600.0);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*ld\xF8%02ld.%ld'%c", width, tenths / 600, (tenths % 600) / 10, tenths % 10,
                  degrees < 0 ? negative : positive);
    return buf;
}

// The 79-character quoted station line, laid out as the tidal constant
// program builds it: name over 40 dashes, the position template, the file.
std::string buildStationLine(const std::string& name, double latitude, double longitude,
                             const std::string& fileName) {
    std::string line = blankStationLine();
    const std::string shown = stationLineText(name).substr(0, 40);
    line.replace(1, shown.size(), shown);
    const std::string where = " " + positionText(latitude, 2, 'N', 'S') + " " + positionText(longitude, 3, 'E', 'W');
    line.replace(41, where.size(), where);
    line.replace(65, fileName.size(), fileName);
    return line;
}

bool fitsAmplitudePicture(double v) { return std::round(v * 1000) / 1000 < 100 && std::round(v * 1000) / 1000 > -10; }

struct Options {
    fs::path dir;
    std::string datum = "MLLW";
    bool force = false;
};

int importStation(const Options& options) {
    const fs::path& dir = options.dir;
    const json harcon = readJson(dir, "harcon.json");
    const json datums = readJson(dir, "datums.json");
    const json stationFile = readJson(dir, "station.json");

    // The station: id (the file name), name, state, position.
    if (!stationFile.is_object() || !stationFile.contains("stations") || !stationFile["stations"].is_array() ||
        stationFile["stations"].empty())
        throw Refusal{"station.json: no station in \"stations\""};
    const json& station = stationFile["stations"][0];
    const std::string id = textField(station, "id", "station.json");
    if (id.empty() || id.size() > 8 || id.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_-") != std::string::npos)
        throw Refusal{"station.json: station id \"" + id + "\" cannot be a data file name (1 to 8 letters or digits)"};
    const std::string fileName = upperCase(id) + ".TID";
    std::string name = textField(station, "name", "station.json");
    if (station.contains("state") && station["state"].is_string() && !station["state"].get<std::string>().empty())
        name += ", " + station["state"].get<std::string>();
    const double latitude = numberField(station, "lat", "station.json");
    const double longitude = numberField(station, "lng", "station.json");
    if (std::fabs(latitude) > 90 || std::fabs(longitude) > 180)
        throw Refusal{"station.json: position " + std::to_string(latitude) + ", " + std::to_string(longitude) +
                      " is not a latitude and longitude"};

    // The constituents, matched to the table by name.
    const std::string unitSystem = unitSystemOf(harcon, "harcon.json");
    if (!harcon.contains("HarmonicConstituents") || !harcon["HarmonicConstituents"].is_array())
        throw Refusal{"harcon.json: no \"HarmonicConstituents\" list"};
    ElementCoefficients unusedCoefficients;
    std::array<std::string, kConstituents + 1> tableName;
    readConstantTablesCore(unusedCoefficients, tableName);
    std::map<std::string, int> indexOf;
    for (int k = 1; k <= kConstituents; ++k) indexOf[matchKey(tableName[k])] = k;

    ConstituentArray amplitude{}, epoch{};
    std::array<bool, kConstituents + 1> seen{};
    std::vector<std::string> unknown;
    for (const json& c : harcon["HarmonicConstituents"]) {
        const std::string noaaName = textField(c, "name", "harcon.json constituent");
        const std::string where = "harcon.json constituent " + noaaName;
        auto it = indexOf.find(matchKey(noaaName));
        if (it == indexOf.end()) {
            unknown.push_back(noaaName);
            continue;
        }
        const int k = it->second;
        if (seen[k]) throw Refusal{"harcon.json: constituent " + tableName[k] + " is given twice"};
        seen[k] = true;
        amplitude[k] = numberField(c, "amplitude", where);
        epoch[k] = numberField(c, "phase_local", where);
        if (amplitude[k] < 0 || !fitsAmplitudePicture(amplitude[k]))
            throw Refusal{where + ": amplitude " + std::to_string(amplitude[k]) +
                          " does not fit the station file (0 to 99.999)"};
    }
    if (!unknown.empty()) {
        std::string list;
        for (const auto& u : unknown) list += (list.empty() ? "" : ", ") + u;
        throw Refusal{"harcon.json: unknown constituent(s) " + list + "; nothing written"};
    }
    std::string missing;
    for (int k = 1; k <= kConstituents; ++k)
        if (!seen[k]) missing += (missing.empty() ? "" : ", ") + tableName[k];
    if (!missing.empty()) throw Refusal{"harcon.json: constituent(s) " + missing + " missing; nothing written"};

    // Z0: mean sea level, about which the harmonic sum swings, above the chosen datum.
    if (!datums.is_object() || !datums.contains("datums") || !datums["datums"].is_array())
        throw Refusal{"datums.json: no \"datums\" list"};
    auto datumValue = [&](const std::string& wanted) {
        for (const json& d : datums["datums"])
            if (d.is_object() && d.contains("name") && d["name"].is_string() &&
                upperCase(d["name"].get<std::string>()) == upperCase(wanted)) {
                if (!d.contains("value") || !d["value"].is_number())
                    throw Refusal{"datums.json: datum " + wanted + " has no value"};
                return d["value"].get<double>();
            }
        throw Refusal{"datums.json: no datum " + wanted};
    };
    double z0 = datumValue("MSL") - datumValue(options.datum);
    const std::string datumUnits = unitSystemOf(datums, "datums.json");
    if (datumUnits != unitSystem) z0 = unitSystem == "METRIC" ? z0 * kMetresPerFoot : z0 / kMetresPerFoot;
    if (!fitsAmplitudePicture(z0))
        throw Refusal{"Z0 = MSL - " + options.datum + " = " + std::to_string(z0) +
                      " does not fit the station file (-9.999 to 99.999)"};

    if (findFile(fileName) && !options.force)
        throw Refusal{fileName + " already exists; nothing written (use --force to replace it)"};

    Station st;
    st.Z0 = z0;
    for (int k = 1; k <= kConstituents; ++k) {
        st.stationAmplitude[k] = amplitude[k];
        // To the tenth the file keeps, then into one turn, so 359.96 is 0.0.
        st.stationEpoch[k] = amplitude[k] == 0 ? 0 : reduce360(std::round(epoch[k] * 10) / 10);
    }
    st.unitSystem = unitSystem;
    st.dataFileName = fileName;
    st.stationName = buildStationLine(name, latitude, longitude, fileName);
    st.timeZone = timeZoneOf(station);

    // A station imported again (--force) keeps its one line in the list.
    bool listed = false;
    if (auto list = findFile("STALIST.T&C")) {
        if (auto bytes = readFileBytes(*list)) {
            size_t start = 0;
            while (start < bytes->size() && !listed) {
                size_t end = bytes->find('\n', start);
                if (end == std::string::npos) end = bytes->size();
                std::string_view l(bytes->data() + start, end - start);
                if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
                listed = l == st.stationName;
                start = end + 1;
            }
        }
    }
    if (listed)
        replaceFileAtomically(st.dataFileName, stationDataText(st), errorPlace::kStationWrite);
    else
        writeStationFiles(st);

    std::printf("%s: %s, 37 constituents in %s, Z0 = %.3f (MSL - %s)%s\n", fileName.c_str(),
                cp437ToUtf8(stationLineText(name).substr(0, 40)).c_str(), unitSystem == "METRIC" ? "metres" : "feet",
                z0, upperCase(options.datum).c_str(), listed ? "" : ", added to STALIST.T&C");
    return 0;
}

}  // namespace

int runImportNoaa(int argc, char** argv) {
    Options options;
    std::optional<std::string> dir;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kImportUsage, stdout);
            return 0;
        } else if (a == "--force") {
            options.force = true;
        } else if (a == "--datum" && i + 1 < argc && argv[i + 1][0] != '\0') {
            options.datum = argv[++i];
        } else if (a.rfind("--datum=", 0) == 0 && a.size() > 8) {
            options.datum = a.substr(8);
        } else if (!a.empty() && a[0] != '-' && !dir) {
            dir = a;
        } else {
            std::fprintf(stderr, "selko import-noaa: unexpected argument '%s'\n%s", a.c_str(), kImportUsage);
            return 2;
        }
    }
    if (!dir) {
        std::fprintf(stderr, "selko import-noaa: no folder given\n%s", kImportUsage);
        return 2;
    }
    options.dir = *dir;
    try {
        return importStation(options);
    } catch (const Refusal& r) {
        std::fprintf(stderr, "selko import-noaa: %s\n", r.message.c_str());
    } catch (const BasicError& e) {
        std::fprintf(stderr, "selko import-noaa: %s\n", e.detail.c_str());
    }
    return 1;
}

}  // namespace selko
