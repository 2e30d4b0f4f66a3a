// libFuzzer target: selko import-noaa.
//
// The input is three files, harcon.json, datums.json and station.json,
// separated by lines "@@". The importer runs in a scratch folder; it either
// refuses (exit 1, nothing written) or writes a station file that the
// dialogue loads back.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "import/import.h"
#include "station/stationfile.h"

using namespace selko;
namespace fs = std::filesystem;

namespace {

fs::path gInput, gWork;

void writeBytes(const fs::path& p, const std::string& bytes) {
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) std::abort();
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char tmpl[] = "/tmp/selko-fuzz-import-XXXXXX";
    if (!::mkdtemp(tmpl)) std::abort();
    gInput = fs::path(tmpl) / "in";
    gWork = fs::path(tmpl) / "work";
    // The scratch folder goes when the run ends (libFuzzer's end, or the end
    // of a corpus replay, tests/fuzz_replay.cpp).
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(gWork.parent_path(), ec);
    });
    fs::create_directories(gInput);
    fs::create_directories(gWork);
    // The importer's messages on standard output and error are silenced by
    // -close_fd_mask=3 (scripts/fuzz.sh); libFuzzer keeps its own channel.
    if (::chdir(gWork.c_str()) != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const char* names[] = {"harcon.json", "datums.json", "station.json"};
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        size_t end = bytes.find("\n@@\n", start);
        if (end == std::string::npos || i == 2) end = bytes.size();
        writeBytes(gInput / names[i], start <= bytes.size() ? bytes.substr(start, end - start) : "");
        start = end + 4;
    }
    for (const auto& e : fs::directory_iterator(gWork)) fs::remove_all(e.path());

    cli::ImportNoaaArgs args;
    args.dir = gInput.string();
    const int status = runImportNoaa(args);
    int files = 0;
    for (const auto& e : fs::directory_iterator(gWork)) {
        ++files;
        const std::string name = e.path().filename().string();
        if (name == "STALIST.T&C") continue;
        // Whatever was written loads back, finite.
        const auto text = readFileBytes(e.path());
        if (!text) std::abort();
        try {
            refuseNonFiniteStation(readStationData(*text, name), errorPlace::kStationRead);
        } catch (const BasicError&) {
            std::abort();
        }
    }
    // A refusal writes nothing; a success writes the station and the list.
    if (status != 0 && files != 0) std::abort();
    if (status == 0 && files != 2) std::abort();
    return 0;
}
