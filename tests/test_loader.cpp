// Reading station data files into the shared station state.
#include <gtest/gtest.h>

#include "SELKOX/selkox.h"

using namespace selko;

namespace {

std::string constituentLines(const std::string& first) {
    std::string s = first;
    for (int i = 2; i <= 37; ++i) s += " 0.000     0.0\r\n";
    return s;
}

// Returns 0 when the text loads. Only BasicError is turned into a number; another exception type
// would escape and fail the calling test.
int errorNumberOf(const std::string& bytes) {
    try {
        readStationData(bytes, "TEST.TID");
    } catch (const BasicError& e) {
        return e.number;
    }
    return 0;
}

}  // namespace

TEST(Loader, ItemSyntax) {
    // Mixes the number forms the reader must accept: padding blanks, a bare leading point (.5E+1
    // is 5), a D exponent, and a comma with blanks around it as separator.
    const std::string file = " 45            225 \r\n" + std::string(".5E+1   1.6\r\n") +
                             constituentLines("1.25D0 , -30.5\r\n") +
                             "\"BOSTON, MA \xF8 line\"\r\n\"METRIC\"\r\nanything after line 41\r\n";
    state.station = readStationData(file, "TEST.TID");
    EXPECT_EQ(state.station.floodAzimuth, 45);
    EXPECT_EQ(state.station.ebbAzimuth, 225);
    EXPECT_EQ(state.station.Z0, 5);
    EXPECT_EQ(state.station.KTIDTYP, 2);  // rounded to the nearest integer
    // The first constituent sits at index 1, not 0.
    EXPECT_EQ(state.station.stationAmplitude[1], 1.25);
    EXPECT_EQ(state.station.stationEpoch[1], 30.5);  // absolute value
    // The quotes keep the comma inside the name.
    EXPECT_EQ(state.station.stationName, "BOSTON, MA \xF8 line");
    EXPECT_EQ(state.station.unitSystem, "METRIC");
}

TEST(Loader, UnquotedStationLineEndsAtItsFirstComma) {
    state.station = readStationData(
        " 0 0\r\n 1 0\r\n" + constituentLines(" 2 10\r\n") + "HARBOR, SOMEWHERE\r\n\"ENGLISH\"\r\n", "T");
    EXPECT_EQ(state.station.stationName, "HARBOR");
    // What follows the comma is taken as the next item, so the quoted ENGLISH on the next line
    // does not become the unit system.
    EXPECT_EQ(state.station.unitSystem, "SOMEWHERE");
}

// A leading percent sign is skipped and the number after it read in full. Amplitudes keep their
// sign, unlike epochs.
TEST(Loader, OverflowedPictureFieldsLoad) {
    state.station = readStationData(
        " 0 0\r\n%100.000   0\r\n" + constituentLines("%-12.500   359.9\r\n") + "\"X\"\r\n\"ENGLISH\"\r\n", "T");
    EXPECT_EQ(state.station.Z0, 100);
    EXPECT_EQ(state.station.stationAmplitude[1], -12.5);
    EXPECT_EQ(state.station.stationEpoch[1], 359.9);
}

TEST(Loader, FaultyFilesTakeTheGeneralErrorPath) {
    const std::string good = " 0 0\r\n 1 0\r\n" + constituentLines(" 2 10\r\n");
    state.station.stationName = "UNCHANGED";
    EXPECT_EQ(errorNumberOf(good), 62);  // cut short after the constituents
    EXPECT_EQ(errorNumberOf(" 0 0\r\n"), 62);
    EXPECT_EQ(errorNumberOf(" 0 NaN\r\n"), 6);
    EXPECT_EQ(errorNumberOf(" 0 1E+999\r\n"), 6);
    EXPECT_EQ(errorNumberOf(" 0 abc\r\n"), 13);
    // One line of 100000 digits has its own error number, distinct from the 6 given for a value
    // such as 1E+999.
    EXPECT_EQ(errorNumberOf(std::string(100000, '7')), 23);
    EXPECT_EQ(state.station.stationName, "UNCHANGED");  // nothing half-loaded
    try {
        state.station = readStationData(good, "HARBOR.TID");
        // Reached only if the load did not throw; without it a silent success would pass the test.
        FAIL();
    } catch (const BasicError& e) {
        EXPECT_NE(e.detail.find("HARBOR.TID"), std::string::npos);
        EXPECT_NE(e.detail.find("line 40"), std::string::npos);
    }
}

TEST(Loader, LabelsFollowTheStationKind) {
    struct Case {
        int kind;
        const char* units;
        const char* quantity;
        // Blank-padded to five characters, the width of KNOTS.
        const char* unitsWord;
        const char* title;
        const char* azimuthLine;
    } cases[] = {
        {0, "metric", "HEIGHTS", "M.   ", "HIGHS AND LOWS", ""},
        {0, "", "HEIGHTS", "FEET ", "HIGHS AND LOWS", ""},
        {1, "METRIC", "CURRENTS", "KNOTS", "FLOODS(+) AND EBBS(-)",
         "AZIMUTH AT FLOOD(+) = 45\xF8, AT EBB(-) = 225\xF8"},
        {2, "ENGLISH", "CURRENTS", "KNOTS", "FLOODS(+) AND EBBS(-)",
         "AZIMUTH AT FLOOD(+) = 45\xF8, AT EBB(-) = 225\xF8"},
        {3, "ENGLISH", "CURRENTS", "KNOTS", "FLOODS(+) AND EBBS(-)", ""},
    };
    // The rows share one global state, so the row of kind 3 also shows that the azimuth line left
    // by kind 2 is cleared.
    for (const auto& c : cases) {
        state.station.KTIDTYP = static_cast<int16_t>(c.kind);
        state.station.unitSystem = c.units;
        // Set for every row, so an empty azimuth line in kinds 0 and 3 comes from the kind and not
        // from absent azimuths.
        state.station.floodAzimuth = 45;
        state.station.ebbAzimuth = 225;
        state.station.stationName = "S";
        setStationLabels();
        EXPECT_EQ(state.quantityWord, c.quantity);
        EXPECT_EQ(state.unitsWord, c.unitsWord);
        EXPECT_EQ(state.reportTitle, c.title);
        EXPECT_EQ(state.headerLines[4], c.azimuthLine) << c.kind;
        EXPECT_EQ(state.headerLines[2], "S");
    }
}

TEST(Loader, DefaultStationTextLoadsBackBitForBit) {
    state.station = readStationData(" 12.5 0\r\n 0.1 0\r\n" + constituentLines(" 1.234567890123456789 123.456789\r\n") +
                                        "\"NAME, PLACE\"\r\n\"METRIC\"\r\n",
                                    "T");
    // 0.1 + 0.2 and 1/3 have no short decimal form, so the written text needs enough digits to
    // give back the same double.
    state.station.stationAmplitude[2] = 0.1 + 0.2;
    state.station.stationEpoch[2] = 1.0 / 3.0;
    // A copy is needed because the reload below overwrites state.station.
    const ProgramState before = state;
    const std::string text = defaultStationText(state.station);
    EXPECT_NE(text.find("-123.456789"), std::string::npos);  // epochs stored negated
    state.station = readStationData(text, "DEFAULT.TID");
    // Compared exactly, with no tolerance. The negated epochs match again because loading takes
    // their absolute value.
    EXPECT_EQ(state.station.stationAmplitude, before.station.stationAmplitude);
    EXPECT_EQ(state.station.stationEpoch, before.station.stationEpoch);
    EXPECT_EQ(state.station.Z0, before.station.Z0);
    // The name holds a comma, so it survives only if the writer quotes it.
    EXPECT_EQ(state.station.stationName, before.station.stationName);
}

// The optional time-zone line after line 41: read when it names a plain zone,
// written back by both writers only when known, ignored otherwise.
TEST(Loader, TimeZoneLineAfterTheFortyFirst) {
    const std::string base = " 0 0\r\n 1 0\r\n" + constituentLines(" 2 10\r\n") + "\"NAME\"\r\n\"METRIC\"\r\n";
    struct Case {
        std::string tail, zone;
    } cases[] = {
        {"", ""},
        {"TZ=America/New_York\r\n", "America/New_York"},
        {"TZ=Etc/GMT+8", "Etc/GMT+8"},
        {"TZ=../../etc/passwd\r\n", ""},  // not a plain zone name: unknown
        {"TZ=/etc/localtime\r\n", ""},
        {"TZ=A B\r\n", ""},
        {"anything else\r\n", ""},
    };
    for (const auto& c : cases) {
        // A rejected tail must not throw: the station still loads, with an empty zone.
        const Station st = readStationData(base + c.tail, "T.TID");
        EXPECT_EQ(st.timeZone, c.zone) << c.tail;
        EXPECT_EQ(st.stationName, "NAME");
        const std::string again = defaultStationText(st);
        EXPECT_EQ(readStationData(again, "DEFAULT.TID").timeZone, c.zone);
        EXPECT_EQ(again.find("TZ=") != std::string::npos, !c.zone.empty());
    }
}

TEST(Loader, PositionFromTheStationLine) {
    Station st;
    // The literal is split after each degree byte because a hex escape takes in every hex digit
    // that follows, and would otherwise swallow the minutes.
    st.stationName =
        "BOSTON, MA------------------------------ 42\xF8"
        "21.2'N 071\xF8"
        "03.0'W--(8443970.TID )";
    auto p = stationPosition(st);
    // ASSERT rather than EXPECT, since reading an empty optional below would be undefined.
    ASSERT_TRUE(p.has_value());
    EXPECT_NEAR(p->first, 42 + 21.2 / 60, 1e-12);
    // West is negative: 71 degrees 3.0 minutes gives -71.05.
    EXPECT_NEAR(p->second, -(71 + 3.0 / 60), 1e-12);
    st.stationName =
        "SOMEWHERE------------------------------- 33\xF8"
        "51.5'S 151\xF8"
        "13.0'E--(X.TID       )";
    p = stationPosition(st);
    ASSERT_TRUE(p.has_value());
    // South is negative too, and the sign covers degrees and minutes together: -(33 + 0.858), not
    // -33 + 0.858.
    EXPECT_NEAR(p->first, -(33 + 51.5 / 60), 1e-12);
    EXPECT_NEAR(p->second, 151 + 13.0 / 60, 1e-12);
    // An untyped template or a name that runs into it gives no position.
    st.stationName = "HARBOR---------------------------------- __\xF8__._'N ___\xF8__._'W--(X.TID       )";
    EXPECT_FALSE(stationPosition(st).has_value());
    st.stationName = "SHORT";
    EXPECT_FALSE(stationPosition(st).has_value());
}
