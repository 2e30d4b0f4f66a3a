// The importers' working folder and their one way to the writer. Tests:
// tests/test_importnoaa.cpp, tests/test_importtcd.cpp.
#include "import/importfolder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "import/conversion.h"
#include "platform/base.h"
#include "station/stationlist.h"

namespace selko {

namespace fs = std::filesystem;

// The folder and its list are read once here, and the other methods then ask these sets and maps
// instead of the disk, so write() has to keep them current. A folder that cannot be read ends the
// loop without an exception and counts as holding what was seen so far.
ImportFolder::ImportFolder(bool force, Mode mode) : force_(force), mode_(mode) {
    std::error_code ec;
    for (fs::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        names_.insert(name);
        // Two entries that differ only in case share one key and the later one stays. names_ keeps
        // both, which is why lookups try the exact spelling there first.
        byUpper_[upperCase(name)] = name;
    }
    if (auto list = findFile("STALIST.T&C"))
        if (auto bytes = readFileBytes(*list)) {
            for (const std::string& line : readStationListItems(*bytes)) list_.listed.insert("\"" + line + "\"");
            // emplace keeps the first line when several name the same file.
            for (const ListedStation& ls : parseStationList(*bytes))
                if (!ls.fileName.empty()) lineOfFile_.emplace(upperCase(ls.fileName), quotedItem(ls.line));
        }
}

// With "abc.tid" in the folder and "ABC.TID" asked for, --force gives back "abc.tid", so the old
// file is replaced and no second one appears beside it.
std::optional<std::string> ImportFolder::nameToWrite(const std::string& fileName) const {
    std::optional<std::string> there;
    if (names_.count(fileName)) {
        there = fileName;
    } else if (auto it = byUpper_.find(upperCase(fileName)); it != byUpper_.end()) {
        there = it->second;
    }
    if (!there) return fileName;
    if (!force_) return std::nullopt;
    return there;
}

std::optional<std::string> ImportFolder::unlistedTwin(const Station& st, const std::string& fileName) const {
    std::optional<std::string> there;
    if (names_.count(fileName)) {
        there = fileName;
    } else if (auto it = byUpper_.find(upperCase(fileName)); it != byUpper_.end()) {
        there = it->second;
    }
    // A file that has a list line belongs to a finished station, so it is never taken for a
    // leftover.
    if (!there || lineOfFile_.count(upperCase(*there))) return std::nullopt;
    const std::optional<std::string> bytes = readFileBytes(*there);
    if (!bytes || *bytes != stationDataText(st)) return std::nullopt;
    return there;
}

bool ImportFolder::listsFile(const std::string& fileName) const { return lineOfFile_.count(upperCase(fileName)) > 0; }

bool ImportFolder::listed(const Station& st) const { return list_.listed.count(quotedItem(st.stationName)) > 0; }

// A listed file whose station line changed goes to relist(). Otherwise a batch leaves its new
// lines in list_ for finish(), while a single station gets its line at once, unless the list has
// it already.
void ImportFolder::write(const Station& st) {
    const std::string file = upperCase(st.dataFileName);
    if (auto it = lineOfFile_.find(file); it != lineOfFile_.end() && !listed(st)) {
        relist(st);
    } else if (mode_ == Mode::batch) {
        writeStationFiles(st, &list_);
    } else if (listed(st)) {
        writeStationDataFile(st);
    } else {
        writeStationFiles(st);
        list_.listed.insert(quotedItem(st.stationName));
    }
    // A later station of the same run must find this file and its line as if they had been read at
    // the start.
    names_.insert(st.dataFileName);
    byUpper_[file] = st.dataFileName;
    if (!st.dataFileName.empty()) lineOfFile_[file] = quotedItem(st.stationName);
}

void ImportFolder::relist(const Station& st) {
    // The data file first, as for a new station; the list is rewritten
    // whole (replaced atomically) at once for one station, at finish() for a
    // batch.
    const std::string line = quotedItem(st.stationName);
    writeStationDataFile(st, mode_ == Mode::batch ? ReplaceMode::batch : ReplaceMode::single);
    // Keyed by file, so a second relisting before the rewrite replaces the first line.
    relisted_[upperCase(st.dataFileName)] = line;
    list_.listed.insert(line);
    if (mode_ == Mode::single) rewriteList();
}

void ImportFolder::rewriteList() {
    if (relisted_.empty()) return;
    const auto path = findFile("STALIST.T&C");
    const std::optional<std::string> bytes = path ? readFileBytes(*path) : std::nullopt;
    if (!bytes) raiseError(75, errorPlace::kStationWrite, "cannot read STALIST.T&C again");
    // Line by line: a line naming a relisted file becomes its new line, the
    // first time; further lines naming it go (an earlier run's duplicates).
    std::string out;
    std::set<std::string> done;
    size_t start = 0;
    while (start < bytes->size()) {
        size_t end = bytes->find('\n', start);
        // The line ending stays with its line, and a last line without one runs to the end:
        // "a\r\nb" gives "a\r\n" and then "b".
        end = end == std::string::npos ? bytes->size() : end + 1;
        const std::string raw = bytes->substr(start, end - start);
        start = end;
        const std::vector<ListedStation> parsed = parseStationList(raw);
        // Text that does not parse as exactly one station gets no file name and is copied
        // unchanged.
        const std::string file = parsed.size() == 1 ? upperCase(parsed[0].fileName) : "";
        const auto it = file.empty() ? relisted_.end() : relisted_.find(file);
        if (it == relisted_.end()) {
            out += raw;
        } else if (done.insert(file).second) {
            out += it->second + "\r\n";
        }
    }
    replaceFileAtomically(path->string(), out, errorPlace::kStationWrite, ReplaceMode::batch);
    relisted_.clear();
}

std::string ImportFolder::writeConverted(Station& st, const std::string& fileName,
                                         const std::function<void(Station&)>& describe) {
    roundEpochsForStationFile(st);
    if (!fitsStationFile(st)) return "values too large for the station file";
    const std::optional<std::string> name = nameToWrite(fileName);
    // Even a refused name is set for now, because describe() and the comparison in unlistedTwin()
    // need a complete station.
    st.dataFileName = name ? *name : fileName;
    describe(st);
    if (!name) {
        // An unlisted file just like this one is what a stopped import left:
        // it is listed now.
        const std::optional<std::string> twin = unlistedTwin(st, fileName);
        if (!twin) return "a file of that name exists (--force replaces it)";
        st.dataFileName = *twin;
    }
    write(st);
    return "";
}

void ImportFolder::finish() {
    if (mode_ == Mode::batch) {
        // The rewrite comes before finishStationBatch(), so the one sync of the folder covers the
        // replaced list too.
        rewriteList();
        finishStationBatch(list_);
    }
}

void printRefusals(const std::map<std::string, size_t>& refusals) {
    std::vector<std::pair<size_t, std::string>> byCount;
    for (const auto& [reason, n] : refusals) byCount.emplace_back(n, reason);
    // Sorting backwards puts high counts first, and equal counts in reverse order of their text: A
    // 2, B 2, C 5 prints as C, B, A.
    std::sort(byCount.rbegin(), byCount.rend());
    for (const auto& [n, reason] : byCount) std::printf("%7zu  %s\n", n, reason.c_str());
}

}  // namespace selko
