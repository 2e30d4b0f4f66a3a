// A harmonics database in libtcd's format (Debian's xtide-data) read into
// plain data: the constituents' names and speeds and every station record,
// nothing interpreted beyond libtcd's own encodings. The one file that
// includes libtcd's header. Used by import-tcd (import/importtcd.h).
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace selko {

// What the importer keeps of a database record (a full TIDE_RECORD is ~30 kB).
struct TcdRecord {
    // Directions of 361 and above mean "none given" in the database.
    static constexpr int kNoDirection = 361;

    int number = 0;  // the record's number in the database
    bool reference = true;
    int referenceNumber = -1;  // subordinates: their reference's record number
    std::string name;          // as the database holds it: Latin-1
    std::string id;            // the NOS id ("8443970", "ACT1616_1")
    double latitude = 0, longitude = 0;
    std::string zone;  // IANA name without the leading ':'
    std::string levelUnits;
    int minDirection = kNoDirection, maxDirection = kNoDirection;
    // Reference stations: the offset from UTC (hours) of the meridian their
    // epochs are referred to, the datum offset, and amplitude and epoch of
    // every database constituent in the database's order.
    double zoneOffsetHours = 0;
    double datumOffset = 0;
    std::vector<float> amplitude, epoch;
    // Subordinate stations: their offsets (times in hours).
    double minTimeAdd = 0, maxTimeAdd = 0;
    double minLevelAdd = 0, minLevelMultiply = 0, maxLevelAdd = 0, maxLevelMultiply = 0;
    // Current subordinates: the offsets (hours) of the slack before flood
    // and before ebb, when the database gives them.
    std::optional<double> floodBeginsAdd, ebbBeginsAdd;

    bool isCurrent() const { return levelUnits == "knots" || levelUnits == "knots^2"; }
    bool hasFloodAndEbbDirections() const {
        return maxDirection >= 0 && maxDirection < kNoDirection && minDirection >= 0 && minDirection < kNoDirection;
    }
};

struct TcdDatabase {
    std::vector<std::string> constituentNames;  // as the database spells them
    std::vector<double> constituentSpeeds;      // degrees per hour
    std::vector<TcdRecord> records;             // the readable ones, in the database's order
};

// The whole database; nullopt when libtcd cannot open it. libtcd stops a
// damaged file with assert(): that abort becomes a clear message on standard
// error and exit status 1, before anything is written.
std::optional<TcdDatabase> readTcdDatabase(const std::string& file);

}  // namespace selko
