// Pictures of the tide: `selko graph` through the real binary (files of the
// asked format and size, read back by parsers of those formats; errors), the
// events it marks against the dialogue's own highs-and-lows table and NOAA's
// published ones, slack water of a current, the clock's offset, nights, and
// one picture against a stored reference PNG; the clock, units and sun
// times of a picture against predict's text, and pictures of a week, a
// month and a year read back word by word (GraphClock).
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "DATEPRCS/core/calendar.h"
#include "driver.h"
#include "graph/graph.h"
#include "station/stationfile.h"

using namespace selko;
using namespace selko::graph;
using namespace std::chrono;
namespace fs = std::filesystem;
using selko::test::readFile;
using selko::test::writeFile;

namespace {

const fs::path kSource = SELKO_SOURCE_DIR;
const fs::path kReferencePng = kSource / "tests/data/graph/9414290-2026-08-15.png";

struct CommandResult {
    int status = -1;
    std::string err;
};

// Standard output goes to `out` in `dir` when given.
CommandResult runGraphCommand(const fs::path& dir, const std::vector<std::string>& args,
                              const std::string& out = "/dev/null") {
    std::string cmd = "cd '" + dir.string() + "' && '" SELKO_BINARY "' graph";
    for (const auto& a : args) cmd += " '" + a + "'";
    cmd += " </dev/null >'" + out + "' 2>.err";
    const int rc = std::system(cmd.c_str());
    CommandResult r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.err = readFile(dir / ".err");
    fs::remove(dir / ".err");
    return r;
}

// The test program ends with the font caches of the pictures given back.
class FontCaches : public ::testing::Environment {
public:
    void TearDown() override { releaseFontCaches(); }
};
const auto* const kFontCaches = ::testing::AddGlobalTestEnvironment(new FontCaches);

// Runs the library in `dir` (station files are looked up in the working
// folder) and comes back.
class InFolder {
public:
    explicit InFolder(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
    ~InFolder() { fs::current_path(old_); }

private:
    fs::path old_;
};

class GraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = selko::test::makeTempDir("graph");
        fs::copy_file(kSource / "stations/9414290.TID", dir_ / "9414290.TID");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Under the dialogue's convention and in its clock (local standard
    // time), as the tests that compare with its table and factors need.
    StationGraph sanFranciscoWeek(const std::string& file = "9414290.TID") {
        InFolder in(dir_);
        return makeStationGraph(
            {file, sys_days(2026y / 8 / 15), sys_days(2026y / 8 / 21), NodalConvention::interval, TimeMode::Standard});
    }

    fs::path dir_;
};

// ---- readers of the three formats -------------------------------------------

struct Size {
    int width = 0, height = 0;
};

Size pngSize(const fs::path& p) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(p.c_str());
    EXPECT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS) << p;
    const Size size{cairo_image_surface_get_width(s), cairo_image_surface_get_height(s)};
    cairo_surface_destroy(s);
    return size;
}

// Checks that the tags nest (a small XML reader: declarations, comments and
// self-closing tags understood) and returns the root element's width and
// height attributes in px.
Size svgSize(const std::string& xml) {
    std::vector<std::string> open;
    std::string rootTag;
    for (size_t i = xml.find('<'); i != std::string::npos; i = xml.find('<', i + 1)) {
        const size_t end = xml.find('>', i);
        if (end == std::string::npos) {
            ADD_FAILURE() << "unterminated tag";
            return {};
        }
        const std::string tag = xml.substr(i + 1, end - i - 1);
        if (tag.empty() || tag[0] == '?' || tag[0] == '!') continue;
        if (tag[0] == '/') {
            const std::string name = tag.substr(1, tag.find_first_of(" \t\n") - 1);
            if (open.empty() || open.back() != name) {
                ADD_FAILURE() << "closing " << name << " does not match";
                return {};
            }
            open.pop_back();
            continue;
        }
        const std::string name = tag.substr(0, tag.find_first_of(" \t\n/"));
        if (rootTag.empty())
            rootTag = tag;
        else if (open.empty())
            ADD_FAILURE() << "second root element " << name;
        if (tag.back() != '/') open.push_back(name);
    }
    EXPECT_TRUE(open.empty()) << "unclosed elements";
    EXPECT_EQ(rootTag.substr(0, 4), "svg ");
    std::smatch w, h;
    Size size;
    if (std::regex_search(rootTag, w, std::regex(" width=\"([0-9.]+)(px)?\"")))
        size.width = static_cast<int>(std::lround(std::stod(w[1])));
    if (std::regex_search(rootTag, h, std::regex(" height=\"([0-9.]+)(px)?\"")))
        size.height = static_cast<int>(std::lround(std::stod(h[1])));
    return size;
}

// Header, trailer, the cross-reference table where startxref says, and the
// page's MediaBox.
Size pdfSize(const std::string& pdf) {
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_NE(pdf.find("%%EOF", pdf.size() - 8), std::string::npos);
    std::smatch m;
    const std::string tail = pdf.substr(pdf.size() > 64 ? pdf.size() - 64 : 0);
    if (std::regex_search(tail, m, std::regex("startxref\\s+([0-9]+)"))) {
        const size_t at = std::stoul(m[1]);
        EXPECT_EQ(pdf.substr(at, 4), "xref");
    } else {
        ADD_FAILURE() << "no startxref";
    }
    Size size;
    if (std::regex_search(pdf, m, std::regex("/MediaBox\\s*\\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)\\s*\\]"))) {
        size.width = static_cast<int>(std::lround(std::stod(m[1])));
        size.height = static_cast<int>(std::lround(std::stod(m[2])));
    }
    return size;
}

// ---- the command -----------------------------------------------------------

TEST_F(GraphTest, WritesEachFormatAtTheAskedSize) {
    struct Case {
        std::vector<std::string> args;
        std::string file;
        int width, height;
    };
    const std::vector<Case> cases = {
        {{"--format", "png"}, "9414290.png", 1200, 600},                                  // default name and size
        {{"--width", "900", "--height", "450", "-o", "week.svg"}, "week.svg", 900, 450},  // format from the name
        {{"--format", "pdf", "--width", "1000", "--height", "500", "-o", "out.bin"}, "out.bin", 1000, 500},
        {{"--format", "PNG", "--width", "640", "--height", "480", "-o", "small.png"}, "small.png", 640, 480},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"9414290.tid", "--from", "2026-08-15", "--to", "2026-08-21"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CommandResult r = runGraphCommand(dir_, args);
        ASSERT_EQ(r.status, 0) << c.file << ": " << r.err;
        const fs::path out = dir_ / c.file;
        ASSERT_TRUE(fs::exists(out)) << c.file;
        const std::string bytes = readFile(out);
        Size size;
        if (bytes.substr(1, 3) == "PNG")
            size = pngSize(out);
        else if (bytes.substr(0, 5) == "<?xml")
            size = svgSize(bytes);
        else
            size = pdfSize(bytes);
        EXPECT_EQ(size.width, c.width) << c.file;
        EXPECT_EQ(size.height, c.height) << c.file;
    }
}

TEST_F(GraphTest, WritesToStandardOutputWithoutAFile) {
    const CommandResult r = runGraphCommand(dir_, {"9414290.TID", "--format", "svg", "-o", "-"}, "piped.svg");
    ASSERT_EQ(r.status, 0) << r.err;
    const Size size = svgSize(readFile(dir_ / "piped.svg"));
    EXPECT_EQ(size.width, 1200);
    EXPECT_EQ(size.height, 600);
    EXPECT_FALSE(fs::exists(dir_ / "-"));
    EXPECT_FALSE(fs::exists(dir_ / "9414290.svg"));
}

TEST_F(GraphTest, RefusesWhatItCannotDrawAndWritesNothing) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{}, 2, "which station file?"},
        // Not a file here: looked for as predict looks (in the installed
        // catalogue, since this folder has no station list).
        {{"NOSUCH.TID", "-o", "x.png"}, 1, "unknown station \"NOSUCH.TID\""},
        {{"9414290.TID", "--from", "2026-02-30", "-o", "x.png"},
         2,
         "--from: \"2026-02-30\" is not a date (YYYY-MM-DD)"},
        {{"9414290.TID", "--from", "2026-08-15", "--to", "2026-08-14", "-o", "x.png"}, 2, "--to comes before --from"},
        {{"9414290.TID", "--from", "2026-01-01", "--to", "2027-01-02", "-o", "x.png"}, 2, "at most 366 days"},
        {{"9414290.TID", "--format", "gif", "-o", "x.png"}, 2, "png, svg or pdf"},
        {{"9414290.TID", "--width", "50", "-o", "x.png"}, 2, "200 to 8000"},
        {{"9414290.TID", "--height", "12abc", "-o", "x.png"}, 2, "200 to 8000"},
        {{"9414290.TID", "--bogus", "-o", "x.png"}, 2, "unexpected option '--bogus'"},
        {{"9414290.TID", "-o"}, 2, "-o needs a file name"},
    };
    writeFile(dir_ / "BROKEN.TID", "0,0\r\n1,0\r\n0.5,xyz\r\n");
    for (const Case& c : cases) {
        const CommandResult r = runGraphCommand(dir_, c.args);
        EXPECT_EQ(r.status, c.status) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir_ / "x.png")) << c.message;
    }
    const CommandResult broken = runGraphCommand(dir_, {"BROKEN.TID", "-o", "x.png"});
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.err.find("BROKEN.TID, line 3"), std::string::npos) << broken.err;
    EXPECT_FALSE(fs::exists(dir_ / "x.png"));
}

TEST_F(GraphTest, ReplacesOnlyARegularFileOrANewName) {
    // Each output name is taken by something that is no regular file: the
    // picture is refused (exit 1, a message) and the thing stays what it was.
    ASSERT_EQ(::mkfifo((dir_ / "fifo.png").c_str(), 0644), 0);
    fs::create_symlink("/dev/null", dir_ / "device.png");
    fs::create_symlink(dir_ / "nowhere" / "x.png", dir_ / "dangling.png");
    fs::create_directory(dir_ / "folder.png");
    const std::vector<std::pair<std::string, fs::file_type>> refused = {
        {"fifo.png", fs::file_type::fifo},
        {"device.png", fs::file_type::symlink},
        {"dangling.png", fs::file_type::symlink},
        {"folder.png", fs::file_type::directory},
    };
    for (const auto& [name, type] : refused) {
        const CommandResult r = runGraphCommand(dir_, {"9414290.TID", "--from", "2026-08-15", "-o", name});
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << name << ": " << r.err;
        EXPECT_EQ(fs::symlink_status(dir_ / name).type(), type) << name;
    }
    EXPECT_EQ(fs::read_symlink(dir_ / "device.png"), "/dev/null");

    // A link to a regular file is written through: the file gets the
    // picture, the link stays a link.
    writeFile(dir_ / "real.png", "old");
    fs::create_symlink("real.png", dir_ / "link.png");
    const CommandResult r = runGraphCommand(dir_, {"9414290.TID", "--from", "2026-08-15", "-o", "link.png"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.png"));
    EXPECT_EQ(readFile(dir_ / "real.png").substr(1, 3), "PNG");
}

// ---- the events ------------------------------------------------------------

// The entries of the dialogue's highs-and-lows table at start-up (menu A's
// search), as "YYYY/MM/DD HHMM value".
std::vector<std::string> menuAEntries(const fs::path& dir) {
    const auto run = selko::test::runSelko(dir, "  N\r", {"--today", "2026-08-15"});
    std::vector<std::string> out;
    const std::regex day("^(\\d{4}/\\d\\d/\\d\\d) [A-Z]{2}");
    const std::regex entry(" {3,5}(\\d{4}) +(-?\\d+\\.\\d\\d)");
    for (const std::string& row : run.rows()) {
        std::smatch d;
        if (!std::regex_search(row, d, day)) continue;
        const std::string rest = row.substr(13);
        for (auto it = std::sregex_iterator(rest.begin(), rest.end(), entry); it != std::sregex_iterator(); ++it)
            out.push_back(d[1].str() + " " + (*it)[1].str() + " " + (*it)[2].str());
    }
    return out;
}

std::string entryText(const TideEvent& e, int decimals) {
    const long long m = std::llround(e.minute);
    const year_month_day ymd{sys_days(days(m / 1440))};
    char b[64];
    std::snprintf(b, sizeof b, "%04d/%02u/%02u %02lld%02lld %.*f", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), m % 1440 / 60, m % 60, decimals,
                  e.value);
    return b;
}

TEST_F(GraphTest, MarksTheSameHighsAndLowsAsTheDialoguesTable) {
    fs::copy_file(dir_ / "9414290.TID", dir_ / "DEFAULT.TID");
    std::vector<std::string> table = menuAEntries(dir_);
    // The table runs one extreme past the last day; the picture ends there.
    ASSERT_FALSE(table.empty());
    ASSERT_EQ(table.back().substr(0, 10), "2026/08/22");
    table.pop_back();

    const StationGraph sg = sanFranciscoWeek();
    std::vector<std::string> marked;
    for (const TideEvent& e : sg.input.events) marked.push_back(entryText(e, 2));
    EXPECT_EQ(marked, table);
    for (const TideEvent& e : sg.input.events)
        EXPECT_TRUE(e.kind == TideEventKind::High || e.kind == TideEventKind::Low);
}

TEST_F(GraphTest, HighsAndLowsAgreeWithNoaasPublishedOnes) {
    const StationGraph sg = sanFranciscoWeek();
    const auto file =
        nlohmann::json::parse(readFile(kSource / "tests/data/noaa/9414290/hilo_2026-08-15_2026-08-21.json"));
    std::vector<TideEvent> published;
    for (const auto& e : file.at("predictions")) {
        int y = 0, mo = 0, d = 0, h = 0, mi = 0;
        std::sscanf(e["t"].get<std::string>().c_str(), "%d-%d-%d %d:%d", &y, &mo, &d, &h, &mi);
        // UTC to the station's standard time, UTC-8
        const double minute =
            static_cast<double>(sys_days(year(y) / mo / d).time_since_epoch().count()) * 1440 + h * 60 + mi - 480;
        if (minute < sg.input.fromMinute) continue;
        published.push_back({e["type"] == "H" ? TideEventKind::High : TideEventKind::Low, minute,
                             std::stod(e["v"].get<std::string>())});
    }
    // NOAA's week ends at 2026-08-22 00:00 UTC, 16:00 of the last day here.
    std::vector<TideEvent> ours;
    for (const TideEvent& e : sg.input.events)
        if (e.minute < sg.input.toMinute - 480) ours.push_back(e);
    ASSERT_EQ(ours.size(), published.size());
    ASSERT_GE(ours.size(), 24u);
    for (size_t i = 0; i < published.size(); ++i) {
        EXPECT_EQ(ours[i].kind, published[i].kind) << i;
        EXPECT_NEAR(ours[i].minute, published[i].minute, 2.0) << i;
        EXPECT_NEAR(ours[i].value, published[i].value, 0.02) << i;
    }
}

// A current of one constituent, M2 at 2 knots: floods and ebbs of 2 knots
// times M2's node factor alternate every half M2 period (6.21 h) and slack
// water falls exactly half-way between them.
TEST_F(GraphTest, CurrentStationHasSlackWaterHalfWayBetweenFloodAndEbb) {
    std::string text = "15,195\r\n0,1\r\n2,30\r\n";
    for (int i = 2; i <= kConstituents; ++i) text += "0,0\r\n";
    text +=
        "\"TEST CURRENT---------------------------- 37\xF8"
        "48.0'N 122\xF8"
        "30.0'W--(CURR.TID)\"\r\n\"ENGLISH\"\r\n";
    writeFile(dir_ / "CURR.TID", text);
    const StationGraph sg = sanFranciscoWeek("CURR.TID");
    const GraphInput& g = sg.input;
    EXPECT_TRUE(g.current);
    EXPECT_EQ(g.unitsWord, "knots");
    EXPECT_FALSE(g.meanLevel);
    ASSERT_GE(g.events.size(), 50u);
    // The interval's M2 node factor, for 2026-08-15 to 2026-08-21: the
    // elements of its start and middle.
    const double start = julianDateOf(2026, 8, 15), end = julianDateOf(2026, 8, 22);
    AstroElements astro;
    computeAstronomicalElementsCore(constantTables().coefficients, start, (start + end) / 2, astro);
    ConstituentFactors factors;
    computeConstituentFactorsCore(astro, ConstituentArray{}, ConstituentArray{}, 0, factors);
    const double strongest = 2 * factors.nodeFactor[1];
    std::vector<double> slacks;
    for (size_t i = 0; i < g.events.size(); ++i) {
        const TideEvent& e = g.events[i];
        if (e.kind != TideEventKind::Slack) {
            EXPECT_NEAR(std::fabs(e.value), strongest, 1e-6);
            EXPECT_EQ(e.kind, e.value > 0 ? TideEventKind::Flood : TideEventKind::Ebb);
            continue;
        }
        slacks.push_back(e.minute);
        if (i == 0 || i + 1 == g.events.size()) continue;
        const TideEvent& before = g.events[i - 1];
        const TideEvent& after = g.events[i + 1];
        ASSERT_NE(before.kind, TideEventKind::Slack);
        ASSERT_NE(after.kind, TideEventKind::Slack);
        EXPECT_NE(before.kind, after.kind);
        EXPECT_NEAR(e.minute, (before.minute + after.minute) / 2, 0.5);  // the search stops within 0.3 min
    }
    // Half an M2 period, 180 / 28.9841042 degrees an hour = 6.21031 h,
    // between slacks: 27 or 28 of them in 7 days.
    EXPECT_TRUE(slacks.size() == 27 || slacks.size() == 28) << slacks.size();
    for (size_t i = 1; i < slacks.size(); ++i) EXPECT_NEAR(slacks[i] - slacks[i - 1], 6.210313 * 60, 0.05) << i;
}

// ---- the clock ---------------------------------------------------------------

// Beyond the polar circle a week can hold no sunrise or sunset at all: the
// polar night is shaded from edge to edge, the polar day not at all, and a
// week at the polar day's edge has nights only where the sun is down.
TEST_F(GraphTest, NightsInThePolarNightAndDay) {
    std::string sf = readFile(dir_ / "9414290.TID");
    sf.replace(sf.find("37\xF8"), 21,
               "71\xF8"
               "21.6'N 156\xF8"
               "43.8'W");  // Barrow, Alaska
    sf.erase(sf.find("TZ="));
    writeFile(dir_ / "BARROW.TID", sf);
    InFolder in(dir_);
    struct Case {
        sys_days from;
        double nightShare;  // of the picture's width
    };
    const std::vector<Case> cases = {{sys_days(2026y / 12 / 10), 1.0}, {sys_days(2026y / 6 / 10), 0.0}};
    for (const Case& c : cases) {
        const GraphInput g = makeStationGraph({"BARROW.TID", c.from, c.from + days(6)}).input;
        double night = 0;
        for (const Night& n : g.nights) night += n.end - n.start;
        EXPECT_DOUBLE_EQ(night / (g.toMinute - g.fromMinute), c.nightShare);
    }
    // At the edge of the polar day (2026-05-10) the sun dips below the
    // horizon for a few hours a night: every night inside the picture runs
    // from a sunset to the sunrise after it.
    const StationGraph edge = makeStationGraph({"BARROW.TID", sys_days(2026y / 5 / 8), sys_days(2026y / 5 / 12)});
    const GraphInput& g = edge.input;
    const auto utc = [&](double minute) {
        return astro::Instant(seconds(std::llround((minute - edge.utcOffsetMinutes) * 60)));
    };
    const auto sun = astro::sunEvents(*edge.position, utc(g.fromMinute), utc(g.toMinute));
    const auto isEvent = [&](double minute, astro::EventKind kind) {
        for (const astro::Event& e : sun)
            if (e.kind == kind && std::fabs(static_cast<double>((e.time - utc(minute)).count())) < 1) return true;
        return false;
    };
    ASSERT_GE(g.nights.size(), 2u);
    for (const Night& n : g.nights) {
        if (n.start > g.fromMinute) {
            EXPECT_TRUE(isEvent(n.start, astro::EventKind::Sunset)) << n.start;
        }
        if (n.end < g.toMinute) {
            EXPECT_TRUE(isEvent(n.end, astro::EventKind::Sunrise)) << n.end;
        }
        EXPECT_LT(n.end - n.start, 8 * 60);
    }
}

TEST_F(GraphTest, ClockOffsetComesFromTheZoneLineElseFromTheLongitude) {
    // The bundled file without its own zone line; each case adds one.
    std::string sf = readFile(dir_ / "9414290.TID");
    ASSERT_NE(sf.find("TZ="), std::string::npos);
    sf.erase(sf.find("TZ="));
    struct Case {
        std::string line42;
        int offset;
        std::string label;
    };
    const std::vector<Case> cases = {
        {"", -480, "UTC\u221208:00 (from the longitude 122\u00b028.0'W)"},
        // the zone's standard offset, not the summer time in force in August
        {"TZ=America/Los_Angeles\r\n", -480, "UTC\u221208:00 (America/Los_Angeles)"},
        {"TZ=Asia/Kolkata\r\n", 330, "UTC+05:30 (Asia/Kolkata)"},
        {"TZ=America/Los_Angeles  \r\n", -480, "(America/Los_Angeles)"},
    };
    for (const Case& c : cases) {
        writeFile(dir_ / "Z.TID", sf + c.line42);
        const StationGraph g = sanFranciscoWeek("Z.TID");
        EXPECT_EQ(g.utcOffsetMinutes, c.offset) << c.line42;
        EXPECT_NE(g.input.timeZoneLabel.find(c.label), std::string::npos) << g.input.timeZoneLabel;
        // The moon's first quarter of 2026-08-20 02:46 UTC, in that clock.
        ASSERT_EQ(g.input.moonPhases.size(), 1u);
        const double utcMinute = static_cast<double>(sys_days(2026y / 8 / 20).time_since_epoch().count()) * 1440 + 166;
        EXPECT_NEAR(g.input.moonPhases[0].minute, utcMinute + c.offset, 1.0);
    }
    // A station line without a position: no sun; with no zone line either,
    // no moon (its clock is unknown), and the title says so.
    std::string noPosition = sf;
    noPosition.replace(noPosition.find("37\xF8"), 21, std::string(21, '-'));
    writeFile(dir_ / "Z.TID", noPosition);
    StationGraph unknown = sanFranciscoWeek("Z.TID");
    EXPECT_FALSE(unknown.position);
    EXPECT_TRUE(unknown.input.nights.empty());
    EXPECT_TRUE(unknown.input.moonPhases.empty());
    EXPECT_NE(unknown.input.timeZoneLabel.find("UTC offset unknown"), std::string::npos);
    EXPECT_EQ(unknown.input.events.size(), sanFranciscoWeek().input.events.size());
    writeFile(dir_ / "Z.TID", noPosition + "TZ=America/Los_Angeles\r\n");
    unknown = sanFranciscoWeek("Z.TID");
    EXPECT_TRUE(unknown.input.nights.empty());
    EXPECT_EQ(unknown.input.moonPhases.size(), 1u);

    writeFile(dir_ / "Z.TID", sf + "TZ=Mars/Olympus_Mons\r\n");
    try {
        sanFranciscoWeek("Z.TID");
        ADD_FAILURE() << "an unknown zone must be refused";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("unknown time zone \"Mars/Olympus_Mons\""), std::string::npos);
    }
}

TEST_F(GraphTest, NightsRunFromSunsetToSunriseInTheStationsClock) {
    const GraphInput g = sanFranciscoWeek().input;
    // Eight pieces: the end of the night before the first day, six whole
    // nights, the start of the night after the last.
    ASSERT_EQ(g.nights.size(), 8u);
    EXPECT_EQ(g.nights.front().start, g.fromMinute);
    EXPECT_EQ(g.nights.back().end, g.toMinute);
    for (size_t i = 1; i + 1 < g.nights.size(); ++i) {
        // San Francisco in mid-August, Pacific standard time: sunset about
        // 19:05, sunrise about 05:35.
        const double start = std::fmod(g.nights[i].start, 1440), end = std::fmod(g.nights[i].end, 1440);
        EXPECT_NEAR(start, 19 * 60 + 5, 15) << i;
        EXPECT_NEAR(end, 5 * 60 + 35, 15) << i;
    }
}

// ---- the picture -----------------------------------------------------------

// The renderer takes whatever a caller gives: nothing to draw, a flat
// curve, events outside the interval, a picture of the smallest size.
TEST(GraphRender, DrawsDegenerateInputsInEveryFormat) {
    GraphInput empty;
    GraphInput flat;
    flat.fromMinute = 0;
    flat.toMinute = 1440;
    flat.samples = {{0, 0.5}, {720, 0.5}, {1440, 0.5}};
    flat.events = {{TideEventKind::High, -100, 9}, {TideEventKind::Slack, 5000, 0}};
    flat.nights = {{-50, 300}, {1200, 9999}};
    flat.moonPhases = {{astro::EventKind::FullMoon, 1439}};
    for (const GraphInput* in : {&empty, &flat})
        for (Format f : {Format::Png, Format::Svg, Format::Pdf})
            for (auto [w, h] : {std::pair{1, 1}, std::pair{200, 200}, std::pair{1200, 600}})
                EXPECT_GT(renderGraph(*in, f, w, h).size(), 40u) << static_cast<int>(f) << " " << w;
    EXPECT_THROW(renderGraph(flat, Format::Png, 0, 600), std::runtime_error);
    EXPECT_THROW(renderGraph(flat, Format::Png, 40000, 600), std::runtime_error);
}

// Pixels differing by more than 48 in a channel between two PNGs of the
// same size (every pixel when the sizes differ).
long differingPixels(const fs::path& pa, const fs::path& pb) {
    cairo_surface_t* a = cairo_image_surface_create_from_png(pa.c_str());
    cairo_surface_t* b = cairo_image_surface_create_from_png(pb.c_str());
    long differing = -1;
    if (cairo_surface_status(a) == CAIRO_STATUS_SUCCESS && cairo_surface_status(b) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(a);
        cairo_surface_flush(b);
        const int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
        if (w == cairo_image_surface_get_width(b) && h == cairo_image_surface_get_height(b)) {
            differing = 0;
            for (int yy = 0; yy < h; ++yy) {
                const unsigned char* ra = cairo_image_surface_get_data(a) + yy * cairo_image_surface_get_stride(a);
                const unsigned char* rb = cairo_image_surface_get_data(b) + yy * cairo_image_surface_get_stride(b);
                for (int xx = 0; xx < w; ++xx) {
                    bool differs = false;
                    for (int ch = 0; ch < 3; ++ch) differs |= std::abs(ra[4 * xx + ch] - rb[4 * xx + ch]) > 48;
                    differing += differs;
                }
            }
        } else {
            differing = static_cast<long>(w) * h;
        }
    }
    cairo_surface_destroy(a);
    cairo_surface_destroy(b);
    EXPECT_GE(differing, 0) << "cannot read " << pa << " or " << pb;
    return differing;
}

// Pixels differing by more than 48 in a channel may make up 0.5% of the
// picture: room for another build of the same fonts, not for a label lost,
// moved or changed. SELKO_UPDATE_REFERENCE=1 writes the reference anew.
TEST_F(GraphTest, SanFranciscoWeekMatchesTheReferencePicture) {
    const std::string png = renderGraph(sanFranciscoWeek().input, Format::Png, 1200, 600);
    const fs::path rendered = dir_ / "rendered.png";
    writeFile(rendered, png);
    if (std::getenv("SELKO_UPDATE_REFERENCE")) {
        fs::create_directories(kReferencePng.parent_path());
        fs::copy_file(rendered, kReferencePng, fs::copy_options::overwrite_existing);
    }
    const long differing = differingPixels(rendered, kReferencePng);
    EXPECT_LE(differing, 1200 * 600 / 200) << differing << " pixels differ";
    // The comparison itself sees a fault: the same picture without its
    // labels of highs and lows differs in far more pixels.
    GraphInput unlabelled = sanFranciscoWeek().input;
    unlabelled.events.clear();
    writeFile(rendered, renderGraph(unlabelled, Format::Png, 1200, 600));
    EXPECT_GT(differingPixels(rendered, kReferencePng), 1200 * 600 / 200);
}

// ---- the clock, the units and the length, through the real binary ----------
//
// Text drawn on a picture is read back from its PDF by poppler's pdftotext
// (-bbox: every word with its box, as XHTML), parsed by pugixml.

struct Word {
    std::string text;
    double x0, y0, x1, y1;
};

std::vector<Word> pdfWords(const fs::path& pdf) {
    const fs::path html = pdf.string() + ".html";
    const std::string cmd = "pdftotext -bbox '" + pdf.string() + "' '" + html.string() + "' 2>/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "pdftotext (poppler-utils) could not read " << pdf;
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_file(html.c_str());
    EXPECT_TRUE(parsed) << html << ": " << parsed.description();
    std::vector<Word> words;
    for (const pugi::xpath_node& n : doc.select_nodes("//*[local-name()='word']")) {
        const pugi::xml_node w = n.node();
        words.push_back({w.child_value(), w.attribute("xMin").as_double(), w.attribute("yMin").as_double(),
                         w.attribute("xMax").as_double(), w.attribute("yMax").as_double()});
    }
    return words;
}

bool hasWord(const std::vector<Word>& words, const std::string& text) {
    return std::any_of(words.begin(), words.end(), [&](const Word& w) { return w.text == text; });
}

// `selko --dir FOLDER VERB ARGS...`; stdout to `out`.
CommandResult runVerb(const fs::path& folder, const std::string& verb, const std::vector<std::string>& args,
                      const fs::path& out) {
    std::string cmd = "'" SELKO_BINARY "' --dir '" + folder.string() + "' " + verb;
    for (const auto& a : args) cmd += " '" + a + "'";
    const fs::path err = out.string() + ".err";
    cmd += " </dev/null >'" + out.string() + "' 2>'" + err.string() + "'";
    const int rc = std::system(cmd.c_str());
    CommandResult r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.err = readFile(err);
    return r;
}

// predict's events as JSON records, for the options given.
nlohmann::json predictEvents(const fs::path& dir, const std::vector<std::string>& args) {
    std::vector<std::string> all = args;
    all.insert(all.end(), {"--format", "json"});
    const fs::path out = dir / "events.json";
    const CommandResult r = runVerb(kSource / "stations", "predict", all, out);
    EXPECT_EQ(r.status, 0) << r.err;
    return nlohmann::json::parse(readFile(out));
}

// "HH:MM" of predict's ISO time "2026-08-15T01:32-07:00".
std::string clockOf(const nlohmann::json& event) { return event.at("time").get<std::string>().substr(11, 5); }

class GraphClock : public ::testing::Test {
protected:
    void SetUp() override { dir_ = selko::test::makeTempDir("graph-clock"); }
    void TearDown() override { fs::remove_all(dir_); }

    // The words of the PDF that `selko VERB STATION ARGS` draws, 4000 pt
    // wide so that every high and low of a week is labelled.
    std::vector<Word> pictureWords(const std::string& verb, const std::vector<std::string>& args) {
        std::vector<std::string> all = args;
        const fs::path pdf = dir_ / ("picture-" + std::to_string(++count_) + ".pdf");
        all.insert(all.end(), {"--format", "pdf", "--width", "4000", "-o", pdf.string()});
        const CommandResult r = runVerb(kSource / "stations", verb, all, dir_ / "stdout");
        EXPECT_EQ(r.status, 0) << r.err;
        return pdfWords(pdf);
    }

    fs::path dir_;
    int count_ = 0;
};

// The picture's labels are the times predict's text gives, in the clock
// asked for (local with daylight saving by default), and the title names
// that clock; `selko graph` and `selko predict --format pdf` draw the same.
TEST_F(GraphClock, LabelsArePredictsTimesInTheClockAskedFor) {
    struct Case {
        std::vector<std::string> time;
        std::vector<std::string> titleWords;
    };
    const std::vector<Case> cases = {
        {{}, {"PDT", "UTC\u221207:00"}},
        {{"--time", "local"}, {"PDT", "UTC\u221207:00"}},
        {{"--time", "standard"}, {"standard", "UTC\u221208:00"}},
        {{"--time", "utc"}, {"UTC"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"9414290", "--from", "2026-08-15", "--to", "2026-08-21"};
        args.insert(args.end(), c.time.begin(), c.time.end());
        const nlohmann::json events = predictEvents(dir_, args);
        ASSERT_GE(events.size(), 24u);
        const std::vector<Word> graph = pictureWords("graph", args);
        for (const std::string& w : c.titleWords) EXPECT_TRUE(hasWord(graph, w)) << w;
        EXPECT_EQ(hasWord(graph, "PST"), false);
        for (const auto& e : events) EXPECT_TRUE(hasWord(graph, clockOf(e))) << e.dump();
        // The first high of 2026-08-15 is 01:32 PDT, 00:32 PST, 08:32 UTC.
        const std::vector<Word> predict = pictureWords("predict", args);
        std::vector<std::string> a, b;
        for (const Word& w : graph) a.push_back(w.text);
        for (const Word& w : predict) b.push_back(w.text);
        EXPECT_EQ(a, b);
    }
    EXPECT_TRUE(hasWord(pictureWords("graph", {"9414290", "--from", "2026-08-15"}), "01:32"));
    EXPECT_TRUE(hasWord(pictureWords("graph", {"9414290", "--from", "2026-08-15", "--time", "standard"}), "00:32"));
}

// Across the end of daylight saving (Seattle, 2026-11-01 02:00 PDT) the
// labels follow predict's local times on both sides, the title names both
// clocks and the change is marked where it happens.
TEST_F(GraphClock, DaylightSavingEndsInsideThePicture) {
    const std::vector<std::string> args = {"9447130", "--from", "2026-10-30", "--to", "2026-11-02"};
    const nlohmann::json events = predictEvents(dir_, args);
    bool summer = false, winter = false;
    for (const auto& e : events) {
        const std::string offset = e.at("time").get<std::string>().substr(16);
        summer = summer || offset == "-07:00";
        winter = winter || offset == "-08:00";
    }
    ASSERT_TRUE(summer && winter);
    const std::vector<Word> words = pictureWords("graph", args);
    for (const auto& e : events) EXPECT_TRUE(hasWord(words, clockOf(e))) << e.dump();
    for (const char* w : {"PDT", "PST", "UTC\u221207:00", "UTC\u221208:00", "\u2192"})
        EXPECT_TRUE(hasWord(words, w)) << w;
    // The day names under the plot stay one to a day: the 25-hour day is
    // one day.
    for (const char* day : {"30", "31", "1", "2"}) {
        EXPECT_EQ(std::count_if(words.begin(), words.end(), [&](const Word& w) { return w.text == day && w.y0 > 550; }),
                  1)
            << day;
    }
}

// --units converts heights as predict's does; --sun-moon writes the
// sunrises and sunsets predict lists.
TEST_F(GraphClock, UnitsAndSunTimesAreThoseOfPredict) {
    const std::vector<std::string> week = {"9414290", "--from", "2026-08-15", "--to", "2026-08-21"};
    for (const std::string units : {"metric", "english"}) {
        std::vector<std::string> args = week;
        args.insert(args.end(), {"--units", units});
        const nlohmann::json events = predictEvents(dir_, args);
        const std::vector<Word> words = pictureWords("graph", args);
        EXPECT_TRUE(hasWord(words, units == "metric" ? "m" : "ft")) << units;
        for (const auto& e : events) {
            // JSON gives millimetres (or thousandths of a foot), the picture
            // fewer places: the label is that of a value within JSON's rounding
            bool found = false;
            for (const double v : {-0.0004999, 0.0, 0.0004999}) {
                char value[32];
                std::snprintf(value, sizeof value, "%.*f", units == "metric" ? 2 : 1, e.at("value").get<double>() + v);
                std::string text = value;
                if (text == "-0.0" || text == "-0.00") text.erase(0, 1);
                found = found || hasWord(words, text);
            }
            EXPECT_TRUE(found) << units << " " << e.dump();
        }
    }
    std::vector<std::string> args = week;
    args.push_back("--sun-moon");
    const nlohmann::json events = predictEvents(dir_, args);
    const std::vector<Word> words = pictureWords("graph", args);
    int sun = 0;
    std::string firstSunrise;
    for (const auto& e : events) {
        const std::string kind = e.at("event");
        if (kind != "sunrise" && kind != "sunset") continue;
        ++sun;
        if (kind == "sunrise" && firstSunrise.empty()) firstSunrise = "\u2191" + clockOf(e);
        EXPECT_TRUE(hasWord(words, (kind == "sunrise" ? "\u2191" : "\u2193") + clockOf(e))) << e.dump();
    }
    EXPECT_EQ(sun, 14);
    // Without --sun-moon the picture writes no sun times.
    ASSERT_FALSE(firstSunrise.empty());
    EXPECT_TRUE(hasWord(words, firstSunrise));
    EXPECT_FALSE(hasWord(pictureWords("graph", week), firstSunrise));

    // A year at 1200 pt names no single day on its axis: the sun times it
    // writes carry their date, and are those of that date.
    const nlohmann::json newYear = predictEvents(
        dir_, {"9414290", "--from", "2026-01-01", "--to", "2026-01-01", "--sun-moon", "--time", "standard"});
    std::string rise;
    for (const auto& e : newYear)
        if (e.at("event") == "sunrise") rise = "\u2191" + clockOf(e);
    ASSERT_FALSE(rise.empty());
    const fs::path pdf = dir_ / "year.pdf";
    ASSERT_EQ(runVerb(kSource / "stations", "graph",
                      {"9414290", "--from", "2026-01-01", "--to", "2026-12-31", "--sun-moon", "--time", "standard",
                       "-o", pdf.string()},
                      dir_ / "stdout")
                  .status,
              0);
    const std::vector<Word> year = pdfWords(pdf);
    const auto at = std::find_if(year.begin(), year.end(), [&](const Word& w) { return w.text == rise; });
    ASSERT_NE(at, year.end()) << rise;
    ASSERT_GE(at - year.begin(), 2);
    EXPECT_EQ((at - 2)->text, "1");
    EXPECT_EQ((at - 1)->text, "Jan");
}

// An SVG of either verb is a well-formed document (pugixml) of the asked
// size, and the two verbs write the same bytes.
TEST_F(GraphClock, SvgOfEitherVerbIsTheSameDocument) {
    std::string bytes[2];
    for (int k = 0; k < 2; ++k) {
        const fs::path svg = dir_ / (k ? "predict.svg" : "graph.svg");
        const CommandResult r = runVerb(kSource / "stations", k ? "predict" : "graph",
                                        {"9414290", "--from", "2026-08-15", "--format", "svg", "--time", "local",
                                         "--width", "1000", "-o", svg.string()},
                                        dir_ / "stdout");
        ASSERT_EQ(r.status, 0) << r.err;
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(svg.c_str())) << svg;
        const pugi::xml_node root = doc.document_element();
        EXPECT_STREQ(root.name(), "svg");
        EXPECT_EQ(std::lround(root.attribute("width").as_double()), 1000);
        EXPECT_EQ(std::lround(root.attribute("height").as_double()), 600);
        EXPECT_GT(doc.select_nodes("//*[local-name()='path']").size(), 50u);
        bytes[k] = readFile(svg);
    }
    EXPECT_EQ(bytes[0], bytes[1]);
}

TEST_F(GraphClock, ErrorsNameTheVerbTyped) {
    struct Case {
        std::string verb;
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"predict", {"9414290", "--format", "svg", "--bogus"}, 2, "selko predict: unexpected option '--bogus'"},
        // A wrong value of a shared option is told in the same words by both.
        {"predict",
         {"9414290", "--format", "svg", "--time", "mars"},
         2,
         "selko predict: --time: \"mars\" is not local, standard or utc"},
        {"predict",
         {"9414290", "--format", "png", "--time", "mars"},
         2,
         "selko predict: --time: \"mars\" is not local, standard or utc"},
        {"graph", {"9414290", "--time", "mars"}, 2, "selko graph: --time: \"mars\" is not local, standard or utc"},
        {"graph", {"9414290", "--units", "cubits"}, 2, "selko graph: --units: \"cubits\" is not metric"},
        {"predict",
         {"9414290", "--format", "png", "--units", "cubits"},
         2,
         "selko predict: --units: \"cubits\" is not metric"},
        {"graph", {"9414290", "--nodal", "decade"}, 2, "selko graph: --nodal: \"decade\" is not interval or year"},
        {"predict",
         {"9414290", "--format", "png", "--nodal", "decade"},
         2,
         "selko predict: --nodal: \"decade\" is not interval or year"},
        {"graph", {"no such station anywhere"}, 1, "selko graph: unknown station"},
        {"predict", {"no such station anywhere", "--format", "png"}, 2, "selko predict: unknown station"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-o", (dir_ / "x.png").string()});
        const CommandResult r = runVerb(kSource / "stations", c.verb, args, dir_ / "stdout");
        EXPECT_EQ(r.status, c.status) << c.message;
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
        EXPECT_EQ(r.err.find("selko graph"), c.verb == "graph" ? 0u : std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir_ / "x.png"));
    }
}

// A week, a month and a year at 1200 x 600: no two words drawn over each
// other, labels few enough to read, the axis in days, weeks or months, and
// nights shaded only while a night is wider than a few pixels.
TEST_F(GraphClock, EveryLengthStaysReadable) {
    struct Case {
        std::string to;
        size_t maxTimes;                     // labels HH:MM
        std::vector<std::string> axisWords;  // under the plot
        bool nights;
    };
    const std::vector<Case> cases = {
        {"2026-01-07", 40, {"Thu", "Wed"}, true},
        {"2026-01-31", 80, {"Jan", "10", "20"}, true},
        {"2026-12-31", 45, {"Feb", "Jun", "Dec"}, false},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> args = {"9414290", "--from", "2026-01-01", "--to", c.to};
        const fs::path pdf = dir_ / "length.pdf", png = dir_ / "length.png";
        std::vector<std::string> a = args;
        a.insert(a.end(), {"-o", pdf.string()});
        ASSERT_EQ(runVerb(kSource / "stations", "graph", a, dir_ / "stdout").status, 0);
        a = args;
        a.insert(a.end(), {"-o", png.string()});
        ASSERT_EQ(runVerb(kSource / "stations", "graph", a, dir_ / "stdout").status, 0);

        const std::vector<Word> words = pdfWords(pdf);
        const std::regex time("\\d\\d:\\d\\d");
        size_t times = 0;
        for (const Word& w : words) times += std::regex_match(w.text, time);
        EXPECT_GE(times, 4u) << c.to;
        EXPECT_LE(times, c.maxTimes) << c.to;
        for (const std::string& w : c.axisWords) EXPECT_TRUE(hasWord(words, w)) << c.to << " " << w;
        for (size_t i = 0; i < words.size(); ++i)
            for (size_t j = i + 1; j < words.size(); ++j) {
                const Word &p = words[i], &q = words[j];
                const bool overlap = std::min(p.x1, q.x1) - std::max(p.x0, q.x0) > 0.5 &&
                                     std::min(p.y1, q.y1) - std::max(p.y0, q.y0) > 0.5;
                EXPECT_FALSE(overlap) << c.to << ": '" << p.text << "' and '" << q.text << "'";
            }

        // The night's shade (0.84, 0.87, 0.94) inside the plot.
        cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
        ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
        cairo_surface_flush(s);
        long shaded = 0;
        for (int yy = 120; yy < 500; ++yy) {
            const unsigned char* row = cairo_image_surface_get_data(s) + yy * cairo_image_surface_get_stride(s);
            for (int xx = 80; xx < 1100; ++xx) {
                const unsigned char* p = row + 4 * xx;  // B, G, R, X
                shaded += std::abs(p[2] - 214) <= 2 && std::abs(p[1] - 222) <= 2 && std::abs(p[0] - 240) <= 2;
            }
        }
        cairo_surface_destroy(s);
        // (The curve's anti-aliased edges take that colour here and there.)
        if (c.nights)
            EXPECT_GT(shaded, 380 * 1020 / 5) << c.to;
        else
            EXPECT_LT(shaded, 380 * 1020 / 200) << c.to;
    }
}

}  // namespace
