// Writing a station's data file and its station list line.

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
    constexpr size_t kNameStart = 65;  // position 66
    constexpr size_t kNameWidth = 12;  // positions 66..77
    if (state.station.stationName.size() < kNameStart + kNameWidth) return;
    const size_t n = std::min(state.station.dataFileName.size(), kNameWidth);
    state.station.stationName.replace(kNameStart, n, state.station.dataFileName, 0, n);
}

std::string stationDataText(const Station& st) {
    StringOut o;
    o.number(st.floodAzimuth);
    o.zone();
    o.number(st.ebbAzimuth);
    o.lineEnd();
    o.formatted("##.###", {st.Z0});
    o.write("   ");
    o.formatted("#", {static_cast<double>(st.KTIDTYP)});
    o.lineEnd();
    for (int i = 1; i <= kConstituents; ++i) {
        o.formatted("##.###", {st.stationAmplitude[i]});
        o.write("   ");
        o.formatted("####.#", {st.stationEpoch[i]});
        o.lineEnd();
    }
    o.writeLine(st.stationName);
    o.write("\"");
    o.write(st.unitSystem);
    o.write("\"");
    o.lineEnd();
    return o.text() + timeZoneLine(st);
}

void writeStationFiles(const Station& st, StationBatch* batch) {
    // The loader could not read back an infinity or a NaN, and no prediction
    // could use it: such a station is never written.
    refuseNonFiniteStation(st, errorPlace::kConstantEntry);
    if (!batch) {
        appendToFile("STALIST.T&C", st.stationName + "\r\n", errorPlace::kStationWrite);
        replaceFileAtomically(st.dataFileName, stationDataText(st), errorPlace::kStationWrite);
        return;
    }
    replaceFileAtomically(st.dataFileName, stationDataText(st), errorPlace::kStationWrite, ReplaceMode::batch);
    if (batch->listed.insert(st.stationName).second) batch->listLines += st.stationName + "\r\n";
    ++batch->written;
}

void finishStationBatch(StationBatch& batch) {
    if (!batch.listLines.empty()) appendToFile("STALIST.T&C", batch.listLines, errorPlace::kStationWrite);
    batch.listLines.clear();
    syncFolder(".", errorPlace::kStationWrite);
}

}  // namespace selko
