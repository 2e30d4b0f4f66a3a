// The station `selko predict` names: a file of the working folder, or a
// line of its STALIST.T&C. Tests: tests/test_predict.cpp (PredictErrors for
// the messages, PredictFormats for the names found).
#include <algorithm>
#include <optional>

#include "platform/base.h"
#include "predict/rows.h"
#include "station/stationfile.h"
#include "station/stationlist.h"

namespace selko::predict {

Loaded loadStationFile(const std::string& name) {
    Loaded l;
    auto path = findFile(name);
    std::optional<std::string> bytes;
    if (path) bytes = readFileBytes(*path);
    if (!bytes) {
        l.error = "cannot read the station file " + name;
        return l;
    }
    try {
        l.station = readStationData(*bytes, upperCase(name));
    } catch (const BasicError& e) {
        l.error = e.detail;
    }
    return l;
}

std::string stem(const std::string& fileName) { return upperCase(fileName.substr(0, fileName.find('.'))); }

Station resolveStation(const std::string& wanted, std::optional<bool> current) {
    const bool plainName = wanted.find('/') == std::string::npos;
    if (plainName && findFile(wanted)) {
        Loaded l = loadStationFile(wanted);
        if (!l.error.empty()) throw StationError{l.error};
        return l.station;
    }
    auto list = readStationList();
    if (!list)
        throw UsageError{"no station file " + wanted +
                         " and no station list STALIST.T&C in this folder: " + kNoStationsHint};
    // --kind: a tide and a current of one name are told apart by their files.
    const auto ofKind = [&](size_t i) {
        if (!current) return true;
        const std::string file = upperCase((*list)[i].fileName);
        return file.size() > 4 && file.substr(file.size() - 4) == (*current ? ".CUR" : ".TID");
    };
    std::vector<size_t> hits;
    for (size_t i = 0; i < list->size(); ++i)
        if (!(*list)[i].fileName.empty() && ofKind(i) &&
            (stem((*list)[i].fileName) == upperCase(wanted) || upperCase((*list)[i].fileName) == upperCase(wanted)))
            hits.push_back(i);
    const auto names = readStationIndex();
    // A source's id ("noaa/9447130", "ticon/brest-brest-fra-refmar").
    if (hits.empty())
        for (size_t i = 0; i < list->size(); ++i) {
            const auto it = (*list)[i].fileName.empty() ? names.end() : names.find(upperCase((*list)[i].fileName));
            if (it != names.end() && it->second.id == wanted && ofKind(i)) hits.push_back(i);
        }
    if (hits.empty()) {
        // By name: a station whose name is the text itself ("brest" is Brest,
        // France, not Brest Harbor) wins over those that only contain it.
        std::vector<int> ranks;
        hits = findStationsByName(*list, names, wanted, &ranks);
        std::vector<size_t> kept;
        std::vector<int> keptRanks;
        for (size_t k = 0; k < hits.size(); ++k)
            if (ofKind(hits[k])) kept.push_back(hits[k]), keptRanks.push_back(ranks[k]);
        hits = std::move(kept);
        if (!keptRanks.empty() && keptRanks.front() == 0)
            hits.resize(static_cast<size_t>(std::count(keptRanks.begin(), keptRanks.end(), 0)));
        // Among namesakes, a reference station wins over its own
        // subordinates ("san francisco" is 9414290, not 9414305 computed
        // from it); other namesakes stay a question.
        constexpr size_t kReadAtMost = 50;
        if (hits.size() > 1 && hits.size() <= kReadAtMost) {
            // A station's id: its ID= line, or for a file without one the
            // id's last part ("noaa/9414290" is 9414290.TID), as
            // ReferenceFinder finds references.
            const auto hasId = [&](size_t i, const std::string& id) {
                const std::string& file = (*list)[i].fileName;
                const auto it = names.find(upperCase(file));
                if (it != names.end() && !it->second.id.empty()) return it->second.id == id;
                return upperCase(id.substr(id.rfind('/') + 1)) == stem(file);
            };
            std::vector<size_t> left;
            for (size_t i : hits) {
                const Loaded l = loadStationFile((*list)[i].fileName);
                const std::string reference = l.error.empty() ? l.station.record("REFERENCE") : "";
                if (reference.empty() ||
                    std::none_of(hits.begin(), hits.end(), [&](size_t r) { return r != i && hasId(r, reference); }))
                    left.push_back(i);
            }
            hits = std::move(left);
        }
    }
    if (hits.empty()) throw UsageError{"unknown station \"" + wanted + "\": no file and no line of STALIST.T&C"};
    if (hits.size() > 1) {
        std::string m = "\"" + wanted + "\" names " + std::to_string(hits.size()) + " stations of STALIST.T&C:";
        constexpr size_t kShown = 20;
        for (size_t k = 0; k < hits.size() && k < kShown; ++k) {
            const ListedStation& s = (*list)[hits[k]];
            const auto it = s.fileName.empty() ? names.end() : names.find(upperCase(s.fileName));
            m += "\n  " + cp437ToUtf8(s.line);
            if (it != names.end()) m += "  " + it->second.name + " (" + it->second.id + ")";
        }
        if (hits.size() > kShown) m += "\n  ... and " + std::to_string(hits.size() - kShown) + " more";
        m += "\nname one by its file name (" + stem((*list)[hits.front()].fileName) +
             "), its id or more of its name, or choose with --kind tide|current (a tide station's file ends in .TID, a "
             "current's in .CUR)";
        throw UsageError{m};
    }
    const ListedStation& s = (*list)[hits.front()];
    if (s.fileName.empty()) throw UsageError{"the line of STALIST.T&C for \"" + wanted + "\" names no file"};
    Loaded l = loadStationFile(s.fileName);
    if (!l.error.empty()) throw StationError{l.error};
    return l.station;
}

}  // namespace selko::predict
