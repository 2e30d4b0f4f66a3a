// selko import-tcd: the stations of a libtcd harmonics database as station
// files. Tests: tests/test_importtcd.cpp; benchmark: BM_importTcd.
#include "import/importtcd.h"

#include <tcd.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "DATEPRCS/core/calendar.h"
#include "TIDCONX/core/conversion.h"
#include "station/predictor.h"
#include "station/stationfile.h"
#include "station/stationlist.h"
#include "station/zone.h"

namespace selko {

namespace fs = std::filesystem;

namespace {

const char kImportTcdUsage[] =
    "usage: selko import-tcd [FILE.tcd] [--force] [--name TEXT] [--kind tide|current]\n"
    "                        [--type reference|subordinate] [--verbose]\n"
    "\n"
    "  Writes a station file and a STALIST.T&C line in the current folder for every\n"
    "  station of a libtcd harmonics database (default: the database of Debian's\n"
    "  xtide-data package). Subordinate stations are converted from their offsets\n"
    "  like menu H's differences; stations that cannot be converted soundly are\n"
    "  refused with their reason, and the counts are printed at the end.\n"
    "\n"
    "  --force       replace existing station files of the same name\n"
    "  --name TEXT   only stations whose name or NOS id contains TEXT (any case)\n"
    "  --kind K      only tide or only current stations\n"
    "  --type T      only reference or only subordinate stations\n"
    "  --verbose     list every refused station with its reason\n";

// Directions of 361 and above mean "none given" in the database.
constexpr int kNoDirection = 361;
// The year whose highs and lows give a reference station's mean levels and
// mean maximum speeds: the one after the database's date (December 2019).
constexpr int kMeansYear = 2020;
// The instant whose constituent speeds menu H's conversion uses.
constexpr double kConversionInstant = 2451544.0;

// Hours from the database's "[-]HHMM" offsets (time offsets and zones).
double hoursOfHhmm(int v) {
    const int a = std::abs(v);
    const double h = a / 100 + (a % 100) / 60.0;
    return v < 0 ? -h : h;
}

// What the importer keeps of a database record (a full TIDE_RECORD is ~30 kB).
struct Record {
    int number = 0;
    bool reference = true;
    int referenceNumber = -1;
    std::string name;  // code page 437, upper case
    std::string id;
    double latitude = 0, longitude = 0;
    std::string zone;  // IANA name without the leading ':'
    std::string levelUnits;
    double zoneOffsetHours = 0;
    double datumOffset = 0;
    int minDirection = kNoDirection, maxDirection = kNoDirection;
    std::vector<float> amplitude, epoch;
    double minTimeAdd = 0, maxTimeAdd = 0;  // hours
    double minLevelAdd = 0, minLevelMultiply = 0, maxLevelAdd = 0, maxLevelMultiply = 0;

    bool isCurrent() const { return levelUnits == "knots" || levelUnits == "knots^2"; }
};

// Latin-1 (the database's names) to code page 437, upper case.
std::string nameFromLatin1(const char* latin1) {
    std::string utf8;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(latin1); *p; ++p) {
        if (*p < 0x80) {
            utf8 += static_cast<char>(*p);
        } else {
            utf8 += static_cast<char>(0xC0 | (*p >> 6));
            utf8 += static_cast<char>(0x80 | (*p & 0x3F));
        }
    }
    return stationLineText(utf8);
}

// Upper-case code page 437 letters beyond ASCII that have a capital there.
std::string upperCp437(std::string s) {
    static const std::map<unsigned char, unsigned char> kUpper = {
        {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F}, {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}};
    for (char& c : s)
        if (auto it = kUpper.find(static_cast<unsigned char>(c)); it != kUpper.end()) c = static_cast<char>(it->second);
    return s;
}

// The engine's view of one station, for its year of highs and lows.

class Importer {
public:
    explicit Importer(const TcdImportOptions& o) : options_(o) {}
    // nullopt when the database cannot be read.
    std::optional<TcdImportSummary> run();

private:
    bool readDatabase();
    // The reference station converted (cached); nullopt with the reason set
    // when it cannot be.
    const std::optional<Station>& reference(int number);
    std::optional<Station> convertReference(const Record& r, std::string& reason);
    std::optional<Station> convertSubordinate(const Record& r, std::string& reason);
    const YearMeans& meansOf(int referenceNumber);
    bool selected(const Record& r) const;
    std::string fileNameFor(const Record& r);
    void refuse(const Record& r, const std::string& reason);

    TcdImportOptions options_;
    std::vector<Record> records_;
    std::map<std::string, int> indexOfKey_;  // constituent match key -> 1..37
    std::vector<int> tableIndex_;            // database constituent -> 1..37 or 0
    std::vector<double> speedDegrees_;       // database constituent speeds, degrees per hour
    std::set<std::string> referenceIds_;
    std::map<int, std::optional<Station>> references_;
    std::map<int, std::string> referenceRefusal_;
    std::map<int, YearMeans> means_;
    ConstituentArray speed_{};                   // radians per hour, as menu H's conversion takes them
    std::set<std::string> usedNames_;            // upper-case file names given in this run
    std::map<std::string, std::string> folder_;  // upper-case name -> name on disk
    std::map<std::string, size_t> refusals_;
    std::map<std::string, size_t> converted_;
    size_t twins_ = 0;
};

// libtcd checks a damaged file with assert(), which aborts: while it reads
// (before anything is written) that abort becomes a clear message and exit
// status 1.
extern "C" void damagedDatabase(int) {
    static const char kMessage[] =
        "selko import-tcd: the harmonics database is damaged (libtcd stopped reading it); nothing written\n";
    [[maybe_unused]] const ssize_t n = ::write(2, kMessage, sizeof kMessage - 1);
    ::_exit(1);
}

bool Importer::readDatabase() {
    struct AbortGuard {
        void (*previous)(int) = std::signal(SIGABRT, damagedDatabase);
        ~AbortGuard() { std::signal(SIGABRT, previous); }
    } guard;
    std::string file = options_.file;
    if (!open_tide_db(file.data())) return false;
    const DB_HEADER_PUBLIC db = get_tide_db_header();
    for (int k = 1; k <= kConstituents; ++k) indexOfKey_[constituentMatchKey(constantTables().names[k])] = k;
    for (unsigned j = 0; j < db.constituents; ++j) {
        auto it = indexOfKey_.find(constituentMatchKey(get_constituent(static_cast<int>(j))));
        tableIndex_.push_back(it == indexOfKey_.end() ? 0 : it->second);
        speedDegrees_.push_back(get_speed(static_cast<int>(j)));
    }
    TIDE_RECORD* rec = new TIDE_RECORD;
    for (unsigned n = 0; n < db.number_of_records; ++n) {
        if (read_tide_record(static_cast<int>(n), rec) < 0) continue;
        Record r;
        r.number = static_cast<int>(n);
        r.reference = rec->header.record_type == REFERENCE_STATION;
        r.referenceNumber = rec->header.reference_station;
        r.name = upperCp437(nameFromLatin1(rec->header.name));
        r.id = rec->station_id;
        r.latitude = rec->header.latitude;
        r.longitude = rec->header.longitude;
        r.zone = get_tzfile(rec->header.tzfile);
        if (!r.zone.empty() && r.zone[0] == ':') r.zone.erase(0, 1);
        r.levelUnits = get_level_units(rec->level_units);
        r.minDirection = rec->min_direction;
        r.maxDirection = rec->max_direction;
        if (r.reference) {
            r.zoneOffsetHours = hoursOfHhmm(rec->zone_offset);
            r.datumOffset = rec->datum_offset;
            r.amplitude.assign(rec->amplitude, rec->amplitude + db.constituents);
            r.epoch.assign(rec->epoch, rec->epoch + db.constituents);
            referenceIds_.insert(r.id);
        } else {
            r.minTimeAdd = hoursOfHhmm(rec->min_time_add);
            r.maxTimeAdd = hoursOfHhmm(rec->max_time_add);
            r.minLevelAdd = rec->min_level_add;
            r.minLevelMultiply = rec->min_level_multiply;
            r.maxLevelAdd = rec->max_level_add;
            r.maxLevelMultiply = rec->max_level_multiply;
        }
        records_.push_back(std::move(r));
    }
    delete rec;
    close_tide_db();
    return true;
}

std::optional<Station> Importer::convertReference(const Record& r, std::string& reason) {
    Station st;
    if (r.levelUnits == "feet" || r.levelUnits == "meters") {
        st.KTIDTYP = 0;
        st.unitSystem = r.levelUnits == "meters" ? "METRIC" : "ENGLISH";
    } else if (r.levelUnits == "knots" || r.levelUnits == "knots^2") {
        st.KTIDTYP = r.levelUnits == "knots" ? 1 : 2;
        st.unitSystem = "ENGLISH";
        // Never a direction the data does not have (the header would show 361).
        if (r.maxDirection < 0 || r.maxDirection >= kNoDirection || r.minDirection < 0 ||
            r.minDirection >= kNoDirection) {
            reason = "current without a flood and ebb direction";
            return std::nullopt;
        }
        st.floodAzimuth = r.maxDirection;
        st.ebbAzimuth = r.minDirection;
    } else {
        reason = "level units neither feet, metres, knots nor knots squared";
        return std::nullopt;
    }
    const double zoneHours = standardOffsetHours(r.zone);
    if (std::isnan(zoneHours)) {
        reason = "time zone unknown to this system";
        return std::nullopt;
    }
    double lost = 0, total = 0;
    for (size_t j = 0; j < r.amplitude.size(); ++j) {
        const double a = r.amplitude[j];
        if (a == 0) continue;
        total += a;
        const int k = tableIndex_[j];
        if (k == 0) {
            lost += a;
            continue;
        }
        st.stationAmplitude[k] = a;
        // Epochs on the local standard meridian: kappa' = kappa + sigma (zL - zTCD).
        st.stationEpoch[k] = reduce360(r.epoch[j] + speedDegrees_[j] * (zoneHours - r.zoneOffsetHours));
    }
    if (lost > 0) {
        reason = "constituents beyond the program's 37";
        return std::nullopt;
    }
    if (total == 0) {
        reason = "no constituents";
        return std::nullopt;
    }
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
    if (number >= 0 && static_cast<size_t>(number) < records_.size() && records_[number].reference)
        st = convertReference(records_[number], reason);
    else
        reason = "no such reference station";
    referenceRefusal_[number] = reason;
    return references_.emplace(number, std::move(st)).first->second;
}

std::optional<Station> Importer::convertSubordinate(const Record& r, std::string& reason) {
    const std::optional<Station>& ref = reference(r.referenceNumber);
    if (!ref) {
        reason = "its reference station is refused";
        return std::nullopt;
    }
    const double zoneHours = standardOffsetHours(r.zone);
    if (std::isnan(zoneHours)) {
        reason = "time zone unknown to this system";
        return std::nullopt;
    }
    // A subordinate in another standard time than its reference: its
    // events, moved by the offsets, are read on its own clock.
    const double zoneDifference = zoneHours - standardOffsetHours(ref->timeZone);
    Differences d;
    d.highTimeDifference = r.maxTimeAdd + zoneDifference;
    d.lowTimeDifference = r.minTimeAdd + zoneDifference;
    // A multiplier of 0 means none was given.
    const double highMultiply = r.maxLevelMultiply == 0 ? 1 : r.maxLevelMultiply;
    const double lowMultiply = r.minLevelMultiply == 0 ? 1 : r.minLevelMultiply;
    Station st = *ref;
    if (ref->isTide()) {
        if (r.isCurrent()) {
            reason = "a current station on a tide reference";
            return std::nullopt;
        }
        // Additive offsets in the reference's unit.
        double scale = 1;
        if (r.levelUnits == "meters" && ref->unitSystem == "ENGLISH") scale = 1 / kMetresPerFoot;
        if (r.levelUnits == "feet" && ref->unitSystem == "METRIC") scale = kMetresPerFoot;
        if (highMultiply == 1 && lowMultiply == 1) {
            d.highHeightDifference = r.maxLevelAdd * scale;
            d.lowHeightDifference = r.minLevelAdd * scale;
        } else {
            // Ratios: the reference's mean high and low water of a year, moved
            // as the offsets say, give the ranges and the mean tide levels.
            const YearMeans& m = meansOf(r.referenceNumber);
            if (m.highs == 0 || m.lows == 0) {
                reason = "no highs and lows at the reference in a year";
                return std::nullopt;
            }
            const double subHigh = highMultiply * m.meanHigh + r.maxLevelAdd * scale;
            const double subLow = lowMultiply * m.meanLow + r.minLevelAdd * scale;
            d.ratio = true;
            d.subordinateRange = subHigh - subLow;
            d.referenceRange = m.meanHigh - m.meanLow;
            d.subordinateMeanTideLevel = (subHigh + subLow) / 2;
            d.referenceMeanTideLevel = (m.meanHigh + m.meanLow) / 2;
        }
    } else {
        if (!r.isCurrent()) {
            reason = "a tide station on a current reference";
            return std::nullopt;
        }
        if (r.maxDirection < 0 || r.maxDirection >= kNoDirection || r.minDirection < 0 ||
            r.minDirection >= kNoDirection) {
            reason = "current without a flood and ebb direction";
            return std::nullopt;
        }
        const YearMeans& m = meansOf(r.referenceNumber);
        if (m.highs == 0 || m.lows == 0) {
            reason = "no floods and ebbs at the reference in a year";
            return std::nullopt;
        }
        d.floodSpeed = highMultiply * m.meanHigh + r.maxLevelAdd;
        d.ebbSpeed = lowMultiply * m.meanLow + r.minLevelAdd;
        d.floodAzimuth = r.maxDirection;
        d.ebbAzimuth = r.minDirection;
        d.referenceFloodSpeed = m.meanHigh;
        d.referenceEbbSpeed = m.meanLow;
    }
    const DifferencesOutcome outcome = convertDifferences(st, speed_, d);
    if (!outcome.refusal.empty()) {
        std::string why = outcome.refusal;
        std::transform(why.begin(), why.end(), why.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
        reason = why;
        return std::nullopt;
    }
    if (!outcome.note.empty()) {
        reason = "mean tide level could not be converted";
        return std::nullopt;
    }
    st.timeZone = r.zone;
    return st;
}

bool Importer::selected(const Record& r) const {
    if (options_.kind == "tide" && r.isCurrent()) return false;
    if (options_.kind == "current" && !r.isCurrent()) return false;
    if (options_.type == "reference" && !r.reference) return false;
    if (options_.type == "subordinate" && r.reference) return false;
    if (!options_.name.empty()) {
        const std::string wanted = upperCase(options_.name);
        if (r.name.find(wanted) == std::string::npos && upperCase(r.id).find(wanted) == std::string::npos) return false;
    }
    return true;
}

std::string Importer::fileNameFor(const Record& r) {
    const std::string ext = r.isCurrent() ? ".CUR" : ".TID";
    std::string stem = tcdFileStem(r.id);
    if (stem.empty()) stem = "T" + std::to_string(r.number);
    // Unique in this run, whatever the case: the last characters give way to
    // a counter.
    std::string name = stem + ext;
    for (int n = 1; usedNames_.count(name); ++n) {
        const std::string counter = std::to_string(n);
        name = stem.substr(0, std::min(stem.size(), 8 - counter.size())) + counter + ext;
    }
    usedNames_.insert(name);
    return name;
}

void Importer::refuse(const Record& r, const std::string& reason) {
    ++refusals_[reason];
    if (options_.verbose)
        std::fprintf(stderr, "refused %s (%s): %s\n", r.id.c_str(), cp437ToUtf8(r.name).c_str(), reason.c_str());
}

std::optional<TcdImportSummary> Importer::run() {
    if (!readDatabase()) return std::nullopt;
    {
        // The speeds of menu H's conversion, taken at its instant.
        AstroElements astro;
        computeAstronomicalElementsCore(constantTables().coefficients, kConversionInstant, kConversionInstant, astro);
        ConstituentFactors factors;
        ConstituentArray none{};
        computeConstituentFactorsCore(astro, none, none, 0, factors);
        speed_ = factors.constituentSpeed;
    }
    std::error_code ec;
    for (fs::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec))
        folder_[upperCase(it->path().filename().string())] = it->path().filename().string();

    StationBatch batch;
    if (auto list = findFile("STALIST.T&C"))
        if (auto bytes = readFileBytes(*list))
            for (const std::string& line : readStationListItems(*bytes)) batch.listed.insert("\"" + line + "\"");

    for (const Record& r : records_) {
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
        for (int k = 1; k <= kConstituents; ++k) {
            // To the tenth the file keeps, then into one turn (359.96 is 0.0).
            st->stationEpoch[k] =
                st->stationAmplitude[k] == 0 ? 0 : reduce360(std::round(st->stationEpoch[k] * 10) / 10);
        }
        bool fits = fitsStationFilePicture(st->Z0);
        for (int k = 1; k <= kConstituents; ++k) fits = fits && fitsStationFilePicture(st->stationAmplitude[k]);
        if (!fits) {
            refuse(r, "values too large for the station file");
            continue;
        }
        const std::string fileName = fileNameFor(r);
        auto onDisk = folder_.find(upperCase(fileName));
        if (onDisk != folder_.end() && !options_.force) {
            refuse(r, "a file of that name exists (--force replaces it)");
            continue;
        }
        st->dataFileName = onDisk != folder_.end() ? onDisk->second : fileName;
        st->stationName = buildStationLine(fitStationName(r.name), r.latitude, r.longitude, fileName);
        writeStationFiles(*st, &batch);
        folder_[upperCase(fileName)] = st->dataFileName;
        ++converted_[std::string(r.isCurrent() ? "current" : "tide") + (r.reference ? " references" : " subordinates")];
    }
    finishStationBatch(batch);

    return TcdImportSummary{converted_, refusals_, twins_};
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

std::string fitStationName(const std::string& fullName, size_t width) {
    std::string name = fullName;
    // A current bin's depth, "(DEPTH 25.1FT)" or "(16D)", is kept at the end
    // so that the bins of one place stay apart.
    std::string depth;
    for (size_t open = name.find('('); open != std::string::npos; open = name.find('(', open + 1)) {
        const size_t close = name.find(')', open);
        if (close == std::string::npos) break;
        std::string inside = name.substr(open + 1, close - open - 1);
        const bool hasDigit = inside.find_first_of("0123456789") != std::string::npos;
        const bool isDepth = inside.rfind("DEPTH", 0) == 0 ||
                             (hasDigit && inside.find_first_not_of("0123456789.D FT") == std::string::npos);
        if (!isDepth) continue;
        if (inside.rfind("DEPTH", 0) == 0) inside = trimmed(inside.substr(5));
        depth = inside;
        name.erase(open, close - open + 1);
        while (open > 0 && open <= name.size() && name[open - 1] == ' ' &&
               (open == name.size() || name[open] == ' ' || name[open] == ','))
            name.erase(--open, 1);
        break;
    }
    name = trimmed(name);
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
    if (tail.size() >= width) return (parts.front() + tail).substr(0, width);
    std::string head = parts.front();
    if (head.size() + tail.size() > width) return head.substr(0, width - tail.size()) + tail;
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
        if (digits != std::string::npos && digits >= 2) {
            const std::string shortened = base.substr(0, 2) + base.substr(digits) + bin;
            if (shortened.size() <= 8) return shortened;
        }
    }
    return joined.substr(0, 8);
}

double standardOffsetHours(const std::string& zone) {
    static std::map<std::string, double> cache;
    if (auto it = cache.find(zone); it != cache.end()) return it->second;
    // Mid-January 2020, the database's year: its standard time, or that of
    // the winter before it in the southern hemisphere.
    constexpr long long kJanuary2020 = 1579089600;
    const auto seconds = standardOffsetSeconds(zone, kJanuary2020);
    const double result = seconds ? static_cast<double>(*seconds) / 3600 : std::numeric_limits<double>::quiet_NaN();
    cache[zone] = result;
    return result;
}

YearMeans meanHighsAndLows(const Station& st, int year) {
    const double first = julianDateOf(year, 1, 1);
    const int days = static_cast<int>(julianDateOf(year + 1, 1, 1) - first);
    const double hours = days * 24.0;
    const Predictor p(st, first, days);
    // Steps of 0.5 h find every extreme of a tide curve; each is placed where
    // the rate, linear between the two steps, is 0 (the value there is off by
    // less than the rate's second-order change).
    constexpr double kStep = 0.5;
    YearMeans m;
    double sumHigh = 0, sumLow = 0;
    double prevRate = p.evaluate(0).rate;
    for (double t = kStep; t <= hours; t += kStep) {
        const double rate = p.evaluate(t).rate;
        if ((prevRate > 0 && rate <= 0) || (prevRate < 0 && rate >= 0)) {
            const double at = t - kStep + kStep * prevRate / (prevRate - rate);
            const double value = p.evaluate(at).value;
            const bool high = prevRate > 0;
            if (st.isTide()) {
                if (high)
                    sumHigh += value, ++m.highs;
                else
                    sumLow += value, ++m.lows;
            } else if (high && value > 0) {
                sumHigh += value, ++m.highs;
            } else if (!high && value < 0) {
                sumLow += -value, ++m.lows;
            }
        }
        prevRate = rate;
    }
    if (m.highs) m.meanHigh = sumHigh / static_cast<double>(m.highs);
    if (m.lows) m.meanLow = sumLow / static_cast<double>(m.lows);
    return m;
}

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
    std::vector<std::pair<size_t, std::string>> byCount;
    for (const auto& [k, n] : summary.refusals) byCount.emplace_back(n, k);
    std::sort(byCount.rbegin(), byCount.rend());
    for (const auto& [n, k] : byCount) std::printf("%7zu  %s\n", n, k.c_str());
    std::printf("%s\n", kTcdCredit);
}

}  // namespace

int runImportTcd(int argc, char** argv) {
    TcdImportOptions o;
    bool fileGiven = false;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kImportTcdUsage, stdout);
            return 0;
        } else if (a == "--force") {
            o.force = true;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--name" && value(o.name) && !o.name.empty()) {
        } else if (a == "--kind" && value(o.kind) && (o.kind == "tide" || o.kind == "current")) {
        } else if (a == "--type" && value(o.type) && (o.type == "reference" || o.type == "subordinate")) {
        } else if (!a.empty() && a[0] != '-' && !fileGiven) {
            o.file = a;
            fileGiven = true;
        } else {
            std::fprintf(stderr, "selko import-tcd: unexpected or incomplete argument '%s'\n%s", a.c_str(),
                         kImportTcdUsage);
            return 2;
        }
    }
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
