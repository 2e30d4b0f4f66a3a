// libFuzzer target: the harmonics-database reader (import/tcdreader.h).
//
// The input is a database file. Reading it either gives records or is
// refused with the reader's message and exit status 1 (a damaged database,
// also where libtcd itself stops with assert() or exit()): never status 255,
// a crash, a sanitizer report or a wait without end. libtcd keeps global
// state and may end the process, so each input is read in a child process;
// the parent checks how it ended.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "import/tcdreader.h"

using namespace selko;
namespace fs = std::filesystem;

namespace {

fs::path gFile;
pid_t gOwner = 0;  // the fuzzing process: only it removes the folder

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char tmpl[] = "/tmp/selko-fuzz-tcd-XXXXXX";
    if (!::mkdtemp(tmpl)) std::abort();
    gFile = fs::path(tmpl) / "fuzz.tcd";
    gOwner = ::getpid();
    // A child that libtcd ends with exit() runs the handlers it inherited:
    // the folder the next inputs are written to stays the fuzzer's.
    std::atexit([] {
        if (::getpid() != gOwner) return;
        std::error_code ec;
        fs::remove_all(gFile.parent_path(), ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = ::open(gFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    check(fd >= 0);
    check(::write(fd, data, size) == static_cast<ssize_t>(size));
    ::close(fd);
    const pid_t child = ::fork();
    check(child >= 0);
    if (child == 0) {
        // The reader's messages are not the fuzzer's business.
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) ::dup2(null, 2);
        ::alarm(20);  // a wait without end is a fault: SIGALRM fails the check below
        const auto db = readTcdDatabase(gFile.string());
        if (db) {
            // What the importer relies on: one speed per constituent name,
            // and per reference station one amplitude and epoch each.
            if (db->constituentSpeeds.size() != db->constituentNames.size()) ::_exit(3);
            for (const TcdRecord& r : db->records)
                if (r.reference && (r.amplitude.size() != db->constituentNames.size() ||
                                    r.epoch.size() != db->constituentNames.size()))
                    ::_exit(3);
        }
        ::_exit(db ? 0 : 1);
    }
    int status = 0;
    // libFuzzer's own timer (-timeout) interrupts the wait now and then.
    pid_t ended;
    while ((ended = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    check(ended == child);
    check(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1));
    return 0;
}
