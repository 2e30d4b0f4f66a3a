// Menu H's naming of the new station's data file (the writer itself is
// station/stationfile.h).

#include "SELKOX/selkox.h"
#include "TIDCONX/tidconx.h"

namespace selko {

void setDataFileExtension() {
    state.station.dataFileName += state.station.KTIDTYP == 0 ? ".TID" : ".CUR";
    Screen& s = scr();
    s.lineEnd();
    s.write("DATA STORED IN FILE ");
    s.zone();
    s.writeLine(state.station.dataFileName);
    putFileNameIntoStationLine();
}

void putFileNameIntoStationLine() {
    // The line still carries its quotes here: the column is one further right.
    constexpr size_t kNameStart = 1 + stationLine::kFileName.start;
    constexpr size_t kNameWidth = stationLine::kFileName.width;
    if (state.station.stationName.size() < kNameStart + kNameWidth) return;
    const size_t n = std::min(state.station.dataFileName.size(), kNameWidth);
    state.station.stationName.replace(kNameStart, n, state.station.dataFileName, 0, n);
}

}  // namespace selko
