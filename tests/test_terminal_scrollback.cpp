// The terminal front end's scrollback, end to end: the real program in a
// tmux pane, driven by keys as a user types them, the pane read back with
// capture-pane. The expected lines come from the same program's headless
// view and its printed copy of the plot, so the terminal shows exactly what
// scrolled through the console model.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/scrollback.h"
#include "tests/driver.h"

using namespace selko;
using namespace selko::test;

namespace {

bool haveTmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string rtrim(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// One tmux server of its own (a private socket, no user configuration) with
// one pane of the given size running a command; killed at the end.
class Tmux {
public:
    Tmux(int width, int height, const std::string& term, const std::filesystem::path& dir, const std::string& command)
        : width_(width), height_(height) {
        static int serial = 0;
        socket_ = "selko-test-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
        // TERM in the pane is the server's default-terminal, set before
        // the pane starts.
        tmux("start-server \\; set-option -g default-terminal " + term + " \\; new-session -d -s t -x " +
             std::to_string(width) + " -y " + std::to_string(height) + " -c " + quoted(dir.string()) + " " +
             quoted(command));
    }
    ~Tmux() { tmux("kill-server"); }

    std::string tmux(const std::string& args) const {
        const std::string cmd = "LC_ALL=C.UTF-8 tmux -u -L " + socket_ + " -f /dev/null " + args + " 2>/dev/null";
        std::string out;
        if (FILE* p = ::popen(cmd.c_str(), "r")) {
            char buf[4096];
            for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
            ::pclose(p);
        }
        return out;
    }

    // Key names as tmux knows them (S-PPage, Home, Enter, ...).
    void keys(const std::string& names) const { tmux("send-keys -t t " + names); }
    void bytes(const std::string& hex) const { tmux("send-keys -t t -H " + hex); }

    // The pane's rows 1..height (index 0 unused), trailing blanks removed.
    std::vector<std::string> capture() const {
        std::vector<std::string> rows{""};
        std::string all = tmux("capture-pane -p -t t");
        size_t start = 0;
        while (start < all.size()) {
            size_t nl = all.find('\n', start);
            if (nl == std::string::npos) nl = all.size();
            rows.push_back(rtrim(all.substr(start, nl - start)));
            start = nl + 1;
        }
        while (rows.size() < static_cast<size_t>(height_) + 1) rows.push_back("");
        return rows;
    }

    // Waits (at most 60 s: the sanitizer build is slow) until the pane shows
    // what `ok` wants, and returns that capture.
    std::vector<std::string> waitFor(const std::function<bool(const std::vector<std::string>&)>& ok,
                                     const std::string& what) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::vector<std::string> rows;
        while (std::chrono::steady_clock::now() < deadline) {
            rows = capture();
            if (ok(rows)) return rows;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "the pane never showed " << what << "; it shows:\n" << joined(rows);
        return rows;
    }
    std::vector<std::string> waitForText(const std::string& text) const {
        return waitFor([&](const auto& rows) { return joined(rows).find(text) != std::string::npos; }, text);
    }

    static std::string joined(const std::vector<std::string>& rows) {
        std::string s;
        for (size_t i = 1; i < rows.size(); ++i) s += rows[i] + "\n";
        return s;
    }

    int width() const { return width_; }
    int height() const { return height_; }

private:
    std::string socket_;
    int width_, height_;
};

const std::string kHint = "HIT ANY KEY TO CONTINUE.";
const std::string kMarkerStart = " SCROLLBACK: ";

// Title, notice, the start-up table of highs and lows without printing, then
// the menu. In the terminal each answer waits for its question: a key typed
// ahead could be taken by a report's look for P and Q.
void toMenu(const Tmux& t) {
    t.waitForText("Version 2.00");
    t.keys("Space");
    t.waitForText("NOTICE");
    t.keys("Space");
    t.waitForText("PRINT HIGHS AND LOWS (Y/N) ?");
    t.keys("N Enter");
    t.waitForText("2026/12/20 SU");
    t.keys("x");
    t.waitForText("SELECTION =");
}

// The menu's plot, printed or not, at a step of `hours`.
void plot(const Tmux& t, const std::string& print, const std::string& hours) {
    t.keys("C Enter");
    t.waitForText("PRINT PLOT OF HEIGHTS (Y/N) ?");
    t.keys(print + " Enter");
    t.waitForText("TIME INTERVAL IN HOURS (HH.HH) =");
    t.keys(hours + " Enter");
}

const std::string kHeadlessPlotKeys = kPassTitle + "N\rxC\rY\r1\r";

// The plot as the console model wrote it, from its first row: the head rows
// (the screen of a one-day plot, which fits on the screen, down to the year
// label) and then the plot's lines as the printed copy holds them.
std::vector<std::string> plotTranscript(const std::string& paper) {
    std::vector<std::string> lines;
    auto dir = makeTempDir("scrollback-head");
    std::filesystem::copy_file(std::filesystem::path(SELKO_SOURCE_DIR) / "stations" / "DEFAULT.TID",
                               dir / "DEFAULT.TID");
    auto shortRun = runSelko(dir, kPassTitle + "N\rxF\r2026/12/13\r2026/12/13\rC\rN\r1\r");
    std::filesystem::remove_all(dir);
    const auto rows = shortRun.rows();
    for (int r = 1; r <= 24 && rows[static_cast<size_t>(r)].rfind("2026", 0) != 0; ++r)
        lines.push_back(rows[static_cast<size_t>(r)]);
    bool inPlot = false;
    size_t start = 0;
    while (start < paper.size()) {
        size_t end = paper.find("\r\n", start);
        if (end == std::string::npos) end = paper.size();
        const std::string line = paper.substr(start, end - start);
        start = end + 2;
        if (line.rfind("2026", 0) == 0) inPlot = true;
        if (!inPlot) continue;
        lines.push_back(rtrim(cp437ToUtf8(line)));
        if (line.size() > 8 && static_cast<unsigned char>(line[8]) == 0xC0) break;  // └ the bottom border
    }
    return lines;
}

// Where a view of 24 rows (rows[1..24]) stands in the transcript: the index
// in T of view row 1, negative when the view starts above the plot. Every
// row inside T must match, at least 4 of them, and only one place may fit.
std::optional<int> placeIn(const std::vector<std::string>& T, const std::vector<std::string>& rows) {
    std::optional<int> found;
    const int n = static_cast<int>(T.size());
    for (int i = -23; i < n; ++i) {
        int overlap = 0;
        bool ok = true;
        for (int k = 0; k < 24 && ok; ++k) {
            const int j = i + k;
            if (j < 0 || j >= n) continue;
            ok = rows[static_cast<size_t>(k + 1)] == T[static_cast<size_t>(j)];
            ++overlap;
        }
        if (ok && overlap >= 4) {
            if (found) return std::nullopt;
            found = i;
        }
    }
    return found;
}

void scrollThroughPlot(int width, int height, const std::string& term) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed (scripts/setup.sh installs it)";
    auto dir = makeTempDir("scrollback");
    std::filesystem::copy_file(std::filesystem::path(SELKO_SOURCE_DIR) / "stations" / "DEFAULT.TID",
                               dir / "DEFAULT.TID");
    // The same run headless: its final screen is the model's.
    auto headless = runSelko(dir, kHeadlessPlotKeys);
    std::filesystem::remove(dir / "LPT1.PRN");

    Tmux t(width, height, term, dir, "SELKO_PRINTER=plot.prn exec " + quoted(SELKO_BINARY) + " --today 2026-12-13");
    toMenu(t);
    plot(t, "Y", "1");
    // The live terminal becomes the model's screen, and nothing beyond
    // 80 x 25: waited for whole, since the hint on row 25 can show while
    // the terminal is still drawing the rows above it.
    const auto model = headless.rows();
    const auto live = t.waitFor(
        [&](const auto& r) {
            for (int row = 1; row <= 25; ++row)
                if (r[static_cast<size_t>(row)] != model[static_cast<size_t>(row)]) return false;
            return true;
        },
        "the model's final screen");
    const auto T = plotTranscript(readFile(dir / "plot.prn"));
    ASSERT_GT(T.size(), 60u) << "a week at one hour is about 90 lines";
    ASSERT_NE(live[25].find(kHint), std::string::npos);
    for (int r = 26; r <= height; ++r) EXPECT_EQ(live[static_cast<size_t>(r)], "") << r;
    const auto livePlace = placeIn(T, live);
    ASSERT_TRUE(livePlace) << Tmux::joined(live);

    // Shift+PgUp: one page (23 lines) back, the marker on row 25.
    t.keys("S-PPage");
    auto view = t.waitFor([](const auto& r) { return r[25].rfind(kMarkerStart, 0) == 0; }, "the marker");
    EXPECT_EQ(view[25], rtrim(" SCROLLBACK: 23 LINES UP.  PGUP/PGDN/HOME/END SCROLL, ANY OTHER KEY RETURNS."));
    auto place = placeIn(T, view);
    ASSERT_TRUE(place) << Tmux::joined(view);
    EXPECT_EQ(*place, *livePlace - 23);

    // PgUp (plain and shifted) until the plot's first row is in view; every
    // line from there down has been on the screen in its place.
    std::vector<bool> seen(T.size(), false);
    auto mark = [&](int p) {
        for (int j = std::max(p, 0); j < std::min<int>(p + 24, static_cast<int>(T.size())); ++j)
            seen[static_cast<size_t>(j)] = true;
    };
    mark(*livePlace);
    mark(*place);
    for (int presses = 0; *place > 0 && presses < 10; ++presses) {
        const int before = *place;
        t.keys(presses % 2 ? "S-PPage" : "PPage");
        view = t.waitFor(
            [&](const auto& r) {
                auto p = placeIn(T, r);
                return p && *p != before;
            },
            "a page up");
        place = placeIn(T, view);
        ASSERT_TRUE(place);
        EXPECT_EQ(*place, before - 23);
        mark(*place);
    }
    ASSERT_LE(*place, 0);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0);
    // The first lines of the plot: the banner on the last page, the rows
    // above it are what was on the screen before the plot cleared it.
    const size_t firstRow = static_cast<size_t>(1 - *place);
    EXPECT_EQ(view[firstRow], T[0]);
    EXPECT_NE(view[firstRow].find("SELKO 2.00"), std::string::npos);
    EXPECT_EQ(view[25].rfind(kMarkerStart, 0), 0u);
    for (int r = 26; r <= height; ++r) EXPECT_EQ(view[static_cast<size_t>(r)], "") << r;
    // and the head and the top of the frame on the page below it
    for (const char* text : {"HEIGHTS IN ", "TIME INTERVAL  1.00 HOURS STARTING AT 00:30:00", "2026", "\u250c"})
        EXPECT_TRUE(std::find_if(T.begin(), T.begin() + std::min<size_t>(T.size(), 24),
                                 [&](const std::string& l) { return l.find(text) != std::string::npos; }) != T.end())
            << text;

    // Shift+PgDn: a page forward; the wheel (as the terminal reports it in
    // the X10 encoding): three lines back.
    const int top = *place;
    t.keys("S-NPage");
    view = t.waitFor(
        [&](const auto& r) {
            auto p = placeIn(T, r);
            return p && *p == top + 23;
        },
        "a page down");
    t.bytes("1b 5b 4d 60 21 21");
    view = t.waitFor(
        [&](const auto& r) {
            auto p = placeIn(T, r);
            return p && *p == top + 20;
        },
        "the wheel up");

    // End: the live screen again, row 25 as the program left it; the key was
    // not passed on (the program still waits under its hint).
    t.keys("End");
    view = t.waitFor([](const auto& r) { return r[25].rfind(kMarkerStart, 0) != 0; }, "the live screen");
    EXPECT_EQ(view, live);
    // Scrolling down while live does nothing.
    t.keys("NPage");
    t.keys("S-NPage");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(t.capture(), live);

    // Any other key while scrolled back returns and reaches the program: the
    // plot's wait ends and the menu comes.
    t.keys("Home");
    t.waitFor([](const auto& r) { return r[25].rfind(kMarkerStart, 0) == 0; }, "the marker");
    t.keys("x");
    view = t.waitForText("SELECTION =");
    EXPECT_EQ(view[25], std::string(26, ' ') + kHint) << "row 25 is the program's own again";
    EXPECT_EQ(view[5].find("START: 2026/12/13"), 15u);
    std::filesystem::remove_all(dir);
}

}  // namespace

// While a long report runs: the view stays on the lines it shows as more
// arrive, the report goes on, and Q both returns to the live screen and
// reaches the report, which stops.
TEST(TerminalScrollback, ReadBackWhileAReportRuns) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed (scripts/setup.sh installs it)";
    auto dir = makeTempDir("scrollback-run");
    std::filesystem::copy_file(std::filesystem::path(SELKO_SOURCE_DIR) / "stations" / "DEFAULT.TID",
                               dir / "DEFAULT.TID");
    Tmux t(80, 25, "tmux-256color", dir, "exec " + quoted(SELKO_BINARY) + " --today 2026-12-13");
    toMenu(t);
    // 480 days at 0.012 hours: close to a million plot lines (a finer step is refused)
    t.keys("F Enter");
    t.waitForText("STARTING DATE (YYYY/MM/DD) =");
    t.keys("2026/12/13 Enter");
    t.waitForText("ENDING   DATE (YYYY/MM/DD) =");
    t.keys("2028/04/05 Enter");
    t.waitForText("SELECTION =");
    plot(t, "N", "0.012");
    t.waitForText("TYPE 'P' TO PAUSE, 'C' TO CONTINUE, 'Q' TO QUIT.");
    t.keys("PPage PPage");
    auto linesUp = [](const std::vector<std::string>& r) {
        return r[25].rfind(kMarkerStart, 0) == 0 ? std::stol(r[25].substr(kMarkerStart.size())) : -1L;
    };
    const auto first = t.waitFor([&](const auto& r) { return linesUp(r) >= 46; }, "two pages back");
    // Until more lines arrive (the report goes on), not a fixed time.
    const auto later = t.waitFor([&](const auto& r) { return linesUp(r) > linesUp(first); }, "the report going on");
    ASSERT_LT(linesUp(later), static_cast<long>(Scrollback::kDefaultCapacity)) << "the view's lines were dropped";
    for (int r = 1; r <= 24; ++r) EXPECT_EQ(later[static_cast<size_t>(r)], first[static_cast<size_t>(r)]) << r;
    EXPECT_NE(first[1].find("\u2502"), std::string::npos) << "plot lines in view: " << first[1];

    t.keys("q");
    const auto menu = t.waitForText("SELECTION =");
    // row 25 is the program's again: the plot's hint, which its Q leaves there
    EXPECT_EQ(menu[25], "           TYPE 'P' TO PAUSE, 'C' TO CONTINUE, 'Q' TO QUIT.");
    EXPECT_EQ(menu[1], "                              SELKO 2.00                           2026/12/13");
    std::filesystem::remove_all(dir);
}

TEST(TerminalScrollback, PlotReadBackAt80x25) { scrollThroughPlot(80, 25, "tmux-256color"); }

// A larger window, and TERM=screen, whose description has no Shift+PgUp.
TEST(TerminalScrollback, PlotReadBackInALargerWindow) { scrollThroughPlot(120, 40, "screen"); }
