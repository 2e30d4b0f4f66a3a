// The writing conventions shared by the screen, the printed output and the
// file writers, and the console model itself.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/platform.h"

using namespace selko;

TEST(Conventions, FreeFormNumbers) {
    struct Case {
        double v;
        int digits;
        const char* text;
    } cases[] = {
        {0.5, 16, " .5 "},
        {-0.25, 16, "-.25 "},
        {12, 16, " 12 "},
        {-2, 16, "-2 "},
        {0, 16, " 0 "},
        {1e20, 16, " 1E+20 "},
        {1e16, 16, " 1E+16 "},
        {1e15, 16, " 1000000000000000 "},
        {123.456, 16, " 123.456 "},
        {0.001, 16, " .001 "},
        {-1.5e-17, 16, "-1.5E-17 "},
        {0.1 + 0.2, 16, " .3 "},
        {0.1 + 0.2, 17, " .30000000000000004 "},
        {28.984104252, 16, " 28.984104252 "},
        {225, 16, " 225 "},
    };
    for (const auto& c : cases) EXPECT_EQ(freeFormNumber(c.v, c.digits), c.text) << c.v;
    EXPECT_EQ(numberText(45), " 45");
    EXPECT_EQ(numberText(-12.5), "-12.5");
}

TEST(Conventions, PictureFormats) {
    struct Case {
        const char* format;
        double v;
        const char* text;
    } cases[] = {
        {"##.###", 0.5, " 0.500"},
        {"##.###", -0.5, "-0.500"},
        {"##.###", 100, "%100.000"},
        {"##.###", -10, "%-10.000"},
        {"##.###", 12.3456, "12.346"},
        {"####.#", 0.25, "   0.3"},  // an exact tie goes away from zero
        {"####.#", -0.25, "  -0.3"},
        {"####.#", 7.46, "   7.5"},
        {"####.#", -0.4, "  -0.4"},
        {"####.#", -8.46, "  -8.5"},
        {"###.##", 7.46, "  7.46"},
        {"####.#", 359.96, " 360.0"},
        {"#", 0, "0"},
        {"#", 2, "2"},
        {"#", 12, "%12"},
        {"####", -1234.5, "%-1235"},
        {"## HRS   ", 5, " 5 HRS   "},
        {"     ##########.##", 2451544.5, "        2451544.50"},
        {"  -  TIME INTERVAL ##.## HOURS STARTING AT ", 1, "  -  TIME INTERVAL  1.00 HOURS STARTING AT "},
        {"    ###.#######", 28.984104252, "     28.9841043"},
        {".##", 0.5, ".50"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatUsing(c.format, {c.v}), c.text) << c.format << " " << c.v;
}

TEST(Conventions, TextFieldsAndSeveralValues) {
    EXPECT_EQ(formatUsing("\\    \\", {std::string_view("M2")}), "M2    ");
    EXPECT_EQ(formatUsing("      \\    \\", {std::string_view("Lmbda2x")}), "      Lmbda2");
    EXPECT_EQ(formatUsing("\\\\", {std::string_view("7")}), "7 ");
    EXPECT_EQ(formatUsing("AT FLOOD(+) = ###, AT EBB(-) = ###", {45.0, 225.0}), "AT FLOOD(+) =  45, AT EBB(-) = 225");
    // literal text after the last field is written; a field without a value stops the format
    EXPECT_EQ(formatUsing("## A ## B", {1.0}), " 1 A ");
}

TEST(Conventions, NumberSyntax) {
    EXPECT_EQ(parseBasicNumber(".5"), 0.5);
    EXPECT_EQ(parseBasicNumber(" -1.25E+2 "), -125.0);
    EXPECT_EQ(parseBasicNumber("3D-1"), 0.3);
    EXPECT_EQ(parseBasicNumber("+7"), 7.0);
    for (const char* bad : {"", "abc", "1.2.3", "1E", "--1", "nan", "inf", "1E+999", "12x"})
        EXPECT_FALSE(parseBasicNumber(bad).has_value()) << bad;
}

TEST(Conventions, PrintZonesColumnsAndControlBytes) {
    StringOut file;  // a file has no line width
    file.write("abc");
    file.zone();
    EXPECT_EQ(file.column(), 15);
    file.write(std::string(60, 'x'));
    file.zone();  // no width: never ends the line
    EXPECT_EQ(file.column(), 85);
    file.write("\n\r");  // line feed and carriage return written as data count as columns
    EXPECT_EQ(file.column(), 87);
    file.lineEnd();
    file.tab(10);
    EXPECT_EQ(file.column(), 10);
    file.tab(5);  // already past column 5: the line ends first
    EXPECT_EQ(file.text(), "abc" + std::string(11, ' ') + std::string(60, 'x') + std::string(10, ' ') + "\n\r\r\n" +
                               std::string(9, ' ') + "\r\n    ");

    Screen s;
    struct Case {
        int startColumn;
        bool endsLine;
        int column;
    } zones[] = {{1, false, 15}, {43, false, 57}, {44, false, 57}, {57, true, 1}, {61, true, 1}};
    for (const auto& z : zones) {
        s.cls();
        s.locate(5, z.startColumn);
        s.zone();
        EXPECT_EQ(s.row(), z.endsLine ? 6 : 5) << z.startColumn;
        EXPECT_EQ(s.column(), z.column) << z.startColumn;
    }
    s.cls();
    s.spaces(85);  // n blanks modulo the line width
    EXPECT_EQ(s.column(), 6);
}

TEST(ConsoleModel, ClearScrollWrapAndReadBack) {
    Screen s;
    s.locate(25, 3);
    s.write("KEY LINE");
    s.cls();
    EXPECT_EQ(s.row(), 1);
    EXPECT_EQ(s.column(), 1);
    EXPECT_EQ(s.charAt(25, 3), 'K');  // clearing leaves row 25 alone
    for (int i = 1; i <= 30; ++i) s.writeLine("line " + std::to_string(i));
    // 30 line ends from row 1: rows 1-24 scrolled seven times, row 25 untouched
    EXPECT_EQ(s.rowBytes(1).substr(0, 7), "line 8 ");
    EXPECT_EQ(s.rowBytes(23).substr(0, 7), "line 30");
    EXPECT_EQ(s.rowBytes(24), std::string(80, ' '));
    EXPECT_EQ(s.rowBytes(25).substr(0, 10), "  KEY LINE");
    EXPECT_EQ(s.row(), 24);

    s.cls();
    s.write(std::string(80, '-'));  // a full line keeps the cursor on it
    EXPECT_EQ(s.row(), 1);
    s.lineEnd();
    EXPECT_EQ(s.row(), 2);  // no empty row after an exact 80-column line
    s.write(std::string(81, '='));
    EXPECT_EQ(s.row(), 3);
    EXPECT_EQ(s.column(), 2);
    EXPECT_EQ(s.charAt(3, 1), '=');
    s.locate(10, 40);
    s.write("\xF8\xB3");
    EXPECT_EQ(s.charAt(10, 40), 0xF8);
    EXPECT_EQ(s.charAt(10, 41), 0xB3);
    EXPECT_NE(s.snapshotUtf8().find("\xC2\xB0\xE2\x94\x82"), std::string::npos);  // °│
}

TEST(ConsoleModel, CodePage437) {
    EXPECT_EQ(cp437ToUtf8("\xF8\xF1\xDB\xC9"), "\xC2\xB0\xC2\xB1\xE2\x96\x88\xE2\x95\x94");  // °±█╔
    EXPECT_EQ(unicodeToCp437(0x00B0), 0xF8);
    EXPECT_EQ(unicodeToCp437(0x00B1), 0xF1);
    EXPECT_EQ(unicodeToCp437(U'A'), 'A');
    EXPECT_EQ(unicodeToCp437(0x20AC), -1);  // the euro sign has no place
}

// The printed copy's buffer hands over every character once and in order:
// runs that end exactly at the buffer's end, cross it, or are longer than
// the buffer several times over, between line ends.
TEST(ConsoleModel, PrintedOutputKeepsEveryCharacterAcrossItsBuffer) {
    const auto path = std::filesystem::temp_directory_path() / ("selko-printed-" + std::to_string(::getpid()) + ".txt");
    std::filesystem::remove(path);
    PrintedOutput printed;
    printed.open(path.string());
    std::string expected;
    unsigned char next = 0;
    auto run = [&](size_t n) {
        std::string s(n, ' ');
        for (char& c : s) c = static_cast<char>('A' + next++ % 26);
        printed.write(s);
        expected += s;
    };
    run(65536 - 7);
    run(7);  // fills the buffer to its last place
    run(3);
    printed.lineEnd();
    expected += "\r\n";
    run(65536 * 3 + 5);  // three buffers and more in one run
    for (int i = 0; i < 3000; ++i) {
        run(static_cast<size_t>(i % 97));
        printed.lineEnd();
        expected += "\r\n";
    }
    printed.close();
    std::ifstream in(path, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);
}
