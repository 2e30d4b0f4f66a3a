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

// Runs the built program through the shell, as a user would, and checks its exit status, its
// standard output and its error output. Most tests hand a line of arguments to selko(), which
// starts the program in the catalogue folder and returns what came of it as an Outcome. Tests that
// need another folder, typed keys or whole shell lines build their commands themselves. Status 0
// stands for success and 2 for a refused command line; -1 means that no normal exit took place.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// args goes into the shell line unquoted, so the shell splits it into words; a caller must quote a
// value that holds a blank, as the --at test does. The captured streams go to a temporary folder,
// which keeps them out of the catalogue folder the program runs in.
Outcome selko(const std::string& args) {
    const fs::path io = makeTempDir("cli");
    const std::string cmd = "cd '" SELKO_CATALOGUE_DIR "' && '" SELKO_BINARY "' " + args + " > '" +
                            (io / "out").string() + "' 2> '" + (io / "err").string() + "'";
    const int rc = std::system(cmd.c_str());
    // std::system returns a wait status, not the exit code, so it has to be unpacked. The -1 for
    // an abnormal end fails a check for 0 as well as one for 2.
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
    // rfind with position 0 tries only the start of the output, so this is a prefix test: the
    // synopsis may go on after the words in the table, but nothing may come before it.
    for (const auto& h : kHelp) {
        const Outcome r = selko(h.args);
        EXPECT_EQ(r.status, 0) << h.args << "\n" << r.err;
        EXPECT_EQ(r.out.rfind(h.firstLine, 0), 0u) << h.args << "\n" << r.out;
    }
    // Asking for help on a verb that does not exist is itself a wrong command line: status 2, with
    // the reason on the error output.
    const Outcome unknown = selko("help moon");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("no command named 'moon'"), std::string::npos) << unknown.err;
}

// Every verb: --help anywhere on its line is its help, the same as `selko
// help VERB`, listing its options; nothing runs.
TEST(CommandLine, EveryVerbsHelpAnywhereOnItsLine) {
    // The help option stands at the end, in the middle or right after the verb, and once as -h.
    // Some lines also name a folder or file made up for the test; status 0 and an empty error
    // output show that help is answered without complaint about them.
    const struct {
        const char* verb;
        const char* line;    // with --help somewhere
        const char* option;  // one of the verb's options, in its help
    } kCases[] = {
        {"predict", "predict seattle --help --from 2026-12-14", "--every MINUTES"},
        {"graph", "graph 9414290 --from 2026-12-14 --help -o x.png", "--width W"},
        {"stations", "stations --near 47,-122 --help", "--count N"},
        {"serve", "serve --port 0 --help", "--threads N"},
        {"init", "init no-such-folder --help", "--force"},
        {"import-noaa", "import-noaa no-such-folder --help --force", "--datum NAME"},
        {"import-tcd", "import-tcd --help no-such.tcd", "--name TEXT"},
        {"import-neaps", "import-neaps --kind tide -h", "--commercial-only"},
    };
    for (const auto& c : kCases) {
        const Outcome anywhere = selko(c.line);
        const Outcome help = selko(std::string("help ") + c.verb);
        const Outcome own = selko(std::string(c.verb) + " --help");
        EXPECT_EQ(anywhere.status, 0) << c.line << "\n" << anywhere.err;
        EXPECT_EQ(anywhere.err, "") << c.line;
        EXPECT_EQ(anywhere.out.rfind(std::string("usage: selko ") + c.verb, 0), 0u) << c.line << "\n" << anywhere.out;
        EXPECT_NE(anywhere.out.find(c.option), std::string::npos) << c.line << "\n" << anywhere.out;
        // The three ways of asking must give the same text to the byte, so checking the synopsis
        // and the option in one of them covers the others.
        EXPECT_EQ(help.out, anywhere.out) << c.verb;
        EXPECT_EQ(own.out, anywhere.out) << c.verb;
    }
    // The graph line above asks for x.png. A relative path would land in the folder the program
    // was started in, so its absence there shows that no picture was drawn.
    EXPECT_FALSE(fs::exists(fs::path(SELKO_CATALOGUE_DIR) / "x.png"));
    // The program's help lists every verb.
    const Outcome all = selko("--help");
    // The line break and two blanks before the name, and the blank after it, find the verb as an
    // entry of the list and not as a word in some sentence.
    for (const auto& c : kCases)
        EXPECT_NE(all.out.find(std::string("\n  ") + c.verb + " "), std::string::npos) << c.verb;
    EXPECT_EQ(selko("help").out, all.out);
    const Outcome helpOfHelp = selko("help help");
    EXPECT_EQ(helpOfHelp.status, 0) << helpOfHelp.err;
    EXPECT_EQ(helpOfHelp.out.rfind("usage: selko help [VERB]", 0), 0u) << helpOfHelp.out;
}

// A wrong command line in any verb: `selko VERB: what is wrong` first,
// exit 2, nothing on standard output.
TEST(CommandLine, EveryVerbRefusesAnUnknownOptionAndAMissingValueAlike) {
    // The message begins with the verb that refused, or with selko alone where the option comes
    // before any verb. The unexpected word is quoted back whole, so --bogus=1 keeps its value.
    const struct {
        const char* line;
        const char* message;
    } kCases[] = {
        {"predict seattle --bogus", "selko predict: unexpected option '--bogus'"},
        {"predict seattle --from", "selko predict: --from needs a date YYYY-MM-DD"},
        {"predict seattle extra", "selko predict: unexpected argument 'extra'"},
        {"predict seattle --headless", "selko predict: unexpected option '--headless'"},
        {"graph 9414290 --bogus=1", "selko graph: unexpected option '--bogus=1'"},
        {"graph 9414290 --to", "selko graph: --to needs a date YYYY-MM-DD"},
        {"stations boston --bogus", "selko stations: unexpected option '--bogus'"},
        {"stations --near", "selko stations: --near needs LAT,LON"},
        {"serve --bogus", "selko serve: unexpected option '--bogus'"},
        {"serve --port", "selko serve: --port needs a port number"},
        {"init --bogus", "selko init: unexpected option '--bogus'"},
        {"init a b", "selko init: unexpected argument 'b'"},
        {"import-noaa x --bogus", "selko import-noaa: unexpected option '--bogus'"},
        {"import-noaa x --bin", "selko import-noaa: --bin needs a whole number"},
        {"import-tcd --bogus", "selko import-tcd: unexpected option '--bogus'"},
        {"import-tcd --kind", "selko import-tcd: --kind needs tide or current"},
        {"import-tcd --kind fish", "selko import-tcd: --kind: \"fish\" is not tide or current"},
        {"import-neaps --bogus", "selko import-neaps: unexpected option '--bogus'"},
        {"import-neaps --source", "selko import-neaps: --source needs noaa, ticon, chs or kartverket"},
        {"import-neaps --type any", "selko import-neaps: --type: \"any\" is not reference or subordinate"},
        {"predict seattle --dir", "selko predict: --dir needs a folder"},
        {"--bogus", "selko: unexpected option '--bogus'"},
        {"--nodal", "selko: --nodal needs year or interval"},
        // A value the option cannot take: `OPTION: "VALUE" is not ...` in
        // every verb.
        {"stations --near 95,10", "selko stations: --near: \"95,10\" is not LAT,LON in degrees"},
        {"stations --near 47,-122 --count 0", "selko stations: --count: \"0\" is not a whole number from 1"},
        {"serve --port 70000", "selko serve: --port: \"70000\" is not a whole number from 0 to 65535"},
        {"import-noaa x --bin 1001", "selko import-noaa: --bin: \"1001\" is not a whole number from 1 to 1000"},
        {"import-neaps --country USA", "selko import-neaps: --country: \"USA\" is not a two-letter code"},
        {"--nodal decade", "selko: --nodal: \"decade\" is not interval or year"},
    };
    for (const auto& c : kCases) {
        const Outcome r = selko(c.line);
        EXPECT_EQ(r.status, 2) << c.line;
        EXPECT_EQ(r.out, "") << c.line;
        // Only the beginning is compared, so the program may go on after the message, but the
        // reason must come first.
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << c.line << "\n" << r.err;
    }
}

// The options predict and graph share take the same words; a value may
// begin with a minus; --dir goes anywhere.
TEST(CommandLine, SharedOptionsTakeTheSameWordsInEveryVerb) {
    // Fixed dates keep these runs short and independent of the day on which the tests are run.
    const std::string day = " --from 2026-12-14 --to 2026-12-14";
    // The lines mix both ways of giving a value, after a blank and after an equals sign, and go
    // through several words for units and time.
    for (const char* words : {"--units ft --time utc --nodal year", "--units=m --time=standard --nodal=interval",
                              "--units english --time local --sun-moon --kind tide"}) {
        const Outcome text = selko("predict seattle " + std::string(words) + day);
        EXPECT_EQ(text.status, 0) << words << "\n" << text.err;
        // A single minus as the output name sends the picture to standard output, where its
        // opening tag can be looked for without a file.
        const Outcome picture = selko("graph seattle " + std::string(words) + day + " --format svg -o -");
        EXPECT_EQ(picture.status, 0) << words << "\n" << picture.err;
        EXPECT_NE(picture.out.find("<svg"), std::string::npos) << words;
    }
    // A wrong word is refused by both, in the same words after the verb.
    for (const char* words : {"--units cubits", "--time solar", "--nodal yearly", "--kind fish", "--from 2026-02-30"}) {
        // The wrong words come last. For --from 2026-02-30 the line already holds a good --from,
        // and the second must still be refused: February 2026 has 28 days.
        const Outcome text = selko("predict seattle" + day + " " + words);
        const Outcome picture = selko("graph seattle" + day + " " + words + " -o -");
        EXPECT_EQ(text.status, 2) << words;
        EXPECT_EQ(picture.status, 2) << words;
        // Only the first line of the message is taken, since anything after it may differ from
        // verb to verb.
        const std::string said = text.err.substr(0, text.err.find('\n'));
        // This must stop the test on a mismatch: the next check cuts off the first 15 characters,
        // the length of "selko predict: ", and substr throws if the text is shorter than that.
        ASSERT_EQ(said.rfind("selko predict: --", 0), 0u) << said;
        // The rest of predict's message is put behind graph's name, so "selko predict: --units..."
        // must reappear as "selko graph: --units...". The line break at the end makes the whole
        // first line count, not just its beginning.
        EXPECT_EQ(picture.err.rfind("selko graph: " + said.substr(15) + "\n", 0), 0u) << words << "\n"
                                                                                      << said << "\n"
                                                                                      << picture.err;
    }
    // A value such as -0.5 or -33.9,151.2 after a blank must be taken as the option's value and
    // not as another option. The folder given with --dir is the one the program already runs in,
    // so those lines test only where the option may stand: before the station or after other
    // options.
    const struct {
        const char* line;
        const char* shown;
    } kValues[] = {
        {"predict seattle --level -0.5 --from 2026-12-14 --to 2026-12-14", " -0.5"},
        {"stations --near -33.9,151.2 --count 1", " nm "},
        {"predict --dir . seattle --to 2026-12-14 --from=2026-12-14", "SEATTLE"},
        {"stations --near 47.6,-122.3 --dir . --count=1", "SEATTLE"},
    };
    for (const auto& v : kValues) {
        const Outcome r = selko(v.line);
        EXPECT_EQ(r.status, 0) << v.line << "\n" << r.err;
        EXPECT_NE(r.out.find(v.shown), std::string::npos) << v.line << "\n" << r.out;
    }
}

// --at prints the times asked for, and no interval around them.
TEST(CommandLine, ValuesAtTimesShowNoIntervalNobodyAskedFor) {
    // Each time holds a blank, so it is quoted to reach the program as one word; both belong to
    // the same --at.
    const Outcome r = selko("predict seattle --at '2026-12-14 10:00' '2026-12-15 10:00'");
    ASSERT_EQ(r.status, 0) << r.err;
    // An interval in the heading would read "... to 2026-...", which this fragment would catch for
    // any date of this century.
    EXPECT_EQ(r.out.find(" to 20"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nat the times given, times in local time (America/Los_Angeles), heights in m\n"),
              std::string::npos)
        << r.out;
    // The second time is the one looked for, which shows that --at did not stop after its first
    // value. In December Seattle keeps standard time, hence PST.
    EXPECT_NE(r.out.find("2026-12-15 Tu 10:00 PST"), std::string::npos) << r.out;
}

TEST(CommandLine, APictureOfEveryStationIsRefusedWithTheReason) {
    const Outcome r = selko("predict --all --format png -o x.png");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("a picture shows one station"), std::string::npos) << r.err;
    // The refusal must come before the output file is opened, or an empty x.png would be left in
    // the catalogue folder.
    EXPECT_FALSE(fs::exists(fs::path(SELKO_CATALOGUE_DIR) / "x.png"));
}

// Started in a folder without stations, the dialogue keeps its screens and
// says, after it ends, how to get stations.
TEST(CommandLine, TheDialogueWithoutStationsSaysHowToGetThem) {
    // Two folders are needed: the program starts in the first, which has to stay without stations,
    // while the keys and the captured streams are kept in the second.
    const fs::path dir = makeTempDir("cli-empty");
    const fs::path io = makeTempDir("cli-io");
    writeFile(io / "keys", "  Q\r");
    // The keys are fed through standard input, and --today fixes the date, so the dialogue runs
    // without a terminal and does not depend on the clock.
    const std::string cmd = "cd '" + dir.string() + "' && '" SELKO_BINARY "' --headless --today 2026-12-13 < '" +
                            (io / "keys").string() + "' > '" + (io / "out").string() + "' 2> '" +
                            (io / "err").string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // The advice belongs on the error output alone. The first check keeps it off the screens, the
    // second makes sure that it is given.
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
    // The imports write into the station folder, so they work on a copy and the source tree stays
    // as it is.
    const fs::path here = makeTempDir("cli-here");
    fs::create_directory(here / "stations");
    for (const auto& e : fs::directory_iterator(fs::path(SELKO_SOURCE_DIR) / "stations"))
        fs::copy_file(e.path(), here / "stations" / e.path().filename());
    // fs::copy without an option takes the files directly in a folder but not the folders below
    // it; the recursive option on the next line brings those too.
    fs::copy(fs::path(SELKO_SOURCE_DIR) / "tests/data/noaa/8410140", here / "eastport");
    fs::copy(fs::path(SELKO_SOURCE_DIR) / "tests/data/neaps-fake", here / "neaps", fs::copy_options::recursive);
    const auto run = [&](const std::string& args) {
        // The shell goes to the user's folder first, so stations, out and err are all relative to
        // it. The program gets its station folder only through --dir.
        const std::string cmd =
            "cd '" + here.string() + "' && '" SELKO_BINARY "' --dir stations " + args + " > out 2> err";
        const int rc = std::system(cmd.c_str());
        return std::pair{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, readFile(here / "err")};
    };
    // A null pointer means that nothing is checked on that side. The eastport and neaps folders
    // were put beside stations, not in it, so an import that looked for them in DIR would not find
    // them.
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
    // The system follows sub before it goes back up through "..", so sub/../pic2.svg can be opened
    // only if sub exists.
    fs::create_directory(here / "sub");
    for (const auto& c : kCases) {
        const auto [status, err] = run(c.args);
        EXPECT_EQ(status, 0) << c.args << "\n" << err;
        if (c.madeHere) {
            EXPECT_TRUE(fs::exists(here / c.madeHere)) << c.args;
            // Finding the picture here is not enough: this also rules out a second copy written in
            // the station folder.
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
            // A backslash at the end is dropped and the next line is joined directly. The blank
            // before the backslash, or the next line's deeper indent, keeps the words apart.
            if (!command.empty() && command.back() == '\\') {
                command.pop_back();
                continue;
            }
            static const std::regex program(R"(build/selko( |$))");
            // The last test compares the final 11 characters, the length of "build/selko", and so
            // leaves out a line that only starts the dialogue, even if something like a cd comes
            // before it.
            if (std::regex_search(command, program) && command.find("/path/to") == std::string::npos &&
                command.substr(command.size() - std::min<size_t>(command.size(), 11)) != "build/selko")
                commands.push_back(command);
            command.clear();
        }
    }
    // Without this, a change in the README's layout could leave the list empty, and the loop below
    // would pass without running anything.
    ASSERT_GE(commands.size(), 6u) << "the README's examples were not found";
    const fs::path root = makeTempDir("readme");
    fs::copy(fs::path(SELKO_SOURCE_DIR) / "stations", root / "stations");
    fs::create_directories(root / "tests/data");
    fs::copy(fs::path(SELKO_SOURCE_DIR) / "tests/data/currents", root / "tests/data/currents");
    fs::create_directory(root / "docs");
    // The link makes the examples' build/selko lead to the program under test. The docs folder
    // must exist as well, because one example writes its picture there.
    fs::create_directory_symlink(fs::path(SELKO_BINARY).parent_path(), root / "build");
    for (const std::string& c : commands) {
        // With pipefail an example such as "build/selko ... | head" fails when the program fails;
        // otherwise bash would report only the last command's status. Reading from /dev/null keeps
        // an example from waiting for keys.
        const std::string cmd = "cd '" + root.string() + "' && bash -o pipefail -c '" +
                                [&] {
                                    std::string q;
                                    // Inside single quotes a quote cannot be escaped, so each one
                                    // closes the string, adds an escaped quote and opens it again:
                                    // 'key west' passes through the outer shell and reaches bash
                                    // as written.
                                    for (char ch : c) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
                                    return q;
                                }() +
                                "' < /dev/null > '" + (root / "out").string() + "' 2> '" + (root / "err").string() +
                                "'";
        const int rc = std::system(cmd.c_str());
        // EXPECT lets the remaining examples run after a failure. They share one folder, in the
        // README's order, so a later example can use a file that an earlier one wrote.
        EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << c << "\n" << readFile(root / "err");
    }
    // Success alone does not show that an example wrote its file, so the results are looked at
    // too: a table with content, a calendar with at least one event, and the picture.
    EXPECT_FALSE(readFile(root / "boston-week.csv").empty());
    EXPECT_NE(readFile(root / "boston-january.ics").find("BEGIN:VEVENT"), std::string::npos);
    EXPECT_TRUE(fs::exists(root / "docs/graph-9414290-2026-08-15.png"));
    fs::remove_all(root);
}

}  // namespace
}  // namespace selko::test
