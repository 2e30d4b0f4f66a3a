// `selko serve`'s answers: the JSON API and the files of the web page, as
// plain replies to a path and its query, without any HTTP in them (the
// server, serve/server.cpp, carries them). Read-only: nothing here writes a
// file. A station is named by its id (the ID= record of its file, or the
// file's stem for a station without one, such as the bundled NOAA
// stations), looked up in the folder's list: never by a path.
// Tests: tests/test_serve.cpp (end to end through the real binary).
#pragma once
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "station/stationlist.h"
#include "station/subordinate.h"

namespace selko::serve {

// What a query holds: every name with each of its values, in order.
using Params = std::multimap<std::string, std::string>;

struct Reply {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::string disposition;  // Content-Disposition, "" when none
};

// The working folder's station list and names index, read once at start.
class Catalogue {
public:
    // The list and index of the working folder; an empty catalogue when
    // there is no list.
    static Catalogue readWorkingFolder();

    struct Entry {
        std::string id, fileName, name;
        bool current = false;
        std::optional<std::pair<double, double>> position;
        std::string zone;
    };
    const Entry* find(const std::string& id) const;
    // The station of the list's line i; nullptr when it names no file.
    const Entry* atLine(size_t i) const { return i < atLine_.size() && atLine_[i] ? &*atLine_[i] : nullptr; }
    const std::vector<std::optional<Entry>>& entries() const { return atLine_; }

    std::vector<ListedStation> list;
    StationIndex index;
    // Subordinates' references, each read once for the server's life.
    std::shared_ptr<const ReferenceFinder> references = std::make_shared<ReferenceFinder>();

private:
    std::vector<std::optional<Entry>> atLine_;      // one per line of the list
    std::unordered_map<std::string, size_t> byId_;  // the line
};

// The reply to a GET of `path` (decoded, without the query) with `params`.
// Never throws: a bad parameter is 400, an unknown station or path 404,
// each with a JSON body {"error": ..., "status": ...}.
Reply answer(const Catalogue& catalogue, const std::string& path, const Params& params);

// A JSON error body.
Reply errorReply(int status, const std::string& message);

// The web page's files (serve/page/, built into the program).
const Reply* pageFile(const std::string& path);

}  // namespace selko::serve
