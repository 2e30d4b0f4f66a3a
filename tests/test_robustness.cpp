// Nothing lost, nothing falsely reported, nothing that hangs: the places
// where the program refuses input or protects data, each driven through the
// real binary (or the loader itself) with the input that used to do harm.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "SELKOX/selkox.h"
#include "tests/driver.h"

using namespace selko;
using namespace selko::test;
namespace fs = std::filesystem;

namespace {

const std::string kLine =
    "HARBOR, TESTLAND------------------------- 42\xF8"
    "21.3'N 071\xF8"
    "03.1'W--(HARBOR.TID  )";

// Every 41-line layout line of smallTideStation, with line `index` (0-based)
// replaced.
std::string stationWithLine(size_t index, const std::string& text, const std::string& units = "ENGLISH") {
    std::string s = smallTideStation(kLine, units);
    size_t start = 0;
    for (size_t i = 0; i < index; ++i) start = s.find("\r\n", start) + 2;
    const size_t end = s.find("\r\n", start);
    return s.replace(start, end - start, text);
}

// The keys of menu H for a tide station from typed constants: the station
// line as typed into the editor, the data file name, units, Z0 1, M2 2.0 at
// 100 degrees, every other constituent 0, no inference.
std::string menuHKeys(const std::string& typedLine, const std::string& fileName, const std::string& units = "E",
                      const std::string& m2Amplitude = "2") {
    std::string k = "H\r" + typedLine + "\r" + fileName + "\rH\rT\r" + units + "\r1\r" + m2Amplitude + "\r100\r";
    for (int i = 2; i <= 37; ++i) k += "\r";
    return k + "N\r";
}

// The final screen holds the error trap's line with this error number.
bool showsError(const RunResult& r, int number) {
    for (const auto& row : r.rows())
        if (row.rfind("ERROR #", 0) == 0) return row.find(" " + std::to_string(number) + " ") != std::string::npos;
    return false;
}

int loadErrorNumber(const std::string& bytes) {
    try {
        (void)readStationData(bytes, "T.TID");
    } catch (const BasicError& e) {
        return e.number;
    }
    return 0;
}

}  // namespace

TEST(Robustness, LoaderTellsNotANumberFromNotFinite) {
    struct Case {
        const char* token;
        int error;
    } cases[] = {{"1.2.3", 13}, {"5-3", 13},   {"E5", 13}, {"--1", 13}, {"1E", 13},   {"X", 13},
                 {"1E+999", 6}, {"-1D400", 6}, {"NaN", 6}, {"Inf", 6},  {"%-INF", 6}, {"1.5", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(loadErrorNumber(stationWithLine(2, std::string(" ") + c.token + "   100.0")), c.error) << c.token;
}

TEST(Robustness, DefaultStationHoldsTheLineQuotedOnce) {
    // Menu H, then G answered with Q keeps the new station as the current
    // one, and G stores it. Its station line carries its quotes already.
    auto dir = makeTempDir("robust");
    const std::string keys = kPassTitle + " " + menuHKeys("NEW PLACE", "NEWST") + "G\rS" + "Q\r" + "Q\r";
    auto r = runSelko(dir, keys);
    ASSERT_EQ(r.status, 0) << r.screen;
    const std::string def = readFile(dir / "DEFAULT.TID");
    const Station st = readStationData(def, "DEFAULT.TID");
    EXPECT_EQ(st.stationName.substr(0, 10), "NEW PLACE-");
    EXPECT_EQ(st.stationName.size(), 77u);
    EXPECT_EQ(st.unitSystem, "ENGLISH");
    EXPECT_EQ(def.find("\"\""), std::string::npos);
    // The next start shows the station line under the banner.
    auto again = runSelko(dir, kPassTitle + "N\r \rQ\r");
    EXPECT_EQ(again.rows()[3].substr(0, 10), "NEW PLACE-");
}

TEST(Robustness, StationLineEditorIgnoresQuote) {
    // A quote followed by a comma used to end the line early on reading and
    // make ",X..." the unit system: a METRIC station read back as feet.
    auto dir = makeTempDir("robust");
    auto r = runSelko(dir, kPassTitle + " " + menuHKeys("AB\",X", "QUOTED", "M") + "Q\r");
    ASSERT_EQ(r.status, 0) << r.screen;
    const std::string file = readFile(dir / "QUOTED.TID");
    const Station st = readStationData(file, "QUOTED.TID");
    EXPECT_EQ(st.stationName.substr(0, 5), "AB,X-");
    EXPECT_EQ(st.unitSystem, "METRIC");
    const std::string list = readFile(dir / "STALIST.T&C");
    EXPECT_EQ(list.substr(0, 6), "\"AB,X-");
    EXPECT_EQ(std::count(list.begin(), list.end(), '"'), 2);
}

TEST(Robustness, QuotedItemKeepsOneItem) {
    // Whatever the text, the quoted item reads back as one item.
    for (const std::string text : {"PLAIN", "\"ALREADY\"", "IN\"SIDE,X", "\"", ""}) {
        Station st;
        st.stationName = text;
        st.unitSystem = "METRIC";
        const Station back = readStationData(defaultStationText(st), "D.TID");
        EXPECT_EQ(back.unitSystem, "METRIC") << text;
        EXPECT_EQ(back.stationName.find('"'), std::string::npos) << text;
    }
}

TEST(Robustness, FailingPrinterCommandIsError57) {
    // Each command takes the printed output and fails: not found, a write
    // that fails, an exit status of 1.
    for (const std::string cmd : {"|selko-no-such-printer-command", "|cat >/dev/full", "|cat >/dev/null; exit 1"}) {
        auto dir = makeTempDir("robust");
        writeFile(dir / "DEFAULT.TID", smallTideStation(kLine));
        auto r = runSelko(dir, kPassTitle + "Y\r \rQ\r", {"--today", "2026-12-13"}, {"SELKO_PRINTER='" + cmd + "'"});
        EXPECT_EQ(r.status, 1) << cmd;
        EXPECT_TRUE(showsError(r, 57)) << cmd << "\n" << r.screen;
    }
}

TEST(Robustness, PrinterFileIsCreatedOnlyWhenPrinting) {
    auto dir = makeTempDir("robust");
    writeFile(dir / "DEFAULT.TID", smallTideStation(kLine));
    auto r = runSelko(dir, kPassTitle + "N\r \rQ\r");
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(fs::exists(dir / "LPT1.PRN"));
    r = runSelko(dir, kPassTitle + "Y\r \rQ\r");
    EXPECT_EQ(r.status, 0);
    const std::string printed = readFile(dir / "LPT1.PRN");
    EXPECT_NE(printed.find("HIGHS AND LOWS"), std::string::npos);
    // The printer opened by the banner, the report's first characters: the
    // banner is on paper, not lost while the printer was still closed (the
    // printer's line of 80 ends at the zone advance after it).
    const std::string banner = std::string(30, ' ') + "SELKO 2.00" + std::string(27, ' ') + "2026/12/13";
    EXPECT_EQ(printed.substr(0, banner.size() + 2), banner + "\r\n");
}

TEST(Robustness, FailedWriteLeavesListAlone) {
    // The data file's name is taken by a folder: the station cannot be
    // written, and the list must not name it.
    auto dir = makeTempDir("robust");
    writeFile(dir / "STALIST.T&C", "\"" + kLine + "\"\r\n");
    fs::create_directory(dir / "TAKEN.TID");
    auto r = runSelko(dir, kPassTitle + " " + menuHKeys("TAKEN PLACE", "TAKEN") + "Q\r");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(showsError(r, 75)) << r.screen;
    EXPECT_EQ(readFile(dir / "STALIST.T&C"), "\"" + kLine + "\"\r\n");

    // A list that cannot take the whole line (a file size limit of 1 KiB
    // that the data file fits) keeps no part of it.
    auto small = makeTempDir("robust");
    const std::string list = std::string(1000, 'x') + "\r\n";
    writeFile(small / "STALIST.T&C", list);
    r = runSelko(small, kPassTitle + " " + menuHKeys("LIMITED", "LIMITED") + "Q\r", {"--today", "2026-12-13"},
                 {"prlimit --fsize=1024"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(readFile(small / "STALIST.T&C"), list);
    EXPECT_TRUE(fs::exists(small / "LIMITED.TID"));
}

TEST(Robustness, FifoIsNotAStationList) {
    auto dir = makeTempDir("robust");
    ASSERT_EQ(::mkfifo((dir / "STALIST.T&C").c_str(), 0644), 0);
    // timeout: a hang fails the test instead of stopping the suite.
    auto r = runSelko(dir, kPassTitle + " " + menuHKeys("PIPE PLACE", "PIPED") + "Q\r", {"--today", "2026-12-13"},
                      {"timeout 60"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(showsError(r, 75)) << r.screen;
    // Menu E reads it as a missing list.
    r = runSelko(dir, kPassTitle + " E\r", {"--today", "2026-12-13"}, {"timeout 60"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.rows()[3], "STALIST.T&C FILE MISSING");
}

TEST(Robustness, PrinterOutputIsNeverAFifo) {
    // A FIFO as the printed output (the printer file by default or named by
    // SELKO_PRINTER, and a file named in menu J) is refused with error 75 at
    // the first print instead of stopping the program; the timeout fails a
    // hang. A regular file, a new name or a device still takes the output.
    struct Case {
        std::string what, printer, keys, env;
    };
    const std::vector<Case> cases = {
        {"LPT1.PRN", "LPT1.PRN", kPassTitle + "Y\r \rQ\r", ""},
        {"SELKO_PRINTER", "out.prn", kPassTitle + "Y\r \rQ\r", "SELKO_PRINTER=out.prn"},
        {"menu J", "MENUJ.TXT", kPassTitle + "N\r \rJ\rF\rMENUJ.TXT\rQ\r", ""},
    };
    for (const Case& c : cases) {
        auto dir = makeTempDir("robust");
        writeFile(dir / "DEFAULT.TID", smallTideStation(kLine));
        ASSERT_EQ(::mkfifo((dir / c.printer).c_str(), 0644), 0);
        std::vector<std::string> env = {"timeout 60"};
        if (!c.env.empty()) env.insert(env.begin(), c.env);
        auto r = runSelko(dir, c.keys, {"--today", "2026-12-13"}, env);
        EXPECT_EQ(r.status, 1) << c.what << "\n" << r.screen;
        EXPECT_TRUE(showsError(r, 75)) << c.what << "\n" << r.screen;
        EXPECT_EQ(fs::symlink_status(dir / c.printer).type(), fs::file_type::fifo) << c.what;
    }
}

TEST(Robustness, OutputReplacesOnlyRegularFiles) {
    // The one place that replaces files (DEFAULT.TID, station files, the
    // pictures): a new name or a regular file is replaced, a link to a
    // regular file is written through, anything else is error 75 and stays.
    auto dir = makeTempDir("robust");
    ASSERT_EQ(::mkfifo((dir / "FIFO.TID").c_str(), 0644), 0);
    fs::create_directory(dir / "FOLDER.TID");
    fs::create_symlink("/dev/null", dir / "DEVICE.TID");
    fs::create_symlink(dir / "none" / "X.TID", dir / "DANGLING.TID");
    for (const char* name : {"FIFO.TID", "FOLDER.TID", "DEVICE.TID", "DANGLING.TID"}) {
        const auto before = fs::symlink_status(dir / name).type();
        try {
            replaceFileAtomically((dir / name).string(), "new", errorPlace::kProgram);
            ADD_FAILURE() << name << " was replaced";
        } catch (const BasicError& e) {
            EXPECT_EQ(e.number, 75) << name;
        }
        EXPECT_EQ(fs::symlink_status(dir / name).type(), before) << name;
    }
    writeFile(dir / "REAL.TID", "old");
    fs::create_symlink("REAL.TID", dir / "LINK.TID");
    replaceFileAtomically((dir / "LINK.TID").string(), "new", errorPlace::kProgram);
    EXPECT_TRUE(fs::is_symlink(dir / "LINK.TID"));
    EXPECT_EQ(readFile(dir / "REAL.TID"), "new");
    replaceFileAtomically((dir / "NEW.TID").string(), "made", errorPlace::kProgram);
    EXPECT_EQ(readFile(dir / "NEW.TID"), "made");
    replaceFileAtomically((dir / "NEW.TID").string(), "again", errorPlace::kProgram);
    EXPECT_EQ(readFile(dir / "NEW.TID"), "again");
    // No temporary is left beside them.
    for (const auto& e : fs::directory_iterator(dir)) EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

TEST(Robustness, StaleTemporariesAreRemoved) {
    auto dir = makeTempDir("robust");
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(10);
    // Only names with the program's own marker go; hidden files of the user
    // stay, also those that look like a name plus six letters
    // (".BOSTON.TID.backup", ".DEFAULT.TID.Ab12Cd").
    const std::vector<std::string> stale = {".DEFAULT.TID.selko-tmp-Ab12Cd", ".boston.tid.selko-tmp-XyZ123",
                                            ".NEW.CUR.selko-tmp-000000", ".plot.png.selko-tmp-a1B2c3"};
    const std::vector<std::string> kept = {
        ".DEFAULT.TID.bak",    ".notes.txt.Ab12Cd",      "DEFAULT.TID.Ab12Cd",     ".BOSTON.TID.backup",
        ".DEFAULT.TID.Ab12Cd", ".X.TID.selko-tmp-Ab12C", "X.TID.selko-tmp-Ab12Cd", ".FRESH.TID.selko-tmp-Ab12Cd"};
    for (const auto& n : stale) {
        writeFile(dir / n, "x");
        fs::last_write_time(dir / n, old);
    }
    for (const auto& n : kept) {
        writeFile(dir / n, "x");
        if (n != ".FRESH.TID.selko-tmp-Ab12Cd") fs::last_write_time(dir / n, old);
    }
    // A run that replaces a file there (G: DEFAULT.TID) clears them first.
    writeFile(dir / "T.TID", smallTideStation(kLine).text());
    auto r = runSelko(dir, kPassTitle + " E\rT.TID\rG\rQ\r");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(readFile(dir / "DEFAULT.TID").find("HARBOR, TESTLAND"), std::string::npos);
    for (const auto& n : stale) EXPECT_FALSE(fs::exists(dir / n)) << n;
    for (const auto& n : kept) EXPECT_TRUE(fs::exists(dir / n)) << n;
}

TEST(Robustness, TinyPlotStepIsRefused) {
    auto dir = makeTempDir("robust");
    writeFile(dir / "DEFAULT.TID", smallTideStation(kLine));
    // Both tiny steps are refused and asked again; then the keys run out.
    auto r =
        runSelko(dir, kPassTitle + "N\r \rC\rN\r1e-9\r1e-320\r", {"--today", "2026-12-13", "--trace"}, {"timeout 60"});
    EXPECT_EQ(r.status, 0);
    const auto screens = traceScreens(r.screen);
    ASSERT_FALSE(screens.empty());
    int refusals = 0;
    for (const auto& row : screens.back())
        if (row == "               TIME INTERVAL TOO SMALL FOR THESE DATES") ++refusals;
    EXPECT_EQ(refusals, 2) << r.screen;
    EXPECT_FALSE(fs::exists(dir / "LPT1.PRN"));
}

TEST(Robustness, OverflowIsError6) {
    struct Case {
        const char* what;
        std::string station;
        std::string keys;
    } cases[] = {
        // 1E308 metres are no number of feet.
        {"menu I", stationWithLine(2, "%1E+308   100.0", "METRIC"), "N\r \rI\r \rB\rN\r"},
        // A sum of amplitudes that has no grid step.
        {"plot of 1E308", stationWithLine(2, "%1E+308   100.0"), "N\r \rC\rN\r1\r"},
        // Amplitudes so small that a grid division has no width.
        {"plot of 1E-310",
         [] {
             StationFile f = smallTideStation(kLine);
             f.constants = {{1, {1e-310, 100.0}}};
             return f.text();
         }(),
         "N\r \rC\rN\r1\r"},
    };
    for (const auto& c : cases) {
        auto dir = makeTempDir("robust");
        writeFile(dir / "DEFAULT.TID", c.station);
        auto r = runSelko(dir, kPassTitle + c.keys + "Q\r");
        EXPECT_EQ(r.status, 1) << c.what << "\n" << r.screen;
        EXPECT_TRUE(showsError(r, 6)) << c.what << "\n" << r.screen;
        EXPECT_EQ(r.screen.find("Inf"), std::string::npos) << c.what;
        EXPECT_EQ(r.screen.find("NaN"), std::string::npos) << c.what;
    }
}

TEST(Robustness, CommandLineSaysWhatIsWrong) {
    auto dir = makeTempDir("robust");
    struct Case {
        std::string args, expected;
    } cases[] = {{"--headless --today 2026-1-1", "--today: \"2026-1-1\" is not a date (YYYY-MM-DD)"},
                 {"--headless --today=2026-02-30", "--today: \"2026-02-30\" is not a date (YYYY-MM-DD)"},
                 {"--headless --today", "--today needs a date YYYY-MM-DD"},
                 {"import-noaa . --datum ''", "--datum needs a datum name"},
                 {"import-noaa . --datum=", "--datum needs a datum name"}};
    for (const auto& c : cases) {
        const std::string cmd =
            "cd '" + dir.string() + "' && '" + SELKO_BINARY + "' " + c.args + " </dev/null >/dev/null 2>.err";
        const int rc = std::system(cmd.c_str());
        EXPECT_EQ(WEXITSTATUS(rc), 2) << c.args;
        const std::string err = readFile(dir / ".err");
        EXPECT_NE(err.find(c.expected), std::string::npos) << c.args << ": " << err;
        EXPECT_EQ(err.find("unexpected argument"), std::string::npos) << c.args;
    }
}

namespace {

// The shared state put back after each test.
class EngineState : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = state;
        readConstantTables();
    }
    void TearDown() override { state = saved_; }

    // A station file of the bundled folder over `days` days from 2026-01-01.
    static void loadBundled(const std::string& file, int days) {
        state.station = readStationData(readFile(fs::path(SELKO_SOURCE_DIR) / "stations" / file), file);
        state.startDate = DateRecord{};
        state.startDate.year = 2026;
        state.startDate.month = 1;
        state.startDate.day = 1;
        julianFromDate(state.startDate);
        state.endDate = state.startDate;
        state.endDate.day = static_cast<int16_t>(1 + days);
        julianFromDate(state.endDate);
        state.midJD = (state.startDate.julianDate + state.endDate.julianDate) / 2;
        computeAstronomicalElements();
        computeConstituentFactors();
    }

private:
    ProgramState saved_;
};

double rateAt(double t) {
    evaluateHeight(t);
    return state.heightResult[2];
}

double printedMinute(double t) { return std::floor((t + 0.00833) * 60); }

}  // namespace

TEST_F(EngineState, BisectionFindsTheMinute) {
    // Galveston over 120 days: every extreme that stands alone in its coarse
    // step, found by the search's bisection fallback from a coarse step
    // ending 0.3 h past it, is printed at the minute of the exact turn.
    loadBundled("8771450.TID", 120);
    std::vector<double> turns;
    double previous = rateAt(0);
    for (double t = 0.05; t < 120 * 24; t += 0.05) {
        const double r = rateAt(t);
        if ((r > 0) != (previous > 0)) {
            double lo = t - 0.05, hi = t;
            const bool riseAtLo = rateAt(lo) > 0;
            for (int i = 0; i < 60; ++i) {
                const double mid = (lo + hi) / 2;
                ((rateAt(mid) > 0) == riseAtLo ? lo : hi) = mid;
            }
            turns.push_back((lo + hi) / 2);
        }
        previous = r;
    }
    ASSERT_GT(turns.size(), 300u);
    int checked = 0, wrong = 0;
    for (size_t i = 0; i < turns.size(); ++i) {
        const double coarse = turns[i] + 0.3;
        const bool alone =
            (i == 0 || turns[i - 1] < coarse - 1.6) && (i + 1 == turns.size() || turns[i + 1] > coarse + 0.1);
        if (!alone) continue;
        ++checked;
        const double r = rateAt(coarse);
        const double found = bisectCoarseStep(coarse, r > 0 ? 1 : (r < 0 ? -1 : 0));
        if (printedMinute(found) != printedMinute(turns[i])) ++wrong;
    }
    EXPECT_GT(checked, 300);
    EXPECT_EQ(wrong, 0) << "of " << checked;
}

TEST(Robustness, FatalSignalRestoresTheTerminal) {
    // The terminal front end on a pseudo-terminal, ended by SIGTERM while it
    // waits on the title screen: the handler restores the saved modes and
    // writes the reset sequence itself (no curses, no stdio inside a signal
    // handler), then the signal ends the program.
    auto dir = makeTempDir("robust");
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(127);
        ::setenv("TERM", "xterm", 1);
        struct winsize ws {};
        ws.ws_row = 25;
        ws.ws_col = 80;
        ::ioctl(0, TIOCSWINSZ, &ws);
        ::execl(SELKO_BINARY, SELKO_BINARY, "--today", "2026-12-13", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::string out;
    auto readFor = [&](int ms, const std::string& until) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            char buf[4096];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) return;
            out.append(buf, static_cast<size_t>(n));
            if (!until.empty() && out.find(until) != std::string::npos) return;
        }
    };
    readFor(10000, "CONTINUE");
    ASSERT_NE(out.find("CONTINUE"), std::string::npos) << "the title screen never came";
    struct termios during {};
    ASSERT_EQ(::tcgetattr(master, &during), 0);
    EXPECT_EQ(during.c_lflag & ICANON, 0u);  // curses has the terminal
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    readFor(500, "");
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    struct termios after {};
    ASSERT_EQ(::tcgetattr(master, &after), 0);
    EXPECT_NE(after.c_lflag & ICANON, 0u);
    EXPECT_NE(after.c_lflag & ECHO, 0u);
    // The handler's reset comes last, followed only by its line end.
    const std::string reset = "\033[0m\033[?25h\033[?1l\033>\033[?1049l";
    const size_t at = out.rfind(reset);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(out.find_first_not_of("\r\n", at + reset.size()), std::string::npos);
    ::close(master);
}

TEST_F(EngineState, HugeEpochKeepsTheTable) {
    // An epoch of 1E19 degrees is the epoch 280 (1E19 mod 360): the same
    // extremes, not a false turn at every rounding step of speed * t + phase
    // (which made a 480-day table take most of a minute).
    auto extremes = [] {
        std::vector<double> out;
        const double endHours = (state.endDate.julianDate - state.startDate.julianDate) * 24;
        double t = 0;
        evaluateHeight(t);
        double previousRate = state.heightResult[2];
        while (t < endHours && out.size() < 10000 && findNextExtreme(t, previousRate, endHours)) out.push_back(t);
        return out;
    };
    loadBundled("8443970.TID", 8);
    state.station.stationEpoch[1] = 280;
    computeConstituentFactors();
    const auto reduced = extremes();
    state.station.stationEpoch[1] = 1e19;
    computeConstituentFactors();
    const auto huge = extremes();
    EXPECT_GT(reduced.size(), 25u);
    EXPECT_EQ(huge, reduced);
}

TEST(Robustness, PlotGridLabelsAreRounded) {
    // Metre stations whose grid step is 0.2: each label is the grid value
    // itself, evenly spaced, not the last four characters of
    // 0.3999999999999999 ("9999") or of 5.000000000000001E-02 ("E-02").
    for (const char* id : {"1612340", "8724580", "8729840", "8771450"}) {
        auto dir = makeTempDir("robust");
        writeFile(dir / "DEFAULT.TID", readFile(fs::path(SELKO_SOURCE_DIR) / "stations" / (std::string(id) + ".TID")));
        auto r = runSelko(dir, kPassTitle + "N\r C\rY\r1\r");
        ASSERT_EQ(r.status, 0) << id;
        const std::string printed = readFile(dir / "LPT1.PRN");
        const size_t at = printed.find("\r\n2026 ");
        ASSERT_NE(at, std::string::npos) << id;
        std::istringstream labels(printed.substr(at + 7, printed.find("\r\n", at + 2) - at - 7));
        std::vector<double> values;
        for (std::string t; labels >> t;) {
            const auto v = parseBasicNumber(t);
            ASSERT_TRUE(v.has_value()) << id << ": " << t;
            values.push_back(*v);
        }
        ASSERT_GE(values.size(), 5u) << id;
        for (size_t i = 1; i < values.size(); ++i)
            EXPECT_NEAR(values[i] - values[i - 1], 0.2, 1e-12) << id << " label " << i;
    }
}

TEST(Robustness, ReadOnlyFolderWorksButForPrinting) {
    // Stations installed for all users: the folder cannot be written. The
    // program shows its reports; printing fails with the usual error then,
    // not at start-up.
    if (::geteuid() == 0 && std::system("command -v setpriv >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "running as root without setpriv: a read-only folder is still writable";
    const std::string asUser = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    auto dir = makeTempDir("robust-ro");
    auto io = makeTempDir("robust-io");
    writeFile(dir / "DEFAULT.TID", smallTideStation(kLine));
    fs::permissions(dir, fs::perms(0555));
    fs::permissions(io, fs::perms(0777));
    auto run = [&](const std::string& keys) {
        writeFile(io / "keys.in", keys);
        const std::string cmd = "cd '" + dir.string() + "' && " + asUser + "'" + SELKO_BINARY +
                                "' --headless --today 2026-12-13 < '" + (io / "keys.in").string() + "' > '" +
                                (io / "screen.out").string() + "' 2>/dev/null";
        RunResult r;
        const int rc = std::system(cmd.c_str());
        r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
        r.screen = readFile(io / "screen.out");
        fs::remove(io / "screen.out");
        return r;
    };
    const RunResult reading = run(kPassTitle + "N\r B\rN\r Q\r");
    const RunResult printing = run(kPassTitle + "Y\r Q\r");
    fs::permissions(dir, fs::perms(0755));
    fs::remove_all(dir);
    fs::remove_all(io);

    EXPECT_EQ(reading.status, 0) << reading.screen;
    EXPECT_NE(reading.screen.find("SELECTION ="), std::string::npos) << reading.screen;
    EXPECT_EQ(printing.status, 1);
    EXPECT_TRUE(showsError(printing, 75)) << printing.screen;
}

TEST(Robustness, FilesAreFoundInAnyCaseInSmallAndLargeFolders) {
    // A name is found in whatever case it is stored, whether the folder is
    // read name by name (a few files) or each spelling is asked for (a folder
    // of thousands): the same answers both ways, through a typed folder too.
    for (const int extra : {0, 3000}) {
        SCOPED_TRACE("extra files: " + std::to_string(extra));
        auto dir = makeTempDir("case");
        for (int i = 0; i < extra; ++i) writeFile(dir / ("STATION" + std::to_string(i) + ".TID"), "");
        writeFile(dir / "out.txt", "lower");
        writeFile(dir / "Plot.Dat", "mixed");
        writeFile(dir / "NOTES.TXT", "upper");
        fs::create_directory(dir / "boston.tid");  // a folder is never a station file
        const fs::path home = fs::current_path();
        fs::current_path(dir);
        const struct {
            const char* asked;
            const char* found;  // "" when nothing is
        } cases[] = {{"OUT.TXT", "out.txt"},
                     {"Out.Txt", "out.txt"},
                     {"pLOT.dAT", "Plot.Dat"},
                     {"notes.txt", "NOTES.TXT"},
                     {"BOSTON.TID", ""},
                     {"MISSING.TXT", ""},
                     {"OUT.TX", ""}};
        for (const auto& c : cases) {
            const auto here = findFile(c.asked);
            EXPECT_EQ(here ? here->string() : "", c.found) << c.asked;
            const auto typed = findFile((dir / c.asked).string());
            EXPECT_EQ(typed ? typed->string() : "", *c.found ? (dir / c.found).string() : "") << c.asked;
        }
        EXPECT_EQ(fileForWriting("OUT.TXT"), fs::path("out.txt"));
        EXPECT_EQ(fileForWriting("NEW.TXT"), fs::path("NEW.TXT"));
        fs::current_path(home);
    }
}
