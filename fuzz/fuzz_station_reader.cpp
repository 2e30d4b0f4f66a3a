// libFuzzer target: the station file reader.
//
// Any bytes either load or raise the program's own error (never a crash, a
// sanitizer report, or another exception), and a station that loads is
// written back by both writers in a form that loads again: DEFAULT.TID bit
// for bit, the 41-line data file without an error.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "station/stationfile.h"

using namespace selko;

namespace {

// What a quoted item of the writers reads back as.
std::string asWritten(std::string text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    for (char& c : text)
        if (c == '"') c = '\'';
    return text;
}

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Station s;
    try {
        s = readStationData(bytes, "FUZZ.TID");
    } catch (const BasicError&) {
        return 0;
    }
    refuseNonFiniteStation(s, errorPlace::kStationRead);  // a loaded station is always finite

    const Station back = readStationData(defaultStationText(s), "DEFAULT.TID");
    check(back.floodAzimuth == s.floodAzimuth && back.ebbAzimuth == s.ebbAzimuth && back.Z0 == s.Z0);
    check(back.KTIDTYP == s.KTIDTYP);
    for (int i = 1; i <= kConstituents; ++i)
        check(back.stationAmplitude[i] == s.stationAmplitude[i] && back.stationEpoch[i] == s.stationEpoch[i]);
    check(back.stationName == asWritten(s.stationName));
    check(back.unitSystem == asWritten(s.unitSystem));
    check(back.timeZone == s.timeZone);

    // The data file's pictures round, but what they write loads again.
    try {
        (void)readStationData(stationDataText(s), "FUZZ.TID");
    } catch (const BasicError& e) {
        // Only a value so large that its full text passes the line limit.
        check(e.number == 23);
    }
    return 0;
}
