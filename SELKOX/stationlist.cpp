// The station list browser: STALIST.T&C shown fifteen stations a page, so the
// user can read off a data file name before the loader asks for one.
#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SELKOX/selkox.h"
#include "station/stationlist.h"

namespace selko {
namespace {

constexpr const char* kListFile = "STALIST.T&C";
constexpr const char* kKeyLine = "PRESS 'M' FOR MORE, 'R' TO RESTART, 'S' TO STOP SEARCH, 'Q' TO QUIT";
constexpr int kFirstRowBelowPage = 21;  // station lines fill rows 6 to 20

// Waits for M, R, S, Q or F (find) in either case; every other key is ignored.
std::string waitForBrowseKey() {
    for (;;) {
        const std::string key = waitKey();
        if (key.size() != 1) continue;  // extended keys
        const std::string letter = upperCase(key);
        if (letter == "M" || letter == "R" || letter == "S" || letter == "Q" || letter == "F") return letter;
    }
}

constexpr int kFindRow = 22;  // below "----- MORE -----" / "----- END -----"
constexpr int kFindPromptRow = 23;

// The list as last read, kept while the file is unchanged (same file, size
// and modification time): the browser is visited again and again, and a
// long list (100 MB) took seconds and hundreds of MB to read and parse at
// every visit. One list only, the parsed lines without the file's bytes
// (test_stationlist, BrowserReadsAnUnchangedListOnce).
struct CachedList {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    struct timespec modified {};
    std::shared_ptr<const std::vector<ListedStation>> lines;
};

CachedList& listCache() {
    static CachedList cache;
    return cache;
}

// The same, for the names index (STALIST.IDX) that F searches.
struct CachedIndex {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    struct timespec modified {};
    std::shared_ptr<const StationIndex> index;
};

bool sameFile(const struct stat& st, dev_t device, ino_t inode, off_t size, const struct timespec& modified) {
    return st.st_dev == device && st.st_ino == inode && st.st_size == size && st.st_mtim.tv_sec == modified.tv_sec &&
           st.st_mtim.tv_nsec == modified.tv_nsec;
}

std::shared_ptr<const StationIndex> browsedStationIndex() {
    static CachedIndex cache;
    const auto path = findFile(kStationIndexFile);
    struct stat st {};
    if (!path || ::stat(path->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        cache = {};
        return std::make_shared<const StationIndex>();
    }
    if (cache.index && sameFile(st, cache.device, cache.inode, cache.size, cache.modified)) return cache.index;
    cache = {};  // the old index goes before the new one is read
    auto bytes = readFileBytes(*path);
    cache.index = std::make_shared<const StationIndex>(bytes ? parseStationIndex(*bytes) : StationIndex{});
    if (bytes) {
        cache.device = st.st_dev;
        cache.inode = st.st_ino;
        cache.size = st.st_size;
        cache.modified = st.st_mtim;
    }
    return cache.index;
}

}  // namespace

std::shared_ptr<const std::vector<ListedStation>> browsedStationList() {
    CachedList& cache = listCache();
    const auto path = findFile(kListFile);
    struct stat st {};
    if (!path || ::stat(path->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        cache = {};
        return nullptr;
    }
    if (cache.lines && sameFile(st, cache.device, cache.inode, cache.size, cache.modified)) return cache.lines;
    cache = {};  // the old list goes before the new one is read
    auto bytes = readFileBytes(*path);
    if (!bytes) return nullptr;
    auto lines = std::make_shared<const std::vector<ListedStation>>(parseStationList(*bytes));
    bytes.reset();
    cache.device = st.st_dev;
    cache.inode = st.st_ino;
    cache.size = st.st_size;
    cache.modified = st.st_mtim;
    cache.lines = lines;
    return lines;
}

void browseStationList() {
    Screen& s = scr();
    s.cls();
    s.locate(1, 1);
    printHeaderLines(1, false);
    state.stationListMissing = false;
    std::string answer = "R";
    std::string filter;  // F's text, upper case; empty: every line
    while (answer == "R") {
        const std::shared_ptr<const std::vector<ListedStation>> held = browsedStationList();
        if (!held) {
            // Not an error for the caller: the message stays under the banner
            // and the file-name prompt follows.
            state.stationListMissing = true;
            s.writeLine("STALIST.T&C FILE MISSING");
            return;
        }
        // The lines shown: all of them, or after F those that contain the
        // text (catalog's search: any case, name, position or file name),
        // or whose names in the folder's names index do, ignoring accents.
        const std::vector<ListedStation>& list = *held;
        std::vector<size_t> shown;
        if (filter.empty()) {
            for (size_t i = 0; i < list.size(); ++i) shown.push_back(i);
        } else {
            const auto names = browsedStationIndex();
            shown = findStations(list, filter, names->empty() ? nullptr : names.get());
        }
        size_t next = 0;
        answer = "M";
        while (answer == "M") {
            s.cls();
            s.locate(25, 5);
            s.write(kKeyLine);
            s.locate(1, 1);
            printHeaderLines(1, false);
            s.writeLine("        TIDAL CONSTANTS ARE STORED FOR THE FOLLOWING STATIONS:");
            s.write("STATION");
            s.tab(64);
            s.writeLine("DATA FILE NAME");
            s.writeLine(std::string(79, '-'));
            while (next < shown.size() && s.row() < kFirstRowBelowPage) s.writeLine(list[shown[next++]].line);
            const bool exhausted = next >= shown.size();
            s.writeLine(exhausted ? "----- END -----" : "----- MORE -----");
            if (!filter.empty()) {
                s.locate(kFindRow, 1);
                s.write((std::to_string(shown.size()) + " STATION(S) CONTAINING \"" + filter +
                         "\" - 'F' TO FIND ANOTHER, EMPTY FOR ALL")
                            .substr(0, 79));
            }
            answer = waitForBrowseKey();
            if (answer == "F") {
                s.locate(kFindPromptRow, 1);
                filter = upperCase(inputLine("FIND (PART OF NAME OR FILE NAME) ? "));
                while (!filter.empty() && filter.back() == ' ') filter.pop_back();
                while (!filter.empty() && filter.front() == ' ') filter.erase(0, 1);
                answer = "R";
            }
            // M on the last page starts again from the first.
            if (answer == "M" && exhausted) answer = "R";
        }
    }
    s.locate(25, 1);
    s.write(std::string(79, ' '));
}

}  // namespace selko
