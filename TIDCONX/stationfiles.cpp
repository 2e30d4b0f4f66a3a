// Writing a station's data file and its station list line.
#include <cmath>

#include "SELKOX/selkox.h"
#include "TIDCONX/tidconx.h"

namespace selko {
namespace {

// The loader could not read back an infinity or a NaN, and no prediction
// could use it: such a station is never written.
void checkFinite() {
    auto refuse = [](const std::string& what) {
        raiseError(6, errorPlace::kConstantEntry, "the new station's " + what + " is not a finite number");
    };
    if (!std::isfinite(state.floodAzimuth)) refuse("flood azimuth");
    if (!std::isfinite(state.ebbAzimuth)) refuse("ebb azimuth");
    if (!std::isfinite(state.Z0)) refuse("Z0");
    for (int i = 1; i <= kConstituents; ++i) {
        if (!std::isfinite(state.stationAmplitude[i]))
            refuse("amplitude of " + state.constituentName[i]);
        if (!std::isfinite(state.stationEpoch[i])) refuse("epoch of " + state.constituentName[i]);
    }
}

}  // namespace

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
    checkFinite();
    appendToFile("STALIST.T&C", state.stationName + "\r\n", errorPlace::kStationWrite);
    replaceFileAtomically(state.dataFileName, stationDataText(), errorPlace::kStationWrite);
}

}  // namespace selko
