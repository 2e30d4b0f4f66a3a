// libtcd's database as plain data. Tests: tests/test_importtcd.cpp
// (TcdImportErrors for a damaged or missing database).
#include "import/tcdreader.h"

#include <tcd.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace selko {

namespace {

// Hours from the database's "[-]HHMM" offsets (time offsets and zones).
double hoursOfHhmm(int v) {
    const int a = std::abs(v);
    const double h = a / 100 + (a % 100) / 60.0;
    return v < 0 ? -h : h;
}

// libtcd checks a damaged file with assert(), which aborts: while it reads
// (before anything is written) that abort becomes a clear message and exit
// status 1.
extern "C" void damagedDatabase(int) {
    static const char kMessage[] =
        "selko import-tcd: the harmonics database is damaged (libtcd stopped reading it); nothing written\n";
    [[maybe_unused]] const ssize_t n = ::write(2, kMessage, sizeof kMessage - 1);
    ::_exit(1);
}

// libtcd also ends the program with exit(-1) (status 255) on some damaged
// headers (a count of tables no allocation can hold). exit() runs the
// atexit handlers: while libtcd reads, this one turns that exit into the
// same message and status 1 (test_importtcd, DamagedOrMissingDatabaseWritesNothing).
std::atomic<bool> reading{false};

extern "C" void exitWhileReading() {
    if (reading.load()) damagedDatabase(0);
}

// The ASCII header's counts checked against the file's size before libtcd
// sees them: libtcd trusts them and allocates, loops or indexes by them, so
// a damaged count ends in its exit(-1), a crash or a wait without end
// (test_importtcd, DamagedHeaderIsRefused). "" when they are plausible,
// else what is wrong.
std::string implausibleHeader(const std::string& fileName) {
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return "";  // libtcd reports it cannot open it
    struct stat st {};
    char buf[4096];
    ssize_t got = 0;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) got = ::pread(fd, buf, sizeof buf, 0);
    ::close(fd);
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    if (got <= 0) return "";
    const std::string header(buf, static_cast<size_t>(got));
    const auto size = static_cast<unsigned long long>(st.st_size);
    std::map<std::string, unsigned long long> value;
    for (size_t at = 0; at < header.size();) {
        size_t end = header.find('\n', at);
        if (end == std::string::npos) end = header.size();
        const std::string line = header.substr(at, end - at);
        at = end + 1;
        const size_t close = line.find("] = ");
        if (line.empty() || line[0] != '[' || close == std::string::npos) continue;
        const std::string key = line.substr(1, close - 1);
        const std::string v = line.substr(close + 4);
        if (key == "VERSION" || key == "LAST MODIFIED" || v.empty()) continue;
        if (v.find_first_not_of("0123456789-") != std::string::npos) continue;
        if (v[0] == '-') {  // offsets may be negative; counts may not
            if (key.find("OFFSET") == std::string::npos) return key + " is " + v;
            continue;
        }
        if (v.size() > 12) return key + " is " + v;
        value[key] = std::stoull(v);
    }
    auto count = [&](const char* key) { return value.count(key) ? value[key] : 0ull; };
    if (value.count("END OF FILE") && count("END OF FILE") != size)
        return "it should hold " + std::to_string(count("END OF FILE")) + " bytes, not " + std::to_string(size);
    if (count("HEADER SIZE") > size) return "HEADER SIZE exceeds the file";
    // Every record takes at least a byte, every table entry its size, and
    // the constituents' yearly tables their bits.
    if (count("NUMBER OF RECORDS") > size) return "NUMBER OF RECORDS exceeds the file";
    const unsigned long long bits = size * 8;
    if (count("CONSTITUENTS") > size || count("NUMBER OF YEARS") > size ||
        count("CONSTITUENTS") * count("NUMBER OF YEARS") > bits)
        return "CONSTITUENTS and NUMBER OF YEARS exceed the file";
    for (const auto& [key, n] : value) {
        if (key.size() > 5 && key.compare(key.size() - 5, 5, " BITS") == 0 && n > 32) return key + " exceeds 32";
        const bool table = key == "TZFILES" || key == "COUNTRIES" || key == "CONSTITUENTS" ||
                           (key.size() > 6 && key.compare(key.size() - 6, 6, " TYPES") == 0);
        if (!table) continue;
        const std::string stem = key == "TZFILES"        ? "TZFILE"
                                 : key == "COUNTRIES"    ? "COUNTRY"
                                 : key == "CONSTITUENTS" ? "CONSTITUENT"
                                                         : key.substr(0, key.size() - 6);
        const unsigned long long width = count((stem + " SIZE").c_str());
        if (n > size || width > size || n * width > size) return key + " exceeds the file";
    }
    return "";
}

}  // namespace

std::optional<TcdDatabase> readTcdDatabase(const std::string& fileName) {
    if (const std::string wrong = implausibleHeader(fileName); !wrong.empty()) {
        std::fprintf(stderr, "selko import-tcd: the harmonics database %s is damaged (%s); nothing written\n",
                     fileName.c_str(), wrong.c_str());
        return std::nullopt;
    }
    static const bool registered = std::atexit(exitWhileReading) == 0;
    (void)registered;
    struct AbortGuard {
        void (*previous)(int) = std::signal(SIGABRT, damagedDatabase);
        AbortGuard() { reading = true; }
        ~AbortGuard() {
            reading = false;
            std::signal(SIGABRT, previous);
        }
    } guard;
    std::string file = fileName;
    if (!open_tide_db(file.data())) return std::nullopt;
    const DB_HEADER_PUBLIC db = get_tide_db_header();
    TcdDatabase out;
    for (unsigned j = 0; j < db.constituents; ++j) {
        out.constituentNames.push_back(get_constituent(static_cast<int>(j)));
        out.constituentSpeeds.push_back(get_speed(static_cast<int>(j)));
    }
    const auto rec = std::make_unique<TIDE_RECORD>();
    for (unsigned n = 0; n < db.number_of_records; ++n) {
        if (read_tide_record(static_cast<int>(n), rec.get()) < 0) continue;
        TcdRecord r;
        r.number = static_cast<int>(n);
        r.reference = rec->header.record_type == REFERENCE_STATION;
        r.referenceNumber = rec->header.reference_station;
        r.name = rec->header.name;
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
        } else {
            r.minTimeAdd = hoursOfHhmm(rec->min_time_add);
            r.maxTimeAdd = hoursOfHhmm(rec->max_time_add);
            r.minLevelAdd = rec->min_level_add;
            r.minLevelMultiply = rec->min_level_multiply;
            r.maxLevelAdd = rec->max_level_add;
            r.maxLevelMultiply = rec->max_level_multiply;
            // NULLSLACKOFFSET: none given (0 is an offset of no minutes).
            if (rec->flood_begins != NULLSLACKOFFSET) r.floodBeginsAdd = hoursOfHhmm(rec->flood_begins);
            if (rec->ebb_begins != NULLSLACKOFFSET) r.ebbBeginsAdd = hoursOfHhmm(rec->ebb_begins);
        }
        out.records.push_back(std::move(r));
    }
    close_tide_db();
    return out;
}

}  // namespace selko
