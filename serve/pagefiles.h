// The web page's files as the build embeds them (serve/embed.cmake).
#pragma once
#include <cstddef>

namespace selko::serve {

struct PageFile {
    const char* url;
    const char* contentType;
    const unsigned char* bytes;
    std::size_t size;
};
extern const PageFile kPageFiles[];
extern const int kPageFileCount;

}  // namespace selko::serve
