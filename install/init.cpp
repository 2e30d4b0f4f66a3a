// selko init [DIR] [--force]: makes DIR (default: the working folder) a
// station folder of the user's own: STALIST.T&C listing every station of the
// installed catalogue, DEFAULT.TID (Boston), and a copy of each station file.
// Files of the user's own are never replaced: a station file already in DIR
// stays as it is, and STALIST.T&C or DEFAULT.TID only with --force.
// Tests: tests/test_install.cpp.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "install/install.h"
#include "platform/base.h"

namespace fs = std::filesystem;

namespace selko {
namespace {

bool hasList(const fs::path& dir) {
    std::error_code ec;
    return fs::is_regular_file(dir / "STALIST.T&C", ec);
}

// A file of DIR with this name in any case, as the program finds files.
std::optional<fs::path> existingInFolder(const fs::path& dir, const std::string& name) {
    std::error_code ec;
    const std::string wanted = upperCase(name);
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (upperCase(it->path().filename().string()) == wanted) return it->path();
    return std::nullopt;
}

}  // namespace

std::optional<fs::path> installedCatalogue() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    const fs::path bin = exe.parent_path();
    for (const fs::path& candidate : {bin.parent_path() / "share" / "selko" / "stations", bin / "stations"})
        if (hasList(candidate)) return candidate;
    return std::nullopt;
}

int runInit(const cli::InitArgs& args) {
    const bool force = args.force;
    std::optional<fs::path> dirArg;
    if (args.dir) dirArg = fs::path(typedPath(*args.dir));
    const auto catalogue = installedCatalogue();
    if (!catalogue) {
        std::fputs("selko init: the installed station catalogue (share/selko/stations) is missing\n", stderr);
        return 1;
    }
    const fs::path dir = dirArg.value_or(fs::path("."));
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir, ec)) {
        std::fprintf(stderr, "selko init: cannot make the folder %s\n", dir.c_str());
        return 1;
    }
    std::error_code same;
    if (fs::equivalent(dir, *catalogue, same)) {
        std::fputs("selko init: that folder is the installed catalogue itself\n", stderr);
        return 2;
    }
    for (const char* kept : {"STALIST.T&C", "DEFAULT.TID"})
        if (!force && existingInFolder(dir, kept)) {
            std::fprintf(stderr,
                         "selko init: %s already has %s; nothing changed (use --force to replace it and "
                         "DEFAULT.TID)\n",
                         dir.c_str(), kept);
            return 2;
        }

    // Station files first, the list and the default last: a folder whose
    // list exists names only files that exist.
    size_t copied = 0, kept = 0;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(*catalogue, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name == "STALIST.T&C" || name == "DEFAULT.TID" || !it->is_regular_file()) continue;
        files.push_back(it->path());
    }
    if (ec) {
        std::fprintf(stderr, "selko init: cannot read the catalogue %s: %s\n", catalogue->c_str(),
                     ec.message().c_str());
        return 1;
    }
    std::vector<std::string> existing;  // upper-cased names already in DIR
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        existing.push_back(upperCase(it->path().filename().string()));
    std::sort(existing.begin(), existing.end());
    for (const fs::path& f : files) {
        const std::string name = f.filename().string();
        if (std::binary_search(existing.begin(), existing.end(), upperCase(name))) {
            ++kept;
            continue;
        }
        const auto bytes = readFileBytes(f);
        if (!bytes) {
            std::fprintf(stderr, "selko init: cannot read %s\n", f.c_str());
            return 1;
        }
        // Each copy gets its name only when whole (a temporary renamed into
        // place): a kill or a full disk leaves no half file that a rerun
        // would keep as the folder's own and the list would name
        // (test_install, InitStoppedMidwayLeavesNoHalfFile). A failed write
        // is reported and the list is not written.
        try {
            replaceFileAtomically((dir / name).string(), *bytes, errorPlace::kProgram, ReplaceMode::batch);
        } catch (const BasicError& e) {
            std::fprintf(stderr, "selko init: %s\n", e.detail.c_str());
            return 1;
        }
        ++copied;
    }
    try {
        syncFolder(dir, errorPlace::kProgram);
    } catch (const BasicError& e) {
        std::fprintf(stderr, "selko init: %s\n", e.detail.c_str());
        return 1;
    }
    for (const char* name : {"STALIST.T&C", "DEFAULT.TID"}) {
        const auto bytes = readFileBytes(*catalogue / name);
        if (!bytes) {
            std::fprintf(stderr, "selko init: cannot read %s in the catalogue\n", name);
            return 1;
        }
        const fs::path target = existingInFolder(dir, name).value_or(dir / name);
        try {
            replaceFileAtomically(target.string(), *bytes, errorPlace::kProgram);
        } catch (const BasicError& e) {
            std::fprintf(stderr, "selko init: %s\n", e.detail.c_str());
            return 1;
        }
    }
    std::printf(
        "%s: %zu station files copied, %zu of the folder's own kept; STALIST.T&C and DEFAULT.TID "
        "(Boston) written.\nStart the program there with: selko --dir %s\n",
        dir.c_str(), copied, kept, dir.c_str());
    return 0;
}

}  // namespace selko
