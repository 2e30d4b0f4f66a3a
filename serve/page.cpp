// The web page's files, served from the program itself: the page needs no
// file beside the program and nothing from elsewhere (no CDN, no fonts).
#include <map>

#include "serve/api.h"
#include "serve/pagefiles.h"

namespace selko::serve {

const Reply* pageFile(const std::string& path) {
    static const std::map<std::string, Reply> files = [] {
        std::map<std::string, Reply> m;
        for (int i = 0; i < kPageFileCount; ++i) {
            Reply r;
            r.contentType = std::string(kPageFiles[i].contentType) + "; charset=utf-8";
            r.body.assign(reinterpret_cast<const char*>(kPageFiles[i].bytes), kPageFiles[i].size);
            m.emplace(kPageFiles[i].url, std::move(r));
        }
        return m;
    }();
    const auto it = files.find(path);
    return it == files.end() ? nullptr : &it->second;
}

}  // namespace selko::serve
