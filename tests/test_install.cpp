// Installation as a user meets it: `cmake --install` into a prefix, then the
// installed `selko init` in an empty folder and the installed program there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "driver.h"

namespace fs = std::filesystem;
using selko::test::makeTempDir;
using selko::test::readFile;

namespace {

struct Shell {
    int status;
    std::string out;
};

Shell sh(const std::string& command, const fs::path& work) {
    const fs::path out = work / ".out";
    const int rc = std::system((command + " > '" + out.string() + "' 2>&1").c_str());
    Shell r{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, readFile(out)};
    fs::remove(out);
    return r;
}

// The build tree holds the binary and build/stations, the catalogue.
fs::path buildDir() { return fs::path(SELKO_BINARY).parent_path(); }

class Installed : public ::testing::Test {
protected:
    void SetUp() override {
        work_ = makeTempDir("install");
        // The installation that the fixture InstallOnce made for this ctest
        // run (tests/install-once.sh), shared by the four tests; else our own.
        // Its time is bin/'s: the installed files keep the build's times, cut
        // to the second.
        if (const auto shared = selko::test::fixtureFolder("SELKO_INSTALL_PREFIX", "bin")) {
            prefix_ = *shared;
        } else {
            prefix_ = work_ / "prefix";
            const Shell r =
                sh("cmake --install '" + buildDir().string() + "' --prefix '" + prefix_.string() + "'", work_);
            ASSERT_EQ(r.status, 0) << r.out;
        }
        selko_ = prefix_ / "bin" / "selko";
        ASSERT_TRUE(fs::exists(selko_));
    }
    void TearDown() override { fs::remove_all(work_); }

    Shell run(const std::string& args, const std::string& keys = "") {
        selko::test::writeFile(work_ / ".keys", keys);
        return sh("'" + selko_.string() + "' " + args + " < '" + (work_ / ".keys").string() + "'", work_);
    }

    fs::path work_, prefix_, selko_;
};

}  // namespace

TEST_F(Installed, FilesAtTheirPlaces) {
    EXPECT_TRUE(fs::is_regular_file(prefix_ / "share/man/man1/selko.1"));
    const fs::path catalogue = prefix_ / "share/selko/stations";
    // Exactly the catalogue the build made.
    for (const auto& e : fs::directory_iterator(buildDir() / "stations"))
        EXPECT_EQ(readFile(catalogue / e.path().filename()), readFile(e.path())) << e.path().filename();
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(catalogue)) ++n;
    size_t m = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(buildDir() / "stations")) ++m;
    EXPECT_EQ(n, m);
    EXPECT_GE(n, 10u);  // the 8 NOAA stations, the list and the default at least
}

// Pictures come from the installed picture program; without it, one clear
// line and a failure, never a picture claimed.
TEST_F(Installed, PicturesComeFromTheInstalledPictureProgram) {
    const fs::path graphProgram = prefix_ / "libexec/selko/selko-graph";
    ASSERT_TRUE(fs::is_regular_file(graphProgram));
    const fs::path mine = work_ / "pictures";
    ASSERT_EQ(run("init '" + mine.string() + "'").status, 0);
    Shell r = sh("cd '" + mine.string() + "' && '" + selko_.string() + "' predict 9447130 --from 2026-12-13 --to " +
                     "2026-12-14 --format svg -o week.svg",
                 work_);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(readFile(mine / "week.svg").find("<svg"), std::string::npos);

    // Kept aside beside itself: the installation may be on another file
    // system than the test's folder.
    const fs::path aside = graphProgram.parent_path() / "kept-aside";
    fs::rename(graphProgram, aside);
    r = sh("cd '" + mine.string() + "' && '" + selko_.string() + "' graph 9447130.TID -o again.png", work_);
    fs::rename(aside, graphProgram);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("selko: pictures need the program selko-graph"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(mine / "again.png"));
}

TEST_F(Installed, InitThenTheProgramInAFolderOfTheUsersOwn) {
    const fs::path mine = work_ / "my tides";
    Shell r = run("init '" + mine.string() + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("selko --dir"), std::string::npos) << r.out;
    ASSERT_TRUE(fs::exists(mine / "STALIST.T&C"));
    EXPECT_EQ(readFile(mine / "STALIST.T&C"), readFile(prefix_ / "share/selko/stations/STALIST.T&C"));

    // Comes up on Boston, the default.
    const std::string today = " --headless --today 2026-12-13";
    r = run("--dir '" + mine.string() + "'" + today, "  N\r Q\r");
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("BOSTON, MA"), std::string::npos) << r.out;

    // Menu E lists the catalogue; F finds a station in Alaska, which loads.
    r = run("--dir '" + mine.string() + "' --trace" + today, "  N\r E\rFjuneau, ak\rQ9452210.TID\r");
    EXPECT_NE(r.out.find("TIDAL CONSTANTS ARE STORED FOR THE FOLLOWING STATIONS:"), std::string::npos);
    EXPECT_NE(r.out.find("JUNEAU, AK-"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("FILE NOT FOUND"), std::string::npos);
    // The final screen (the last 25 lines) is Juneau's highs and lows.
    EXPECT_NE(r.out.find("JUNEAU, AK-", r.out.rfind("SELKO 2.00")), std::string::npos) << r.out;
    // Seattle, by menu G, becomes the folder's default.
    r = run("--dir '" + mine.string() + "'" + today, "  N\r G\rQ9447130.TID\r");
    ASSERT_EQ(r.status, 0);
    // A second start comes up on Seattle, from this folder's DEFAULT.TID;
    // the installed catalogue's default is still Boston.
    r = run("--dir '" + mine.string() + "'" + today, "  N\r Q\r");
    EXPECT_NE(r.out.find("SEATTLE, WA"), std::string::npos) << r.out;
    EXPECT_NE(readFile(prefix_ / "share/selko/stations/DEFAULT.TID").find("BOSTON"), std::string::npos);

    // A second init refuses to replace the user's list and default.
    r = run("init '" + mine.string() + "'");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(readFile(mine / "DEFAULT.TID").find("SEATTLE"), std::string::npos);
    // With --force the list and default are replaced, the user's station files kept.
    selko::test::writeFile(mine / "9447130.TID", "my own copy");
    r = run("init --force '" + mine.string() + "'");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(readFile(mine / "DEFAULT.TID").find("BOSTON"), std::string::npos);
    EXPECT_EQ(readFile(mine / "9447130.TID"), "my own copy");
}

TEST_F(Installed, InitStoppedMidwayLeavesNoHalfFile) {
    // A file size limit smaller than a station file stops init at its first
    // copy, as a full disk would: no station file is left half written
    // (which a rerun would keep as the folder's own and list), and no list.
    // The rerun then makes the whole folder.
    const fs::path mine = work_ / "stopped";
    const fs::path catalogue = prefix_ / "share/selko/stations";
    Shell r = sh("prlimit --fsize=1100 '" + selko_.string() + "' init '" + mine.string() + "' </dev/null", work_);
    EXPECT_NE(r.status, 0) << r.out;
    EXPECT_FALSE(fs::exists(mine / "STALIST.T&C"));
    auto sameAsCatalogue = [&](const char* when) {
        size_t n = 0;
        for (const auto& e : fs::directory_iterator(mine)) {
            const std::string name = e.path().filename().string();
            if (name[0] == '.') continue;
            ++n;
            EXPECT_EQ(readFile(e.path()), readFile(catalogue / name)) << when << ": " << name;
        }
        return n;
    };
    sameAsCatalogue("stopped");
    r = run("init '" + mine.string() + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_GT(sameAsCatalogue("rerun"), 8000u);
}

TEST_F(Installed, EmptyFolderAndBadDirectory) {
    // Started in an empty folder the program shows what it always showed.
    const fs::path empty = work_ / "empty";
    fs::create_directories(empty);
    Shell r = run("--dir '" + empty.string() + "' --headless --today 2026-12-13", "  ");
    EXPECT_NE(r.out.find("NO DEFAULT STATION SELECTED"), std::string::npos) << r.out;
    r = run("--dir '" + (work_ / "no such folder").string() + "' --headless", "");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("cannot work in the folder"), std::string::npos) << r.out;
    r = run("--dir", "");
    EXPECT_EQ(r.status, 2);
}

// With no station list in the working folder and no --dir, the verbs read
// the installed catalogue; a path the user typed (-o) stays where it was
// typed, and a station file of the working folder is still its own.
TEST_F(Installed, TheVerbsFindTheInstalledStationsFromAnywhere) {
    // Run in the empty working folder work_.
    const auto here = [&](const std::string& args) {
        return sh("cd '" + work_.string() + "' && '" + selko_.string() + "' " + args, work_);
    };
    Shell r = here("predict boston --from 2026-08-15 --to 2026-08-15");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.rfind("BOSTON, MA  42", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(" EDT  High"), std::string::npos) << r.out;

    r = here("stations alesund");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("(kartverket/AES)"), std::string::npos) << r.out;

    r = here("graph 9414290.TID --from 2026-08-15 --to 2026-08-15 --format svg -o picture.svg");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(readFile(work_ / "picture.svg").find("<svg"), std::string::npos);
    EXPECT_FALSE(fs::exists(prefix_ / "share/selko/stations/picture.svg"));

    // A station file here is the one meant, list or none.
    selko::test::writeFile(work_ / "MINE.TID", readFile(prefix_ / "share/selko/stations/8443970.TID"));
    r = here("predict MINE.TID --from 2026-08-15 --to 2026-08-15");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("(MINE.TID)"), std::string::npos) << r.out;
    fs::remove(work_ / "MINE.TID");

    // Without any stations the error says how to get them.
    fs::copy_file(selko_, work_ / "copy");
    r = sh("cd '" + work_.string() + "' && ./copy predict boston", work_);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("selko init DIR"), std::string::npos) << r.out;
}
