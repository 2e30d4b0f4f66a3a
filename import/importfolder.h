// The working folder as the importers write their stations into it: which
// names it holds already (any case) and which station lines STALIST.T&C
// holds, read once when an import begins, and every station written through
// the one writer (station/stationfile.h). A station file already there is
// replaced only with --force; a station already listed keeps its one line,
// and a file replaced under another station line gets the new line in place
// of its old one (test_importnoaa, ForcedReplaceKeepsOneListLine).
// Tests: tests/test_importnoaa.cpp (ReplacesAStationFileOnlyWithForce),
// tests/test_importtcd.cpp (TcdImportAgain).
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "station/stationfile.h"

namespace selko {

// The refusals of an import, most frequent reason first: "%7zu  reason".
void printRefusals(const std::map<std::string, size_t>& refusals);

class ImportFolder {
public:
    // single: one station, its data file synced on its own and its line
    // appended at once (import-noaa). batch: thousands of stations, the
    // lines appended and the folder synced once by finish() (import-tcd).
    enum class Mode { single, batch };
    ImportFolder(bool force, Mode mode);

    // The name under which a station's data file `fileName` is written: the
    // entry of that name already there, any case (the exact spelling
    // first), or fileName itself; nullopt when one is there and replacing
    // it was not asked for (--force).
    std::optional<std::string> nameToWrite(const std::string& fileName) const;
    // When nameToWrite refused: the entry of that name, if no list line names
    // it and it holds exactly what would be written for `station` (an
    // earlier import stopped between the data file and its list line); the
    // station is then written and listed as new (test_importnoaa,
    // StoppedImportIsListedByTheRerun).
    std::optional<std::string> unlistedTwin(const Station& station, const std::string& fileName) const;
    // Whether a line of STALIST.T&C names that data file (any case).
    bool listsFile(const std::string& fileName) const;
    // Whether STALIST.T&C holds the station's line already.
    bool listed(const Station& station) const;
    // The station's data file (its dataFileName), and its line unless listed.
    void write(const Station& station);
    // What every database importer does with a converted station: its
    // epochs rounded as the file keeps them, refused when a value does not
    // fit, named `fileName` (or the entry of that name with --force, or an
    // unlisted twin a stopped import left), described by `describe` (its
    // station line and records, once its file name is known) and written.
    // "" when written, else the refusal's reason.
    std::string writeConverted(Station& station, const std::string& fileName,
                               const std::function<void(Station&)>& describe);
    // batch: the new lines appended to STALIST.T&C and the folder synced.
    void finish();

private:
    // A forced replace of a listed file whose line changed: the list's line
    // for that file is replaced, never joined by a second one.
    void relist(const Station& station);
    void rewriteList();

    bool force_;
    Mode mode_;
    std::set<std::string> names_;                    // the folder's entries as spelt
    std::map<std::string, std::string> byUpper_;     // upper-case name -> an entry of it
    StationBatch list_;                              // the lines listed; batch: those to append
    std::map<std::string, std::string> lineOfFile_;  // upper-case file name -> its quoted list line
    std::map<std::string, std::string> relisted_;    // upper-case file name -> its new quoted line
};

}  // namespace selko
