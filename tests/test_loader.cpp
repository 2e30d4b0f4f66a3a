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
    const std::string file = " 45            225 \r\n" + std::string(".5E+1   1.6\r\n") +
                             constituentLines("1.25D0 , -30.5\r\n") +
                             "\"BOSTON, MA \xF8 line\"\r\n\"METRIC\"\r\nanything after line 41\r\n";
    readStationData(file, "TEST.TID");
    EXPECT_EQ(state.floodAzimuth, 45);
    EXPECT_EQ(state.ebbAzimuth, 225);
    EXPECT_EQ(state.Z0, 5);
    EXPECT_EQ(state.KTIDTYP, 2);  // rounded to the nearest integer
    EXPECT_EQ(state.stationAmplitude[1], 1.25);
    EXPECT_EQ(state.stationEpoch[1], 30.5);  // absolute value
    EXPECT_EQ(state.stationName, "BOSTON, MA \xF8 line");
    EXPECT_EQ(state.unitSystem, "METRIC");
}

TEST(Loader, UnquotedStationLineEndsAtItsFirstComma) {
    readStationData(" 0 0\r\n 1 0\r\n" + constituentLines(" 2 10\r\n") + "HARBOR, SOMEWHERE\r\n\"ENGLISH\"\r\n",
                    "T");
    EXPECT_EQ(state.stationName, "HARBOR");
    EXPECT_EQ(state.unitSystem, "SOMEWHERE");
}

TEST(Loader, OverflowedPictureFieldsLoad) {
    readStationData(" 0 0\r\n%100.000   0\r\n" + constituentLines("%-12.500   359.9\r\n") + "\"X\"\r\n\"ENGLISH\"\r\n",
                    "T");
    EXPECT_EQ(state.Z0, 100);
    EXPECT_EQ(state.stationAmplitude[1], -12.5);
    EXPECT_EQ(state.stationEpoch[1], 359.9);
}

TEST(Loader, FaultyFilesTakeTheGeneralErrorPath) {
    const std::string good = " 0 0\r\n 1 0\r\n" + constituentLines(" 2 10\r\n");
    state.stationName = "UNCHANGED";
    EXPECT_EQ(errorNumberOf(good), 62);  // cut short after the constituents
    EXPECT_EQ(errorNumberOf(" 0 0\r\n"), 62);
    EXPECT_EQ(errorNumberOf(" 0 NaN\r\n"), 6);
    EXPECT_EQ(errorNumberOf(" 0 1E+999\r\n"), 6);
    EXPECT_EQ(errorNumberOf(" 0 abc\r\n"), 13);
    EXPECT_EQ(errorNumberOf(std::string(100000, '7')), 23);
    EXPECT_EQ(state.stationName, "UNCHANGED");  // nothing half-loaded
    try {
        readStationData(good, "HARBOR.TID");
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
        const char* unitsWord;
        const char* title;
        const char* azimuthLine;
    } cases[] = {
        {0, "metric", "HEIGHTS", "M.   ", "HIGHS AND LOWS", ""},
        {0, "", "HEIGHTS", "FEET ", "HIGHS AND LOWS", ""},
        {1, "METRIC", "CURRENTS", "KNOTS", "FLOODS(+) AND EBBS(-)", "AZIMUTH AT FLOOD(+) = 45\xF8, AT EBB(-) = 225\xF8"},
        {2, "ENGLISH", "CURRENTS", "KNOTS", "FLOODS(+) AND EBBS(-)", "AZIMUTH AT FLOOD(+) = 45\xF8, AT EBB(-) = 225\xF8"},
        {3, "ENGLISH", "CURRENTS", "KNOTS", "FLOODS(+) AND EBBS(-)", ""},
    };
    for (const auto& c : cases) {
        state.KTIDTYP = static_cast<int16_t>(c.kind);
        state.unitSystem = c.units;
        state.floodAzimuth = 45;
        state.ebbAzimuth = 225;
        state.stationName = "S";
        setStationLabels();
        EXPECT_EQ(state.quantityWord, c.quantity);
        EXPECT_EQ(state.unitsWord, c.unitsWord);
        EXPECT_EQ(state.reportTitle, c.title);
        EXPECT_EQ(state.headerLines[4], c.azimuthLine) << c.kind;
        EXPECT_EQ(state.headerLines[2], "S");
    }
}

TEST(Loader, DefaultStationTextLoadsBackBitForBit) {
    readStationData(" 12.5 0\r\n 0.1 0\r\n" + constituentLines(" 1.234567890123456789 123.456789\r\n") +
                        "\"NAME, PLACE\"\r\n\"METRIC\"\r\n",
                    "T");
    state.stationAmplitude[2] = 0.1 + 0.2;
    state.stationEpoch[2] = 1.0 / 3.0;
    const ProgramState before = state;
    const std::string text = defaultStationText();
    EXPECT_NE(text.find("-123.456789"), std::string::npos);  // epochs stored negated
    readStationData(text, "DEFAULT.TID");
    EXPECT_EQ(state.stationAmplitude, before.stationAmplitude);
    EXPECT_EQ(state.stationEpoch, before.stationEpoch);
    EXPECT_EQ(state.Z0, before.Z0);
    EXPECT_EQ(state.stationName, before.stationName);
}
