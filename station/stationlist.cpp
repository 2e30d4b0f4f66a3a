// The station list (STALIST.T&C): its lines, found by text or by distance.
// Tests: tests/test_catalog.cpp, tests/test_stationlist.cpp.
#include "station/stationlist.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "TRIGFNCT/trigfnct.h"
#include "platform/base.h"
#include "station/station.h"
#include "station/stationfile.h"

namespace selko {
namespace {

// Reads the list one string item at a time, by the same item rules as the
// station data files (readStringItem).
class ListReader {
public:
    // The reader owns its bytes, so its position stays valid whatever the caller does with the
    // string it passed.
    explicit ListReader(std::string bytes) : b_(std::move(bytes)) {}

    // Nothing but blanks and line ends left (a DOS end-of-file mark counts as
    // the end too).
    bool exhausted() {
        // Skipping first keeps the blank line ends after the last station from counting as one
        // more item, which next() would return as "".
        skipItemSpace(b_, pos_);
        return pos_ >= b_.size() || b_[pos_] == '\x1A';
    }

    // Call only after exhausted() returned false: at the end of the bytes this gives "", the same
    // as an empty item. Otherwise it moves on by at least one byte, even for a lone comma, so the
    // loop in readStationListItems ends.
    std::string next() { return readStringItem(b_, pos_); }

private:
    std::string b_;
    size_t pos_ = 0;
};

}  // namespace

std::vector<std::string> readStationListItems(const std::string& bytes) {
    std::vector<std::string> items;
    ListReader list(bytes);
    while (!list.exhausted()) items.push_back(list.next());
    return items;
}

std::vector<ListedStation> parseStationList(const std::string& bytes) {
    std::vector<ListedStation> out;
    for (std::string& item : readStationListItems(bytes)) {
        ListedStation s;
        s.fileName = fileNameOfStationLine(item);
        s.position = positionInStationLine(item);
        // Moved last, because the file name and the position above are still read from item.
        s.line = std::move(item);
        out.push_back(std::move(s));
    }
    return out;
}

// A missing list and an unreadable one both give nullopt, while an empty file that can be read
// gives an empty vector.
std::optional<std::vector<ListedStation>> readStationList() {
    auto path = findFile("STALIST.T&C");
    if (!path) return std::nullopt;
    auto bytes = readFileBytes(*path);
    if (!bytes) return std::nullopt;
    return parseStationList(*bytes);
}

namespace {

// Whether a station's indexed names hold `folded` (searchFolded).
bool indexedNamesHold(const StationIndex& index, const ListedStation& s, const std::string& folded);

}  // namespace

// The text is compared byte for byte with the list lines and goes through cp437ToUtf8 for the
// index, so it has to arrive in code page 437. findStationsByName differs: it folds its text as
// UTF-8 directly. An empty text is found in every line and so returns the whole list.
std::vector<size_t> findStations(const std::vector<ListedStation>& list, std::string_view text,
                                 const StationIndex* index) {
    const std::string wanted = upperCase(text);
    const std::string folded = index ? searchFolded(cp437ToUtf8(std::string(text))) : "";
    std::vector<size_t> hits;
    for (size_t i = 0; i < list.size(); ++i)
        if (upperCase(list[i].line).find(wanted) != std::string::npos ||
            (index && indexedNamesHold(*index, list[i], folded)))
            hits.push_back(i);
    return hits;
}

namespace {

// Empty fields are kept, so n tabs always give n + 1 fields and an empty line gives one. The views
// point into `line` itself, which parseStationIndex relies on when it subtracts their addresses.
std::vector<std::string_view> tabFields(std::string_view line) {
    std::vector<std::string_view> out;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string_view::npos; start = tab + 1)
        out.push_back(line.substr(start, tab - start));
    out.push_back(line.substr(start));
    return out;
}

}  // namespace

std::string stationIndexLine(const Station& st) {
    const std::string id = st.record("ID");
    // writeStationFiles takes "" to mean that nothing is to be added to the index.
    if (id.empty()) return "";
    // A tab or a line end inside a value would split it.
    auto field = [](std::string v) {
        for (char& c : v)
            if (c == '\t' || c == '\r' || c == '\n') c = ' ';
        return v;
    };
    // The order is the one parseStationIndex reads by position, f[0] to f[7]. Empty values still
    // get their tab, so a line written here always has eight fields.
    return field(st.dataFileName) + '\t' + field(id) + '\t' + field(st.name) + '\t' + field(st.record("LOCALITY")) +
           '\t' + field(st.record("REGION")) + '\t' + field(st.record("COUNTRY")) + '\t' + field(st.record("ALIASES")) +
           '\t' + field(st.timeZone) + "\n";
}

StationIndex parseStationIndex(const std::string& bytes) {
    StationIndex index;
    // Only a size hint: a poor estimate costs time or memory, never an entry.
    index.reserve(bytes.size() / 100);
    const std::string_view all(bytes);
    size_t start = 0;
    std::string others;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string_view::npos) end = all.size();
        std::string_view line = all.substr(start, end - start);
        start = end + 1;
        // Without this a CR would end up in the last field, and the zone name would no longer
        // match.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::vector<std::string_view> f = tabFields(line);
        // Seven fields are a line without a zone. Any other count, or an empty file name, which
        // could not serve as a key, skips the line and reading goes on with the next.
        if ((f.size() != 7 && f.size() != 8) || f[0].empty()) continue;
        // Everything after the full name, as one text: id, locality,
        // region, country, aliases.
        others.assign(f[1]);
        // From the tab before the locality to the end of the aliases.
        const size_t from = static_cast<size_t>(f[3].data() - line.data()) - 1;
        // For "A.TID|12|Oslo|L|R|C|Al", with | for a tab, the locality starts at 14, so `from` is
        // 13 and the 9 characters up to the end of the aliases are added: "12|L|R|C|Al". The tabs
        // that remain keep a search word from matching across two fields.
        others.append(line.substr(from, static_cast<size_t>(f[6].data() - line.data()) + f[6].size() - from));
        IndexedStation x{std::string(f[0]),  std::string(f[1]),
                         std::string(f[2]),  f.size() == 8 ? std::string(f[7]) : "",
                         searchFolded(f[2]), searchFolded(others)};
        // std::move is only a cast here; x is emptied inside insert_or_assign, after the key has
        // been made from its file name.
        index.insert_or_assign(upperCase(x.fileName), std::move(x));
    }
    return index;
}

// Unlike readStationList, this does not tell a missing file from an empty one: both leave searches
// with the list lines alone.
StationIndex readStationIndex() {
    const auto path = findFile(kStationIndexFile);
    if (!path) return {};
    const auto bytes = readFileBytes(*path);
    return bytes ? parseStationIndex(*bytes) : StationIndex{};
}

// Works on bytes, one or two at a time. A folded letter becomes a single ASCII byte, so the result
// is never longer than the input and the reserve is enough. Ligatures and the sharp s also become
// one letter: "ß" gives "s", not "ss".
std::string searchFolded(std::string_view utf8) {
    // U+00C0..U+00FF by their base letter; a few of Latin Extended-A too.
    static const char kLatin1[] = "aaaaaaaceeeeiiiidnooooo*ouuuuytsaaaaaaaceeeeiiiidnooooo/ouuuuyty";
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
            continue;
        }
        if (i + 1 < utf8.size()) {
            const unsigned char d = static_cast<unsigned char>(utf8[i + 1]);
            if (c == 0xC3 && d >= 0x80 && d <= 0xBF) {
                // "Å" is C3 85, so index 5, an "a"; "ø" is C3 B8, so index 56, an "o".
                out += kLatin1[d - 0x80];
                ++i;
                continue;
            }
            if (c == 0xC4 || c == 0xC5) {
                // U+0100..U+017F: pairs of capital and small letters, mostly.
                static const char kExtendedA[] =
                    "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiiijjjjkkkllllllllllnnnnnnnnnoooooooorrrrrrssssssss"
                    "ttttttuuuuuuuuuuuuwwyyyzzzzzzs";
                // C4 covers the first 64 entries and C5 the next: "ő" is C5 91, so 64 + 17 = 81,
                // an "o". The test of d below is needed besides that of k: after C5 a stray byte
                // 41 would give 64 - 63 = 1, which looks like a valid index.
                const size_t k = (c - 0xC4) * 64 + (d - 0x80);
                if (d >= 0x80 && d <= 0xBF && k < sizeof kExtendedA - 1) {
                    out += kExtendedA[k];
                    ++i;
                    continue;
                }
            }
        }
        // Any other byte is copied alone. The continuation bytes of longer sequences come through
        // here in their turn, so other scripts and malformed text pass unchanged.
        out += static_cast<char>(c);
    }
    return out;
}

namespace {

// `folded` must already have been through searchFolded. The two texts are searched separately, so
// no match can run from the name into the id.
bool indexedNamesHold(const StationIndex& index, const ListedStation& s, const std::string& folded) {
    if (s.fileName.empty()) return false;
    const auto it = index.find(upperCase(s.fileName));
    return it != index.end() && (it->second.foldedName.find(folded) != std::string::npos ||
                                 it->second.foldedOthers.find(folded) != std::string::npos);
}

// A code page 437 line folded as searchFolded folds its UTF-8 text, into
// `out`: each byte's folding made once.
void foldCp437Into(std::string_view line, std::string& out) {
    // Folding byte by byte matches folding the whole line because searchFolded never looks beyond
    // one character. The entries are strings since a character without a base letter keeps its
    // UTF-8 bytes, which may be several.
    static const auto kFolded = [] {
        std::array<std::string, 256> t;
        for (int c = 0; c < 256; ++c) t[c] = searchFolded(cp437ToUtf8(std::string(1, static_cast<char>(c))));
        return t;
    }();
    out.clear();
    for (const char c : line) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            out += static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
        else
            out += kFolded[b];
    }
}

}  // namespace

std::vector<size_t> findStationsByName(const std::vector<ListedStation>& list, const StationIndex& index,
                                       std::string_view text, std::vector<int>* ranks) {
    const std::string wanted = searchFolded(text);
    std::vector<std::pair<int, size_t>> ranked;
    std::string name, line;
    for (size_t i = 0; i < list.size(); ++i) {
        // A line that names no file is treated as not indexed and can still be found by its own
        // text.
        const auto it = list[i].fileName.empty() ? index.end() : index.find(upperCase(list[i].fileName));
        // The full name where the source gave one, else the list line's.
        if (it != index.end())
            name = it->second.foldedName;
        else
            name = searchFolded(nameOfStationLine(list[i].line));
        // 9 stands for no match. The tests run from best to worst and the first that holds
        // decides: for "oslo", "oslo, norway" gets 0, "oslofjord" 1 and "port of oslo" 2. The list
        // line is folded only when all the others have failed.
        int rank = 9;
        if (name.substr(0, name.find(',')) == wanted || name == wanted)
            rank = 0;
        else if (name.rfind(wanted, 0) == 0)
            rank = 1;
        else if (name.find(wanted) != std::string::npos)
            rank = 2;
        else if (it != index.end() && it->second.foldedOthers.find(wanted) != std::string::npos)
            rank = 3;
        else if (foldCp437Into(list[i].line, line); line.find(wanted) != std::string::npos)
            rank = 4;
        if (rank < 9) ranked.emplace_back(rank, i);
    }
    // The sort must be stable: it compares ranks only, and list order within a rank comes from the
    // order of insertion.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<size_t> hits;
    if (ranks) ranks->clear();
    for (const auto& [rank, i] : ranked) {
        hits.push_back(i);
        if (ranks) ranks->push_back(rank);
    }
    return hits;
}

std::string zoneNear(const std::vector<ListedStation>& list, const StationIndex& index, double lat, double lon,
                     double withinNm, std::string* from) {
    const IndexedStation* best = nullptr;
    // Starting at the limit makes one comparison do both jobs, range and nearest. A station
    // exactly at the limit counts, and of two equally near the later in the list wins.
    double bestNm = withinNm;
    for (const ListedStation& s : list) {
        if (!s.position || s.fileName.empty()) continue;
        const auto it = index.find(upperCase(s.fileName));
        if (it == index.end() || it->second.zone.empty()) continue;
        const double nm = distanceNm(lat, lon, s.position->first, s.position->second);
        if (nm <= bestNm) bestNm = nm, best = &it->second;
    }
    // `from` is left untouched when no zone is found.
    if (!best) return "";
    if (from) {
        char distance[32];
        std::snprintf(distance, sizeof distance, "%.1f nm", bestNm);
        *from = best->name + ", " + distance;
    }
    return best->zone;
}

std::string zoneNearInFolder(double lat, double lon, std::string* from) {
    struct Folder {
        std::vector<ListedStation> list;
        StationIndex index;
    };
    // Filled on the first call and kept, so changes to either file later in the run are not seen.
    // Without an index no zone can be found, so the list is then not read at all.
    static const Folder folder = [] {
        Folder f;
        f.index = readStationIndex();
        if (!f.index.empty())
            if (auto list = readStationList()) f.list = std::move(*list);
        return f;
    }();
    return zoneNear(folder.list, folder.index, lat, lon, 30, from);
}

double distanceNm(double lat1, double lon1, double lat2, double lon2) {
    constexpr double kRad = kRadiansPerDegree;
    constexpr double kEarthRadiusNm = 3440.065;
    const double dLat = (lat2 - lat1) * kRad, dLon = (lon2 - lon1) * kRad;
    // The haversine formula. Longitudes need no wrapping at the date line, since a difference of
    // 359 degrees gives the same squared sine as 1 degree. One degree of latitude comes to about
    // 60.04 nm.
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(lat1 * kRad) * std::cos(lat2 * kRad) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding can lift the root just above 1 for opposite points of the globe, where asin would
    // return NaN.
    return 2 * kEarthRadiusNm * std::asin(std::min(1.0, std::sqrt(a)));
}

std::vector<std::pair<size_t, double>> nearestStations(const std::vector<ListedStation>& list, double lat, double lon,
                                                       size_t count) {
    std::vector<std::pair<size_t, double>> all;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].position)
            all.emplace_back(i, distanceNm(lat, lon, list[i].position->first, list[i].position->second));
    // Limits the sort to what exists: a count above the number of positioned stations would put
    // the middle iterator past the end.
    const size_t n = std::min(count, all.size());
    std::partial_sort(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n), all.end(),
                      [](const auto& a, const auto& b) {
                          // partial_sort is not stable, so equal distances are ordered by list
                          // index to keep the result repeatable.
                          return a.second < b.second || (a.second == b.second && a.first < b.first);
                      });
    all.resize(n);
    return all;
}

}  // namespace selko
