// libFuzzer target: `selko predict`'s command line (predict::parseRequest).
//
// The input is the words after "predict", separated by NUL bytes. Any words
// either give a request that holds together or are refused with the
// command's UsageError (exit 2): never a crash, a sanitizer report or
// another exception.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "predict/options.h"

using namespace selko;
using namespace selko::predict;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A command line has a few dozen words at most; longer inputs add nothing.
    if (size > 4096) return 0;
    std::vector<std::string> words;
    std::string word;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    words.push_back(word);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());
    Request r;
    try {
        r = parseRequest(argc, argv.data());
    } catch (const UsageError& e) {
        check(!e.message.empty());
        return 0;
    }
    // What the command goes on with: one station or all, an interval of 1 to
    // 480 whole days starting on the first, a step the tables can take.
    check(r.all != !r.station.empty());
    check(r.days >= 1 && r.days <= 480);
    check(r.startJulianDate == julianDateOf(r.first));
    check(julianDateOf(r.last) - julianDateOf(r.first) + 1 == r.days);
    check(r.everyMinutes >= 1 && r.everyMinutes <= 1440);
    check(!r.sunMoon || r.what == What::Events);
    return 0;
}
