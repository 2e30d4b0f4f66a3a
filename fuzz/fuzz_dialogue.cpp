// libFuzzer target: the whole dialogue, in process, driven by a key stream.
//
// Each input is a stream of keys, one byte a key as in the headless mode
// (LF or CR is Enter; 0x1D announces a key for the reports' look without
// waiting; 0xE0 followed by a byte is an extended key with that scan code).
// The program runs from start-up in a scratch folder that holds the bundled
// Boston station as DEFAULT.TID, two station files and the station list.
// The end of the keys ends the program as after Q, and a bounded number of
// looks without waiting ends a report that would run long, so a run cannot
// hang. A '/' arrives as '_': typed file names stay inside the folder.
// Findings: a crash, a sanitizer report, or an exception that is not the
// program's own error.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "SELKOX/selkox.h"

using namespace selko;
namespace fs = std::filesystem;

namespace {

constexpr long kMostLooks = 20000;

class FuzzKeys : public KeySource {
public:
    FuzzKeys(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    std::string readKey() override {
        for (;;) {
            if (pos_ >= size_) throw EndOfInput{};
            const unsigned char c = data_[pos_++];
            if (c == 0x1D) continue;
            return decode(c);
        }
    }
    std::string pollKey() override {
        if (++looks_ > kMostLooks) throw EndOfInput{};
        if (pos_ >= size_ || data_[pos_] != 0x1D) return "";
        ++pos_;
        return pos_ < size_ ? decode(data_[pos_++]) : "";
    }

private:
    std::string decode(unsigned char c) {
        if (c == '\n' || c == '\r') return "\r";
        if (c == 127 || c == 8) return "\b";
        if (c == '/') return "_";
        if (c == 0xE0 && pos_ < size_) return std::string(1, '\0') + static_cast<char>(data_[pos_++]);
        return std::string(1, static_cast<char>(c));
    }
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    long looks_ = 0;
};

fs::path gWork;
std::map<std::string, std::string> gFiles;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const fs::path stations = fs::path(SELKO_SOURCE_DIR) / "stations";
    for (const char* name : {"DEFAULT.TID", "8443970.TID", "9414290.TID", "STALIST.T&C"}) {
        const auto bytes = readFileBytes(stations / name);
        if (!bytes) std::abort();
        gFiles[name] = *bytes;
    }
    char tmpl[] = "/tmp/selko-fuzz-dialogue-XXXXXX";
    if (!::mkdtemp(tmpl)) std::abort();
    gWork = tmpl;
    // The scratch folder goes when the run ends (libFuzzer's end, or the end
    // of a corpus replay, tests/fuzz_replay.cpp).
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(gWork, ec);
    });
    if (::chdir(gWork.c_str()) != 0) std::abort();
    ::unsetenv("SELKO_PRINTER");
    console().systemDate = "12-13-2026";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const auto& e : fs::directory_iterator(gWork)) fs::remove_all(e.path());
    for (const auto& [name, bytes] : gFiles) {
        std::FILE* f = std::fopen(name.c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) std::abort();
    }

    state = ProgramState{};
    FuzzKeys keys(data, size);
    console().keys = &keys;
    try {
        runProgram();
    } catch (const ProgramExit&) {
    } catch (const EndOfInput&) {
    } catch (const BasicError& e) {
        reportFatalError(e);
    }
    try {
        printedOutput().close();
    } catch (const BasicError&) {
    }
    console().keys = nullptr;
    return 0;
}
