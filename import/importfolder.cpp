// The importers' working folder and their one way to the writer. Tests:
// tests/test_importnoaa.cpp, tests/test_importtcd.cpp.
#include "import/importfolder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/base.h"
#include "station/stationlist.h"

namespace selko {

namespace fs = std::filesystem;

ImportFolder::ImportFolder(bool force, Mode mode) : force_(force), mode_(mode) {
    std::error_code ec;
    for (fs::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        names_.insert(name);
        byUpper_[upperCase(name)] = name;
    }
    if (auto list = findFile("STALIST.T&C"))
        if (auto bytes = readFileBytes(*list))
            for (const std::string& line : readStationListItems(*bytes)) list_.listed.insert("\"" + line + "\"");
}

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

bool ImportFolder::listed(const Station& st) const { return list_.listed.count(quotedItem(st.stationName)) > 0; }

void ImportFolder::write(const Station& st) {
    if (mode_ == Mode::batch) {
        writeStationFiles(st, &list_);
    } else if (listed(st)) {
        writeStationDataFile(st);
    } else {
        writeStationFiles(st);
        list_.listed.insert(quotedItem(st.stationName));
    }
    names_.insert(st.dataFileName);
    byUpper_[upperCase(st.dataFileName)] = st.dataFileName;
}

void ImportFolder::finish() {
    if (mode_ == Mode::batch) finishStationBatch(list_);
}

void printRefusals(const std::map<std::string, size_t>& refusals) {
    std::vector<std::pair<size_t, std::string>> byCount;
    for (const auto& [reason, n] : refusals) byCount.emplace_back(n, reason);
    std::sort(byCount.rbegin(), byCount.rend());
    for (const auto& [n, reason] : byCount) std::printf("%7zu  %s\n", n, reason.c_str());
}

}  // namespace selko
