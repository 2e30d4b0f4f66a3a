// The screens a user sees most, compared whole: all 25 rows as one literal
// (trailing blanks removed, as the headless output has them). A change to any
// character of them fails here with the first row that differs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/driver.h"

using namespace selko::test;

namespace {

// The line break right after R"( belongs to the literal, so screen row n stands n lines below this
// one: the top border is row 1 and the key prompt is row 25. The same holds for every screen
// below. Blank rows count, so adding or dropping one shifts everything under it.
const char* const kTitle = R"(
    ╔══════════════════════════════════════════════════════════════════════╗
    ║                                                                      ║
    ║           ▄████▄  ███████ ██      ██   ▄██  ▄█████▄                  ║
    ║          ██▀   ▀▀ ██      ██      ██ ▄██▀  ██▀   ▀██                 ║
    ║           ▀████▄  █████   ██      ████▀    ██     ██                 ║
    ║          ▄▄   ▀██ ██      ██      ██ ▀██▄  ██▄   ▄██                 ║
    ║           ▀████▀  ███████ ███████ ██   ▀██  ▀█████▀                  ║
    ║                                                                      ║
    ╚══════════════════════════════════════════════════════════════════════╝
                               Version 2.00
                           Free software, 2026

                           Written by the SELKO developers
                           No postal address: this program
                           is kept and shared as source code
                           No telephone: see README.md

     You may use, copy and share this program freely, for any purpose,
     as long as this notice stays with it.
     If it serves you well, contribute by reporting faults and by helping
     to keep its station data correct.
     No one takes responsibility for the accuracy of this program or of its
     predictions: check them against official tables before relying on them.

                           HIT ANY KEY TO CONTINUE.
)";

// Its row 25 prompt, HIT ANY KEY TO CONTINUE., fills columns 28 to 51, as on the title. Those
// columns matter for the next screen, where the end of this prompt is still visible.
const char* const kNotice = R"(

                                  NOTICE



The predicted tidal heights should be considered those expected under average
weather conditions. The mariner should be cautioned that during times when
weather conditions differ from what is considered average for the area,
corresponding differences between predicted levels and those actually observed
will be noted. Generally, prolonged onshore winds or a low barometric pressure
can produce higher levels than predicted, while the opposite can result in
lower levels than those predicted.

During times of storm surges or when extreme weather conditions are imminent,
it would be prudent for the mariner to keep closely advised by local weather
forecasts as they relate to the effects upon the tide levels.

                                             (From the NOS Tide Tables)






                           HIT ANY KEY TO CONTINUE.
)";

// CONTINUENUE. in row 25 is expected. PRESS ANY KEY TO CONTINUE takes columns 23 to 47 and is
// written over the earlier prompt, which reached column 51, so its last four characters, NUE.,
// stay in columns 48 to 51.
const char* const kNoDefaultStation = R"(
                              SELKO 2.00                           2026/12/13










                     NO DEFAULT STATION SELECTED












                      PRESS ANY KEY TO CONTINUENUE.
)";

// Without a station, A to D leave out what would be computed. In D the missing HEIGHTS leaves two
// blanks between COMPUTE and FOR, which must be kept. Row 25 still shows the mixed prompt of the
// screen before. END is seven days after START.
const char* const kMenuWithoutStation = R"(
                              SELKO 2.00                           2026/12/13

               START: 2026/12/13   END: 2026/12/20

               A. COMPUTE
               B. COMPUTE HOURLY
               C. PLOT
               D. COMPUTE  FOR GIVEN DATES AND TIMES
               E. CHANGE STATION
               F. CHANGE DATES
               G. CHANGE DEFAULT STATION
               H. CREATE DATA FILE FOR NEW STATION
               I. CHANGE UNITS - METRIC <-> ENGLISH
               J. NEW DESTINATION FOR PRINTED OUTPUT
               K. DISPLAY/PRINT ASTRONOMICAL FACTORS
               L. DISPLAY/PRINT CONSTITUENT FACTORS
               Q. QUIT PROGRAM

               SELECTION =





                      PRESS ANY KEY TO CONTINUENUE.
)";

// The station comes from DEFAULT.TID, yet the header ends in HARBOR.TID: the name in brackets is
// part of the station's own text, kStationLine, and does not follow the file that was opened. The
// prompt is at column 28 here.
const char* const kHighsAndLowsQuestion = R"(
                              SELKO 2.00                           2026/12/13

HARBOR, TESTLAND------------------------- 42°21.3'N 071°03.1'W--(HARBOR.TID  )

LOCAL STANDARD TIME - ADD ONE HOUR FOR DAYLIGHT SAVINGS TIME.

START DATE - 2026/12/13    END DATE - 2026/12/20



                   PRINT HIGHS AND LOWS (Y/N) ?













                           HIT ANY KEY TO CONTINUE.
)";

// Here A to D name highs and lows or heights, unlike the menu without a station. SELECTION =
// stands empty although the case goes on to type E. The row 25 prompt begins at column 27, one to
// the left of the start-up report's, and the elements screen depends on that.
const char* const kMenuWithStation = R"(
                              SELKO 2.00                           2026/12/13

HARBOR, TESTLAND------------------------- 42°21.3'N 071°03.1'W--(HARBOR.TID  )

               START: 2026/12/13   END: 2026/12/20

               A. COMPUTE HIGHS AND LOWS
               B. COMPUTE HOURLY HEIGHTS
               C. PLOT HEIGHTS
               D. COMPUTE HEIGHTS FOR GIVEN DATES AND TIMES
               E. CHANGE STATION
               F. CHANGE DATES
               G. CHANGE DEFAULT STATION
               H. CREATE DATA FILE FOR NEW STATION
               I. CHANGE UNITS - METRIC <-> ENGLISH
               J. NEW DESTINATION FOR PRINTED OUTPUT
               K. DISPLAY/PRINT ASTRONOMICAL FACTORS
               L. DISPLAY/PRINT CONSTITUENT FACTORS
               Q. QUIT PROGRAM

               SELECTION =



                          HIT ANY KEY TO CONTINUE.
)";

const char* const kStationList = R"(
                              SELKO 2.00                           2026/12/13

        TIDAL CONSTANTS ARE STORED FOR THE FOLLOWING STATIONS:
STATION                                                        DATA FILE NAME
-------------------------------------------------------------------------------
HARBOR, TESTLAND------------------------- 42°21.3'N 071°03.1'W--(HARBOR.TID  )
OTHER PLACE----------------------------- 41°30.0'N 070°40.0'W--(OTHER.TID   )
----- END -----
















    PRESS 'M' FOR MORE, 'R' TO RESTART, 'S' TO STOP SEARCH, 'Q' TO QUIT
)";

// Unlike the start-up report's question, this one has no START DATE row, and its prompt begins at
// column 27. The plot and given-times screens differ from it only in the wording of the question.
const char* const kHourlyQuestion = R"(
                              SELKO 2.00                           2026/12/13

HARBOR, TESTLAND------------------------- 42°21.3'N 071°03.1'W--(HARBOR.TID  )

LOCAL STANDARD TIME - ADD ONE HOUR FOR DAYLIGHT SAVINGS TIME.



               PRINT HOURLY HEIGHTS (Y/N) ?















                          HIT ANY KEY TO CONTINUE.
)";

const char* const kPlotQuestion = R"(
                              SELKO 2.00                           2026/12/13

HARBOR, TESTLAND------------------------- 42°21.3'N 071°03.1'W--(HARBOR.TID  )

LOCAL STANDARD TIME - ADD ONE HOUR FOR DAYLIGHT SAVINGS TIME.



               PRINT PLOT OF HEIGHTS (Y/N) ?















                          HIT ANY KEY TO CONTINUE.
)";

const char* const kGivenTimesQuestion = R"(
                              SELKO 2.00                           2026/12/13

HARBOR, TESTLAND------------------------- 42°21.3'N 071°03.1'W--(HARBOR.TID  )

LOCAL STANDARD TIME - ADD ONE HOUR FOR DAYLIGHT SAVINGS TIME.



               PRINT HEIGHTS (Y/N) ?















                          HIT ANY KEY TO CONTINUE.
)";

// The interval is seven days, so the middle is 2461387.50 + 7 / 2 = 2461391.00. XI is printed
// within 0 to 360 (354.081357 stands for -5.918643) while NU keeps its sign. In row 25 the
// question and two blanks cover columns 15 to 46 of the old prompt, which began at column 27, so
// its NUE. remains in columns 47 to 50.
const char* const kElements = R"(
                              SELKO 2.00                           2026/12/13

     2026/12/13   TO   2026/12/20
     ELEMENTS EVALUATED AT START  OF INTERVAL, JD        2461387.50

     MEAN LONGITUDE OF MOON           (s)         306.998297
     MEAN LONGITUDE OF SUN            (h)         261.699990
     MEAN LONGITUDE OF LUNAR PERIGEE  (p)          99.841585
     MEAN LONGITUDE OF SOLAR PERIGEE  (p1)        283.404013

     ELEMENTS EVALUATED AT MIDDLE OF INTERVAL, JD        2461391.00

     LONGITUDE OF NODE OF LUNAR ORBIT (N)         323.660292
     OBLIQUITY OF ECLIPTIC            (w)          23.435772
     INCLINATION OF LUNAR ORBIT       (i)           5.145396

     OBLIQUITY OF LUNAR ORBIT         (I)          27.738972
     RT. ASC. OF INTERSECTION         (NU)         -6.556262
     LONG. IN ORBIT OF INTERSECTION   (XI)        354.081357
     CONSTITUENT M1 ARGUMENT TERM     (QU)        -15.162582
     CONSTITUENT L2 ARGUMENT TERM     (R)          -8.491508
     LUNISOLAR   K1 ARGUMENT TERM     (NU')        -4.664356
     CONSTITUENT K2 ARGUMENT TERM     (NU'')       -4.917721

              PRINT UPDATED ELEMENTS (Y/N) ?  NUE.
)";

const char* const kFactorsQuestion = R"(
                              SELKO 2.00                           2026/12/13

HARBOR, TESTLAND------------------------- 42°21.3'N 071°03.1'W--(HARBOR.TID  )






                   PRINT CONSTITUENT FACTORS (Y/N) ?














                          HIT ANY KEY TO CONTINUE.
)";

// Constituents with zero amplitude are listed too. The compound rows can be checked against the
// simple ones: M4 has twice M2's argument, 2 x 270.6786 - 360 = 181.3572, and its node factor
// squared, 0.97037 x 0.97037 = 0.9416. (MN)4 adds M2 and N2: 270.6786 + 63.5219 = 334.2005. Last
// digits may differ by one, because the printed values are rounded.
const char* const kFactorsFirstPage = R"(
                              SELKO 2.00                           2026/12/13

HARBOR, TESTLAND------------------------- 42°21.3'N 071°03.1'W--(HARBOR.TID  )

      CONSTITUENT FACTORS FOR 2026/12/13 - 2026/12/20

      Z0 =   5.0000     KTIDTYP = 0     ENGLISH UNITS

      CONST.  B/H     K'       EQULB ARG    NODE FCT   SPEED

      M2       4.000  100.0    270.6786     0.97037     28.9841042
      S2       1.000  130.0      0.0000     1.00000     30.0000000
      N2       0.000    0.0     63.5219     0.97037     28.4397295
      K1       0.500  200.0    356.3643     1.09600     15.0410686
      M4       0.000    0.0    181.3572     0.94161     57.9682085
      O1       0.000    0.0    272.4224     1.15514     13.9430356
      M6       0.000    0.0     92.0359     0.91371     86.9523127
      (MK)3    0.000    0.0    267.0430     1.06353     44.0251729
      S4       0.000    0.0      0.0000     1.00000     60.0000000
      (MN)4    0.000    0.0    334.2005     0.94161     57.4238338
      Nu2      0.000    0.0     27.2387     0.97037     28.5125832
      S6       0.000    0.0      0.0000     1.00000     90.0000000
      Mu2      0.000    0.0    180.0820     0.97037     27.9682085
      (2N)2    0.000    0.0    216.3652     0.97037     27.8953548
                          HIT ANY KEY TO CONTINUE.
)";

// The message is broken at column 80, not at a word: its first row ends in "fil" after exactly 80
// characters and "e ends before it" goes on below. Any change to the wording or the file name
// moves the break.
const char* const kErrorReport = R"(









                   COMPUTING ASTRONOMICAL FACTORS
ERROR #        62            AT LINE       2100
station file DEFAULT.TID, line 18: cannot read constituent 17 amplitude: the fil
e ends before it











                           HIT ANY KEY TO CONTINUE.
)";

// The byte F8 is the degree sign in code page 437; the expected screens show it as °. The literal
// is split after each \xF8 because a hex escape takes every hex digit that follows, so the 21 of
// the minutes would become part of it.
const std::string kStationLine =
    "HARBOR, TESTLAND------------------------- 42\xF8"
    "21.3'N 071\xF8"
    "03.1'W--(HARBOR.TID  )";
// Split after \xF8 for the same reason. The file name is padded to 12 characters inside the
// brackets, as in kStationLine.
const std::string kOtherLine =
    "OTHER PLACE----------------------------- 41\xF8"
    "30.0'N 070\xF8"
    "40.0'W--(OTHER.TID   )";

enum class Folder { empty, station, brokenDefault };

// A working folder: empty; or the small tide station as DEFAULT.TID and
// HARBOR.TID with a station list of two; or a DEFAULT.TID cut short in the
// middle of line 18.
std::filesystem::path folderWith(Folder what) {
    // The caller owns the folder and must remove it. For Folder::empty neither branch below runs,
    // so it is returned without files.
    auto dir = makeTempDir("screens");
    const std::string station = smallTideStation(kStationLine).text();
    if (what == Folder::station) {
        writeFile(dir / "DEFAULT.TID", station);
        writeFile(dir / "HARBOR.TID", station);
        writeFile(dir / "STALIST.T&C", "\"" + kStationLine + "\"\r\n\"" + kOtherLine + "\"\r\n");
    } else if (what == Folder::brokenDefault) {
        writeFile(dir / "DEFAULT.TID", station.substr(0, 300));
    }
    return dir;
}

}  // namespace

TEST(Screens, WholeScreensAsAUserMeetsThem) {
    // With a default station the start-up report asks first ("N"), then
    // closes with a key (" ") before the menu.
    const std::string kToMenu = kPassTitle + "N\r ";
    // Screens are counted from the title, 0. With a station, 2 is the report's question, 4 the
    // menu, 5 the first screen of the chosen command and 6 the one after its answer. One more
    // screen at start-up would shift all later indexes.
    struct Case {
        const char* what;
        Folder folder;
        std::string keys;
        int screen;  // index into every screen of the run; -1 the final one
        const char* expected;
    } cases[] = {
        {"title", Folder::empty, kPassTitle + " Q\r", 0, kTitle},
        {"notice", Folder::empty, kPassTitle + " Q\r", 1, kNotice},
        {"no default station", Folder::empty, kPassTitle + " Q\r", 2, kNoDefaultStation},
        {"menu without a station", Folder::empty, kPassTitle + " Q\r", 3, kMenuWithoutStation},
        {"highs and lows, first screen", Folder::station, kToMenu, 2, kHighsAndLowsQuestion},
        {"menu with a station", Folder::station, kToMenu + "E\r", 4, kMenuWithStation},
        {"station list", Folder::station, kToMenu + "E\r", 5, kStationList},
        {"hourly table, first screen", Folder::station, kToMenu + "B\r", 5, kHourlyQuestion},
        {"plot, first screen", Folder::station, kToMenu + "C\r", 5, kPlotQuestion},
        {"given times, first screen", Folder::station, kToMenu + "D\r", 5, kGivenTimesQuestion},
        {"astronomical elements", Folder::station, kToMenu + "K\r", 5, kElements},
        {"constituent factors, question", Folder::station, kToMenu + "L\r", 5, kFactorsQuestion},
        {"constituent factors, first page", Folder::station, kToMenu + "L\rN\r", 6, kFactorsFirstPage},
        {"error report", Folder::brokenDefault, kPassTitle, -1, kErrorReport},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh folder, so nothing a run leaves behind can reach the next.
        const auto dir = folderWith(c.folder);
        // The fixed date keeps the header, the seven-day interval and the astronomical values the
        // same on whatever day the test runs.
        const RunResult r = runSelko(dir, c.keys, {"--today", "2026-12-13", "--trace"});
        // Removed before the checks, since a failing ASSERT_LT leaves the test at once and would
        // skip a later removal.
        std::filesystem::remove_all(dir);
        // Only the cut-short station file ends in status 1. The station cases never type Q;
        // running out of keys must still give 0.
        EXPECT_EQ(r.status, c.folder == Folder::brokenDefault ? 1 : 0);
        const auto screens = allScreens(r.screen);
        // With no screens at all, size() - 1 wraps to the largest size_t, and the next check fails
        // instead of an element being read.
        const size_t index = c.screen < 0 ? screens.size() - 1 : static_cast<size_t>(c.screen);
        ASSERT_LT(index, screens.size());
        EXPECT_TRUE(sameScreen(screens[index], c.expected));
    }
}
