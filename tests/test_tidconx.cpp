// The tidal constant program (menu H), driven through the headless program:
// the station line editor, the file name, typed harmonic constants with
// inference, and the conversion of differences to a reference station.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "TIDCONX/tidconx.h"
#include "driver.h"

namespace selko::test {
namespace {

namespace fs = std::filesystem;

// Start without DEFAULT.TID (one key for its notice), then menu H.
const std::string kToMenuH = kPassTitle + " " + "H\r";
// The date is pinned because the tests compare it literally on row 1 of the screens. The tests
// that look at screens before the last one pass these arguments and split r.screen with
// traceScreens; the others mostly need only the final rows().
const std::vector<std::string> kTrace = {"--today", "2026-12-13", "--trace"};

// Speeds in degrees per hour (standard values).
constexpr double kSpeedM2 = 28.9841042, kSpeedS2 = 30.0, kSpeedN2 = 28.4397295, kSpeedK1 = 15.0410686,
                 kSpeedM4 = 57.9682084, kSpeedO1 = 13.9430356, kSpeedM6 = 86.9523127;
// Degrees to radians, pi / 180. Dividing by it turns a radian result, such as one from atan2, back
// into degrees.
constexpr double kRad = 0.017453292519943295;

// The station line as the program builds it: name over 40 dashes, the
// position template, the file name in parentheses, quotes around it.
std::string stationLine(const std::string& name, const std::string& file) {
    // The name must have at most 40 characters and the file name at most 12: both subtractions are
    // unsigned, so a longer one would ask for a huge padding string and throw. With the opening
    // quote at position 1, the name fills positions 2 to 41, the file name 66 to 77, and the
    // closing quote stands at 79.
    std::string nameField = name + std::string(40 - name.size(), '-');
    std::string fileField = file + std::string(12 - file.size(), ' ');
    return "\"" + nameField + " __\xF8__._'N ___\xF8__._'W--(" + fileField + ")\"";
}

// A code page 437 line as the headless screen shows it (UTF-8).
std::string onScreen(std::string line) {
    // Each degree sign grows from one byte to two, so byte positions to the right of it no longer
    // match screen columns. The loop ends because the replacement contains no F8 byte.
    for (size_t p; (p = line.find('\xF8')) != std::string::npos;) line.replace(p, 1, "\xC2\xB0");
    return line;
}

// A station file the program wrote, read back line by line and by number.
struct WrittenStation {
    std::vector<std::string> lines;  // 1-based, without CR LF
    double floodAzimuth = 0, ebbAzimuth = 0, Z0 = 0;
    // Stays -1 when the file does not have exactly 41 lines, since the numbers are then not read.
    int kind = -1;
    // Indexed by constituent number 1 to 37; element 0 is unused.
    double amplitude[38] = {}, epoch[38] = {};
};

// Drops the leading percent sign, which strtod would not take as part of a number: "%-12.500"
// gives -12.5. Text after the number, such as trailing blanks, is ignored.
double numberField(const std::string& text) {
    std::string t = text;
    if (!t.empty() && t[0] == '%') t.erase(0, 1);
    return std::strtod(t.c_str(), nullptr);
}

// Reads the two numbers of a data-file line ("%" marks a value written in full).
std::pair<double, double> twoNumbers(const std::string& line) {
    // The line needs two fields with a blank between them; with only one, the second substr would
    // throw. In " 1.250   0" the first field starts at index 1, the gap at 6 and the second field
    // at 9, from where it runs to the end of the line.
    const size_t first = line.find_first_not_of(' ');
    const size_t gap = line.find(' ', first);
    return {numberField(line.substr(first, gap - first)), numberField(line.substr(line.find_first_not_of(' ', gap)))};
}

// Splits the file at CR LF and reads the numbers only when the layout is complete. It reports
// nothing itself, so a test has to assert the line count before it trusts the numeric fields.
WrittenStation readStationFile(const fs::path& p) {
    WrittenStation f;
    const std::string bytes = readFile(p);
    f.lines.push_back("");
    size_t pos = 0;
    while (pos < bytes.size()) {
        // A last line without CR LF is still taken, while a CR LF at the very end adds no empty
        // line, so the count is the number of lines written.
        size_t end = bytes.find("\r\n", pos);
        if (end == std::string::npos) end = bytes.size();
        f.lines.push_back(bytes.substr(pos, end - pos));
        pos = end + 2;
    }
    // Any other line count, for example 42 lines with a time zone line at the end, leaves the
    // numeric fields at their defaults. The text in lines is still usable for comparing.
    if (f.lines.size() != 42) return f;
    std::tie(f.floodAzimuth, f.ebbAzimuth) = twoNumbers(f.lines[1]);
    // twoNumbers returns doubles, so the kind passes through one before it becomes an int.
    double kind = 0;
    std::tie(f.Z0, kind) = twoNumbers(f.lines[2]);
    f.kind = static_cast<int>(kind);
    for (int i = 1; i <= 37; ++i) std::tie(f.amplitude[i], f.epoch[i]) = twoNumbers(f.lines[i + 2]);
    return f;
}

// Keys answering the 37 amplitude (and, when not 0, epoch) questions.
std::string constantKeys(const std::map<int, std::pair<std::string, std::string>>& typed) {
    // The answers are given blindly in question order, so there must be exactly as many Enters as
    // questions. One too many or too few would shift every later answer to the wrong question.
    std::string k;
    for (int i = 1; i <= 37; ++i) {
        auto it = typed.find(i);
        // Uses the same test as the dialogue: an amplitude that is empty or reads as 0 gets no
        // epoch question, so the epoch given in the map is left out. {1, {"4", "100"}} becomes
        // "4", Enter, "100", Enter, and a constituent not in the map becomes a single Enter.
        if (it == typed.end() || std::strtod(it->second.first.c_str(), nullptr) == 0) {
            k += (it == typed.end() ? "" : it->second.first) + "\r";
        } else {
            k += it->second.first + "\r" + it->second.second + "\r";
        }
    }
    return k;
}

// A station data file in the program's own layout, written by hand.
struct RefConstituent {
    int index;
    double amplitude, epoch;
};
// Lets the program's own StationFile write the reference, so its layout follows the code and not a
// copy in the tests. The station line names REF.TID whatever file the caller saves the text to;
// the current tests save it as REF.CUR.
std::string referenceFile(const std::string& name, int kind, double z0, const std::vector<RefConstituent>& c,
                          double flood = 0, double ebb = 0) {
    StationFile f;
    const std::string quoted = stationLine(name, "REF.TID");
    // The field takes the line without its quotes: 79 characters become the 77 between them.
    f.stationLine = quoted.substr(1, quoted.size() - 2);
    f.kind = kind;
    f.Z0 = z0;
    f.floodAzimuth = flood;
    f.ebbAzimuth = ebb;
    for (const auto& x : c) f.constants[x.index] = {x.amplitude, x.epoch};
    return f.text();
}

// The file holds three decimals, so a written value may be off by half of the last place; the 1e-9
// covers binary rounding exactly at that limit. 0.143 * 0.8 = 0.1144 is written as 0.114, for
// instance.
void expectAmplitude(const WrittenStation& f, int i, double expected) {
    EXPECT_NEAR(f.amplitude[i], expected, 0.0005 + 1e-9) << "amplitude of constituent " << i;
}
// Brings the expected angle into 0 to 360 as the program stores it. fmod keeps the sign, so a
// negative angle, as atan2 can give, needs the added turn. The tolerance is half of the file's one
// decimal.
void expectEpoch(const WrittenStation& f, int i, double expected) {
    double e = std::fmod(expected, 360.0);
    if (e < 0) e += 360;
    EXPECT_NEAR(f.epoch[i], e, 0.05 + 1e-9) << "epoch of constituent " << i;
}

// ---------------------------------------------------------------------------
// Typed harmonic constants.

TEST(ConstantProgramHarmonic, TideStationWithInferenceFromGivenN2) {
    // The keys answer, in order, the station line, the file name, harmonic (H), tides (T), English
    // units (E), Z0, the constants and the question about inference (Y).
    auto dir = makeTempDir("tc-harm");
    // K1 100, O1 90 (D = 10); M2 100, S2 130 (E = 30); N2 80 (F = 20).
    // K2 is typed and must stay as typed.
    const std::string keys = kToMenuH + "PORT A\r" + "PORTA\r" + "H\r" + "T\r" + "E\r" + "1.25\r" +
                             constantKeys({{1, {"4", "100"}},
                                           {2, {"1", "130"}},
                                           {3, {"0.8", "80"}},
                                           {4, {"2", "100"}},
                                           {6, {"1", "90"}},
                                           {35, {"0.3", "140"}}}) +
                             "Y\r";
    auto r = runSelko(dir, keys);
    ASSERT_EQ(r.status, 0);
    WrittenStation f = readStationFile(dir / "PORTA.TID");
    ASSERT_EQ(f.lines.size(), 42u);
    EXPECT_EQ(f.lines[1], " 0             0 ");
    EXPECT_EQ(f.lines[2], " 1.250   0");
    EXPECT_EQ(f.lines[40], stationLine("PORT A", "PORTA.TID"));
    EXPECT_EQ(f.lines[41], "\"ENGLISH\"");
    // J1 = 0.079 A(O1) at K1 + 0.496 D = 104.96.
    EXPECT_EQ(f.lines[19 + 2], " 0.079    105.0");
    // The typed constants.
    EXPECT_EQ(f.lines[1 + 2], " 4.000    100.0");
    // N2 and K2 belong to the constituents that inference can fill or follow from, so these two
    // lines show that a typed value is not replaced.
    EXPECT_EQ(f.lines[3 + 2], " 0.800     80.0");
    EXPECT_EQ(f.lines[35 + 2], " 0.300    140.0");
    struct Row {
        int index;
        double amplitude, epoch;
    };
    // The diurnal rows scale A(O1) = 1, except P1, which scales A(K1) = 2, and their epochs are
    // K1's plus or minus a multiple of D: P1 lies at 100 - 0.075 * 10 = 99.25. R2 and T2 scale
    // A(S2) = 1, Lmbda2 and Mu2 scale A(M2) = 4. The last three use the typed N2 and F, the lag
    // from N2 to M2: L2 lies at 100 + 20 = 120.
    const Row inferred[] = {
        {18, 0.071, 95.0},               // M1
        {15, 0.043, 110.0},              // (OO)1
        {30, 0.331 * 2, 99.25},          // P1
        {26, 0.194, 100 - 14.96},        // Q1
        {29, 0.026, 100 - 19.92},        // (2Q)1
        {25, 0.038, 100 - 14.29},        // Rho1
        {28, 0.008, 131.2},              // R2
        {27, 0.059, 128.8},              // T2
        {16, 0.007 * 4, 130 - 16.08},    // Lmbda2
        {13, 0.024 * 4, 70.0},           // Mu2
        {33, 0.143 * 0.8, 120.0},        // L2 from N2
        {14, 0.133 * 0.8, 60.0},         // (2N)2 from N2
        {11, 0.194 * 0.8, 100 - 17.32},  // Nu2 from N2
    };
    for (const Row& row : inferred) {
        expectAmplitude(f, row.index, row.amplitude);
        expectEpoch(f, row.index, row.epoch);
    }
    // Not in the table: stays empty.
    for (int i : {5, 7, 8, 9, 10, 12, 17, 20, 21, 22, 23, 24, 31, 32, 34, 36, 37}) {
        // These 17, the 13 rows above, J1 and the six typed constituents make up all 37, so no
        // line of the file goes unaccounted for.
        EXPECT_EQ(f.lines[i + 2], " 0.000      0.0") << "constituent " << i;
    }
    // The list holds exactly the new line.
    EXPECT_EQ(readFile(dir / "STALIST.T&C"), stationLine("PORT A", "PORTA.TID") + "\r\n");
    // The new station is current: its line heads the menu.
    EXPECT_EQ(r.rows()[3], onScreen(stationLine("PORT A", "PORTA.TID")));
    fs::remove_all(dir);
}

TEST(ConstantProgramHarmonic, EmptyN2IsInferredFromM2AndTheEllipticGroupFollows) {
    auto dir = makeTempDir("tc-n2");
    // The answers are in lower case to show that they count like capitals. The station name and Z0
    // are left empty, so the name field keeps its 40 dashes.
    const std::string keys =
        kToMenuH + "\r" + "HARBOR\r" + "h\r" + "t\r" + "m\r" + "\r" +
        constantKeys({{1, {"4", "100"}}, {2, {"1", "130"}}, {4, {"0.5", "100"}}, {6, {"1", "90"}}}) + "y\r";
    auto r = runSelko(dir, keys);
    ASSERT_EQ(r.status, 0);
    WrittenStation f = readStationFile(dir / "HARBOR.TID");
    ASSERT_EQ(f.lines.size(), 42u);
    EXPECT_EQ(f.lines[41], "\"METRIC\"");
    // E = 30: N2 = 0.194 A(M2) at S2 - 1.536 E, L2, (2N)2, Nu2 from M2 and S2.
    expectAmplitude(f, 3, 0.776);
    // 1.536 * 30 = 46.08, so N2 lands at 83.92, and its amplitude is 0.194 * 4 = 0.776.
    expectEpoch(f, 3, 130 - 46.08);
    // The amplitudes tell which rule was used. L2 from M2 is 0.028 * 4 = 0.112, whereas the rule
    // for a typed N2 would give 0.143 * 0.776 = 0.111, outside the tolerance. The epochs would
    // come out nearly the same either way: 116.08 for L2 by both rules.
    expectAmplitude(f, 33, 0.112);
    expectEpoch(f, 33, 130 - 13.92);
    expectAmplitude(f, 14, 0.104);
    expectEpoch(f, 14, 130 - 62.16);
    expectAmplitude(f, 11, 0.152);
    expectEpoch(f, 11, 130 - 43.92);
    // The file name stands at positions 66 to 75, 76 and 77 blank.
    EXPECT_EQ(f.lines[40].substr(65, 12), "HARBOR.TID  ");
    EXPECT_EQ(f.lines[40], stationLine("", "HARBOR.TID"));
    fs::remove_all(dir);
}

// Types the same four constants as the test before it, where answering yes filled N2 and its
// group. Here the N must leave every constituent that was not typed at zero, epoch included.
TEST(ConstantProgramHarmonic, InferenceDeclinedLeavesEmptyConstituentsAtZero) {
    auto dir = makeTempDir("tc-noinf");
    const std::string keys =
        kToMenuH + "\r" + "NOINF\r" + "H\r" + "T\r" + "E\r" + "\r" +
        constantKeys({{1, {"4", "100"}}, {2, {"1", "130"}}, {4, {"0.5", "100"}}, {6, {"1", "90"}}}) + "N\r";
    auto r = runSelko(dir, keys);
    ASSERT_EQ(r.status, 0);
    WrittenStation f = readStationFile(dir / "NOINF.TID");
    ASSERT_EQ(f.lines.size(), 42u);
    for (int i = 1; i <= 37; ++i) {
        if (i == 1 || i == 2 || i == 4 || i == 6) continue;
        EXPECT_EQ(f.lines[i + 2], " 0.000      0.0") << "constituent " << i;
    }
    fs::remove_all(dir);
}

// After c for currents come y for a hydraulic station, the flood and ebb azimuths and then Z0.
// There is no answer for units, since that question is not put; an extra key there would be taken
// as Z0 and shift the rest.
TEST(ConstantProgramHarmonic, HydraulicCurrentStationAsksAzimuthsAndNoUnits) {
    auto dir = makeTempDir("tc-cur");
    const std::string keys = kToMenuH + "RACE\r" + "RACE\r" + "H\r" + "c\r" + "y\r" + "45\r" + "225\r" + "0.2\r" +
                             constantKeys({{1, {"1.5", "30"}}}) + "N\r";
    auto r = runSelko(dir, keys, kTrace);
    ASSERT_EQ(r.status, 0);
    EXPECT_FALSE(fs::exists(dir / "RACE.TID"));
    WrittenStation f = readStationFile(dir / "RACE.CUR");
    ASSERT_EQ(f.lines.size(), 42u);
    EXPECT_EQ(f.lines[1], " 45            225 ");
    // Kind 2 marks the hydraulic current station; the tide stations in these tests have 0.
    EXPECT_EQ(f.lines[2], " 0.200   2");
    EXPECT_EQ(f.lines[3], " 1.500     30.0");
    EXPECT_EQ(f.lines[40], stationLine("RACE", "RACE.CUR"));
    EXPECT_EQ(f.lines[41], "\"ENGLISH\"");
    // With the trace, r.screen holds all the screens of the run, so not finding the text means
    // that the question was never shown.
    EXPECT_EQ(r.screen.find("ENGLISH OR METRIC"), std::string::npos);
    EXPECT_NE(r.screen.find("Z0 = PERMANENT CURRENT IN REMARKS COLUMN OF NOS FORM 444"), std::string::npos);
    // The new station is current: the menu speaks of currents.
    EXPECT_EQ(r.rows()[7], "               A. COMPUTE FLOODS(+) AND EBBS(-)");
    fs::remove_all(dir);
}

TEST(ConstantProgramHarmonic, ScreenOfTheConstantsAndTheEmptyAmplitude) {
    auto dir = makeTempDir("tc-scr");
    // The keys stop after an empty amplitude for S2, so the last traced screen is the one that
    // waits for N2. Rows are counted from 1 at the top of the screen.
    const std::string keys = kToMenuH + "\r" + "S\r" + "H\r" + "T\r" + "E\r" + "1.5\r" + "4\r" + "100\r" + "\r";
    auto r = runSelko(dir, keys, kTrace);
    auto screens = traceScreens(r.screen);
    ASSERT_FALSE(screens.empty());
    const auto& s = screens.back();  // waiting for the amplitude of N2
    EXPECT_EQ(s[1], "                   TIDAL CONSTANT PROGRAM 2026/12/13");
    EXPECT_EQ(s[3], "                        HARMONIC CONSTANT DATA");
    EXPECT_EQ(s[5], "CONSTANTS FOR TIDES OR CURRENTS (T/C) ? T");
    EXPECT_EQ(s[7], "DATA STORED IN FILE         S.TID");
    EXPECT_EQ(s[9], "IS DATA IN ENGLISH OR METRIC UNITS (E/M)?  E");
    EXPECT_EQ(s[11], "Z0 (= H0) IS IN REMARKS COLUMN OF NOS FORM 444.");
    EXPECT_EQ(s[13], "COMPONENT     AMPLITUDE     EPCHM PRIME");
    EXPECT_EQ(s[14], "              B ( or H)         k'");
    EXPECT_EQ(s[16], "Z0            ? 1.5");
    EXPECT_EQ(s[17], "M2            ? 4            ? 100");
    // S2 got only an Enter: the program writes the epoch 0 itself and goes straight on to N2. This
    // is why constantKeys sends no epoch for an empty amplitude.
    EXPECT_EQ(s[18], "S2            ?              ? 0");
    EXPECT_EQ(s[19], "N2            ?");
    fs::remove_all(dir);
}

TEST(ConstantProgramHarmonic, EpochsAreReducedToOneTurn) {
    auto dir = makeTempDir("tc-epoch");
    const std::string keys = kToMenuH + "\r" + "EP\r" + "H\r" + "T\r" + "E\r" + "\r" +
                             constantKeys({{1, {"1", "-10"}}, {2, {"1", "360"}}, {3, {"1", "725"}}}) + "N\r";
    auto r = runSelko(dir, keys);
    ASSERT_EQ(r.status, 0);
    WrittenStation f = readStationFile(dir / "EP.TID");
    ASSERT_EQ(f.lines.size(), 42u);
    // -10 + 360 = 350; a full 360 becomes 0, not 360; 725 less two turns is 5.
    EXPECT_EQ(f.lines[3], " 1.000    350.0");
    EXPECT_EQ(f.lines[4], " 1.000      0.0");
    EXPECT_EQ(f.lines[5], " 1.000      5.0");
    fs::remove_all(dir);
}

TEST(ConstantProgramHarmonic, ValuesTooWideForTheirPictureLoadBack) {
    auto dir = makeTempDir("tc-wide");
    // The amplitude field is six characters wide with three decimals, so 99.999 is the largest
    // value that fits and -9.999 the lowest. 99.9996 looks narrow enough, but rounds to 100.000
    // and so gets the percent sign as well.
    const std::string keys = kToMenuH + "\r" + "WIDE\r" + "H\r" + "T\r" + "E\r" + "-12.5\r" +
                             constantKeys({{1, {"123.4567", "10"}}, {2, {"-10", "20"}}, {4, {"99.9996", "30"}}}) +
                             "N\r";
    auto r = runSelko(dir, keys);
    ASSERT_EQ(r.status, 0);
    const std::string written = readFile(dir / "WIDE.TID");
    WrittenStation f = readStationFile(dir / "WIDE.TID");
    ASSERT_EQ(f.lines.size(), 42u);
    EXPECT_EQ(f.lines[2], "%-12.500   0");
    EXPECT_EQ(f.lines[3], "%123.457     10.0");
    EXPECT_EQ(f.lines[4], "%-10.000     20.0");
    EXPECT_EQ(f.lines[6], "%100.000     30.0");  // rounds past the field
    // Loaded through menu E (without a station list, so no browsing) the
    // values come back: the menu shows the station, and loading again from
    // it as a reference with zero differences writes the same constants.
    fs::remove(dir / "STALIST.T&C");
    // After loading WIDE.TID with menu E, menu H is run with differences, and Q at the reference
    // prompt takes the loaded station as the reference. Two time differences of 0:00, N for no
    // ratio and two height differences of 0 should then change nothing.
    auto again = runSelko(dir, kPassTitle + " " + "E\r" + "WIDE.TID\r" + "H\r" + "\r" + "COPY\r" + "D\r" + " " + "Q\r" +
                                   "0:00\r" + "0:00\r" + "N\r" + "0\r" + "0\r");
    ASSERT_EQ(again.status, 0);
    WrittenStation copy = readStationFile(dir / "COPY.TID");
    ASSERT_EQ(copy.lines.size(), 42u);
    for (int line = 2; line <= 39; ++line) EXPECT_EQ(copy.lines[line], f.lines[line]) << "line " << line;
    fs::remove_all(dir);
}

// ---------------------------------------------------------------------------
// The station line editor.

struct EditorCase {
    const char* what;
    std::string keys;      // up to and including Enter
    std::string expected;  // the station line as stored
};

// Positions count from 1 with the opening quote as position 1, so the first character that can be
// typed is at 2 and the last at 62.
std::string withPositions(std::string line, const std::map<int, char>& at) {
    for (auto [pos, c] : at) line[static_cast<size_t>(pos - 1)] = c;
    return line;
}

TEST(ConstantProgramEditor, KeysOfTheStationLineEditor) {
    const std::string blank = stationLine("", "ED.TID");
    const std::string left = "\x1b[D", right = "\x1b[C";
    std::string sixtyRight;
    // Sixty steps take the cursor from column 2 to exactly 62. The case that uses this adds two
    // more, which must do nothing, and then types X and Y: both land on 62, so only the Y remains.
    for (int i = 0; i < 60; ++i) sixtyRight += right;
    // 61 characters fill positions 2 to 62; the next nine each overwrite position 62 because the
    // cursor stays there, so the Z typed last is what is stored.
    std::string seventy = std::string(61, 'a') + "bcdefghiZ";
    std::string fullLine = blank;
    for (int p = 2; p <= 62; ++p) fullLine[static_cast<size_t>(p - 1)] = 'a';
    fullLine[61] = 'Z';
    // Each expected line follows from the cursor. After "AB" it stands at 4; code 0 and K move it
    // left to 3, where Z replaces the B. After "ABC" two Backspaces blank 4 and 3, X goes to 3,
    // and 4 stays a blank instead of turning back into a dash. The code 0 is added as a string of
    // length one because a conversion from a literal would stop at it.
    const std::vector<EditorCase> cases = {
        {"Enter at once", "\r", blank},
        {"70 characters: the rest land on position 62", seventy + "\r", fullLine},
        {"left arrow at column 2 does nothing", left + "X\r", withPositions(blank, {{2, 'X'}})},
        {"Backspace at column 2 does nothing", "\bX\r", withPositions(blank, {{2, 'X'}})},
        {"right arrow stops at column 62", sixtyRight + right + right + "XY\r", withPositions(blank, {{62, 'Y'}})},
        {"left arrow then overwrite", "ABC" + left + "Z\r", withPositions(blank, {{2, 'A'}, {3, 'B'}, {4, 'Z'}})},
        {"code 0 and scan code as two keys", "AB" + std::string(1, '\0') + "KZ\r",
         withPositions(blank, {{2, 'A'}, {3, 'Z'}})},
        {"other scan codes are ignored", "A\x1b[A\x1b[BZ\r", withPositions(blank, {{2, 'A'}, {3, 'Z'}})},
        {"Backspace blanks the stored position too", "ABC\b\bX\r",
         withPositions(blank, {{2, 'A'}, {3, 'X'}, {4, ' '}})},
        {"characters are stored as typed", "a,b\r", withPositions(blank, {{2, 'a'}, {3, ','}, {4, 'b'}})},
        // A quote would end the line on reading: the key does nothing.
        {"a double quote is ignored", "a\"b\r", withPositions(blank, {{2, 'a'}, {3, 'b'}})},
    };
    for (const auto& c : cases) {
        auto dir = makeTempDir("tc-ed");
        // The same answers follow in each case: file name ED, harmonic, tide, English, no Z0, no
        // constants, no inference. A fresh directory per case makes the station list hold just the
        // one line under test.
        const std::string keys = kToMenuH + c.keys + "ED\r" + "H\r" + "T\r" + "E\r" + "\r" + constantKeys({}) + "N\r";
        auto r = runSelko(dir, keys, kTrace);
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(readFile(dir / "STALIST.T&C"), c.expected + "\r\n") << c.what;
        WrittenStation f = readStationFile(dir / "ED.TID");
        ASSERT_EQ(f.lines.size(), 42u) << c.what;
        EXPECT_EQ(f.lines[40], c.expected) << c.what;
        // What the editor row showed when the file name was asked.
        for (const auto& s : traceScreens(r.screen)) {
            // The first screen that asks for the file name still shows the finished editor row
            // above it. The 40 bytes compared are the opening quote and 39 characters of the name
            // field; the file comparisons above cover the whole line.
            if (s[9].rfind("DATA FILE NAME", 0) == 0) {
                // The trace is UTF-8: compare the part left of the degree signs.
                EXPECT_EQ(s[7].substr(0, 40), c.expected.substr(0, 40)) << c.what;
                break;
            }
        }
        fs::remove_all(dir);
    }
}

TEST(ConstantProgramEditor, ScreenOfTheStationLine) {
    auto dir = makeTempDir("tc-edscr");
    // No keys follow the menu choice, so the last screen is the editor waiting for its first key.
    // The row shows the name and position fields without the file name part, which is not known
    // until the next question.
    auto r = runSelko(dir, kToMenuH, kTrace);
    auto screens = traceScreens(r.screen);
    ASSERT_FALSE(screens.empty());
    const auto& s = screens.back();
    EXPECT_EQ(s[1], "                   TIDAL CONSTANT PROGRAM 2026/12/13");
    EXPECT_EQ(s[2], "");
    EXPECT_EQ(s[3], "STORES TIDAL CONSTANTS FOR USE IN SELKO PROGRAM");
    EXPECT_EQ(s[5], "NAME AND LOCATION OF STATION  (MAX. 60 LETTERS) =");
    EXPECT_EQ(s[7], "\"---------------------------------------- __°__._'N ___°__._'W");
    fs::remove_all(dir);
}

TEST(ConstantProgramDriver, FileNameOfNineLettersIsRefused) {
    auto dir = makeTempDir("tc-name");
    // The first name is refused and the second answers the repeated prompt. Eight letters plus the
    // extension make 12 characters, which fill the file field of the station line with no blank
    // left.
    const std::string keys =
        kToMenuH + "\r" + "ABCDEFGHI\r" + "ABCDEFGH\r" + "H\r" + "T\r" + "E\r" + "\r" + constantKeys({}) + "N\r";
    auto r = runSelko(dir, keys, kTrace);
    ASSERT_EQ(r.status, 0);
    EXPECT_FALSE(fs::exists(dir / "ABCDEFGHI.TID"));
    WrittenStation f = readStationFile(dir / "ABCDEFGH.TID");
    ASSERT_EQ(f.lines.size(), 42u);
    EXPECT_EQ(f.lines[40].substr(65, 12), "ABCDEFGH.TID");
    // The refusal and the prompt again, under the first answer.
    bool seen = false;
    // The refused answer stays on row 9, the message follows on 10 and the new prompt on 11. The
    // flag makes the test fail if no screen ever shows the refusal.
    for (const auto& s : traceScreens(r.screen)) {
        if (s[10] == "MAXIMUM OF 8 LETTERS IN DATA FILE NAME") {
            EXPECT_EQ(s[9], "DATA FILE NAME (EXTENSION WILL BE APPENDED) = ABCDEFGHI");
            EXPECT_EQ(s[11], "DATA FILE NAME (EXTENSION WILL BE APPENDED) =");
            seen = true;
            break;
        }
    }
    EXPECT_TRUE(seen);
    fs::remove_all(dir);
}

TEST(ConstantProgramDriver, HarmonicOrDifferencesByTheFirstLetter) {
    // Only an H in either case chooses harmonic constants; any other answer here, including an
    // empty one, leads to the differences.
    const std::pair<std::string, bool> answers[] = {{"h", true},  {"H", true},  {"HARMONIC", true},
                                                    {"D", false}, {"x", false}, {"", false}};
    for (const auto& [answer, harmonic] : answers) {
        auto dir = makeTempDir("tc-hd");
        auto r = runSelko(dir, kToMenuH + "\r" + "X\r" + answer + "\r", kTrace);
        // Compares two truth values: the harmonic heading must have appeared exactly when the
        // answer should select it. The next line checks the opposite for the reference station
        // screen, which must be the last one.
        EXPECT_EQ(r.screen.find("HARMONIC CONSTANT DATA") != std::string::npos, harmonic) << answer;
        EXPECT_EQ(r.rows()[18].find("SELECT REFERENCE STATION.") != std::string::npos, !harmonic) << answer;
        fs::remove_all(dir);
    }
}

// The list and the data file are treated differently: the earlier list entry must survive byte for
// byte with the new line after it, while nothing of the old data file may remain.
TEST(ConstantProgramDriver, StationListIsAppendedToAndDataFileReplaced) {
    auto dir = makeTempDir("tc-list");
    const std::string earlier = "\"EARLIER STATION\"\r\n";
    writeFile(dir / "STALIST.T&C", earlier);
    writeFile(dir / "PORT.TID", "old contents\r\n");
    // The name is typed in lower case although the existing file is PORT.TID. The list records it
    // as typed, with the extension added, yet the data must end up in the file that is already
    // there.
    auto r = runSelko(dir, kToMenuH + "NEW\r" + "port\r" + "H\r" + "T\r" + "E\r" + "\r" +
                               constantKeys({{1, {"2", "10"}}}) + "N\r" + "Q");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(readFile(dir / "STALIST.T&C"), earlier + stationLine("NEW", "port.TID") + "\r\n");
    // The existing file of the same name (any case) is replaced.
    WrittenStation f = readStationFile(dir / "PORT.TID");
    ASSERT_EQ(f.lines.size(), 42u);
    EXPECT_EQ(f.lines[3], " 2.000     10.0");
    fs::remove_all(dir);
}

// ---------------------------------------------------------------------------
// Differences to a reference station.

// Reference tide station: M2, S2, N2, K1, M4, O1, M6, and (MK)3 of amplitude
// 0 with an epoch.
const std::vector<RefConstituent> kReference = {
    {1, 4.0, 100.0}, {2, 1.0, 130.0}, {3, 0.8, 80.0}, {4, 0.5, 200.0},
    {5, 0.2, 50.0},  {6, 0.3, 190.0}, {7, 0.1, 30.0}, {8, 0.0, 45.0},
};

// Builds the dialogue for a tide reference up to the two time differences. The caller's rest has
// to start with what comes next: normally the ratio question (Y or N), or a new pair of time
// differences when the first pair is refused.
std::string differencesKeys(const std::string& high, const std::string& low, const std::string& rest) {
    return kToMenuH + "SUB\r" + "SUB\r" + "D\r" + " " + "REF.TID\r" + high + "\r" + low + "\r" + rest;
}

TEST(ConstantProgramDifferences, ZeroDifferencesReproduceTheReference) {
    auto dir = makeTempDir("tc-d0");
    // The reference's time zone is not the new station's: SUB.TID gets no
    // zone line (41 lines).
    writeFile(dir / "REF.TID", referenceFile("REFERENCE", 0, 5.0, kReference) + "TZ=America/New_York\r\n");
    auto r = runSelko(dir, differencesKeys("0:00", "0:00", "N\r0\r0\r"));
    ASSERT_EQ(r.status, 0);
    // With its time zone line this file has 42 lines, so readStationFile fills in only the text.
    // That is enough, as only lines are compared below.
    WrittenStation ref = readStationFile(dir / "REF.TID");
    WrittenStation f = readStationFile(dir / "SUB.TID");
    ASSERT_EQ(f.lines.size(), 42u);
    for (int line = 1; line <= 39; ++line) {
        if (line == 8 + 2) continue;
        EXPECT_EQ(f.lines[line], ref.lines[line]) << "line " << line;
    }
    EXPECT_EQ(f.lines[8 + 2], " 0.000      0.0");  // amplitude 0: epoch 0
    EXPECT_EQ(f.lines[40], stationLine("SUB", "SUB.TID"));
    EXPECT_EQ(f.lines[41], "\"ENGLISH\"");
    EXPECT_EQ(readFile(dir / "STALIST.T&C"), stationLine("SUB", "SUB.TID") + "\r\n");
    // The interval is left at the conversion instant.
    EXPECT_EQ(r.rows()[5], "               START: 1999/12/31   END: 1999/12/31");
    EXPECT_EQ(r.rows()[3], onScreen(stationLine("SUB", "SUB.TID")));
    fs::remove_all(dir);
}

TEST(ConstantProgramDifferences, ScreenOfTheQuestions) {
    auto dir = makeTempDir("tc-dscr");
    writeFile(dir / "REF.TID", referenceFile("REFERENCE", 0, 5.0, kReference));
    // The height difference for low is left out of the keys, so the run ends while waiting for it
    // and the last screen shows all the questions.
    auto r = runSelko(dir, differencesKeys("+0:10", "-0:10", "N\r0.5\r"), kTrace);
    auto screens = traceScreens(r.screen);
    ASSERT_FALSE(screens.empty());
    const auto& s = screens.back();  // waiting for the height difference for low
    EXPECT_EQ(s[1], "                              SELKO 2.00                           2026/12/13");
    EXPECT_EQ(s[3], onScreen(stationLine("SUB", "SUB.TID")));
    EXPECT_EQ(s[5], "LOCAL STANDARD TIME - ADD ONE HOUR FOR DAYLIGHT SAVINGS TIME.");
    EXPECT_EQ(s[8], "TIME DIFFERENCE FOR HIGH/FLOOD (±H:MM) = ? +0:10");
    EXPECT_EQ(s[10], "TIME DIFFERENCE FOR LOW/EBB    (±H:MM) = ? -0:10");
    EXPECT_EQ(s[12], "ARE HEIGHT DIFFERENCES GIVEN AS A RATIO, I.E. MARKED BY * ? (Y/N) N");
    EXPECT_EQ(s[14], "HEIGHT DIFFERENCE FOR HIGH = ? 0.5");
    EXPECT_EQ(s[16], "HEIGHT DIFFERENCE FOR LOW  = ?");
    fs::remove_all(dir);
}

TEST(ConstantProgramDifferences, EqualTimeDifferencesShiftEveryEpochBySpeed) {
    auto dir = makeTempDir("tc-d1");
    writeFile(dir / "REF.TID", referenceFile("REFERENCE", 0, 5.0, kReference));
    auto r = runSelko(dir, differencesKeys("+1:00", "+1:00", "N\r0.5\r-0.3\r"));
    ASSERT_EQ(r.status, 0);
    WrittenStation f = readStationFile(dir / "SUB.TID");
    ASSERT_EQ(f.lines.size(), 42u);
    // Z0 rises by the mean height difference, A(M2) by half their difference.
    EXPECT_EQ(f.lines[2], " 5.100   0");
    expectAmplitude(f, 1, 4.4);
    // An event one hour later adds one hour of the constituent's own motion to its epoch: 100 +
    // 28.98 = 128.98 for M2. Each constituent therefore needs its own speed.
    expectEpoch(f, 1, 100 + kSpeedM2);
    expectAmplitude(f, 2, 1.0);
    expectEpoch(f, 2, 130 + kSpeedS2);
    expectEpoch(f, 3, 80 + kSpeedN2);
    expectEpoch(f, 4, 200 + kSpeedK1);
    // M4 keeps its amplitude because the time differences are equal; only a spread between high
    // and low moves part of M2 into it.
    expectAmplitude(f, 5, 0.2);
    expectEpoch(f, 5, 50 + kSpeedM4);
    expectEpoch(f, 6, 190 + kSpeedO1);
    expectEpoch(f, 7, 30 + kSpeedM6);
    EXPECT_EQ(f.lines[8 + 2], " 0.000      0.0");
    fs::remove_all(dir);
}

TEST(ConstantProgramDifferences, UnequalTimeDifferencesMovePartOfM2IntoM4) {
    auto dir = makeTempDir("tc-d2");
    writeFile(dir / "REF.TID", referenceFile("REFERENCE", 0, 5.0, kReference));
    auto r = runSelko(dir, differencesKeys("+1:30", "+0:30", "N\r0\r0\r"));
    ASSERT_EQ(r.status, 0);
    WrittenStation f = readStationFile(dir / "SUB.TID");
    ASSERT_EQ(f.lines.size(), 42u);
    // mean 1.0 h, half 0.5 h.
    const double a = kSpeedM2 * 0.5 * kRad, b = kSpeedM4 * 0.5 * kRad;
    // The skew is the share of the new M2 that goes into M4, and the divisor lowers M2 to match.
    // Here a is 14.49 degrees and b 28.98, so the skew is about 0.143, the divisor 1.0375 and the
    // new M2 amplitude 3.855.
    const double skew = std::sin(a) / (2 * std::cos(b));
    const double divisor = std::cos(a) + skew * std::sin(b);
    const double m2 = 4.0 / divisor;
    const double k2 = 100 + kSpeedM2;
    const double k4 = 50 + kSpeedM4;
    // The new M4 is the sum of two waves of the same speed: the reference's own, shifted by the
    // mean difference, and the part from M2, of amplitude m2 * skew at twice M2's epoch plus 90
    // degrees. Sine and cosine parts are added separately, because amplitudes and epochs cannot be
    // added directly.
    const double sinSum = 0.2 * std::sin(k4 * kRad) + m2 * skew * std::sin((2 * k2 + 90) * kRad);
    const double cosSum = 0.2 * std::cos(k4 * kRad) + m2 * skew * std::cos((2 * k2 + 90) * kRad);
    expectAmplitude(f, 1, m2);
    expectEpoch(f, 1, k2);
    expectAmplitude(f, 5, std::hypot(sinSum, cosSum));
    expectEpoch(f, 5, std::atan2(sinSum, cosSum) / kRad);
    expectAmplitude(f, 2, 1.0);
    expectEpoch(f, 2, 130 + kSpeedS2);
    EXPECT_LT(f.amplitude[1], 4.0);
    fs::remove_all(dir);
}

// With M4 and M6 absent the modelled high and low lie at M2 phases 0 and
// 180, their levels cancel, and the half-tide offset is the diurnal term.
double diurnalOffset(double m2, double k1, double o1, double kM2, double kK1, double kO1) {
    // m2 and k1 are divisors and must not be 0. The ratio of O1 to K1 is turned over when it
    // exceeds 1, so it does not matter which of the two is larger. For 2.0, 1.0 and 0.75 with
    // epochs 100, 200 and 190 the sum is 1.75, the ratios are 0.875 and 0.75, the cosine is that
    // of 70 degrees, and the result is about -0.0155.
    const double sumD = k1 + o1, rD = sumD / m2;
    double rO = o1 / k1;
    if (rO > 1) rO = 1 / rO;
    return -0.031 * rD * sumD * (1 - std::exp(-rO / 0.24)) * std::cos((kM2 - kK1 - kO1) * kRad);
}

TEST(ConstantProgramDifferences, RangeRatioHalvesEveryAmplitudeAndConvertsTheMeanTideLevel) {
    auto dir = makeTempDir("tc-ratio");
    const std::vector<RefConstituent> ref = {
        {1, 4.0, 100.0}, {2, 1.0, 130.0}, {4, 2.0, 200.0}, {6, 1.5, 190.0}, {3, 0.8, 80.0}};
    writeFile(dir / "REF.TID", referenceFile("REFERENCE", 0, 5.0, ref));
    // A reference range of 0 is refused and asked again.
    auto r = runSelko(dir, differencesKeys("0:00", "0:00", "Y\r3.0\r3.0\r0\r6.0\r"), kTrace);
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.screen.find("A REFERENCE RANGE OF 0 CANNOT BE USED - RETYPE\n"
                            "SPRING OR DIURNAL RANGE AT REFERENCE   STATION = ?"),
              std::string::npos);
    WrittenStation f = readStationFile(dir / "SUB.TID");
    ASSERT_EQ(f.lines.size(), 42u);
    for (const auto& c : ref) {
        expectAmplitude(f, c.index, c.amplitude / 2);
        expectEpoch(f, c.index, c.epoch);
    }
    // The offset is computed from the converted amplitudes, half of the reference's, and taken off
    // the typed mean tide level: 3.0 + 0.0155 gives about 3.016 in the file.
    EXPECT_NEAR(f.Z0, 3.0 - diurnalOffset(2.0, 1.0, 0.75, 100, 200, 190), 0.0005 + 1e-9);
    EXPECT_GT(std::fabs(f.Z0 - 3.0), 0.01);  // the offset matters here
    fs::remove_all(dir);
}

TEST(ConstantProgramDifferences, MeanTideLevelIsKeptWhenM2OrK1Is0) {
    // Constituent 1 is M2 and 4 is K1, the two amplitudes that the offset formula divides by.
    for (int missing : {1, 4}) {
        auto dir = makeTempDir("tc-mtl0");
        std::vector<RefConstituent> ref = {{1, 4.0, 100.0}, {2, 1.0, 130.0}, {4, 2.0, 200.0}, {6, 1.5, 190.0}};
        for (auto& c : ref)
            if (c.index == missing) c.amplitude = 0;
        writeFile(dir / "REF.TID", referenceFile("REFERENCE", 0, 5.0, ref));
        // The final blank answers the PRESS ANY KEY that follows the message. The second number,
        // 2.5, is the mean tide level that must reach the file unchanged as Z0.
        auto r = runSelko(dir, differencesKeys("0:00", "0:00", "Y\r3.0\r2.5\r6.0\r") + " ", kTrace);
        ASSERT_EQ(r.status, 0);
        const std::string message = missing == 1
                                        ? "AN M2 AMPLITUDE OF 0 CANNOT BE USED - Z0 LEFT AT THE MEAN TIDE LEVEL"
                                        : "A K1 AMPLITUDE OF 0 CANNOT BE USED - Z0 LEFT AT THE MEAN TIDE LEVEL";
        EXPECT_NE(r.screen.find(message + "\nPRESS ANY KEY TO CONTINUE"), std::string::npos);
        WrittenStation f = readStationFile(dir / "SUB.TID");
        ASSERT_EQ(f.lines.size(), 42u);
        EXPECT_EQ(f.lines[2], " 2.500   0");
        fs::remove_all(dir);
    }
}

TEST(ConstantProgramDifferences, HydraulicCurrentReference) {
    auto dir = makeTempDir("tc-dcur");
    writeFile(dir / "REF.CUR", referenceFile("REFERENCE", 2, 0.1, {{1, 1.0, 100.0}, {4, 0.4, 200.0}}, 10, 190));
    // Reference speeds summing to 0 are refused and asked again.
    const std::string keys = kToMenuH + "SUB\r" + "SUB\r" + "D\r" + " " + "REF.CUR\r" + "0:00\r" + "0:00\r" + "2.0\r" +
                             "45\r" + "1.0\r" + "225\r" + "1.0\r" + "-1.0\r" + "1.0\r" + "1.0\r";
    auto r = runSelko(dir, keys, kTrace);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.screen.find("ARE HEIGHT DIFFERENCES GIVEN AS A RATIO"), std::string::npos);
    EXPECT_NE(r.screen.find("SPEED   OF AVERAGE MAXIMUM EBB   (KNOTS) = ? -1.0\n"
                            "REFERENCE SPEEDS THAT SUM TO 0 CANNOT BE USED - RETYPE\n"
                            "SPEED   OF AVERAGE MAXIMUM FLOOD (KNOTS) = ?"),
              std::string::npos);
    // The differences dialogue has no tide or current question: the kind, and with it the
    // extension, comes from the reference station.
    EXPECT_FALSE(fs::exists(dir / "SUB.TID"));
    WrittenStation f = readStationFile(dir / "SUB.CUR");
    ASSERT_EQ(f.lines.size(), 42u);
    EXPECT_EQ(f.lines[1], " 45            225 ");
    EXPECT_EQ(f.lines[2], " 0.500   2");  // (2.0 - 1.0) / 2
    // (2.0 + 1.0) / (1.0 + 1.0) = 1.5, squared: 2.25.
    EXPECT_EQ(f.lines[3], " 2.250    100.0");
    // K1 is scaled by the same squared ratio, 0.4 * 2.25 = 0.9. The epochs stay as they were
    // because both time differences are 0.
    EXPECT_EQ(f.lines[6], " 0.900    200.0");
    EXPECT_EQ(f.lines[40], stationLine("SUB", "SUB.CUR"));
    fs::remove_all(dir);
}

TEST(ConstantProgramDifferences, QuitAtTheReferencePromptUsesTheCurrentStation) {
    auto dir = makeTempDir("tc-dq");
    writeFile(dir / "REF.TID", referenceFile("REFERENCE", 0, 5.0, kReference));
    // Menu E makes REF.TID the current station first; the q at the reference prompt then takes it
    // without a file name being typed.
    auto r = runSelko(dir, kPassTitle + " " + "E\r" + "REF.TID\r" + "H\r" + "SUB\r" + "SUB\r" + "D\r" + " " + "q\r" +
                               "0:00\r" + "0:00\r" + "N\r" + "1\r" + "1\r");
    ASSERT_EQ(r.status, 0);
    WrittenStation f = readStationFile(dir / "SUB.TID");
    ASSERT_EQ(f.lines.size(), 42u);
    // Equal height differences of 1 raise Z0 by their mean, 5 + 1 = 6, and leave A(M2) alone,
    // because half of their difference is 0.
    EXPECT_EQ(f.lines[2], " 6.000   0");
    EXPECT_EQ(f.lines[3], " 4.000    100.0");
    fs::remove_all(dir);
}

TEST(ConstantProgramDifferences, OverflowingValuesAreNeverWritten) {
    auto dir = makeTempDir("tc-inf");
    std::string ref = referenceFile("REFERENCE", 1, 0.0, {{1, 1.0, 100.0}});
    // The amplitude is put in as text, so that it arrives through the normal reading of the file.
    // The speeds give a ratio of 1E10 / 1E-10 = 1E20, and 1E300 * 1E20 is beyond the largest
    // double, about 1.8E308.
    ref.replace(ref.find(" 1.000    100.0"), 15, "1E300    100.0");
    writeFile(dir / "REF.CUR", ref);
    const std::string keys = kToMenuH + "SUB\r" + "SUB\r" + "D\r" + " " + "REF.CUR\r" + "0:00\r" + "0:00\r" + "1E10\r" +
                             "0\r" + "0\r" + "0\r" + "1E-10\r" + "0\r";
    auto r = runSelko(dir, keys);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.screen.find("ERROR #"), std::string::npos);
    // The failure has to come before either file is touched: a list entry without its data file
    // would be as wrong as a file with an infinite value.
    EXPECT_FALSE(fs::exists(dir / "SUB.CUR"));
    EXPECT_FALSE(fs::exists(dir / "STALIST.T&C"));
    fs::remove_all(dir);
}

TEST(ConstantProgramDifferences, TimeDifferencesTooFarApartAreAskedAgain) {
    auto dir = makeTempDir("tc-spread");
    writeFile(dir / "REF.TID", referenceFile("REFERENCE", 0, 5.0, kReference));
    // The first pair is 3:00 apart. Both time differences are asked again, so the rest begins with
    // a new pair before the ratio answer and the two heights.
    auto r = runSelko(dir, differencesKeys("+3:00", "+0:00", "+0:10\r-0:10\rN\r0\r0\r"), kTrace);
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.screen.find("TIME DIFFERENCE FOR LOW/EBB    (±H:MM) = ? +0:00\n"
                            "HIGH AND LOW TIME DIFFERENCES MORE THAN 2:30 APART CANNOT BE CONVERTED - RETYPE\n\n"
                            "TIME DIFFERENCE FOR HIGH/FLOOD (±H:MM) = ?"),
              std::string::npos);
    WrittenStation f = readStationFile(dir / "SUB.TID");
    ASSERT_EQ(f.lines.size(), 42u);
    EXPECT_EQ(f.lines[2], " 5.000   0");
    // The upper and lower limits together show that the small spread was applied: half of 0:20 is
    // 1/6 hour, which gives an M2 amplitude of about 3.986.
    EXPECT_LT(f.amplitude[1], 4.0);  // the second answer, 0:20 apart, was converted
    EXPECT_GT(f.amplitude[1], 3.9);
    fs::remove_all(dir);
}

// The conversion alone, as menu H and the importer call it.
class DifferencesConversion : public ::testing::Test {
protected:
    // Sets up the reference in memory, with no file or dialogue. Speeds are in radians per hour
    // here, and only those of M2, S2 and M4 are set; the others stay 0, so a test of this fixture
    // should not expect time differences to shift the other epochs.
    void SetUp() override {
        reference_.KTIDTYP = 0;
        reference_.Z0 = 5.0;
        for (const auto& c : kReference) {
            reference_.stationAmplitude[c.index] = c.amplitude;
            reference_.stationEpoch[c.index] = c.epoch;
        }
        speed_[1] = kSpeedM2 * kRad;
        speed_[2] = kSpeedS2 * kRad;
        speed_[5] = kSpeedM4 * kRad;
    }
    Station reference_;
    ConstituentArray speed_{};
};

TEST_F(DifferencesConversion, HighAndLowMoreThan230ApartAreRefused) {
    // Times are in hours. Exactly 2.5 apart is still accepted, in either direction, and one minute
    // more is refused; 2.5 has an exact binary value, so the limit is sharp. Only the spread
    // counts: 6.2 for both is accepted, while -4/3 and 4/3 are 2:40 apart. A NaN must be refused
    // too, which a plain greater-than test would let through.
    struct Case {
        double high, low;
        bool refused;
    } cases[] = {{2.5, 0, false},           {0, -2.5, false},  {2.5 + 1 / 60.0, 0, true},
                 {-4.0 / 3, 4.0 / 3, true}, {6.2, 6.2, false}, {std::nan(""), 0, true}};
    for (const auto& c : cases) {
        // convertDifferences changes the station it is given, so each case starts from a fresh
        // copy and the fixture's reference remains available for comparison.
        Station st = reference_;
        Differences d;
        d.highTimeDifference = c.high;
        d.lowTimeDifference = c.low;
        const DifferencesOutcome out = convertDifferences(st, speed_, d);
        EXPECT_EQ(!out.refusal.empty(), c.refused) << c.high << " " << c.low;
        if (c.refused) {
            EXPECT_EQ(st.stationAmplitude, reference_.stationAmplitude);  // untouched
        } else {
            EXPECT_GT(st.stationAmplitude[1], 0) << c.high << " " << c.low;
        }
    }
}

TEST_F(DifferencesConversion, NegativeAmplitudeIsRefused) {
    Station st = reference_;
    Differences d;
    d.highHeightDifference = -5;
    d.lowHeightDifference = 5;  // A(M2) 4 + (-5 - 5) / 2 = -1
    const DifferencesOutcome out = convertDifferences(st, speed_, d);
    EXPECT_EQ(out.refusal, "THE DIFFERENCES GIVE A NEGATIVE AMPLITUDE");
    EXPECT_EQ(st.Z0, 5.0);
}

TEST_F(DifferencesConversion, KnownReferenceMeanTideLevelGivesZ0Directly) {
    Station st = reference_;
    Differences d;
    d.ratio = true;
    d.subordinateRange = 3.0;
    d.referenceRange = 6.0;
    d.subordinateMeanTideLevel = 3.0;
    d.referenceMeanTideLevel = 5.2;
    const DifferencesOutcome out = convertDifferences(st, speed_, d);
    ASSERT_EQ(out.refusal, "");
    // Z0 = MTL_sub - s/r (MTL_ref - Z0_ref) = 3.0 - 0.5 * 0.2.
    EXPECT_NEAR(st.Z0, 2.9, 1e-12);
    // All amplitudes take the ratio 3.0 / 6.0 = 0.5. The tolerance can be this small because the
    // values do not pass through a file with three decimals.
    EXPECT_NEAR(st.stationAmplitude[1], 2.0, 1e-12);
    EXPECT_NEAR(st.stationAmplitude[4], 0.25, 1e-12);
}

// ---------------------------------------------------------------------------
// A new station predicts the same before and after it is loaded from its file.

const std::string kGivenTimes =
    "F\r2026/12/13\r2026/12/20\r"
    "D\rY\r"
    "2026/12/15/06:30.00\r2026/12/17/18:05\r2026/12/19\rQ\r";

// Keeps only the prediction lines of the printed text and drops the rest, so that headings cannot
// affect the comparison. getline removes only the LF; a CR before it would stay in both lists
// alike.
std::vector<std::string> givenTimeLines(const fs::path& printed) {
    std::vector<std::string> lines;
    std::istringstream in(readFile(printed));
    for (std::string l; std::getline(in, l);)
        if (l.rfind("DATE/TIME = ", 0) == 0) lines.push_back(l);
    return lines;
}

// Runs the same predictions twice: right after the station is created, from the values in memory,
// and in a second run after loading its file. The creation keys have to end back at the menu,
// because the print and prediction keys follow directly.
void expectSamePredictionsAfterReload(const fs::path& dir, const std::string& creation, const std::string& file) {
    auto first = runSelko(dir, creation + "J\rF\rBEFORE.TXT\r" + kGivenTimes);
    ASSERT_EQ(first.status, 0);
    ASSERT_TRUE(fs::exists(dir / file));
    // Menu E without a station list asks for the name at once.
    fs::remove(dir / "STALIST.T&C");
    auto second = runSelko(dir, kPassTitle + " " + "E\r" + file + "\r" + "J\rF\rAFTER.TXT\r" + kGivenTimes);
    ASSERT_EQ(second.status, 0);
    // After loading, the menu shows the 77 characters between the quotes. Straight after creation,
    // the other tests find the line with its quotes.
    EXPECT_EQ(second.rows()[3], onScreen(readStationFile(dir / file).lines[40].substr(1, 77)));
    const auto before = givenTimeLines(dir / "BEFORE.TXT");
    const auto after = givenTimeLines(dir / "AFTER.TXT");
    // One line for each of the three times in kGivenTimes. Without the count, two empty lists
    // would compare as equal.
    ASSERT_EQ(before.size(), 3u);
    EXPECT_EQ(before, after);
    for (const auto& l : before) EXPECT_GT(l.size(), 40u) << l;  // a value, a rate, an acceleration
}

TEST(ConstantProgramMenuReload, TypedTideStationThroughMenuD) {
    auto dir = makeTempDir("tc-menud");
    const std::string creation =
        kToMenuH + "MENU D\r" + "MD\r" + "H\r" + "T\r" + "E\r" + "0.7\r" +
        constantKeys({{1, {"1.234", "-10"}}, {2, {"0.456", "725"}}, {4, {"0.321", "123.4"}}, {6, {"0.222", "360"}}}) +
        "N\r";
    expectSamePredictionsAfterReload(dir, creation, "MD.TID");
    fs::remove_all(dir);
}

TEST(ConstantProgramMenuReload, HydraulicCurrentFromDifferencesThroughMenuD) {
    auto dir = makeTempDir("tc-menud2");
    writeFile(dir / "REF.CUR", referenceFile("REFERENCE", 2, 0.1, {{1, 1.0, 100.0}, {4, 0.4, 200.0}}, 10, 190));
    // Takes the same reference and speeds as the hydraulic difference test, without the refused
    // answer, so the station in memory is the result of a conversion and not of typed constants.
    const std::string creation = kToMenuH + "SUB\r" + "SUB\r" + "D\r" + " " + "REF.CUR\r" + "0:00\r" + "0:00\r" +
                                 "2.0\r" + "45\r" + "1.0\r" + "225\r" + "1.0\r" + "1.0\r";
    expectSamePredictionsAfterReload(dir, creation, "SUB.CUR");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace selko::test
