// The command line's help, version and the refusals that say why, through
// the real binary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "driver.h"

namespace selko::test {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string out, err;
};

Outcome selko(const std::string& args) {
    const fs::path io = makeTempDir("cli");
    const std::string cmd = "cd '" SELKO_CATALOGUE_DIR "' && '" SELKO_BINARY "' " + args + " > '" +
                            (io / "out").string() + "' 2> '" + (io / "err").string() + "'";
    const int rc = std::system(cmd.c_str());
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, readFile(io / "out"), readFile(io / "err")};
}

TEST(CommandLine, HelpAnywhereAndTheVersion) {
    const struct {
        const char* args;
        const char* firstLine;
    } kHelp[] = {
        {"--help", "usage: selko [--dir DIR]"},
        {"help", "usage: selko [--dir DIR]"},
        {"help predict", "usage: selko predict STATION|--all"},
        {"predict seattle --from 2026-12-14 --help", "usage: selko predict STATION|--all"},
        {"help stations", "usage: selko stations TEXT"},
        {"help import-neaps", "usage: selko import-neaps [DIR]"},
        {"help graph", "usage: selko graph STATION"},
        {"--version", "selko 2.0.0"},
    };
    for (const auto& h : kHelp) {
        const Outcome r = selko(h.args);
        EXPECT_EQ(r.status, 0) << h.args << "\n" << r.err;
        EXPECT_EQ(r.out.rfind(h.firstLine, 0), 0u) << h.args << "\n" << r.out;
    }
    const Outcome unknown = selko("help moon");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("no command named 'moon'"), std::string::npos) << unknown.err;
}

// --at prints the times asked for, and no interval around them.
TEST(CommandLine, ValuesAtTimesShowNoIntervalNobodyAskedFor) {
    const Outcome r = selko("predict seattle --at '2026-12-14 10:00' '2026-12-15 10:00'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find(" to 20"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nat the times given, times in local time (America/Los_Angeles), heights in m\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("2026-12-15 Tu 10:00 PST"), std::string::npos) << r.out;
}

TEST(CommandLine, APictureOfEveryStationIsRefusedWithTheReason) {
    const Outcome r = selko("predict --all --format png -o x.png");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("a picture shows one station"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(fs::path(SELKO_CATALOGUE_DIR) / "x.png"));
}

// Started in a folder without stations, the dialogue keeps its screens and
// says, after it ends, how to get stations.
TEST(CommandLine, TheDialogueWithoutStationsSaysHowToGetThem) {
    const fs::path dir = makeTempDir("cli-empty");
    const fs::path io = makeTempDir("cli-io");
    writeFile(io / "keys", "  Q\r");
    const std::string cmd = "cd '" + dir.string() + "' && '" SELKO_BINARY "' --headless --today 2026-12-13 < '" +
                            (io / "keys").string() + "' > '" + (io / "out").string() + "' 2> '" +
                            (io / "err").string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(readFile(io / "out").find("selko init"), std::string::npos) << "the screens say nothing new";
    EXPECT_NE(readFile(io / "err").find("selko init DIR"), std::string::npos) << readFile(io / "err");
    // Where there are stations, nothing more is said.
    const std::string here = "cd '" SELKO_CATALOGUE_DIR "' && '" SELKO_BINARY "' --headless --today 2026-12-13 < '" +
                             (io / "keys").string() + "' > /dev/null 2> '" + (io / "err").string() + "'";
    ASSERT_EQ(std::system(here.c_str()), 0);
    EXPECT_EQ(readFile(io / "err"), "");
}

// With --dir, the paths typed on the line name files where the user
// stands, as with any program: the picture is written here, the constants
// and the database are read from here; the stations are DIR's.
TEST(CommandLine, RelativePathsAreWhereTheUserStands) {
    const fs::path here = makeTempDir("cli-here");
    fs::create_directory(here / "stations");
    for (const auto& e : fs::directory_iterator(fs::path(SELKO_SOURCE_DIR) / "stations"))
        fs::copy_file(e.path(), here / "stations" / e.path().filename());
    fs::copy(fs::path(SELKO_SOURCE_DIR) / "tests/data/noaa/8410140", here / "eastport");
    fs::copy(fs::path(SELKO_SOURCE_DIR) / "tests/data/neaps-fake", here / "neaps", fs::copy_options::recursive);
    const auto run = [&](const std::string& args) {
        const std::string cmd =
            "cd '" + here.string() + "' && '" SELKO_BINARY "' --dir stations " + args + " > out 2> err";
        const int rc = std::system(cmd.c_str());
        return std::pair{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, readFile(here / "err")};
    };
    const struct {
        const char* args;
        const char* madeHere;        // written where the user stands
        const char* madeInStations;  // written in DIR
    } kCases[] = {
        {"graph 9414290.TID --format svg -o pic.svg", "pic.svg", nullptr},
        {"predict 9414290 --format svg -o sub/../pic2.svg", "pic2.svg", nullptr},
        {"import-noaa eastport --force", nullptr, "8410140.TID"},
        {"import-neaps neaps", nullptr, "PORTA.TID"},
    };
    fs::create_directory(here / "sub");
    for (const auto& c : kCases) {
        const auto [status, err] = run(c.args);
        EXPECT_EQ(status, 0) << c.args << "\n" << err;
        if (c.madeHere) {
            EXPECT_TRUE(fs::exists(here / c.madeHere)) << c.args;
            EXPECT_FALSE(fs::exists(here / "stations" / c.madeHere)) << c.args;
        }
        if (c.madeInStations) {
            EXPECT_TRUE(fs::exists(here / "stations" / c.madeInStations)) << c.args;
        }
    }
    fs::remove_all(here);
}

// Every example of the README that runs the program built (indented lines
// with build/selko, continuation lines joined) runs as written, from the top
// of a copy of the repository's station folders, and succeeds. Left out:
// placeholders ("/path/to"), and the dialogue on a terminal (a line that
// ends with the program's name).
TEST(CommandLine, TheReadmeExamplesRunAsWritten) {
    std::vector<std::string> commands;
    {
        std::istringstream readme(readFile(fs::path(SELKO_SOURCE_DIR) / "README.md"));
        std::string command;
        for (std::string line; std::getline(readme, line);) {
            if (line.rfind("    ", 0) != 0) continue;
            command += line.substr(4);
            if (!command.empty() && command.back() == '\\') {
                command.pop_back();
                continue;
            }
            static const std::regex program(R"(build/selko( |$))");
            if (std::regex_search(command, program) && command.find("/path/to") == std::string::npos &&
                command.substr(command.size() - std::min<size_t>(command.size(), 11)) != "build/selko")
                commands.push_back(command);
            command.clear();
        }
    }
    ASSERT_GE(commands.size(), 6u) << "the README's examples were not found";
    const fs::path root = makeTempDir("readme");
    fs::copy(fs::path(SELKO_SOURCE_DIR) / "stations", root / "stations");
    fs::create_directories(root / "tests/data");
    fs::copy(fs::path(SELKO_SOURCE_DIR) / "tests/data/currents", root / "tests/data/currents");
    fs::create_directory(root / "docs");
    fs::create_directory_symlink(fs::path(SELKO_BINARY).parent_path(), root / "build");
    for (const std::string& c : commands) {
        const std::string cmd = "cd '" + root.string() + "' && bash -o pipefail -c '" +
                                [&] {
                                    std::string q;
                                    for (char ch : c) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
                                    return q;
                                }() +
                                "' < /dev/null > '" + (root / "out").string() + "' 2> '" + (root / "err").string() +
                                "'";
        const int rc = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << c << "\n" << readFile(root / "err");
    }
    EXPECT_FALSE(readFile(root / "boston-week.csv").empty());
    EXPECT_NE(readFile(root / "boston-january.ics").find("BEGIN:VEVENT"), std::string::npos);
    EXPECT_TRUE(fs::exists(root / "docs/graph-9414290-2026-08-15.png"));
    fs::remove_all(root);
}

}  // namespace
}  // namespace selko::test
