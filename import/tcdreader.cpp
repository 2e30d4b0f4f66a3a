// libtcd's database as plain data. Tests: tests/test_importtcd.cpp
// (TcdImportErrors for a damaged or missing database).
#include "import/tcdreader.h"

#include <tcd.h>

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <memory>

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

}  // namespace

std::optional<TcdDatabase> readTcdDatabase(const std::string& fileName) {
    struct AbortGuard {
        void (*previous)(int) = std::signal(SIGABRT, damagedDatabase);
        ~AbortGuard() { std::signal(SIGABRT, previous); }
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
