// Station files: reading and writing the 41-line station data file (and the
// optional lines after it), DEFAULT.TID, and the one writer that every way
// of making a station (menu H, import-noaa, import-tcd) goes through.
#pragma once
#include <cstddef>
#include <set>
#include <string>
#include <string_view>

#include "platform/base.h"
#include "station/station.h"

namespace selko {

// Reads the 41-line station data layout (and the optional lines after it,
// detailLines). Raises BasicError when the text cannot be read to the end; the
// station returned carries `fileName` as its dataFileName.
Station readStationData(const std::string& bytes, const std::string& fileName);

// The item syntax of the data files (station files and STALIST.T&C).
// Blanks, tabs and line ends before an item are skipped.
void skipItemSpace(std::string_view bytes, size_t& pos);
// The string item at pos, pos moved past it and a comma after it: a quoted
// item is the text between the quotes (anything after the closing quote up
// to a comma or line end is dropped); an unquoted one runs to the first comma
// or line end, trailing blanks removed. At the end of the bytes: "".
std::string readStringItem(std::string_view bytes, size_t& pos);
// A string item as the station files and the station list hold it: between
// double quotes, quoted once whether or not the text already carries its
// quotes; a quote inside becomes an apostrophe so that it never ends the
// item on reading.
std::string quotedItem(std::string_view text);

// The 41-line station data file of a station (amplitudes "##.###", epochs
// "####.#"), exactly as written to disk, with the time-zone line when known.
std::string stationDataText(const Station& station);
// The text of DEFAULT.TID for a station (free form, epochs negated).
std::string defaultStationText(const Station& station);
// The optional line that records a known time zone after line 41 ("" when
// the zone is unknown, so such files stay byte for byte as before).
std::string timeZoneLine(const Station& station);
// Every optional line after line 41: the zone's, the full name's (when it is
// not the station line's name column), the records' and one "X=NAME,A,G"
// per extra constituent; "" for a station that has none, so files without
// them stay byte for byte as before.
std::string detailLines(const Station& station);

// Replaces the data file `dataFileName` atomically. A station holding a
// value that is not a finite number is refused with an overflow error before
// anything is written.
void writeStationDataFile(const Station& station, ReplaceMode mode = ReplaceMode::single);
// writeStationDataFile, then appends the station line to STALIST.T&C (a
// failed append leaves the list as it was), and a station that records its
// source's id its line to the names index STALIST.IDX.
//
// With a batch (the importers, thousands of stations in one run) the same
// checks and texts apply, but the data file is not synced on its own and the
// list line waits in the batch until finishStationBatch appends all of them
// and syncs the folder once.
struct StationBatch {
    std::set<std::string> listed;  // list lines already there: not added again
    std::string listLines;
    std::string indexLines;  // for STALIST.IDX (station/stationlist.h)
    size_t written = 0;
};
void writeStationFiles(const Station& station, StationBatch* batch = nullptr);
void finishStationBatch(StationBatch& batch);

}  // namespace selko
