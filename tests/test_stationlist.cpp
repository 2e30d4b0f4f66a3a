// The station list browser, driven through menu E of the real program.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "SELKOX/selkox.h"
#include "tests/driver.h"

using namespace selko::test;

namespace {

// Start without DEFAULT.TID: the title, the notice and the "NO DEFAULT
// STATION SELECTED" screen take a key each; then menu E opens the browser.
const std::string kToBrowser = kPassTitle + " " + "E\r";

// A station line as the station entry program builds it: name and position
// in 61 columns, "--", then the data file name in parentheses from column 64.
std::string stationValue(int n) {
    char name[32], file[16];
    std::snprintf(name, sizeof name, "HARBOR %02d", n);
    std::snprintf(file, sizeof file, "H%02d.TID", n);
    std::string v = name;
    v.resize(61, '-');
    std::string f = file;
    f.resize(12, ' ');
    return v + "--(" + f + ")";
}

std::string listOf(int count) {
    std::string s;
    for (int i = 1; i <= count; ++i) s += "\"" + stationValue(i) + "\"\r\n";
    return s;
}

std::vector<std::string> browse(const std::string* list, const std::string& keys) {
    auto dir = makeTempDir("stalist");
    if (list) writeFile(dir / "STALIST.T&C", *list);
    auto r = runSelko(dir, kToBrowser + keys);
    std::filesystem::remove_all(dir);
    EXPECT_EQ(r.status, 0);
    return r.rows();
}

const std::string kHeading = "STATION" + std::string(56, ' ') + "DATA FILE NAME";
const std::string kPromptRow = "ENTER DATA FILE NAME ?";
const std::string kHintRow = std::string(19, ' ') + "ENTER DATA FILE NAME OR 'Q' TO QUIT";

}  // namespace

// Each case ends the browsing with S or Q, so the final screen is the last
// page under the loader's prompt, with row 25 cleared before the hint.
TEST(StationList, PagesAndKeys) {
    struct Case {
        const char* what;
        int stations;
        std::string keys;
        int firstShown;  // number of the station on row 6 (0: none)
        int shownCount;
        const char* footer;
    };
    const Case cases[] = {
        {"15 fill one page", 15, "S", 1, 15, "----- END -----"},
        {"16: first page", 16, "S", 1, 15, "----- MORE -----"},
        {"16: second page", 16, "MQ", 16, 1, "----- END -----"},
        {"16: M on the last page restarts", 16, "MMQ", 1, 15, "----- MORE -----"},
        {"16: R restarts", 16, "MRS", 1, 15, "----- MORE -----"},
        {"lower case, other keys ignored", 16, "mx\x1b\x1b[A\r7rzq", 1, 15, "----- MORE -----"},
        {"lower case m, then s", 16, "m5s", 16, 1, "----- END -----"},
        {"empty list", 0, "S", 0, 0, "----- END -----"},
        {"empty list, M restarts the same page", 0, "MMs", 0, 0, "----- END -----"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string list = listOf(c.stations);
        auto rows = browse(&list, c.keys);
        EXPECT_EQ(rows[1], std::string(30, ' ') + "SELKO 2.00" + std::string(27, ' ') + "2026/12/13");
        EXPECT_EQ(rows[2], "");
        EXPECT_EQ(rows[3], "        TIDAL CONSTANTS ARE STORED FOR THE FOLLOWING STATIONS:");
        EXPECT_EQ(rows[4], kHeading);
        EXPECT_EQ(rows[5], std::string(79, '-'));
        int row = 6;
        for (int i = 0; i < c.shownCount; ++i) {
            EXPECT_EQ(rows[row], stationValue(c.firstShown + i)) << "row " << row;
            ++row;
        }
        EXPECT_EQ(rows[row], c.footer) << "row " << row;
        for (int r = row + 1; r <= 22; ++r) EXPECT_EQ(rows[r], "") << "row " << r;
        EXPECT_EQ(rows[23], kPromptRow);
        EXPECT_EQ(rows[24], "");
        EXPECT_EQ(rows[25], kHintRow);
    }
}

TEST(StationList, KeyLineOnRow25WhileBrowsing) {
    const std::string list = listOf(3);
    auto rows = browse(&list, "");  // the keys run out at the key wait
    EXPECT_EQ(rows[25], "    PRESS 'M' FOR MORE, 'R' TO RESTART, 'S' TO STOP SEARCH, 'Q' TO QUIT");
    EXPECT_EQ(rows[6], stationValue(1));
    EXPECT_EQ(rows[9], "----- END -----");
}

// Items follow the station file's rules: an unquoted line ends at its first
// comma and the rest of the line is the next item; LF alone ends a line too;
// a quoted item with commas is whole; blank lines and a trailing line end
// do not count as stations.
TEST(StationList, ItemRules) {
    const std::string list =
        "\"FIRST, WITH COMMA\"\n"
        "HARBOR, SOMEWHERE ELSE\r\n"
        "\r\n"
        "  \"QUOTED\" trailing text\r\n"
        "LAST LINE\n\n";
    auto rows = browse(&list, "S");
    EXPECT_EQ(rows[6], "FIRST, WITH COMMA");
    EXPECT_EQ(rows[7], "HARBOR");
    EXPECT_EQ(rows[8], "SOMEWHERE ELSE");
    EXPECT_EQ(rows[9], "QUOTED");
    EXPECT_EQ(rows[10], "LAST LINE");
    EXPECT_EQ(rows[11], "----- END -----");
}

TEST(StationList, MissingListShowsMessageAndTheLoaderAsks) {
    auto dir = makeTempDir("stalist");
    writeFile(dir / "T.TID", smallTideStation("TEST STATION").text());
    // Without a list the browser waits for nothing: the name goes straight
    // to the prompt and the station loads.
    auto r = runSelko(dir, kToBrowser + "t.tid\r" + "E\r");
    std::filesystem::remove_all(dir);
    EXPECT_EQ(r.status, 0);
    auto rows = r.rows();
    EXPECT_EQ(rows[1], std::string(30, ' ') + "SELKO 2.00" + std::string(27, ' ') + "2026/12/13");
    EXPECT_EQ(rows[2], "");
    EXPECT_EQ(rows[3], "STALIST.T&C FILE MISSING");
    for (int r4 = 4; r4 <= 22; ++r4) EXPECT_EQ(rows[r4], "") << "row " << r4;
    EXPECT_EQ(rows[23], kPromptRow);
    EXPECT_EQ(rows[25], kHintRow);
}

// F asks for a text and pages through the lines that contain it (any case,
// name or file name); M, R, S, Q keep their meaning; an empty text shows all.
TEST(StationList, FindShowsOnlyTheLinesContainingTheText) {
    struct Case {
        const char* what;
        std::string keys;
        int firstShown;
        int shownCount;
        const char* footer;
        const char* findRow;  // row 22
    };
    const Case cases[] = {
        {"name, lower case", "Fharbor 1\rS", 10, 10, "----- END -----",
         "10 STATION(S) CONTAINING \"HARBOR 1\" - 'F' TO FIND ANOTHER, EMPTY FOR ALL"},
        {"file name", "Fh07.tid\rS", 7, 1, "----- END -----",
         "1 STATION(S) CONTAINING \"H07.TID\" - 'F' TO FIND ANOTHER, EMPTY FOR ALL"},
        {"paged: second page of the matches", "F.TID\rMS", 16, 15, "----- MORE -----",
         "40 STATION(S) CONTAINING \".TID\" - 'F' TO FIND ANOTHER, EMPTY FOR ALL"},
        {"M on the last page of the matches restarts them", "FHARBOR 1\rMQ", 10, 10, "----- END -----",
         "10 STATION(S) CONTAINING \"HARBOR 1\" - 'F' TO FIND ANOTHER, EMPTY FOR ALL"},
        {"nothing found", "FNOWHERE\rS", 0, 0, "----- END -----",
         "0 STATION(S) CONTAINING \"NOWHERE\" - 'F' TO FIND ANOTHER, EMPTY FOR ALL"},
        {"empty text: every line again", "FHARBOR 1\rF\rS", 1, 15, "----- MORE -----", ""},
    };
    const std::string list = listOf(40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto rows = browse(&list, c.keys);
        EXPECT_EQ(rows[3], "        TIDAL CONSTANTS ARE STORED FOR THE FOLLOWING STATIONS:");
        EXPECT_EQ(rows[4], kHeading);
        int row = 6;
        for (int i = 0; i < c.shownCount; ++i) {
            EXPECT_EQ(rows[row], stationValue(c.firstShown + i)) << "row " << row;
            ++row;
        }
        EXPECT_EQ(rows[row], c.footer) << "row " << row;
        for (int r = row + 1; r <= 21; ++r) EXPECT_EQ(rows[r], "") << "row " << r;
        EXPECT_EQ(rows[22], c.findRow);
        EXPECT_EQ(rows[23], kPromptRow);
        EXPECT_EQ(rows[25], kHintRow);
    }
}

namespace {

// The browser's list held between visits: read again only when the file
// changed. The file's bytes are changed behind its back with the same size
// and modification time: the list held is still the old one, which shows it
// was not read again; a new modification time shows the new lines.
TEST(StationListCache, UnchangedListIsReadOnce) {
    const auto dir = makeTempDir("browser-cache");
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    const auto list = dir / "STALIST.T&C";
    writeFile(list, "\"" + stationValue(1) + "\"\r\n");
    const auto written = std::filesystem::last_write_time(list);

    const auto first = selko::browsedStationList();
    ASSERT_TRUE(first);
    ASSERT_EQ(first->size(), 1u);
    EXPECT_EQ((*first)[0].fileName, "H01.TID");

    writeFile(list, "\"" + stationValue(2) + "\"\r\n");  // same size
    std::filesystem::last_write_time(list, written);
    const auto again = selko::browsedStationList();
    EXPECT_EQ(again.get(), first.get());
    EXPECT_EQ((*again)[0].fileName, "H01.TID");

    std::filesystem::last_write_time(list, written + std::chrono::seconds(2));
    const auto changed = selko::browsedStationList();
    ASSERT_TRUE(changed);
    EXPECT_EQ((*changed)[0].fileName, "H02.TID");

    // A longer list at the same time is read too (its size changed).
    writeFile(list, "\"" + stationValue(2) + "\"\r\n\"" + stationValue(3) + "\"\r\n");
    std::filesystem::last_write_time(list, written + std::chrono::seconds(2));
    EXPECT_EQ(selko::browsedStationList()->size(), 2u);

    std::filesystem::remove(list);
    EXPECT_FALSE(selko::browsedStationList());
    std::filesystem::current_path(old);
}

}  // namespace
