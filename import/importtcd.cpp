// selko import-tcd: the stations of a libtcd harmonics database as station
// files: which stations, their references and subordinates, the summary.
// Tests: tests/test_importtcd.cpp; benchmark: BM_importTcd.
#include "import/importtcd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "TIDCONX/core/conversion.h"
#include "TRIGFNCT/trigfnct.h"
#include "import/conversion.h"
#include "import/import.h"
#include "import/importfolder.h"
#include "import/means.h"
#include "import/naming.h"
#include "import/tcdreader.h"
#include "platform/base.h"
#include "station/offsets.h"

namespace selko {

namespace fs = std::filesystem;

namespace {

// The year whose highs and lows give a reference station's mean levels and
// mean maximum speeds: the one after the database's date (December 2019).
constexpr int kMeansYear = 2020;

// The station's name on the station line (code page 437, upper case).
std::string stationNameOf(const TcdRecord& r) { return stationNameFromLatin1(r.name); }

// The standard offset (hours) of the station's zone; nullopt with the reason
// when the system does not know the zone.
std::optional<double> standardOffsetOf(const TcdRecord& r, std::string& reason) {
    const double hours = standardOffsetHours(r.zone);
    if (std::isnan(hours)) {
        reason = "time zone unknown to this system";
        return std::nullopt;
    }
    return hours;
}

// A subordinate's offsets as its file keeps them (OFFSETS=, station/offsets.h),
// so that predict and graph compute it from its reference's events; nullopt
// when the record cannot say them: a tide with both a ratio and a fixed
// difference, or a current with a speed added. Times in minutes; a
// multiplier of 0 means none was given; the slacks, when the database gives
// no offset for them, midway between the ebb's and the flood's.
std::optional<SubordinateOffsets> offsetsOf(const TcdRecord& r) {
    const double highMultiply = r.maxLevelMultiply == 0 ? 1 : r.maxLevelMultiply;
    const double lowMultiply = r.minLevelMultiply == 0 ? 1 : r.minLevelMultiply;
    const bool multiplies = highMultiply != 1 || lowMultiply != 1;
    const bool adds = r.maxLevelAdd != 0 || r.minLevelAdd != 0;
    // Minutes from the database's hours and minutes, exactly; its levels and
    // multipliers are single-precision: kept to the 7 digits they hold
    // ("0.9", not 0.89999997615814209).
    auto minutes = [](double hours) { return std::round(hours * 60 * 1e6) / 1e6; };
    auto clean = [](double v) {
        char b[32];
        std::snprintf(b, sizeof b, "%.7g", v);
        return std::strtod(b, nullptr);
    };
    SubordinateOffsets o;
    if (r.isCurrent()) {
        if (adds) return std::nullopt;
        o.current = true;
        o.floodTime = minutes(r.maxTimeAdd);
        o.ebbTime = minutes(r.minTimeAdd);
        const double between = (o.floodTime + o.ebbTime) / 2;
        o.slackBeforeFlood = r.floodBeginsAdd ? minutes(*r.floodBeginsAdd) : between;
        o.slackBeforeEbb = r.ebbBeginsAdd ? minutes(*r.ebbBeginsAdd) : between;
        o.floodSpeedRatio = clean(highMultiply);
        o.ebbSpeedRatio = clean(lowMultiply);
        return o;
    }
    if (multiplies && adds) return std::nullopt;
    if (r.levelUnits != "feet" && r.levelUnits != "meters") return std::nullopt;
    o.timeHigh = minutes(r.maxTimeAdd);
    o.timeLow = minutes(r.minTimeAdd);
    o.heightRatio = multiplies;
    o.heightHigh = clean(multiplies ? highMultiply : r.maxLevelAdd);
    o.heightLow = clean(multiplies ? lowMultiply : r.minLevelAdd);
    o.heightUnit = r.levelUnits == "feet" ? "ft" : "m";
    return o;
}

class Importer {
public:
    explicit Importer(const TcdImportOptions& o) : options_(o) {}
    // nullopt when the database cannot be read.
    std::optional<TcdImportSummary> run();

private:
    // The reference station converted (cached); nullopt with the reason set
    // when it cannot be.
    const std::optional<Station>& reference(int number);
    std::optional<Station> convertReference(const TcdRecord& r, std::string& reason);
    std::optional<Station> convertSubordinate(const TcdRecord& r, std::string& reason);
    const YearMeans& meansOf(int referenceNumber);
    bool selected(const TcdRecord& r) const;
    std::string fileNameFor(const TcdRecord& r);
    void refuse(const TcdRecord& r, const std::string& reason);

    TcdImportOptions options_;
    TcdDatabase db_;
    std::set<std::string> referenceIds_;
    std::map<int, std::optional<Station>> references_;
    std::map<int, std::string> referenceRefusal_;
    std::map<int, YearMeans> means_;
    ConstituentArray speed_{};  // radians per hour, as menu H's conversion takes them
    FileNamesOfRun fileNames_;
    std::map<std::string, size_t> refusals_;
    std::map<std::string, size_t> converted_;
    size_t twins_ = 0;
};

std::optional<Station> Importer::convertReference(const TcdRecord& r, std::string& reason) {
    Station st;
    if (r.levelUnits == "feet" || r.levelUnits == "meters") {
        st.KTIDTYP = 0;
        st.unitSystem = r.levelUnits == "meters" ? "METRIC" : "ENGLISH";
    } else if (r.levelUnits == "knots" || r.levelUnits == "knots^2") {
        st.KTIDTYP = r.levelUnits == "knots" ? 1 : 2;
        st.unitSystem = "ENGLISH";
        // Never a direction the data does not have (the header would show 361).
        if (!r.hasFloodAndEbbDirections()) {
            reason = "current without a flood and ebb direction";
            return std::nullopt;
        }
        st.floodAzimuth = r.maxDirection;
        st.ebbAzimuth = r.minDirection;
    } else {
        reason = "level units neither feet, metres, knots nor knots squared";
        return std::nullopt;
    }
    const std::optional<double> zoneHours = standardOffsetOf(r, reason);
    if (!zoneHours) return std::nullopt;
    PublishedConstants constants;
    for (size_t j = 0; j < r.amplitude.size(); ++j) {
        // The database lists every constituent it knows at every reference:
        // those of amplitude 0 are not the station's.
        if (r.amplitude[j] == 0) continue;
        const int k = constants.match(db_.constituentNames[j]);
        if (k == 0) continue;
        // Epochs on the local standard meridian: kappa' = kappa + sigma (zL - zTCD).
        constants.give(k, r.amplitude[j],
                       reduce360(carriedEpoch(r.epoch[j], db_.constituentSpeeds[j], *zoneHours - r.zoneOffsetHours)));
    }
    if (!constants.unknownNames().empty()) {
        reason = "constituents beyond the program's 37";
        return std::nullopt;
    }
    if (constants.count() == 0) {
        reason = "no constituents";
        return std::nullopt;
    }
    constants.storeIn(st);
    st.Z0 = r.datumOffset;
    st.timeZone = r.zone;
    return st;
}

const YearMeans& Importer::meansOf(int referenceNumber) {
    auto it = means_.find(referenceNumber);
    if (it == means_.end())
        it = means_.emplace(referenceNumber, meanHighsAndLows(*reference(referenceNumber), kMeansYear)).first;
    return it->second;
}

const std::optional<Station>& Importer::reference(int number) {
    auto it = references_.find(number);
    if (it != references_.end()) return it->second;
    std::string reason;
    std::optional<Station> st;
    if (number >= 0 && static_cast<size_t>(number) < db_.records.size() && db_.records[number].reference)
        st = convertReference(db_.records[number], reason);
    else
        reason = "no such reference station";
    referenceRefusal_[number] = reason;
    return references_.emplace(number, std::move(st)).first->second;
}

std::optional<Station> Importer::convertSubordinate(const TcdRecord& r, std::string& reason) {
    const std::optional<Station>& ref = reference(r.referenceNumber);
    if (!ref) {
        reason = "its reference station is refused";
        return std::nullopt;
    }
    const std::optional<double> zoneHours = standardOffsetOf(r, reason);
    if (!zoneHours) return std::nullopt;
    if (r.isCurrent() && !ref->isTide() && !r.hasFloodAndEbbDirections()) {
        reason = "current without a flood and ebb direction";
        return std::nullopt;
    }
    // A subordinate in another standard time than its reference: its
    // events, moved by the offsets, are read on its own clock.
    const double zoneDifference = *zoneHours - standardOffsetHours(ref->timeZone);
    OffsetsFromReference o;
    o.highTimeHours = r.maxTimeAdd + zoneDifference;
    o.lowTimeHours = r.minTimeAdd + zoneDifference;
    // A multiplier of 0 means none was given.
    o.highMultiply = r.maxLevelMultiply == 0 ? 1 : r.maxLevelMultiply;
    o.lowMultiply = r.minLevelMultiply == 0 ? 1 : r.minLevelMultiply;
    // Additive offsets in the reference's unit (a current's in knots).
    double scale = 1;
    if (ref->isTide() && r.levelUnits == "meters" && ref->unitSystem == "ENGLISH") scale = 1 / kMetresPerFoot;
    if (ref->isTide() && r.levelUnits == "feet" && ref->unitSystem == "METRIC") scale = kMetresPerFoot;
    o.highAdd = r.maxLevelAdd * scale;
    o.lowAdd = r.minLevelAdd * scale;
    o.floodAzimuth = r.maxDirection;
    o.ebbAzimuth = r.minDirection;
    std::optional<Station> st = subordinateFromOffsets(
        *ref, r.isCurrent(), o, [&]() -> const YearMeans& { return meansOf(r.referenceNumber); }, speed_, reason);
    if (st) st->timeZone = r.zone;
    return st;
}

bool Importer::selected(const TcdRecord& r) const {
    if (options_.kind == "tide" && r.isCurrent()) return false;
    if (options_.kind == "current" && !r.isCurrent()) return false;
    if (options_.type == "reference" && !r.reference) return false;
    if (options_.type == "subordinate" && r.reference) return false;
    if (!options_.name.empty()) {
        const std::string wanted = upperCase(options_.name);
        if (stationNameOf(r).find(wanted) == std::string::npos && upperCase(r.id).find(wanted) == std::string::npos)
            return false;
    }
    return true;
}

std::string Importer::fileNameFor(const TcdRecord& r) {
    std::string stem = tcdFileStem(r.id);
    if (stem.empty()) stem = "T" + std::to_string(r.number);
    return fileNames_.take(stem, r.isCurrent() ? ".CUR" : ".TID");
}

void Importer::refuse(const TcdRecord& r, const std::string& reason) {
    ++refusals_[reason];
    if (options_.verbose)
        std::fprintf(stderr, "refused %s (%s): %s\n", r.id.c_str(), cp437ToUtf8(stationNameOf(r)).c_str(),
                     reason.c_str());
}

std::optional<TcdImportSummary> Importer::run() {
    std::optional<TcdDatabase> db = readTcdDatabase(options_.file);
    if (!db) return std::nullopt;
    db_ = std::move(*db);
    for (const TcdRecord& r : db_.records)
        if (r.reference) referenceIds_.insert(r.id);
    speed_ = conversionSpeeds();
    ImportFolder folder(options_.force, ImportFolder::Mode::batch);

    for (const TcdRecord& r : db_.records) {
        if (!selected(r)) continue;
        // A subordinate that repeats a reference station under its NOS id
        // ("(sub)" twins) is left out: the reference itself is converted.
        if (!r.reference && referenceIds_.count(r.id)) {
            ++twins_;
            continue;
        }
        std::string reason;
        std::optional<Station> st;
        if (r.reference) {
            st = reference(r.number);
            reason = referenceRefusal_[r.number];
        } else {
            st = convertSubordinate(r, reason);
        }
        if (!st) {
            refuse(r, reason);
            continue;
        }
        const std::string fileName = fileNameFor(r);
        const std::string refusal = folder.writeConverted(*st, fileName, [&](Station& named) {
            named.stationName = buildStationLine(fitStationName(stationNameOf(r)), r.latitude, r.longitude, fileName);
            // After the 41 lines: the station's id (STALIST.IDX), and for a
            // subordinate its reference's id and its offsets.
            if (!r.id.empty()) named.records.emplace_back("ID", r.id);
            if (!r.reference) {
                const std::string& referenceId = db_.records[r.referenceNumber].id;
                const std::optional<SubordinateOffsets> offsets = offsetsOf(r);
                if (!referenceId.empty() && offsets) {
                    named.records.emplace_back("REFERENCE", referenceId);
                    named.records.emplace_back("OFFSETS", offsetsRecord(*offsets));
                }
            }
        });
        if (!refusal.empty()) {
            refuse(r, refusal);
            continue;
        }
        ++converted_[std::string(r.isCurrent() ? "current" : "tide") + (r.reference ? " references" : " subordinates")];
    }
    folder.finish();

    return TcdImportSummary{converted_, refusals_, twins_};
}

}  // namespace

std::optional<TcdImportSummary> importTcd(const TcdImportOptions& options) { return Importer(options).run(); }

namespace {

void printSummary(TcdImportSummary& summary) {
    size_t converted = 0, refused = 0;
    for (const auto& [k, n] : summary.converted) converted += n;
    for (const auto& [k, n] : summary.refusals) refused += n;
    std::printf("converted %zu stations:", converted);
    for (const char* kind : {"tide references", "current references", "tide subordinates", "current subordinates"})
        std::printf(" %zu %s%s", summary.converted[kind], kind,
                    std::string(kind) == "current subordinates" ? "\n" : ",");
    if (summary.twins)
        std::printf("left out %zu subordinate twins of reference stations (same NOS id)\n", summary.twins);
    std::printf("refused %zu stations:\n", refused);
    printRefusals(summary.refusals);
    std::printf("%s\n", kTcdCredit);
}

}  // namespace

int runImportTcd(const cli::ImportTcdArgs& args) {
    TcdImportOptions o;
    o.force = args.filters.force;
    o.verbose = args.filters.verbose;
    if (const std::string wrong = cli::wrongFilters(args.filters); !wrong.empty())
        return cli::usageError("selko import-tcd", wrong);
    o.kind = args.filters.kind.value_or("");
    o.type = args.filters.type.value_or("");
    if (args.name) {
        if (args.name->empty()) return cli::usageError("selko import-tcd", "--name needs a text");
        o.name = *args.name;
    }
    if (args.file) o.file = typedPath(*args.file);
    std::error_code ec;
    if (!fs::is_regular_file(o.file, ec)) {
        std::fprintf(stderr, "selko import-tcd: no harmonics database %s (Debian: apt-get install xtide-data)\n",
                     o.file.c_str());
        return 1;
    }
    try {
        std::optional<TcdImportSummary> summary = importTcd(o);
        if (!summary) {
            std::fprintf(stderr, "selko import-tcd: cannot read the harmonics database %s\n", o.file.c_str());
            return 1;
        }
        printSummary(*summary);
        return 0;
    } catch (const BasicError& e) {
        std::fprintf(stderr, "selko import-tcd: %s\n", e.detail.c_str());
    }
    return 1;
}

}  // namespace selko
