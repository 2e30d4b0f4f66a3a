// selko import-noaa DIR [--datum NAME] [--force] [--bin N]
//
// Makes a tide station's data file from the harmonic constants that NOAA
// CO-OPS publishes (harcon.json, datums.json, station.json in DIR), in the
// working folder, through the importers' conversion (import/conversion.h)
// and the same writer as the tidal constant program (import/importfolder.h):
// the station line goes to STALIST.T&C and the data file is <station id>.TID
// (a current station's bin: <id><bin>.CUR). Read in NOAA's order, so the
// first fault met is the one refused. Tests: tests/test_importnoaa.cpp.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "TIDCONX/core/conversion.h"
#include "TRIGFNCT/trigfnct.h"
#include "import/conversion.h"
#include "import/import.h"
#include "import/importfolder.h"
#include "import/naming.h"
#include "platform/base.h"

namespace selko {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A reason to refuse the import; nothing has been written when it is thrown.
struct Refusal {
    std::string message;
};

// The IANA zone of a US station from what station.json says of its clock:
// the state, the standard offset ("timezonecorr", hours) and whether it
// keeps daylight saving time. "" when these do not name one zone.
std::string timeZoneOf(const json& station) {
    auto text = [&](const char* key) {
        return station.contains(key) && station[key].is_string() ? station[key].get<std::string>() : std::string();
    };
    if (!station.contains("timezonecorr") || !station["timezonecorr"].is_number()) return "";
    const double offset = station["timezonecorr"].get<double>();
    const bool dst =
        !station.contains("observedst") || !station["observedst"].is_boolean() || station["observedst"].get<bool>();
    const std::string st = text("state");
    if (st == "HI") return "Pacific/Honolulu";
    if (st == "PR" || st == "VI") return "America/Puerto_Rico";
    if (st == "GU" || st == "MP") return "Pacific/Guam";
    if (st == "AS") return "Pacific/Pago_Pago";
    static const std::map<int, std::pair<const char*, const char*>> kUs = {
        {-4, {"America/Halifax", "America/Puerto_Rico"}}, {-5, {"America/New_York", "America/Cancun"}},
        {-6, {"America/Chicago", "America/Regina"}},      {-7, {"America/Denver", "America/Phoenix"}},
        {-8, {"America/Los_Angeles", "Etc/GMT+8"}},       {-9, {"America/Anchorage", "Etc/GMT+9"}},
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

// Hours of the station's standard time east of UTC ("details" "timezone",
// else "timezonecorr"), when station.json gives a plausible one.
std::optional<double> standardTimeOffset(const json& station) {
    const json* holders[] = {station.contains("details") ? &station["details"] : nullptr, &station};
    const char* keys[] = {"timezone", "timezonecorr"};
    for (int i = 0; i < 2; ++i) {
        const json* h = holders[i];
        if (!h || !h->is_object() || !h->contains(keys[i]) || !(*h)[keys[i]].is_number()) continue;
        const double offset = (*h)[keys[i]].get<double>();
        if (std::isfinite(offset) && std::fabs(offset) <= 14) return offset;
    }
    return std::nullopt;
}

// The epoch written for a constituent: referred to the station's standard
// time meridian, as the program predicts in standard time. NOAA predicts
// from the Greenwich epoch G ("phase_GMT"); its "phase_local" is G carried to
// the standard time, G + speed x offset, but rounded to the tenth on its own,
// so it can stand up to 0.1 deg from what NOAA predicts with (Boston's M2:
// 0.08 deg, a 2 mm term at the M2 speed in every prediction). The epoch is
// therefore carried from phase_GMT where phase_local agrees with it within
// the two roundings; else, and without phase_GMT, speed or a standard time, and
// for a constituent of amplitude 0 (whose epoch is written as 0), the epoch
// is phase_local as it is. Pinned by
// ImportNoaa.EpochIsTheGreenwichOneCarriedToStandardTime;
// tests/test_noaa_accuracy.cpp measures the gain.
double epochOf(const json& c, double amplitude, std::optional<double> offset, const std::string& where) {
    const double local = numberField(c, "phase_local", where);
    if (amplitude == 0) return local;
    auto number = [&](const char* key) -> std::optional<double> {
        if (!c.contains(key) || !c[key].is_number()) return std::nullopt;
        const double v = c[key].get<double>();
        return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
    };
    const auto greenwich = number("phase_GMT");
    const auto speed = number("speed");
    if (!greenwich || !speed || !offset) return local;
    const double carried = carriedEpoch(*greenwich, *speed, *offset);
    // Two values rounded to the tenth differ by at most 0.1 deg; the rest is room
    // for the rounding of NOAA's speeds. Further apart, the speed or the zone
    // is not the one NOAA carried the epoch with: phase_local, which NOAA
    // gives for the station's own standard time, is taken as it is (as
    // every import before this one took it), so no station that imported
    // before is refused now.
    const double apart = std::remainder(carried - local, 360.0);
    if (!(std::fabs(apart) <= 0.105)) return local;
    return carried;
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

struct Options {
    fs::path dir;
    std::string datum = "MLLW";
    bool force = false;
    int bin = 0;  // current stations: the depth bin; 0 the shallowest
};

// A station id that would name one of the program's own files (DEFAULT.TID
// is the dialogue's current station, STALIST the list's name, LPT1 the
// printer's) is refused, with --force too: an import must not replace them
// nor list them as a station (test_importnoaa, RefusesTheProgramsOwnNames).
void refuseProgramFileName(const std::string& id, const std::string& fileName) {
    const std::string stem = upperCase(fileName.substr(0, fileName.find('.')));
    if (stem == "DEFAULT" || stem == "STALIST" || stem == "LPT1")
        throw Refusal{"station id \"" + id + "\" would name the program's own file " + fileName + "; nothing written"};
}

// What the import does to the list, for its closing line.
const char* listingNote(const ImportFolder& folder, const Station& st) {
    if (folder.listed(st)) return "";
    return folder.listsFile(st.dataFileName) ? ", its line in STALIST.T&C replaced" : ", added to STALIST.T&C";
}

// The name the station's data file is written under; refused when a file
// of that name is there and --force was not given.
// An unlisted file that holds exactly what would be written is what a
// stopped import left: it is listed now (test_importnoaa,
// StoppedImportIsListedByTheRerun).
void chooseNameToWrite(const ImportFolder& folder, const std::string& fileName, Station& st) {
    std::optional<std::string> name = folder.nameToWrite(fileName);
    if (!name) name = folder.unlistedTwin(st, fileName);
    if (!name) throw Refusal{fileName + " already exists; nothing written (use --force to replace it)"};
    st.dataFileName = *name;
}

// NOAA publishes a tide station's every constituent and a current bin's
// analysed ones: a name the table does not have is refused, not dropped.
void refuseUnknown(const PublishedConstants& constants) {
    if (const std::string unknown = constants.unknownNames(); !unknown.empty())
        throw Refusal{"harcon.json: unknown constituent(s) " + unknown + "; nothing written"};
}

// station.json's station, and its name with its state ("BOSTON, MA").
const json& stationOf(const json& stationFile) {
    if (!stationFile.is_object() || !stationFile.contains("stations") || !stationFile["stations"].is_array() ||
        stationFile["stations"].empty())
        throw Refusal{"station.json: no station in \"stations\""};
    return stationFile["stations"][0];
}
std::string nameWithState(const json& station) {
    std::string name = textField(station, "name", "station.json");
    if (station.contains("state") && station["state"].is_string() && !station["state"].get<std::string>().empty())
        name += ", " + station["state"].get<std::string>();
    return name;
}

// The harmonic constants file of DIR: harcon.json, or the one file whose
// name ends in harcon.json (as "SFB1202-harcon.json").
json readHarcon(const fs::path& dir) {
    std::error_code ec;
    if (fs::is_regular_file(dir / "harcon.json", ec)) return readJson(dir, "harcon.json");
    std::vector<std::string> found;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string n = it->path().filename().string();
        if (n.size() > 11 && n.ends_with("harcon.json")) found.push_back(n);
    }
    if (found.size() == 1) return readJson(dir, found[0].c_str());
    return readJson(dir, "harcon.json");  // refused with its reason
}

int importCurrentStation(const Options& options, const json& harcon);

int importStation(const Options& options) {
    const fs::path& dir = options.dir;
    const json harcon = readHarcon(dir);
    // Current stations: speeds in cm/s along the major axis.
    if (harcon.is_object() && harcon.contains("units") && harcon["units"].is_string() &&
        harcon["units"].get<std::string>().find("centimeters/second") != std::string::npos)
        return importCurrentStation(options, harcon);
    const json datums = readJson(dir, "datums.json");
    const json stationFile = readJson(dir, "station.json");

    // The station: id (the file name), name, state, position.
    const json& station = stationOf(stationFile);
    const std::string id = textField(station, "id", "station.json");
    if (id.empty() || id.size() > 8 ||
        id.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_-") != std::string::npos)
        throw Refusal{"station.json: station id \"" + id + "\" cannot be a data file name (1 to 8 letters or digits)"};
    const std::string fileName = upperCase(id) + ".TID";
    refuseProgramFileName(id, fileName);
    const std::string name = nameWithState(station);
    const double latitude = numberField(station, "lat", "station.json");
    const double longitude = numberField(station, "lng", "station.json");
    if (std::fabs(latitude) > 90 || std::fabs(longitude) > 180)
        throw Refusal{"station.json: position " + std::to_string(latitude) + ", " + std::to_string(longitude) +
                      " is not a latitude and longitude"};

    // The constituents, matched to the table by name.
    const std::string unitSystem = unitSystemOf(harcon, "harcon.json");
    if (!harcon.contains("HarmonicConstituents") || !harcon["HarmonicConstituents"].is_array())
        throw Refusal{"harcon.json: no \"HarmonicConstituents\" list"};
    PublishedConstants constants;
    const std::optional<double> offset = standardTimeOffset(station);
    for (const json& c : harcon["HarmonicConstituents"]) {
        const std::string noaaName = textField(c, "name", "harcon.json constituent");
        const std::string where = "harcon.json constituent " + noaaName;
        const int k = constants.match(noaaName);
        if (k == 0) continue;
        if (constants.given(k))
            throw Refusal{"harcon.json: constituent " + tableConstituentName(k) + " is given twice"};
        const double amplitude = numberField(c, "amplitude", where);
        const double epoch = epochOf(c, amplitude, offset, where);
        if (!amplitudeFitsStationFile(amplitude))
            throw Refusal{where + ": amplitude " + std::to_string(amplitude) +
                          " does not fit the station file (0 to 99.999)"};
        constants.give(k, amplitude, epoch);
    }
    refuseUnknown(constants);
    if (const std::string missing = constants.missingNames(); !missing.empty())
        throw Refusal{"harcon.json: constituent(s) " + missing + " missing; nothing written"};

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
    if (!fitsStationFilePicture(z0))
        throw Refusal{"Z0 = MSL - " + options.datum + " = " + std::to_string(z0) +
                      " does not fit the station file (-9.999 to 99.999)"};

    ImportFolder folder(options.force, ImportFolder::Mode::single);
    Station st;
    st.dataFileName = fileName;
    st.Z0 = z0;
    constants.storeIn(st);
    roundEpochsForStationFile(st);
    st.unitSystem = unitSystem;
    st.stationName = buildStationLine(stationLineText(name), latitude, longitude, fileName);
    st.timeZone = timeZoneOf(station);
    chooseNameToWrite(folder, fileName, st);
    const char* const listing = listingNote(folder, st);

    folder.write(st);
    folder.finish();
    std::printf("%s: %s, 37 constituents in %s, Z0 = %.3f (MSL - %s)%s\n", fileName.c_str(),
                cp437ToUtf8(stationLineText(name).substr(0, 40)).c_str(), unitSystem == "METRIC" ? "metres" : "feet",
                z0, upperCase(options.datum).c_str(), listing);
    return 0;
}

// 1 knot = 1852 m / 3600 s = 51.4444 cm/s.
constexpr double kCmPerSecondPerKnot = 185200.0 / 3600.0;

// A current station from NOAA's current harmonic constants: the constants
// along the major axis of one depth bin, in knots; the mean flow along that
// axis is Z0; flood along the axis' azimuth, ebb opposite.
int importCurrentStation(const Options& options, const json& harcon) {
    const fs::path& dir = options.dir;
    if (!harcon.contains("HarmonicConstituents") || !harcon["HarmonicConstituents"].is_array() ||
        harcon["HarmonicConstituents"].empty())
        throw Refusal{"harcon.json: no \"HarmonicConstituents\" list"};
    const json& all = harcon["HarmonicConstituents"];
    std::map<int, double> depthOfBin;
    for (const json& c : all) {
        const double bin = numberField(c, "binNbr", "harcon.json constituent");
        depthOfBin[static_cast<int>(bin)] = numberField(c, "binDepth", "harcon.json constituent");
    }
    int bin = options.bin;
    if (bin == 0) {
        // The shallowest bin: the current a boat meets.
        bin = depthOfBin.begin()->first;
        for (const auto& [b, depth] : depthOfBin)
            if (depth < depthOfBin[bin]) bin = b;
    }
    if (!depthOfBin.count(bin)) {
        std::string bins;
        for (const auto& [b, depth] : depthOfBin) {
            char buf[48];
            std::snprintf(buf, sizeof buf, "%s%d (%.1f m)", bins.empty() ? "" : ", ", b, depth);
            bins += buf;
        }
        throw Refusal{"harcon.json: no bin " + std::to_string(bin) + "; the bins are " + bins};
    }

    Station st;
    st.KTIDTYP = 1;
    st.unitSystem = "ENGLISH";
    PublishedConstants constants(kCmPerSecondPerKnot);
    std::optional<double> azimuth, meanFlow;
    for (const json& c : all) {
        if (static_cast<int>(numberField(c, "binNbr", "harcon.json constituent")) != bin) continue;
        const std::string noaaName = textField(c, "constituentName", "harcon.json constituent");
        const std::string where = "harcon.json constituent " + noaaName + " of bin " + std::to_string(bin);
        const int k = constants.match(noaaName);
        if (k == 0) continue;
        if (constants.given(k))
            throw Refusal{"harcon.json: constituent " + tableConstituentName(k) + " is given twice in bin " +
                          std::to_string(bin)};
        const double knots = constants.inStationUnits(numberField(c, "majorAmplitude", where));
        if (!amplitudeFitsStationFile(knots))
            throw Refusal{where + ": amplitude does not fit the station file (0 to 99.999 knots)"};
        // Epochs on the local standard meridian (a constituent of amplitude 0 needs none).
        constants.give(k, knots, knots == 0 ? 0 : numberField(c, "majorPhase", where));
        const double a = numberField(c, "azi", where), m = numberField(c, "majorMeanSpeed", where);
        if ((azimuth && *azimuth != a) || (meanFlow && *meanFlow != m))
            throw Refusal{where + ": the bin's azimuth or mean flow differs between constituents"};
        azimuth = a;
        meanFlow = m;
    }
    refuseUnknown(constants);
    // NOAA leaves out the constituents it did not analyse: they are 0 here.
    if (!constants.given(1)) throw Refusal{"harcon.json: no M2 in bin " + std::to_string(bin) + "; nothing written"};
    constants.storeIn(st);
    roundEpochsForStationFile(st);
    st.Z0 = constants.inStationUnits(*meanFlow);
    if (!fitsStationFilePicture(st.Z0)) throw Refusal{"harcon.json: the mean flow does not fit the station file"};
    st.floodAzimuth = reduce360(*azimuth);
    st.ebbAzimuth = reduce360(*azimuth + 180);

    // The station: station.json when it is there, else the id of the data.
    std::string id, name;
    double latitude = std::nan(""), longitude = std::nan("");
    std::error_code ec;
    if (fs::is_regular_file(dir / "station.json", ec)) {
        const json stationFile = readJson(dir, "station.json");
        const json& station = stationOf(stationFile);
        id = textField(station, "id", "station.json");
        name = nameWithState(station);
        latitude = numberField(station, "lat", "station.json");
        longitude = numberField(station, "lng", "station.json");
        st.timeZone = timeZoneOf(station);
    } else {
        // "https://.../stations/SFB1202/harcon.json"
        const std::string self =
            harcon.contains("self") && harcon["self"].is_string() ? harcon["self"].get<std::string>() : "";
        const size_t at = self.find("/stations/");
        if (at != std::string::npos) id = self.substr(at + 10, self.find('/', at + 10) - at - 10);
        if (id.empty()) id = fs::absolute(dir).filename().string();
        name = id;
    }
    char depth[48];
    std::snprintf(depth, sizeof depth, " BIN %d %.1fM", bin, depthOfBin[bin]);
    const std::string shown = stationLineText(name).substr(0, 40 - std::strlen(depth)) + depth;
    const std::string stem = tcdFileStem(id + "_" + std::to_string(bin));
    if (stem.empty()) throw Refusal{"station id \"" + id + "\" cannot be a data file name"};
    const std::string fileName = stem + ".CUR";
    refuseProgramFileName(id, fileName);
    ImportFolder folder(options.force, ImportFolder::Mode::single);
    st.dataFileName = fileName;
    st.stationName = buildStationLine(shown, latitude, longitude, fileName);
    chooseNameToWrite(folder, fileName, st);
    const char* const listing = listingNote(folder, st);
    folder.write(st);
    folder.finish();
    std::printf("%s: %s, %s constituents of bin %d (%.1f m) in knots, flood %g\xC2\xB0, ebb %g\xC2\xB0, Z0 = %.3f%s\n",
                fileName.c_str(), cp437ToUtf8(shown).c_str(), std::to_string(constants.count()).c_str(), bin,
                depthOfBin[bin], st.floodAzimuth, st.ebbAzimuth, st.Z0, listing);
    return 0;
}

}  // namespace

int runImportNoaa(const cli::ImportNoaaArgs& args) {
    Options options;
    options.force = args.force;
    if (args.datum) {
        if (args.datum->empty())
            return cli::usageError("selko import-noaa", "--datum needs a datum name (MLLW, MSL, ...)");
        options.datum = *args.datum;
    }
    if (args.bin) {
        const std::optional<double> n = parseDecimal(*args.bin);
        if (!n || args.bin->find('.') != std::string::npos || *n < 1 || *n > 1000)
            return cli::usageError("selko import-noaa",
                                   cli::wrongValue("--bin", *args.bin, "a whole number from 1 to 1000"));
        options.bin = static_cast<int>(*n);
    }
    if (!args.dir) return cli::usageError("selko import-noaa", "no folder given");
    const std::string dir = typedPath(*args.dir);
    options.dir = dir;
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
