// The program as a user meets it: start-up, menu, station loading, menu F,
// the printed-output destination and the error trap, through the headless
// driver. The title, notice and menu screens are compared whole in
// test_screens.cpp.
#include <gtest/gtest.h>

#include "tests/driver.h"

using namespace selko::test;

namespace {

const std::string kStationLine =
    "HARBOR, TESTLAND------------------------- 42\xF8"
    "21.3'N 071\xF8"
    "03.1'W--(HARBOR.TID  )";

}  // namespace

TEST(Shell, DefaultStationNamesTheMenuLines) {
    struct Case {
        int kind;
        const char* a;
        const char* b;
    } cases[] = {{0, "A. COMPUTE HIGHS AND LOWS", "B. COMPUTE HOURLY HEIGHTS"},
                 {1, "A. COMPUTE FLOODS(+) AND EBBS(-)", "B. COMPUTE HOURLY CURRENTS"}};
    for (const auto& c : cases) {
        auto dir = makeTempDir("shell");
        StationFile station = smallTideStation(kStationLine);
        station.kind = c.kind;
        writeFile(dir / "DEFAULT.TID", station.text());
        // start-up shows the table of highs and lows first: no printing, then a key
        auto r = runSelko(dir, kPassTitle + "N\r" + " " + "Q\r");
        EXPECT_EQ(r.status, 0);
        auto rows = r.rows();
        EXPECT_EQ(rows[3],
                  "HARBOR, TESTLAND------------------------- 42\xC2\xB0"
                  "21.3'N 071\xC2\xB0"
                  "03.1'W--(HARBOR.TID  )");
        EXPECT_EQ(rows[7], std::string("               ") + c.a) << c.kind;
        EXPECT_EQ(rows[8], std::string("               ") + c.b) << c.kind;
    }
}

TEST(Shell, ChangeStationRetriesMissingNamesAndMatchesAnyCase) {
    auto dir = makeTempDir("shell");
    writeFile(dir / "Harbor.tid", smallTideStation(kStationLine).text());
    // E, a missing name, then the existing one typed in lower case
    auto r = runSelko(dir, kPassTitle + " " + "E\rNOPE.TID\r", {"--today", "2026-12-13"});
    auto rows = r.rows();
    EXPECT_EQ(rows[3], "STALIST.T&C FILE MISSING");
    EXPECT_EQ(rows[23], "ENTER DATA FILE NAME ?");  // a fresh, empty prompt on the same row
    EXPECT_EQ(rows[24], "FILE NOT FOUND - RETYPE");
    EXPECT_EQ(rows[25], std::string(19, ' ') + "ENTER DATA FILE NAME OR 'Q' TO QUIT");

    r = runSelko(dir, kPassTitle + " " + "E\rNOPE.TID\rharbor.tid\rQ\r");
    EXPECT_EQ(r.status, 0);
    rows = r.rows();
    EXPECT_NE(rows[3].find("HARBOR, TESTLAND"), std::string::npos);
    EXPECT_EQ(rows[7], "               A. COMPUTE HIGHS AND LOWS");
    // row 25 keeps the loader's hint under the menu
    EXPECT_EQ(rows[25], std::string(19, ' ') + "ENTER DATA FILE NAME OR 'Q' TO QUIT");

    r = runSelko(dir, kPassTitle + " " + "E\rq\rQ\r");
    rows = r.rows();
    EXPECT_EQ(rows[3], "               START: 2026/12/13   END: 2026/12/20");  // no station line
    EXPECT_EQ(rows[5], "               A. COMPUTE");                           // "q" quits: nothing loaded
}

TEST(Shell, StationFileCutShortEndsWithTheErrorLine) {
    auto dir = makeTempDir("shell");
    std::string station = smallTideStation(kStationLine).text();
    station.resize(station.find("\"HARBOR"));
    writeFile(dir / "DEFAULT.TID", station);
    auto r = runSelko(dir, kPassTitle);
    EXPECT_EQ(r.status, 1);
    auto rows = r.rows();
    int errorRow = 0;
    for (int i = 1; i <= 24; ++i)
        if (rows[i].rfind("ERROR #", 0) == 0) errorRow = i;
    ASSERT_GT(errorRow, 0) << r.screen;
    EXPECT_EQ(rows[errorRow], "ERROR #" + std::string(7, ' ') + " 62 " + std::string(10, ' ') + " AT LINE " +
                                  std::string(5, ' ') + " 2100");
    EXPECT_NE(rows[errorRow + 1].find("DEFAULT.TID"), std::string::npos);
    EXPECT_NE(rows[errorRow + 1].find("line 40"), std::string::npos);
}

TEST(Shell, MenuFAcceptsOnlyIntervalsOfOneTo480Days) {
    struct Case {
        const char* start;
        const char* end;
        const char* message;  // nullptr: accepted
        const char* menuLine;
    } cases[] = {
        {"2026/12/13", "2026/12/13", nullptr, "               START: 2026/12/13   END: 2026/12/14"},
        {"2026/01/01", "2027/04/25", nullptr, "               START: 2026/01/01   END: 2027/04/26"},  // 480 days
        {"2026/01/01", "2027/04/26", "               INTERVAL GREATER THAN 480 DAYS - ENTER NEW DATES", nullptr},
        {"2026/12/13", "2026/12/11", "               END BEFORE START - ENTER NEW DATES", nullptr},
    };
    for (const auto& c : cases) {
        auto dir = makeTempDir("dates");
        std::string keys = kPassTitle + " " + "F\r" + c.start + "\r" + c.end + "\r";
        auto r = runSelko(dir, keys + (c.message ? "" : "Q\r"));
        auto rows = r.rows();
        if (c.message) {
            // the message, then the prompts again below the old ones
            bool found = false;
            for (int i = 1; i <= 24; ++i) {
                if (rows[i] == c.message) {
                    found = true;
                    EXPECT_EQ(rows[i + 3], "               STARTING DATE (YYYY/MM/DD) =");
                }
            }
            EXPECT_TRUE(found) << c.end << "\n" << r.screen;
            EXPECT_EQ(rows[5], std::string("               STARTING DATE (YYYY/MM/DD) = ") + c.start);
        } else {
            EXPECT_EQ(rows[3], c.menuLine) << r.screen;
        }
    }
}

TEST(Shell, PrintedOutputFileIsAppendedAcrossRuns) {
    auto dir = makeTempDir("print");
    // J, F, a file name; then K and "Y" prints the element screen to it
    const std::string keys = kPassTitle + " " + "J\rF\rreport.txt\rK\rY\rQ\r";
    runSelko(dir, keys);
    const std::string first = readFile(dir / "report.txt");
    ASSERT_FALSE(first.empty());
    runSelko(dir, keys);
    EXPECT_EQ(readFile(dir / "report.txt"), first + first);
    EXPECT_FALSE(std::filesystem::exists(dir / "REPORT.TXT"));
}

TEST(Shell, PrinterIsAFileOrACommand) {
    auto dir = makeTempDir("printer");
    runSelko(dir, kPassTitle + " " + "K\rY\rQ\r");
    EXPECT_FALSE(readFile(dir / "LPT1.PRN").empty());
    runSelko(dir, kPassTitle + " " + "K\rY\rQ\r", {"--today", "2026-12-13"}, {"SELKO_PRINTER='|cat >> piped.txt'"});
    EXPECT_EQ(readFile(dir / "piped.txt"), readFile(dir / "LPT1.PRN"));
}

TEST(Shell, CommandLineAndEndOfInput) {
    auto dir = makeTempDir("cmdline");
    EXPECT_EQ(runSelko(dir, "", {"--bogus"}).status, 2);
    EXPECT_EQ(runSelko(dir, "", {"--today", "2026-13-45"}).status, 2);
    EXPECT_EQ(runSelko(dir, "", {"--today", "2026-02-29"}).status, 2);
    EXPECT_EQ(runSelko(dir, "", {"--today", "2028-02-29"}).status, 0);
    // keys used up on the title screen: the program ends as after Q
    auto r = runSelko(dir, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.rows()[10], std::string(27, ' ') + "    Version 2.00");
    // without --headless and without a terminal: a plain message and status 2
    int rc = std::system(("'" + std::string(SELKO_BINARY) + "' </dev/null >/dev/null 2>&1").c_str());
    EXPECT_EQ(WEXITSTATUS(rc), 2);
}
