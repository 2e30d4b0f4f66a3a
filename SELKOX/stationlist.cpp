// The station list browser: STALIST.T&C shown fifteen stations a page, so the
// user can read off a data file name before the loader asks for one.
#include <optional>
#include <string>

#include "SELKOX/selkox.h"

namespace selko {
namespace {

constexpr const char* kListFile = "STALIST.T&C";
constexpr const char* kKeyLine = "PRESS 'M' FOR MORE, 'R' TO RESTART, 'S' TO STOP SEARCH, 'Q' TO QUIT";
constexpr int kFirstRowBelowPage = 21;  // station lines fill rows 6 to 20

// Reads the list one string item at a time, by the same item rules as the
// station data files (readStringItem).
class ListReader {
public:
    explicit ListReader(std::string bytes) : b_(std::move(bytes)) {}

    // Nothing but blanks and line ends left (a DOS end-of-file mark counts as
    // the end too).
    bool exhausted() {
        skipItemSpace(b_, pos_);
        return pos_ >= b_.size() || b_[pos_] == '\x1A';
    }

    std::string next() { return readStringItem(b_, pos_); }

private:
    std::string b_;
    size_t pos_ = 0;
};

// Waits for M, R, S or Q in either case; every other key is ignored.
std::string waitForBrowseKey() {
    for (;;) {
        const std::string key = waitKey();
        if (key.size() != 1) continue;  // extended keys
        const std::string letter = upperCase(key);
        if (letter == "M" || letter == "R" || letter == "S" || letter == "Q") return letter;
    }
}

}  // namespace

void browseStationList() {
    Screen& s = scr();
    s.cls();
    s.locate(1, 1);
    printHeaderLines(1, false);
    state.stationListMissing = false;
    std::string answer = "R";
    while (answer == "R") {
        std::optional<std::string> bytes;
        if (auto path = findFile(kListFile)) bytes = readFileBytes(*path);
        if (!bytes) {
            // Not an error for the caller: the message stays under the banner
            // and the file-name prompt follows.
            state.stationListMissing = true;
            s.writeLine("STALIST.T&C FILE MISSING");
            return;
        }
        ListReader list(std::move(*bytes));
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
            while (!list.exhausted() && s.row() < kFirstRowBelowPage) s.writeLine(list.next());
            s.writeLine(list.exhausted() ? "----- END -----" : "----- MORE -----");
            answer = waitForBrowseKey();
            // M on the last page starts again from the first.
            if (answer == "M" && list.exhausted()) answer = "R";
        }
    }
    s.locate(25, 1);
    s.write(std::string(79, ' '));
}

}  // namespace selko
