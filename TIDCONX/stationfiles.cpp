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
    o.writeLine(quotedItem(st.stationName));
    o.writeLine(quotedItem(st.unitSystem));
    return o.text() + timeZoneLine(st);
}

void writeStationDataFile(const Station& st, ReplaceMode mode) {
    // The loader could not read back an infinity or a NaN, and no prediction
    // could use it: such a station is never written, by any path
    // (test_importnoaa, NonFinitePhaseIsRefused).
    refuseNonFiniteStation(st, errorPlace::kConstantEntry);
    replaceFileAtomically(st.dataFileName, stationDataText(st), errorPlace::kStationWrite, mode);
}

void writeStationFiles(const Station& st, StationBatch* batch) {
    // The data file first: when it cannot be written the list gains no line
    // that names a missing file (test_robustness, FailedWriteLeavesListAlone).
    const std::string line = quotedItem(st.stationName);
    if (!batch) {
        writeStationDataFile(st);
        appendToFile("STALIST.T&C", line + "\r\n", errorPlace::kStationWrite);
        return;
    }
    writeStationDataFile(st, ReplaceMode::batch);
    if (batch->listed.insert(line).second) batch->listLines += line + "\r\n";
    ++batch->written;
}

void finishStationBatch(StationBatch& batch) {
    if (!batch.listLines.empty()) appendToFile("STALIST.T&C", batch.listLines, errorPlace::kStationWrite);
    batch.listLines.clear();
    syncFolder(".", errorPlace::kStationWrite);
}

}  // namespace selko
