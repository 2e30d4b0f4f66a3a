// Menu I (units conversion) and menu G (the default station), driven through
// the real program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/driver.h"

using namespace selko::test;
namespace fs = std::filesystem;

namespace {

// Start without DEFAULT.TID (its screen takes a key), no station list (the
// browser waits for nothing), then load `file` through menu E.
std::string loadKeys(const std::string& file) { return kPassTitle + " " + "E\r" + file + "\r"; }

// With DEFAULT.TID present, the start-up runs the highs-and-lows report
// before the menu: "N" to its print question and a key for its closing wait.
// Where that report does not ask, the menu ignores both lines.
const std::string kAfterStartReport = "N\r\r";

const std::string kPrintLToFile = "J\rF\rOUT.TXT\rL\rY\r  ";

// The two numbers of DEFAULT.TID line n (1-based).
std::pair<double, double> numbersOnLine(const std::vector<std::string>& lines, size_t n) {
    std::istringstream in(lines.at(n - 1));
    std::string a, b, rest;
    in >> a >> b;
    EXPECT_FALSE(in >> rest) << "line " << n << ": " << lines.at(n - 1);
    return {std::strtod(a.c_str(), nullptr), std::strtod(b.c_str(), nullptr)};
}

const std::vector<std::string> kTrace = {"--today", "2026-12-13", "--trace"};

}  // namespace

// I converts Z0 and the amplitudes with 0.3048; I again brings them back to
// the last digits. G with Q stores the station as it stands.
TEST(Units, ConvertAndConvertBack) {
    struct Case {
        int presses;
        const char* unitLine;
        double factor;
    };
    for (const Case& c : {Case{1, "\"METRIC\"", 0.3048}, Case{2, "\"ENGLISH\"", 1.0}}) {
        SCOPED_TRACE(c.presses);
        auto dir = makeTempDir("units");
        writeFile(dir / "T.TID", smallTideStation("TEST STATION").text());
        std::string keys = loadKeys("T.TID");
        for (int i = 0; i < c.presses; ++i) keys += "I\r ";
        auto r = runSelko(dir, keys + "G\rQ\r");
        const auto lines = linesOf(readFile(dir / "DEFAULT.TID"));
        fs::remove_all(dir);
        EXPECT_EQ(r.status, 0);
        ASSERT_EQ(lines.size(), 41u);
        EXPECT_DOUBLE_EQ(numbersOnLine(lines, 2).first, 5.0 * c.factor);
        EXPECT_EQ(numbersOnLine(lines, 2).second, 0);
        EXPECT_DOUBLE_EQ(numbersOnLine(lines, 3).first, 4.0 * c.factor);
        EXPECT_DOUBLE_EQ(numbersOnLine(lines, 4).first, 1.0 * c.factor);
        EXPECT_DOUBLE_EQ(numbersOnLine(lines, 6).first, 0.5 * c.factor);
        // epochs are not converted
        EXPECT_EQ(numbersOnLine(lines, 3).second, -100);
        EXPECT_EQ(numbersOnLine(lines, 6).second, -200);
        EXPECT_EQ(lines[39], "\"TEST STATION\"");
        EXPECT_EQ(lines[40], c.unitLine);
    }
}

TEST(Units, MetricStationBecomesEnglish) {
    auto dir = makeTempDir("units");
    writeFile(dir / "T.TID", smallTideStation("TEST STATION", "METRIC").text());
    auto r = runSelko(dir, loadKeys("T.TID") + "I\r " + kPrintLToFile, kTrace);
    const std::string printed = readFile(dir / "OUT.TXT");
    fs::remove_all(dir);
    EXPECT_EQ(r.status, 0);
    auto rows = screenWith(r.screen, "UNITS CONVERTED");
    EXPECT_EQ(rows[1], std::string(30, ' ') + "SELKO 2.00" + std::string(27, ' ') + "2026/12/13");
    EXPECT_EQ(rows[3], "TEST STATION");
    EXPECT_EQ(rows[13], std::string(21, ' ') + "   UNITS CONVERTED TO ENGLISH");
    EXPECT_EQ(rows[25].substr(24, 25), "PRESS ANY KEY TO CONTINUE");
    // 5 m and 4 m in feet: 16.40420 and 13.12336
    EXPECT_NE(printed.find("\r\n      Z0 =  16.4042     KTIDTYP = 0     ENGLISH UNITS\r\n"), std::string::npos);
    EXPECT_NE(printed.find("\r\n      M2      13.123  100.0"), std::string::npos);
}

// A current station keeps everything, its unit system too, and only sees the
// message.
TEST(Units, CurrentStationIsNotConverted) {
    std::string stored[2];
    for (int withI = 0; withI < 2; ++withI) {
        auto dir = makeTempDir("units");
        writeFile(dir / "C.CUR", smallCurrentStation(1, "METRIC").text());
        auto r = runSelko(dir, loadKeys("C.CUR") + (withI ? "I\r " : "") + "G\rQ\r", kTrace);
        stored[withI] = readFile(dir / "DEFAULT.TID");
        fs::remove_all(dir);
        EXPECT_EQ(r.status, 0);
        if (withI) {
            auto rows = screenWith(r.screen, "VELOCITY");
            EXPECT_EQ(rows[13], std::string(21, ' ') + "VELOCITY IN KNOTS IN BOTH SYSTEMS");
            EXPECT_EQ(rows[3], "CURRENT STATION");
        }
    }
    EXPECT_FALSE(stored[0].empty());
    EXPECT_EQ(stored[1], stored[0]);
    EXPECT_NE(stored[1].find("\r\n\"METRIC\"\r\n"), std::string::npos);
}

// G writes the free form with the epochs negated; the file loads back to the
// same station as its own data file.
TEST(Units, DefaultStationLoadsLikeItsOwnFile) {
    auto dir = makeTempDir("units");
    writeFile(dir / "T.TID", smallTideStation("TEST STATION").text());
    auto first = runSelko(dir, kPassTitle + " " + "G\rt.tid\r");
    EXPECT_EQ(first.status, 0);
    const auto lines = linesOf(readFile(dir / "DEFAULT.TID"));
    ASSERT_EQ(lines.size(), 41u);
    const std::string zeros = " 0" + std::string(12, ' ') + " 0 ";
    EXPECT_EQ(lines[0], zeros);
    EXPECT_EQ(lines[1], " 5" + std::string(12, ' ') + " 0 ");
    EXPECT_EQ(lines[2], " 4" + std::string(12, ' ') + "-100 ");
    EXPECT_EQ(lines[3], " 1" + std::string(12, ' ') + "-130 ");
    EXPECT_EQ(lines[4], zeros);
    EXPECT_EQ(lines[5], " .5" + std::string(11, ' ') + "-200 ");
    EXPECT_EQ(lines[38], zeros);
    EXPECT_EQ(lines[39], "\"TEST STATION\"");
    EXPECT_EQ(lines[40], "\"ENGLISH\"");

    // The next start loads DEFAULT.TID; its constituent table must equal the
    // one of a run that loads T.TID itself.
    auto second = runSelko(dir, kPassTitle + kAfterStartReport + kPrintLToFile);
    const std::string fromDefault = readFile(dir / "OUT.TXT");
    fs::remove(dir / "OUT.TXT");
    auto third = runSelko(dir, loadKeys("T.TID") + kPrintLToFile);
    const std::string fromOwnFile = readFile(dir / "OUT.TXT");
    fs::remove_all(dir);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(third.status, 0);
    EXPECT_NE(fromDefault.find("\r\n      M2       4.000  100.0"), std::string::npos);
    EXPECT_NE(fromDefault.find("\r\n      K1       0.500  200.0"), std::string::npos);
    EXPECT_EQ(fromDefault, fromOwnFile);
}

TEST(Units, ConvertedUnitsSurviveARestart) {
    auto dir = makeTempDir("units");
    writeFile(dir / "T.TID", smallTideStation("TEST STATION").text());
    auto first = runSelko(dir, loadKeys("T.TID") + "I\r " + "G\rQ\r");
    auto second = runSelko(dir, kPassTitle + kAfterStartReport + kPrintLToFile);
    const std::string printed = readFile(dir / "OUT.TXT");
    fs::remove_all(dir);
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(second.status, 0);
    // 5, 4, 1 and 0.5 feet in metres
    EXPECT_NE(printed.find("\r\n      Z0 =   1.5240     KTIDTYP = 0     METRIC UNITS\r\n"), std::string::npos);
    EXPECT_NE(printed.find("\r\n      M2       1.219  100.0"), std::string::npos);
    EXPECT_NE(printed.find("\r\n      S2       0.305  130.0"), std::string::npos);
    EXPECT_NE(printed.find("\r\n      K1       0.152  200.0"), std::string::npos);
}

// G answered with Q before any station was loaded stores the empty station,
// which the next start loads without complaint.
TEST(Units, EmptyDefaultStation) {
    auto dir = makeTempDir("units");
    auto first = runSelko(dir, kPassTitle + " " + "G\rQ\r");
    std::string expected;
    for (int i = 1; i <= 39; ++i) expected += " 0" + std::string(12, ' ') + " 0 \r\n";
    expected += "\"\"\r\n\"\"\r\n";
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(readFile(dir / "DEFAULT.TID"), expected);

    auto second = runSelko(dir, kPassTitle + kAfterStartReport, kTrace);
    fs::remove_all(dir);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.screen.find("NO DEFAULT STATION SELECTED"), std::string::npos);
    EXPECT_EQ(second.screen.find("ERROR #"), std::string::npos);
    EXPECT_NE(second.screen.find("SELECTION ="), std::string::npos);
}

// A DEFAULT.TID that cannot be replaced ends the program through the error
// trap and leaves the previous file whole, with no stray temporary file.
TEST(Units, FailedWriteKeepsThePreviousDefault) {
    auto dir = makeTempDir("units");
    auto io = makeTempDir("units-io");
    const std::string old = smallTideStation("OLD STATION").text();
    writeFile(dir / "DEFAULT.TID", old);
    writeFile(dir / "T.TID", smallTideStation("NEW STATION").text());
    writeFile(dir / "LPT1.PRN", "");  // the printer file must open in a read-only folder
    fs::permissions(dir / "LPT1.PRN", fs::perms(0666));
    fs::permissions(dir, fs::perms(0555));
    // Root writes into a read-only folder anyway: run the program as nobody.
    std::string asUser;
    if (::geteuid() == 0) {
        if (std::system("command -v setpriv >/dev/null 2>&1") != 0) {
            fs::permissions(dir, fs::perms(0755));
            fs::remove_all(dir);
            fs::remove_all(io);
            GTEST_SKIP() << "running as root without setpriv: a read-only folder is still writable";
        }
        asUser = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    writeFile(io / "keys.in", kPassTitle + kAfterStartReport + "G\rT.TID\r");
    const std::string cmd = "cd '" + dir.string() + "' && " + asUser + "'" + SELKO_BINARY +
                            "' --headless --today 2026-12-13 < '" + (io / "keys.in").string() + "' > '" +
                            (io / "screen.out").string() + "' 2>/dev/null";
    const int rc = std::system(cmd.c_str());
    const std::string screen = readFile(io / "screen.out");
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    const std::string kept = readFile(dir / "DEFAULT.TID");
    fs::permissions(dir, fs::perms(0755));
    fs::remove_all(dir);
    fs::remove_all(io);

    EXPECT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 1);
    EXPECT_NE(screen.find("ERROR #"), std::string::npos);
    EXPECT_EQ(kept, old);
    EXPECT_EQ(names, (std::set<std::string>{"DEFAULT.TID", "LPT1.PRN", "T.TID"}));
}

// A metric Z0 of 1E308 overflows when converted to feet. It must never be
// stored by G: the text would not load back and every later start would end
// on DEFAULT.TID. Menu I's error trap reports the overflow and the old file
// stays.
TEST(Units, OverflowingStationIsNotStoredAsDefault) {
    auto dir = makeTempDir("units");
    const std::string old = smallTideStation("OLD STATION").text();
    writeFile(dir / "DEFAULT.TID", old);
    StationFile big = smallTideStation("BIG STATION", "METRIC");
    big.Z0 = 1E308;
    writeFile(dir / "T.TID", big.text());
    auto r = runSelko(dir, kPassTitle + kAfterStartReport + "E\rT.TID\r" + "I\r " + "G\rQ\r");
    const std::string kept = readFile(dir / "DEFAULT.TID");
    fs::remove_all(dir);
    EXPECT_EQ(r.status, 1);
    // Menu I already overflows (1E308 m in feet): error 6 at line 1000, and
    // G never runs. "ERROR #", zone, " 6 ", zone, " AT LINE ", zone, " 1000 "
    EXPECT_NE(r.screen.find("ERROR #" + std::string(7, ' ') + " 6 " + std::string(11, ' ') + " AT LINE " +
                            std::string(5, ' ') + " 1000"),
              std::string::npos)
        << r.screen;
    EXPECT_EQ(kept, old);
}
