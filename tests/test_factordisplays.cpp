// Menu K (astronomical elements) and menu L (constituent factors), driven
// through the real program for the interval 2000/01/01 to 2000/01/08.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/driver.h"

using namespace selko::test;
namespace fs = std::filesystem;

namespace {

// Pins the program's clock. No test here types an interval, so the 2000/01/01 start, the banner
// date and the expected Julian dates all follow from this date and would otherwise change from day
// to day.
const std::vector<std::string> kY2000 = {"--today", "2000-01-01", "--trace"};
const std::string kBanner = std::string(30, ' ') + "SELKO 2.00" + std::string(27, ' ') + "2000/01/01";

// Start without DEFAULT.TID and without a station list, load `file` with E,
// and send the printed output to OUT.TXT.
std::string loadAndPrintToFile(const std::string& file) {
    // J comes before the menu keys the caller appends, since the output must already go to OUT.TXT
    // when K or L prints.
    return kPassTitle + " " + "E\r" + file + "\r" + "J\rF\rOUT.TXT\r";
}

// `printed` holds the bytes of OUT.TXT, taken before the folder is deleted. It is empty when the
// answer to the print question was not a yes.
struct Run {
    RunResult result;
    std::string printed;
};

// Each call works in a folder of its own, so an OUT.TXT left by one run can't pass for the output
// of the next.
Run run(const std::string& stationFile, const std::string& keys) {
    auto dir = makeTempDir("factors");
    writeFile(dir / "S.TID", stationFile);
    Run r{runSelko(dir, keys, kY2000), ""};
    r.printed = readFile(dir / "OUT.TXT");
    fs::remove_all(dir);
    // EXPECT rather than ASSERT, because gtest's fatal assertions can't be used in a function that
    // returns a value.
    EXPECT_EQ(r.result.status, 0);
    return r;
}

std::string rtrim(std::string s) {
    // For an empty or all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // whole string is erased. "ab  " finds index 1 and is cut from index 2.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

}  // namespace

TEST(FactorDisplay, ElementsScreenAndItsPrintedCopy) {
    auto r = run(smallTideStation("TEST STATION").text(), loadAndPrintToFile("S.TID") + "K\ry\r");
    // Rows are indexed by screen row, 1 to 25, and come without trailing blanks, which is why an
    // empty row equals "".
    auto rows = screenWith(r.result.screen, "PRINT UPDATED ELEMENTS");
    EXPECT_EQ(rows[1], kBanner);
    EXPECT_EQ(rows[2], "");
    EXPECT_EQ(rows[3], "     2000/01/01   TO   2000/01/08");
    EXPECT_EQ(rows[4], "     ELEMENTS EVALUATED AT START  OF INTERVAL, JD        2451544.50");
    // The interval is 7 days long, so its middle is 2451544.50 + 3.5 = 2451548.00.
    EXPECT_EQ(rows[11], "     ELEMENTS EVALUATED AT MIDDLE OF INTERVAL, JD        2451548.00");
    // Rows 6 to 9 belong to the start of the interval, rows 13 to 23 to its middle. Only label,
    // width and decimal point are checked, not the computed values.
    const std::pair<int, const char*> labels[] = {
        {6, "     MEAN LONGITUDE OF MOON           (s)   "},  {7, "     MEAN LONGITUDE OF SUN            (h)   "},
        {8, "     MEAN LONGITUDE OF LUNAR PERIGEE  (p)   "},  {9, "     MEAN LONGITUDE OF SOLAR PERIGEE  (p1)  "},
        {13, "     LONGITUDE OF NODE OF LUNAR ORBIT (N)   "}, {14, "     OBLIQUITY OF ECLIPTIC            (w)   "},
        {15, "     INCLINATION OF LUNAR ORBIT       (i)   "}, {17, "     OBLIQUITY OF LUNAR ORBIT         (I)   "},
        {18, "     RT. ASC. OF INTERSECTION         (NU)  "}, {19, "     LONG. IN ORBIT OF INTERSECTION   (XI)  "},
        {20, "     CONSTITUENT M1 ARGUMENT TERM     (QU)  "}, {21, "     CONSTITUENT L2 ARGUMENT TERM     (R)   "},
        {22, "     LUNISOLAR   K1 ARGUMENT TERM     (NU') "}, {23, "     CONSTITUENT K2 ARGUMENT TERM     (NU'')"},
    };
    for (const auto& [row, label] : labels) {
        SCOPED_TRACE(row);
        // label, then "     ####.######": 16 characters, point 7 from the end
        ASSERT_EQ(rows[row].size(), 44u + 16u);
        EXPECT_EQ(rows[row].substr(0, 44), label);
        EXPECT_EQ(rows[row].substr(44, 5), "     ");
        // Index 53 is the 44 label characters, 5 blanks and 4 digit places.
        EXPECT_EQ(rows[row][60 - 7], '.');
    }
    for (int row : {5, 10, 12, 16, 24}) EXPECT_EQ(rows[row], "") << "row " << row;
    EXPECT_EQ(rows[25].substr(0, 44), std::string(9, ' ') + "     PRINT UPDATED ELEMENTS (Y/N) ?");

    // The copy: the 1,920 characters of rows 1 to 24 in one run, then an
    // empty line, a form feed and a line end.
    ASSERT_EQ(r.printed.size(), 1920u + 5u);
    EXPECT_EQ(r.printed.substr(1920), "\r\n\f\r\n");
    // The copy has no line ends between rows, so row 4, for example, starts at offset 3 * 80 =
    // 240. Its rows are padded to 80 columns while the screen rows are trimmed, hence rtrim.
    for (int row = 1; row <= 24; ++row)
        EXPECT_EQ(rtrim(r.printed.substr(static_cast<size_t>(row - 1) * 80, 80)), rows[row]) << "row " << row;
}

TEST(FactorDisplay, OnlyAnAnswerBeginningWithYPrints) {
    for (const char* answer : {"N", "", "x", " Y", "no", "y", "Yes"}) {
        // For the empty answer answer[0] is the terminating zero, so it counts as a no. " Y" is a
        // no as well, because its first character is a blank.
        const bool prints = answer[0] == 'y' || answer[0] == 'Y';
        for (const char* menu : {"K", "L"}) {
            SCOPED_TRACE(std::string(menu) + " answer '" + answer + "'");
            // The table of L stops twice for a key, once when the screen is full and once at its
            // end. The two blanks answer those pauses; K gets no extra keys.
            const std::string keys = std::string(menu) + "\r" + answer + "\r" + (menu[0] == 'L' ? "  " : "");
            auto r = run(smallTideStation("TEST STATION").text(), loadAndPrintToFile("S.TID") + keys);
            EXPECT_EQ(r.printed.empty(), !prints);
        }
    }
}

// The printed table for the small fixture (M2 4.000/100.0, S2 1.000/130.0,
// K1 0.500/200.0, all others 0). B/H is the station amplitude: M2's and K1's
// node factors are not 1 in 2000, yet they show 4.000 and 0.500.
TEST(FactorDisplay, ConstituentTablePrinted) {
    auto r = run(smallTideStation("TEST STATION").text(), loadAndPrintToFile("S.TID") + "L\rY\r  ");
    const size_t head = r.printed.find("      CONSTITUENT FACTORS FOR");
    // Must be fatal: substr with npos as its start would throw.
    ASSERT_NE(head, std::string::npos);
    const auto lines = linesOf(r.printed.substr(head));
    ASSERT_EQ(lines.size(), 6u + 37u);
    EXPECT_EQ(lines[0], "      CONSTITUENT FACTORS FOR 2000/01/01 - 2000/01/08");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "      Z0 =   5.0000     KTIDTYP = 0     ENGLISH UNITS");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "      CONST.  B/H     K'       EQULB ARG    NODE FCT   SPEED");
    EXPECT_EQ(lines[5], "");
    // S2: V0 = 2T = 360 degrees at 0 h, no u, f = 1, 30 degrees per hour.
    EXPECT_EQ(lines[7], "      S2       1.000  130.0      0.0000     1.00000     30.0000000");
    // Only the name, amplitude and epoch columns are compared. The equilibrium argument and node
    // factor depend on the date, and the loop below checks just their layout.
    EXPECT_EQ(lines[6].substr(0, 27), "      M2       4.000  100.0");
    EXPECT_EQ(lines[9].substr(0, 27), "      K1       0.500  200.0");
    EXPECT_EQ(lines[19].substr(0, 27), "      (2N)2    0.000    0.0");
    for (int k = 1; k <= 37; ++k) {
        const std::string& row = lines[static_cast<size_t>(5 + k)];
        SCOPED_TRACE(row);
        // 66 is 27 characters up to K', then fields of 12, 12 and 15.
        const size_t width = k == 37 ? 67 : 66;  // the form feed follows row 37
        ASSERT_EQ(row.size(), width);
        EXPECT_EQ(row.substr(0, 6), "      ");
        // Constituents 1, 2 and 4 are M2, S2 and K1, the ones the fixture gives an amplitude.
        if (k != 1 && k != 2 && k != 4) {
            EXPECT_EQ(row.substr(12, 15), "   0.000    0.0");
        }
        EXPECT_EQ(row.substr(27, 4), "    ");
        EXPECT_EQ(row[27 + 7], '.');  // "    ###.####"
        EXPECT_EQ(row[39 + 6], '.');  // "    ##.#####"
        EXPECT_EQ(row[51 + 7], '.');  // "    ###.#######"
    }
    EXPECT_EQ(lines.back().substr(0, 12), "      (MS)4 ");
    EXPECT_EQ(lines.back().back(), '\f');
    EXPECT_EQ(r.printed.substr(r.printed.size() - 3), "\f\r\n");
}

// Rows 1 to 14 fill the screen to row 24, the pause comes, and the rest
// scrolls on beneath the hint.
TEST(FactorDisplay, ConstituentTableOnScreen) {
    // A single blank answers the first pause only, so the final screen is the one waiting at the
    // second.
    auto r = run(smallTideStation("TEST STATION").text(), kPassTitle + " " + "E\rS.TID\r" + "L\ry\r ");
    auto first = screenWith(r.result.screen, "CONSTITUENT FACTORS FOR");
    EXPECT_EQ(first[1], kBanner);
    EXPECT_EQ(first[3], "TEST STATION");
    EXPECT_EQ(first[5], "      CONSTITUENT FACTORS FOR 2000/01/01 - 2000/01/08");
    EXPECT_EQ(first[7], "      Z0 =   5.0000     KTIDTYP = 0     ENGLISH UNITS");
    EXPECT_EQ(first[9], "      CONST.  B/H     K'       EQULB ARG    NODE FCT   SPEED");
    EXPECT_EQ(first[10], "");
    EXPECT_EQ(first[11].substr(0, 27), "      M2       4.000  100.0");
    EXPECT_EQ(first[12], "      S2       1.000  130.0      0.0000     1.00000     30.0000000");
    EXPECT_EQ(first[24].substr(0, 12), "      (2N)2 ");
    EXPECT_EQ(first[25].substr(26, 24), "HIT ANY KEY TO CONTINUE.");

    auto last = r.result.rows();
    // The table has scrolled up 23 rows: constituent 14 moves from row 24 to row 1, and 15 to 37
    // fill rows 2 to 24.
    EXPECT_EQ(last[1], first[24]);
    EXPECT_EQ(last[2].substr(0, 12), "      (OO)1 ");
    EXPECT_EQ(last[24].substr(0, 12), "      (MS)4 ");
    EXPECT_EQ(last[25].substr(26, 24), "HIT ANY KEY TO CONTINUE.");
}

// The azimuth line belongs to current stations of kind 1 and 2 only, also
// when a station of another kind carries azimuths.
TEST(FactorDisplay, AzimuthLineByKind) {
    for (int kind : {0, 1, 2, 3}) {
        SCOPED_TRACE(kind);
        auto r = run(smallCurrentStation(kind).text(), loadAndPrintToFile("S.TID") + "L\rY\r  ");
        const std::string z0 = "      Z0 =   1.5000     KTIDTYP = " + std::to_string(kind) + "     ENGLISH UNITS\r\n";
        // One string including the line ends, so the blank lines are checked too. The azimuth line
        // brings its own blank line, and kinds 0 and 3 must show just one between heading and Z0.
        const std::string expected =
            "      CONSTITUENT FACTORS FOR 2000/01/01 - 2000/01/08\r\n" +
            std::string(kind == 1 || kind == 2 ? "\r\n      AZIMUTH AT FLOOD(+) =  45, AT EBB(-) = 225\r\n" : "") +
            "\r\n" + z0 +
            "\r\n      CONST.  B/H     K'       EQULB ARG    NODE FCT   SPEED\r\n\r\n      M2       4.000  100.0";
        EXPECT_NE(r.printed.find(expected), std::string::npos) << r.printed.substr(0, 600);
        const bool onScreen = r.result.screen.find("AZIMUTH AT FLOOD(+) =  45, AT EBB(-) = 225") != std::string::npos;
        EXPECT_EQ(onScreen, kind == 1 || kind == 2);
    }
}
