// Writing a station's data file and its station list line.

#include "SELKOX/selkox.h"
#include "TIDCONX/tidconx.h"

namespace selko {

void setDataFileExtension() {
    state.dataFileName += state.KTIDTYP == 0 ? ".TID" : ".CUR";
    Screen& s = scr();
    s.lineEnd();
    s.write("DATA STORED IN FILE ");
    s.zone();
    s.writeLine(state.dataFileName);
    putFileNameIntoStationLine();
}

void putFileNameIntoStationLine() {
    constexpr size_t kNameStart = 65;  // position 66
    constexpr size_t kNameWidth = 12;  // positions 66..77
    if (state.stationName.size() < kNameStart + kNameWidth) return;
    const size_t n = std::min(state.dataFileName.size(), kNameWidth);
    state.stationName.replace(kNameStart, n, state.dataFileName, 0, n);
}

std::string stationDataText() {
    StringOut o;
    o.number(state.floodAzimuth);
    o.zone();
    o.number(state.ebbAzimuth);
    o.lineEnd();
    o.formatted("##.###", {state.Z0});
    o.write("   ");
    o.formatted("#", {static_cast<double>(state.KTIDTYP)});
    o.lineEnd();
    for (int i = 1; i <= kConstituents; ++i) {
        o.formatted("##.###", {state.stationAmplitude[i]});
        o.write("   ");
        o.formatted("####.#", {state.stationEpoch[i]});
        o.lineEnd();
    }
    o.writeLine(state.stationName);
    o.write("\"");
    o.write(state.unitSystem);
    o.write("\"");
    o.lineEnd();
    return o.text();
}

void writeStationFiles() {
    // The loader could not read back an infinity or a NaN, and no prediction
    // could use it: such a station is never written.
    refuseNonFiniteStation(errorPlace::kConstantEntry);
    appendToFile("STALIST.T&C", state.stationName + "\r\n", errorPlace::kStationWrite);
    replaceFileAtomically(state.dataFileName, stationDataText(), errorPlace::kStationWrite);
}

}  // namespace selko
