// Writing a station's data file and its station list line.
#include "SELKOX/selkox.h"
#include "TIDCONX/tidconx.h"

namespace selko {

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
    appendToFile("STALIST.T&C", state.stationName + "\r\n", errorPlace::kStationWrite);
    replaceFileAtomically(state.dataFileName, stationDataText(), errorPlace::kStationWrite);
}

}  // namespace selko
