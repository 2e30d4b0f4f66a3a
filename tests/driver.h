// Drives the real program through its headless mode, for screen-level tests.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace selko::test {

struct RunResult {
    std::string screen;  // everything the program wrote to standard output
    int status = -1;     // exit status
    // The final screen's rows 1..25 (UTF-8, trailing blanks removed).
    std::vector<std::string> rows() const {
        std::vector<std::string> r;
        std::string last = screen;
        // the final screen is the last 25 lines
        std::vector<std::string> lines;
        std::istringstream in(last);
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        size_t start = lines.size() >= 25 ? lines.size() - 25 : 0;
        r.push_back("");  // index 0 unused: rows are 1-based
        for (size_t i = start; i < lines.size(); ++i) r.push_back(lines[i]);
        while (r.size() < 26) r.push_back("");
        return r;
    }
};

// The folders makeTempDir made, removed when the test that made them ends:
// a folder made inside a test goes with that test, one made outside (a
// suite's SetUpTestSuite) with its suite, anything left at the end of the
// program. A failed test (or suite) keeps its folders and says where they
// are, for a look at what the program wrote.
class TempDirCleaner : public ::testing::EmptyTestEventListener {
public:
    // The one instance, listening from before the first test.
    static TempDirCleaner& instance() {
        static TempDirCleaner* dirs = [] {
            auto* d = new TempDirCleaner;  // the listener list owns it
            ::testing::UnitTest::GetInstance()->listeners().Append(d);
            return d;
        }();
        return *dirs;
    }

    void add(const std::filesystem::path& dir) { (inTest_ ? testDirs_ : suiteDirs_).push_back(dir); }

    void OnTestStart(const ::testing::TestInfo&) override { inTest_ = true; }
    void OnTestEnd(const ::testing::TestInfo& test) override {
        inTest_ = false;
        release(testDirs_, test.result()->Failed(), std::string(test.test_suite_name()) + "." + test.name());
    }
    void OnTestSuiteEnd(const ::testing::TestSuite& suite) override {
        release(suiteDirs_, suite.Failed(), suite.name());
    }
    void OnTestProgramEnd(const ::testing::UnitTest& unit) override {
        release(testDirs_, unit.Failed(), "the tests");
        release(suiteDirs_, unit.Failed(), "the tests");
    }

private:
    static void release(std::vector<std::filesystem::path>& dirs, bool failed, const std::string& who) {
        for (const auto& dir : dirs) {
            if (!std::filesystem::exists(dir)) continue;
            if (failed) {
                std::fprintf(stderr, "%s failed: its folder %s is kept\n", who.c_str(), dir.c_str());
                continue;
            }
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
            if (ec) {
                // A test may leave a folder read-only: writable again, then removed.
                for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
                     !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
                    if (it->is_directory())
                        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                                     std::filesystem::perm_options::add, ec);
                std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                             ec);
                std::filesystem::remove_all(dir, ec);
            }
            if (ec) std::fprintf(stderr, "could not remove %s: %s\n", dir.c_str(), ec.message().c_str());
        }
        dirs.clear();
    }

    bool inTest_ = false;
    std::vector<std::filesystem::path> testDirs_, suiteDirs_;
};

// Listening from before main(), so that it sees the first test start.
inline const bool kTempDirsListen = (TempDirCleaner::instance(), true);

// A fresh, empty working folder for one test, removed when the test ends
// (TempDirCleaner).
inline std::filesystem::path makeTempDir(const std::string& tag) {
    static std::mt19937_64 rng{std::random_device{}()};
    auto dir = std::filesystem::temp_directory_path() /
               ("selko-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(rng() % 1000000000));
    std::filesystem::create_directories(dir);
    TempDirCleaner::instance().add(dir);
    return dir;
}

// A folder that a ctest fixture made once for the whole ctest run (a test
// with FIXTURES_SETUP in CMakeLists.txt), named by the environment variable
// `variable`, which ctest sets for the tests that require the fixture: so
// that tests in processes of their own share one expensive set-up. None when
// the tests run without ctest, or when `mark` in the folder is missing or
// older than the binary (a folder of an earlier build): the caller then
// makes its own.
inline std::optional<std::filesystem::path> fixtureFolder(const char* variable, const std::string& mark) {
    const char* dir = std::getenv(variable);
    if (!dir) return std::nullopt;
    const std::filesystem::path marked = std::filesystem::path(dir) / mark;
    std::error_code ec;
    const auto made = std::filesystem::last_write_time(marked, ec);
    if (ec || made < std::filesystem::last_write_time(SELKO_BINARY)) {
        std::printf("%s is missing or older than %s: the test makes its own\n", marked.c_str(), SELKO_BINARY);
        return std::nullopt;
    }
    return std::filesystem::path(dir);
}

inline void writeFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs build/selko --headless [extra args] in `dir` with `keys` on standard
// input. The title and notice screens take the first two keys. The keys and
// the screen pass through a folder of their own: `dir` holds only what the
// program writes, and several tests may run the program in one folder (the
// TcdImport tests share one import).
inline RunResult runSelko(const std::filesystem::path& dir, const std::string& keys,
                          const std::vector<std::string>& extraArgs = {"--today", "2026-12-13"},
                          const std::vector<std::string>& env = {}) {
    const auto io = makeTempDir("io");
    const auto inPath = io / "keys.in";
    const auto outPath = io / "screen.out";
    writeFile(inPath, keys);
    std::string cmd = "cd '" + dir.string() + "' && ";
    for (const auto& e : env) cmd += e + " ";
    cmd += std::string("'") + SELKO_BINARY + "' --headless";
    for (const auto& a : extraArgs) cmd += " '" + a + "'";
    cmd += " < '" + inPath.string() + "' > '" + outPath.string() + "' 2>/dev/null";
    int rc = std::system(cmd.c_str());
    RunResult r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.screen = readFile(outPath);
    std::filesystem::remove_all(io);
    return r;
}

// The screens of a --trace run, each as rows 1..25 (index 0 unused).
inline std::vector<std::vector<std::string>> traceScreens(const std::string& out) {
    std::vector<std::vector<std::string>> screens;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("@@ screen ", 0) == 0) {
            screens.push_back({""});
            continue;
        }
        if (!screens.empty() && screens.back().size() < 26) screens.back().push_back(line);
    }
    return screens;
}

// Every screen of a run: with --trace each traced screen, then the final
// screen (the last 25 lines). Rows 1..25, index 0 unused.
inline std::vector<std::vector<std::string>> allScreens(const std::string& out) {
    auto screens = traceScreens(out);
    RunResult final;
    final.screen = out;
    if (std::count(out.begin(), out.end(), '\n') >= 25) screens.push_back(final.rows());
    return screens;
}

// The first screen of a run that shows `needle` on any row; a test failure
// (and 26 empty rows) when none does.
inline std::vector<std::string> screenWith(const std::string& out, const std::string& needle) {
    for (const auto& screen : allScreens(out))
        for (const auto& row : screen)
            if (row.find(needle) != std::string::npos) return screen;
    ADD_FAILURE() << "no screen shows " << needle;
    return std::vector<std::string>(26);
}

// The lines of a text with CR LF line ends (a printed copy, a station file),
// without their line ends; a last line without one counts too.
inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t eol; (eol = text.find("\r\n", start)) != std::string::npos; start = eol + 2)
        lines.push_back(text.substr(start, eol - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// A whole screen as one text: rows 1..25, each followed by a line end. A
// screen literal in a test starts with a line end after R"( so that its rows
// line up; that first line end is not part of the screen.
inline std::string screenText(const std::vector<std::string>& rows) {
    std::string t;
    for (size_t i = 1; i < rows.size() && i <= 25; ++i) t += rows[i] + "\n";
    return t;
}

// Compares a whole screen with its literal; on failure the message names the
// first row that differs, with both versions of it, then the whole screen.
inline ::testing::AssertionResult sameScreen(const std::vector<std::string>& rows, std::string expected) {
    if (!expected.empty() && expected[0] == '\n') expected.erase(0, 1);
    const std::string actual = screenText(rows);
    if (actual == expected) return ::testing::AssertionSuccess();
    std::istringstream a(actual), e(expected);
    std::string aLine, eLine;
    for (int row = 1; row <= 25; ++row) {
        const bool moreA = static_cast<bool>(std::getline(a, aLine));
        const bool moreE = static_cast<bool>(std::getline(e, eLine));
        if (!moreE) eLine = "(the literal has no row " + std::to_string(row) + ")";
        if (!moreA) aLine = "";
        if (aLine != eLine || !moreE)
            return ::testing::AssertionFailure()
                   << "row " << row << ": expected \"" << eLine << "\", shown \"" << aLine << "\"\n"
                   << actual;
    }
    return ::testing::AssertionFailure() << "the literal has more than 25 rows\n" << actual;
}

// The two keys that pass the title and the notice screens.
inline const std::string kPassTitle = "  ";

// One number of a station file: in the picture the program writes
// (printf-style `picture`) when that holds the value exactly, else in full
// (17 significant digits), so every value loads back bit for bit.
inline std::string stationNumber(const char* picture, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, picture, v);
    if (std::strtod(buf, nullptr) == v) return buf;
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// A station data file as the program lays it out: line 1 the flood and ebb
// azimuths, line 2 Z0 and KTIDTYP, 37 lines of amplitude and epoch, the
// station line and the units in quotes, CR LF line ends. The one builder of
// station files for the tests.
struct StationFile {
    std::string stationLine = "TEST STATION";  // without the quotes
    std::string units = "ENGLISH";
    double floodAzimuth = 0, ebbAzimuth = 0, Z0 = 0;
    int kind = 0;                                        // KTIDTYP
    std::map<int, std::pair<double, double>> constants;  // index 1..37: amplitude, epoch in degrees

    // The file's bytes, where a test wants text: writeFile(p, station).
    operator std::string() const { return text(); }

    std::string text() const {
        // Line 1 in free form: a blank before a number that is not negative,
        // the second number in the next print zone (column 15), a blank after.
        auto freeForm = [](double v) { return (v < 0 ? "" : " ") + stationNumber("%.0f", v); };
        std::string s = freeForm(floodAzimuth);
        if (s.size() < 14) s.resize(14, ' ');
        s += freeForm(ebbAzimuth) + " \r\n";
        s += stationNumber("%6.3f", Z0) + "   " + std::to_string(kind) + "\r\n";
        for (int i = 1; i <= 37; ++i) {
            const auto it = constants.find(i);
            const auto [amplitude, epoch] = it == constants.end() ? std::pair{0.0, 0.0} : it->second;
            s += stationNumber("%6.3f", amplitude) + "   " + stationNumber("%6.1f", epoch) + "\r\n";
        }
        return s + "\"" + stationLine + "\"\r\n\"" + units + "\"\r\n";
    }
};

// A small tide station: Z0 5, M2 4.0/100, S2 1.0/130, K1 0.5/200.
inline StationFile smallTideStation(const std::string& stationLine = "TEST STATION",
                                    const std::string& units = "ENGLISH") {
    StationFile f;
    f.stationLine = stationLine;
    f.units = units;
    f.Z0 = 5;
    f.constants = {{1, {4.0, 100.0}}, {2, {1.0, 130.0}}, {4, {0.5, 200.0}}};
    return f;
}

// The small station as a current of the given kind: azimuths 45 and 225, Z0 1.5.
inline StationFile smallCurrentStation(int kind, const std::string& units = "ENGLISH") {
    StationFile f = smallTideStation("CURRENT STATION", units);
    f.floodAzimuth = 45;
    f.ebbAzimuth = 225;
    f.Z0 = 1.5;
    f.kind = kind;
    return f;
}

}  // namespace selko::test
