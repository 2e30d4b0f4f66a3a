// selko import-neaps: the stations of the Neaps tide database as station
// files: which stations, their references and subordinates, the summary.
// Tests: tests/test_importneaps.cpp; benchmark: BM_importNeaps.
#include "import/importneaps.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "HGHTPRCS/core/extras.h"
#include "TIDCONX/core/conversion.h"
#include "TRIGFNCT/trigfnct.h"
#include "import/conversion.h"
#include "import/import.h"
#include "import/importfolder.h"
#include "import/means.h"
#include "import/naming.h"
#include "import/neapsreader.h"
#include "platform/base.h"
#include "station/offsets.h"

namespace selko {

namespace fs = std::filesystem;

namespace {

// The year whose highs and lows give a reference station's mean levels and
// mean maximum speeds for its subordinates' ratios: the database's own year.
constexpr int kMeansYear = 2026;

// The folder of the running program ("" when unknown).
fs::path programFolder() {
    // The link leads to the executable itself, however the program was started. On an error the
    // empty path makes the folders built from it relative to the working folder.
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

// Latin letters with accents (UTF-8, U+00C0..U+00FF) as their ASCII base,
// for 8-character file names: "Ålesund" -> "Alesund".
std::string asciiFolded(const std::string& utf8) {
    // One letter for each of the 64 second bytes 0x80..0xBF, so the order and length of this
    // string must not change.
    static const char kBase[] = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // The lead byte 0xC3 covers just U+00C0..U+00FF. "é" is C3 A9, index 0x29 = 41, which
        // gives 'e'.
        if (c == 0xC3 && i + 1 < utf8.size()) {
            const unsigned char d = static_cast<unsigned char>(utf8[i + 1]);
            if (d >= 0x80 && d <= 0xBF) {
                out += kBase[d - 0x80];
                ++i;
                continue;
            }
        }
        // Bytes of other non-ASCII letters are dropped, so a name in Greek letters comes out
        // empty; fileNameFor() has a fallback for an empty stem.
        if (c < 0x80) out += static_cast<char>(c);
    }
    return out;
}

// Holds the state of one run. byId_ points into the record list that run() owns, so the object is
// good for a single run() and the pointers must not be used after it. Converted references and
// their yearly means are cached, since many subordinates can share one reference.
class Importer {
public:
    explicit Importer(const NeapsImportOptions& o) : options_(o) {}
    std::optional<NeapsImportSummary> run(std::string& error);

private:
    const std::optional<Station>& reference(const std::string& id);
    std::optional<Station> convertReference(const NeapsRecord& r, std::string& reason);
    std::optional<Station> convertSubordinate(const NeapsRecord& r, std::string& reason);
    const YearMeans& meansOf(const std::string& referenceId);
    bool selected(const NeapsRecord& r) const;
    std::string fileNameFor(const NeapsRecord& r);
    void describe(const NeapsRecord& r, Station& st) const;
    void refuse(const NeapsRecord& r, const std::string& reason);

    NeapsImportOptions options_;
    std::map<std::string, const NeapsRecord*> byId_;
    std::map<std::string, std::optional<Station>> references_;
    std::map<std::string, std::string> referenceRefusal_;
    std::map<std::string, YearMeans> means_;
    ConstituentArray speed_{};  // radians per hour, as menu H's conversion takes them
    FileNamesOfRun fileNames_;
    NeapsImportSummary summary_;
};

// Gives a station with constants, Z0, unit and zone but no names or records; describe() adds those
// once the file name is known. On nullopt `reason` says why.
std::optional<Station> Importer::convertReference(const NeapsRecord& r, std::string& reason) {
    if (r.constituents.empty()) {
        reason = "no harmonic constants in the database";
        return std::nullopt;
    }
    const double zoneHours = standardOffsetHours(r.timezone);
    if (std::isnan(zoneHours)) {
        reason = "time zone unknown to this system";
        return std::nullopt;
    }
    Station st;
    // One unit of the station in the database's unit: knots for currents,
    // metres for tides; NOAA's tide stations in feet, as their tables are.
    double unit = 1;
    if (r.current) {
        st.KTIDTYP = 1;
        st.unitSystem = "ENGLISH";
        // Never a direction the data does not have (the header would show 361).
        if (!r.floodDirection || !r.ebbDirection) {
            reason = "current without a flood and ebb direction";
            return std::nullopt;
        }
        st.floodAzimuth = *r.floodDirection;
        st.ebbAzimuth = *r.ebbDirection;
    } else {
        const bool feet = neapsSourceOfId(r.id) == "noaa";
        st.unitSystem = feet ? "ENGLISH" : "METRIC";
        unit = feet ? kMetresPerFoot : 1;
    }
    PublishedConstants constants(unit);
    std::vector<std::string> unknown;
    for (const NeapsConstituent& c : r.constituents) {
        // One bad constituent refuses the whole station, since leaving it out would change the
        // predictions without notice. The test stands before the one for zero, so a negative or
        // NaN amplitude cannot slip through.
        if (!std::isfinite(c.amplitude) || !std::isfinite(c.phase) || c.amplitude < 0) {
            reason = "constituent " + c.name + " without a usable amplitude and phase";
            return std::nullopt;
        }
        // A zero amplitude adds nothing to the tide. Skipping it before the name is looked up
        // means an unknown name with amplitude 0 does not refuse the station.
        if (c.amplitude == 0) continue;
        const int k = constants.match(c.name);
        if (k != 0) {
            // speed_ is in radians per hour and is turned into degrees per hour here: 0.5059 * 180
            // / pi is about 28.98. Index 0 means no match, so k is used only when it is not 0.
            constants.give(k, constants.inStationUnits(c.amplitude),
                           reduce360(carriedEpoch(c.phase, speed_[k] * 180 / kPi, zoneHours)));
            continue;
        }
        const std::string extra = extraConstituentName(c.name);
        if (extra.empty()) {
            // Unknown names are gathered instead of stopping at the first, so the reason can show
            // them all; sorting makes the text independent of the database's order.
            unknown.push_back(c.name);
            continue;
        }
        ExtraConstituent x{extra, constants.inStationUnits(c.amplitude),
                           reduce360(carriedEpoch(c.phase, extraConstituentSpeed(extra), zoneHours))};
        // Given twice under two spellings, the last wins, as for the 37.
        auto same = std::find_if(st.extras.begin(), st.extras.end(), [&](const auto& e) { return e.name == extra; });
        if (same != st.extras.end())
            *same = x;
        else
            st.extras.push_back(x);
    }
    if (!unknown.empty()) {
        std::sort(unknown.begin(), unknown.end());
        std::string names;
        for (const std::string& n : unknown) names += (names.empty() ? "" : ", ") + n;
        reason = "constituents the program does not know: " + names;
        return std::nullopt;
    }
    // Extras alone do not make a station: at least one of the 37 must have been given.
    if (constants.count() == 0) {
        reason = "none of the 37 constituents";
        return std::nullopt;
    }
    constants.storeIn(st);
    if (r.current) {
        // No division by the unit here, as currents are in knots on both sides.
        st.Z0 = r.meanFlow;
    } else {
        // Z0: mean sea level above the chart datum; about mean sea level when
        // the database gives no chart datum with it.
        const auto msl = r.datums.find("MSL");
        const auto chart = r.datums.find(r.chartDatum);
        // Both levels are needed, as only their difference has a meaning. With MSL at 1.5 m and
        // the chart datum at 0.5 m, Z0 is 1.0 for a metric station and 1.0 / 0.3048, about 3.28,
        // for one in feet.
        if (msl != r.datums.end() && chart != r.datums.end()) st.Z0 = (msl->second - chart->second) / unit;
    }
    st.timeZone = r.timezone;
    return st;
}

// Converts a reference when it is first asked for and remembers failures too, so a bad one is
// tried once. The result refers into a std::map, whose elements stay in place as others are added,
// so callers may hold it while more stations are converted.
const std::optional<Station>& Importer::reference(const std::string& id) {
    auto it = references_.find(id);
    if (it != references_.end()) return it->second;
    std::string reason;
    std::optional<Station> st;
    const auto r = byId_.find(id);
    // The record must itself be a reference; a subordinate that names another subordinate is
    // refused, not followed.
    if (r != byId_.end() && r->second->reference)
        st = convertReference(*r->second, reason);
    else
        reason = "no such reference station";
    // Stored on success as well, then empty; run() reads it after calling reference().
    referenceRefusal_[id] = reason;
    return references_.emplace(id, std::move(st)).first->second;
}

// Works out a year of highs and lows, so it is done on demand and once per reference. The
// reference must have converted: its optional is dereferenced without a test, which
// convertSubordinate() ensures by returning early.
const YearMeans& Importer::meansOf(const std::string& referenceId) {
    auto it = means_.find(referenceId);
    if (it == means_.end())
        it = means_.emplace(referenceId, meanHighsAndLows(*reference(referenceId), kMeansYear)).first;
    return it->second;
}

std::optional<Station> Importer::convertSubordinate(const NeapsRecord& r, std::string& reason) {
    // The reference is converted even when it comes later in the database or the options leave it
    // out, so "--type subordinate" works by itself.
    const std::optional<Station>& ref = reference(r.referenceId);
    if (!ref) {
        reason = "its reference station is refused";
        return std::nullopt;
    }
    const double zoneHours = standardOffsetHours(r.timezone);
    if (std::isnan(zoneHours)) {
        reason = "time zone unknown to this system";
        return std::nullopt;
    }
    if (!r.current && (!std::isfinite(r.highTime) || !std::isfinite(r.lowTime) || !std::isfinite(r.highHeight) ||
                       !std::isfinite(r.lowHeight))) {
        reason = "offsets incomplete";
        return std::nullopt;
    }
    // Directions are demanded only when the reference is a current station too. With a tide
    // reference a missing one goes on as 0 below.
    if (r.current && !ref->isTide() && (!r.floodDirection || !r.ebbDirection)) {
        reason = "current without a flood and ebb direction";
        return std::nullopt;
    }
    // A subordinate in another standard time than its reference: its events,
    // moved by the offsets, are read on its own clock.
    const double zoneDifference = zoneHours - standardOffsetHours(ref->timeZone);
    OffsetsFromReference o;
    if (!r.current) {
        // The database gives minutes, the conversion takes hours. With zone offsets of -5 for the
        // subordinate and -6 for its reference the difference is 1, so 30 minutes become 0.5 + 1 =
        // 1.5 hours.
        o.highTimeHours = r.highTime / 60 + zoneDifference;
        o.lowTimeHours = r.lowTime / 60 + zoneDifference;
        // Heights are either factors or amounts to add, never both; the pair not set keeps its
        // defaults.
        if (r.heightRatio) {
            o.highMultiply = r.highHeight;
            o.lowMultiply = r.lowHeight;
        } else {
            // Metres, in the reference's unit.
            const double unit = ref->isMetric() ? 1 : kMetresPerFoot;
            // The reference's unit decides, not the subordinate's source: 0.3 m becomes about 0.98
            // for a reference in feet.
            o.highAdd = r.highHeight / unit;
            o.lowAdd = r.lowHeight / unit;
        }
    } else {
        // Flood takes the place of high water and ebb that of low water, so one set of offsets
        // serves both kinds.
        o.highTimeHours = r.floodTime / 60 + zoneDifference;
        o.lowTimeHours = r.ebbTime / 60 + zoneDifference;
        o.highMultiply = r.floodSpeedRatio;
        o.lowMultiply = r.ebbSpeedRatio;
        o.floodAzimuth = r.floodDirection.value_or(0);
        o.ebbAzimuth = r.ebbDirection.value_or(0);
    }
    // The means are passed as a function, so the costly year is computed only if the conversion
    // asks for it.
    std::optional<Station> st = subordinateFromOffsets(
        *ref, r.current, o, [&]() -> const YearMeans& { return meansOf(r.referenceId); }, speed_, reason);
    // The times were moved onto the subordinate's own clock above, so the station must carry that
    // zone and not its reference's.
    if (st) st->timeZone = r.timezone;
    return st;
}

// An empty option lets everything pass, and all the given ones must hold together. What fails here
// is counted as left out, not as refused.
bool Importer::selected(const NeapsRecord& r) const {
    if (!options_.source.empty() && neapsSourceOfId(r.id) != options_.source) return false;
    if (options_.kind == "tide" && r.current) return false;
    if (options_.kind == "current" && !r.current) return false;
    if (options_.type == "reference" && !r.reference) return false;
    if (options_.type == "subordinate" && r.reference) return false;
    if (!options_.country.empty() && upperCase(options_.country) != upperCase(r.countryCode)) return false;
    if (options_.commercialOnly && !r.commercialUse) return false;
    return true;
}

std::string Importer::fileNameFor(const NeapsRecord& r) {
    // NOAA's ids ("9447130", "EPT0003" with its depth bin "@11") as the
    // harmonics database's import names them; the others by their name.
    std::string stem;
    if (neapsSourceOfId(r.id) == "noaa") {
        // "noaa/EPT0003@11" becomes "EPT0003_11". Without a slash, npos + 1 wraps to 0 and the
        // whole id is kept.
        std::string id = r.id.substr(r.id.find('/') + 1);
        std::replace(id.begin(), id.end(), '@', '_');
        stem = tcdFileStem(id);
    } else {
        stem = tcdFileStem(asciiFolded(r.name));
    }
    if (stem.empty()) stem = "NEAPS";
    return fileNames_.take(stem, r.current ? ".CUR" : ".TID");
}

// st.dataFileName must be set before this runs, because the station line is built with it;
// writeConverted() keeps that order.
void Importer::describe(const NeapsRecord& r, Station& st) const {
    // The full name leaves out a region equal to the name, and the country for US stations:
    // "Boston, Massachusetts", but "Bergen, Norway".
    std::string where = r.region.empty() || r.region == r.name ? "" : r.region;
    if (r.countryCode != "US" && !r.country.empty()) where += (where.empty() ? "" : ", ") + r.country;
    st.name = r.name + (where.empty() ? "" : ", " + where);
    // The list line is short of room, so it gets one place only: the region, or the country when
    // there is no region.
    const std::string shortWhere = r.region.empty() ? r.country : r.region;
    st.stationName =
        buildStationLine(fitStationName(stationNameFromUtf8(r.name + (shortWhere.empty() ? "" : ", " + shortWhere))),
                         r.latitude, r.longitude, st.dataFileName);
    auto add = [&](const char* key, const std::string& value) {
        // An empty value writes no record, so callers need not test for it.
        if (!value.empty()) st.records.emplace_back(key, value);
    };
    add("ID", r.id);
    add("LOCALITY", r.locality);
    add("REGION", r.region);
    add("COUNTRY", r.country + (r.countryCode.empty() ? "" : " (" + r.countryCode + ")"));
    add("SOURCE", r.sourceName + (r.sourceId.empty() ? "" : ", " + r.sourceId));
    add("LICENSE", r.licence + (r.commercialUse ? "" : "; commercial use not allowed"));
    // "MSL" stands for a reference left at Z0 = 0 because its chart datum has no level in the
    // database. A subordinate passes "" and so gets no DATUM record.
    if (!r.current)
        add("DATUM", r.reference ? (st.Z0 == 0 && r.datums.count(r.chartDatum) == 0 ? "MSL" : r.chartDatum) : "");
    if (!r.epochStart.empty()) add("EPOCH", r.epochStart + ".." + r.epochEnd);
    std::string aliases;
    for (const std::string& a : r.aliases) aliases += (aliases.empty() ? "" : "; ") + a;
    add("ALIASES", aliases);
    // The record keeps the offsets as published, in minutes and metres, not the hours and station
    // units that convertSubordinate() worked with.
    if (!r.reference) {
        // The database's numbers are single-precision: kept to the 7 digits
        // they hold ("1.2", not 1.2000000476837158).
        auto clean = [](double v) {
            char b[32];
            std::snprintf(b, sizeof b, "%.7g", v);
            return std::strtod(b, nullptr);
        };
        SubordinateOffsets o;
        o.current = r.current;
        o.timeHigh = clean(r.highTime);
        o.timeLow = clean(r.lowTime);
        o.heightRatio = r.heightRatio;
        o.heightHigh = clean(r.highHeight);
        o.heightLow = clean(r.lowHeight);
        // Stays metres even when the reference station is in feet.
        o.heightUnit = "m";
        o.floodTime = clean(r.floodTime);
        o.ebbTime = clean(r.ebbTime);
        o.slackBeforeFlood = clean(r.slackBeforeFlood);
        o.slackBeforeEbb = clean(r.slackBeforeEbb);
        o.floodSpeedRatio = clean(r.floodSpeedRatio);
        o.ebbSpeedRatio = clean(r.ebbSpeedRatio);
        add("REFERENCE", r.referenceId);
        add("OFFSETS", offsetsRecord(o));
    }
}

void Importer::refuse(const NeapsRecord& r, const std::string& reason) {
    // The counts group by reason; a list of unknown names counts as one.
    const std::string group = reason.rfind("constituents the program does not know", 0) == 0
                                  ? "constituents the program does not know"
                                  : reason;
    ++summary_.refusals[group];
    if (options_.verbose) std::fprintf(stderr, "refused %s (%s): %s\n", r.id.c_str(), r.name.c_str(), reason.c_str());
}

// Each record ends in exactly one count: left out, refused or converted. The working folder is
// opened only after the database was read, so a failed read writes nothing.
std::optional<NeapsImportSummary> Importer::run(std::string& error) {
    std::optional<std::vector<NeapsRecord>> records = readNeapsDatabase(options_.package, neapsExporter(), error);
    if (!records) return std::nullopt;
    // The list must not change from here on, or these pointers would dangle. If an id occurs
    // twice, the last record is the one found.
    for (const NeapsRecord& r : *records) byId_[r.id] = &r;
    // Needed before the first conversion, as references and subordinates both use these speeds.
    speed_ = conversionSpeeds();
    ImportFolder folder(options_.force, ImportFolder::Mode::batch);
    for (const NeapsRecord& r : *records) {
        if (!selected(r)) {
            ++summary_.left;
            continue;
        }
        std::string reason;
        std::optional<Station> st;
        if (r.reference) {
            // This is a copy on purpose: writeConverted() rounds the epochs and adds names and
            // records, while subordinates must go on using the cached station as it was converted.
            st = reference(r.id);
            reason = referenceRefusal_[r.id];
        } else {
            st = convertSubordinate(r, reason);
        }
        if (!st) {
            refuse(r, reason);
            continue;
        }
        // The file name is asked for only after a successful conversion, so a record refused
        // earlier never gets that far.
        const std::string refusal =
            folder.writeConverted(*st, fileNameFor(r), [&](Station& named) { describe(r, named); });
        if (!refusal.empty()) {
            refuse(r, refusal);
            continue;
        }
        ++summary_.converted[neapsSourceOfId(r.id) + (r.current ? " current" : " tide") +
                             (r.reference ? " references" : " subordinates")];
    }
    // The list lines of the batch are written here. If an exception leaves the loop earlier, the
    // data files already written stay unlisted, and a rerun picks them up through unlistedTwin().
    folder.finish();
    return summary_;
}

void printSummary(const NeapsImportSummary& summary) {
    size_t converted = 0, refused = 0;
    // The totals are summed from the groups, so they agree with the lines printed below them.
    for (const auto& [k, n] : summary.converted) converted += n;
    for (const auto& [k, n] : summary.refusals) refused += n;
    std::printf("converted %zu stations:\n", converted);
    for (const auto& [k, n] : summary.converted) std::printf("%7zu  %s\n", n, k.c_str());
    if (summary.left) std::printf("left out %zu stations not asked for\n", summary.left);
    std::printf("refused %zu stations:\n", refused);
    printRefusals(summary.refusals);
    std::printf("%s\n", kNeapsCredit);
}

}  // namespace

// The known sources go by prefix, so ids with something added after the source name still match.
// Any other id is cut at its first '/' or '-': "abc/12" gives "abc", and an id with neither is
// returned whole.
std::string neapsSourceOfId(const std::string& id) {
    if (id.rfind("noaa", 0) == 0) return "noaa";
    if (id.rfind("ticon", 0) == 0) return "ticon";
    if (id.rfind("chs", 0) == 0) return "chs";
    if (id.rfind("kartverket", 0) == 0) return "kartverket";
    return id.substr(0, id.find_first_of("/-"));
}

std::string defaultNeapsPackage() {
    return (programFolder() / "neaps" / "node_modules" / "@neaps" / "tide-database").string();
}

std::string neapsExporter() {
    const fs::path here = programFolder();
    // Looks beside the program first, then in the share folder of an installed tree: for
    // /usr/local/bin that is /usr/local/share/selko.
    for (const fs::path& p : {here / "neaps-export.mjs", here.parent_path() / "share" / "selko" / "neaps-export.mjs"})
        if (::access(p.c_str(), R_OK) == 0) return p.string();
    // With no readable script the first place is returned all the same, so a result does not prove
    // that the script exists.
    return (here / "neaps-export.mjs").string();
}

std::optional<NeapsImportSummary> importNeaps(const NeapsImportOptions& options, std::string& error) {
    // A new Importer for each call, so no cache or count carries over to the next import.
    return Importer(options).run(error);
}

// Returns 0 once the import ran to its end, even if stations were refused, and 1 when the database
// is missing or unreadable or a file cannot be written. Wrong options return through usageError()
// before anything is read.
int runImportNeaps(const cli::ImportNeapsArgs& args) {
    NeapsImportOptions o;
    o.package = args.dir ? typedPath(*args.dir) : defaultNeapsPackage();
    o.force = args.filters.force;
    o.verbose = args.filters.verbose;
    o.commercialOnly = args.commercialOnly;
    // Checked before kind and type are taken over, because selected() ignores a word it does not
    // know and would then filter nothing.
    if (const std::string wrong = cli::wrongFilters(args.filters); !wrong.empty())
        return cli::usageError("selko import-neaps", wrong);
    o.kind = args.filters.kind.value_or("");
    o.type = args.filters.type.value_or("");
    if (args.source) {
        const std::string wrong = cli::notOneOf("--source", *args.source, {"noaa", "ticon", "chs", "kartverket"});
        if (!wrong.empty()) return cli::usageError("selko import-neaps", wrong);
        o.source = *args.source;
    }
    if (args.country) {
        if (args.country->size() != 2)
            return cli::usageError("selko import-neaps",
                                   cli::wrongValue("--country", *args.country, "a two-letter code"));
        o.country = *args.country;
    }
    std::error_code ec;
    // Looking for package.json first gives a message that says how to install the database. The
    // error_code form does not throw, so a folder that cannot be examined counts as missing.
    if (!fs::is_regular_file(fs::path(o.package) / "package.json", ec)) {
        std::fprintf(
            stderr,
            "selko import-neaps: no Neaps tide database in %s (npm install @neaps/tide-database@0.10.20260924, "
            "then give its folder)\n",
            o.package.c_str());
        return 1;
    }
    try {
        std::string error;
        std::optional<NeapsImportSummary> summary = importNeaps(o, error);
        if (!summary) {
            std::fprintf(stderr, "selko import-neaps: cannot read the Neaps tide database: %s\n", error.c_str());
            return 1;
        }
        printSummary(*summary);
        return 0;
    } catch (const BasicError& e) {
        // Errors raised while writing end here. Stations written before the error remain in the
        // folder, and no summary is printed.
        std::fprintf(stderr, "selko import-neaps: %s\n", e.detail.c_str());
    }
    return 1;
}

}  // namespace selko
