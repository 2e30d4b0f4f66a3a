// Text files in the working directory and the printed output.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace fs = std::filesystem;

namespace selko {

namespace {
fs::path& typedFolder() {
    static fs::path folder;
    return folder;
}
}  // namespace

void rememberTypedFolder() {
    std::error_code ec;
    typedFolder() = fs::current_path(ec);
}

std::string typedPath(const std::string& path) {
    if (path.empty() || path == "-" || path[0] == '/' || typedFolder().empty()) return path;
    return (typedFolder() / path).string();
}

namespace {

// Another case of an absent name, found by asking for each of its spellings
// rather than reading the whole folder, when that is the cheaper way: a
// folder's size in bytes grows with its names, and reading a few hundred
// kilobytes of names (a folder of thousands of stations) costs more than a
// failing lookup for each of a short name's 2^letters spellings. The answer
// is the scan's; only its cost differs (BM_menuA480Catalogue /
// BM_menuA480Eight; the case rules: test_robustness, FilesAreFoundInAnyCase).
// nullopt when probing is the dearer way; an empty path when no spelling is
// a regular file.
std::optional<fs::path> probeCaseVariants(const fs::path& dir, const std::string& name, bool keepDir) {
    std::vector<size_t> letters;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (std::toupper(c) != std::tolower(c)) letters.push_back(i);
    }
    constexpr size_t kBytesPerLookup = 256;  // a failing lookup against reading that many bytes of names
    struct stat folder {};
    if (letters.size() > 16 || ::stat(dir.c_str(), &folder) != 0 ||
        (size_t{1} << letters.size()) * kBytesPerLookup > static_cast<size_t>(folder.st_size))
        return std::nullopt;
    std::string spelling = name;
    for (size_t variant = 0; variant < (size_t{1} << letters.size()); ++variant) {
        for (size_t k = 0; k < letters.size(); ++k) {
            const auto c = static_cast<unsigned char>(name[letters[k]]);
            spelling[letters[k]] = static_cast<char>((variant >> k) & 1 ? std::tolower(c) : std::toupper(c));
        }
        const fs::path candidate = keepDir ? dir / spelling : fs::path(spelling);
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return candidate;
    }
    return fs::path();
}

}  // namespace

std::optional<fs::path> findFile(const std::string& name) {
    if (name.empty()) return std::nullopt;
    std::error_code ec;
    fs::path p(name);
    if (fs::is_regular_file(p, ec)) return p;
    const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    const std::string wanted = upperCase(p.filename().string());
    if (wanted.empty()) return std::nullopt;
    if (auto probed = probeCaseVariants(dir, p.filename().string(), p.has_parent_path())) {
        if (probed->empty()) return std::nullopt;
        return *probed;
    }
    // The folder's raw names, compared in place: a folder of thousands of
    // stations costs a few instructions a name, not a path each
    // (BM_menuA480Catalogue / BM_menuA480Eight).
    DIR* folder = ::opendir(dir.c_str());
    if (!folder) return std::nullopt;
    std::optional<fs::path> found;
    while (const dirent* e = ::readdir(folder)) {
        const char* n = e->d_name;
        size_t i = 0;
        while (i < wanted.size() && n[i] &&
               std::toupper(static_cast<unsigned char>(n[i])) == static_cast<unsigned char>(wanted[i]))
            ++i;
        if (i != wanted.size() || n[i] != '\0') continue;
        const fs::path candidate = p.has_parent_path() ? dir / n : fs::path(n);
        if (fs::is_regular_file(candidate, ec)) {
            found = candidate;
            break;
        }
    }
    ::closedir(folder);
    return found;
}

fs::path fileForWriting(const std::string& name) {
    if (auto existing = findFile(name)) return *existing;
    return fs::path(name);
}

namespace {

// Opens a file for reading or appending without blocking on a FIFO or a
// device, and keeps it open only when it is a regular file: a FIFO named
// STALIST.T&C would otherwise stop the program for good (test_robustness,
// FifoIsNotAStationList). -1 with errno set otherwise.
int openRegular(const fs::path& p, int flags) {
    const int fd = ::open(p.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Writes everything; 0 or the errno of the failure.
int writeAll(int fd, std::string_view contents) {
    const char* p = contents.data();
    size_t left = contents.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return 0;
}

[[noreturn]] void fileError(int place, const std::string& what, const std::string& name, int err) {
    const int number = err == ENOSPC ? 61 : (err == ENOENT ? 53 : 75);
    raiseError(number, place, "cannot " + what + " " + name + ": " + std::strerror(err));
}

// The marker in every temporary name: "." + name + kTempMarker + six letters
// or digits. A user's own hidden file (".BOSTON.TID.backup") never carries
// it, so removeStaleTemporaries removes only what this program made
// (test_robustness, StaleTemporariesAreRemoved).
constexpr std::string_view kTempMarker = ".selko-tmp-";

// The hidden temporary name of a file being replaced.
std::string temporaryName(const fs::path& dir, const fs::path& target, unsigned salt) {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix(6, 'A');
    unsigned x = salt * 2654435761u ^ static_cast<unsigned>(::getpid()) ^ static_cast<unsigned>(std::time(nullptr));
    for (char& c : suffix) {
        c = kChars[x % 62];
        x = x / 62 + salt * 40503u + 0x9E3779B9u;
    }
    return (dir / ("." + target.filename().string() + std::string(kTempMarker) + suffix)).string();
}

// What a replace may rename over: a new name, or a regular file. A symlink
// to a regular file is written through (the file it names is replaced, the
// link stays); a device, a FIFO, a folder or a dangling link is refused with
// error 75, never turned into a regular file (test_robustness,
// OutputReplacesOnlyRegularFiles).
fs::path replaceableTarget(const fs::path& p, const std::string& name, int place) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) {
        if (errno == ENOENT) return p;
        fileError(place, "write", name, errno);
    }
    if (S_ISREG(st.st_mode)) return p;
    if (S_ISLNK(st.st_mode)) {
        struct stat to {};
        std::error_code ec;
        const fs::path real = fs::canonical(p, ec);
        if (!ec && ::stat(real.c_str(), &to) == 0 && S_ISREG(to.st_mode)) return real;
    }
    raiseError(75, place, "cannot write " + name + ": not a regular file");
}

}  // namespace

std::optional<std::string> readFileBytes(const fs::path& p) {
    const int fd = openRegular(p, O_RDONLY);
    if (fd < 0) return std::nullopt;
    std::string out;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

namespace {

// Removes the hidden temporaries (".NAME.selko-tmp-XXXXXX", a marker no user
// file carries) that a killed replace left in `dir`, once they are a few
// seconds old.
void removeStaleTemporaries(const fs::path& dir) {
    // Only names temporaryName and the mkstemp template make:
    // "." NAME ".selko-tmp-" and six letters or digits, and only files a few
    // seconds old: a temporary of a second copy of the program that is being
    // written right now stays. Hidden files without the marker are the
    // user's, whatever they look like (test_robustness,
    // StaleTemporariesAreRemoved).
    // The raw names first: only a hidden name with the marker costs a path.
    const auto now = fs::file_time_type::clock::now();
    const size_t tail = kTempMarker.size() + 6;
    DIR* folder = ::opendir(dir.c_str());
    if (!folder) return;
    std::vector<fs::path> stale;
    while (const dirent* e = ::readdir(folder)) {
        const std::string_view n = e->d_name;
        if (n.size() < 2 + tail || n[0] != '.' || n.substr(n.size() - tail, kTempMarker.size()) != kTempMarker)
            continue;
        bool plain = true;
        for (char c : n.substr(n.size() - 6)) plain = plain && std::isalnum(static_cast<unsigned char>(c));
        if (!plain) continue;
        const fs::path path = dir / n;
        std::error_code e2;
        if (!fs::is_regular_file(fs::symlink_status(path, e2))) continue;
        const auto written = fs::last_write_time(path, e2);
        if (e2 || now - written < std::chrono::seconds(5)) continue;
        stale.push_back(path);
    }
    ::closedir(folder);
    for (const fs::path& path : stale) {
        std::error_code e2;
        fs::remove(path, e2);
    }
}

// Once per folder and run, before the first file is replaced there: a run
// that only reads and reports never reads the folder's names, so its cost
// does not grow with the stations the folder holds (BM_menuA480Catalogue);
// what a kill left is gone before anything new could be left beside it
// (test_robustness, StaleTemporariesAreRemoved).
void removeStaleTemporariesOnce(const fs::path& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return;
    static std::mutex lock;
    static std::set<std::pair<dev_t, ino_t>> cleared;
    const std::lock_guard<std::mutex> hold(lock);
    if (cleared.emplace(st.st_dev, st.st_ino).second) removeStaleTemporaries(dir);
}

}  // namespace

void replaceFileAtomically(const std::string& name, std::string_view contents, int place, ReplaceMode mode) {
    if (name.empty()) raiseError(64, place, "no file name given");
    const fs::path target =
        replaceableTarget(mode == ReplaceMode::batch ? fs::path(name) : fileForWriting(name), name, place);
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    removeStaleTemporariesOnce(dir);
    // The new contents are written into a file without a name (O_TMPFILE),
    // which a kill cannot leave behind, and get a name only just before the
    // rename. Where the file system cannot do that, a named temporary file is
    // used; removeStaleTemporaries clears what a kill left of those.
    int err = 0;
    int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
        err = writeAll(fd, contents);
        if (!err && mode == ReplaceMode::single && ::fsync(fd) != 0) err = errno;
        if (err) {
            ::close(fd);
            fileError(place, "write", name, err);
        }
        char procPath[64];
        std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fd);
        for (unsigned salt = 1; salt < 100; ++salt) {
            const std::string tmp = temporaryName(dir, target, salt);
            if (::linkat(AT_FDCWD, procPath, AT_FDCWD, tmp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
                if (errno == EEXIST) continue;
                break;  // no /proc: the named way below
            }
            ::close(fd);
            if (std::rename(tmp.c_str(), target.c_str()) != 0) {
                err = errno;
                ::unlink(tmp.c_str());
                fileError(place, "write", name, err);
            }
            return;
        }
        ::close(fd);
    }
    std::string tmpl = (dir / ("." + target.filename().string() + std::string(kTempMarker) + "XXXXXX")).string();
    fd = mkstemp(tmpl.data());
    if (fd < 0) fileError(place, "write", name, errno);
    err = writeAll(fd, contents);
    if (!err && mode == ReplaceMode::single && fsync(fd) != 0) err = errno;
    // The new file gets the usual permissions of a created file.
    if (!err) {
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && std::rename(tmpl.c_str(), target.c_str()) != 0) err = errno;
    if (err) {
        ::unlink(tmpl.c_str());
        fileError(place, "write", name, err);
    }
}

void syncFolder(const fs::path& dir, int place) {
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) fileError(place, "open folder", dir.string(), errno);
    // The folder's entries only: a batch's files are generated data that a
    // second run writes again, and syncing the whole file system would wait
    // for every other program's writes.
    const int err = ::fsync(fd) != 0 ? errno : 0;
    ::close(fd);
    if (err) fileError(place, "sync folder", dir.string(), err);
}

void appendToFile(const std::string& name, std::string_view contents, int place) {
    if (name.empty()) raiseError(64, place, "no file name given");
    const fs::path target = fileForWriting(name);
    const int fd = openRegular(target, O_WRONLY | O_APPEND | O_CREAT);
    if (fd < 0 && (errno == EINVAL || errno == ENXIO))
        raiseError(75, place, "cannot append to " + name + ": not a regular file");
    if (fd < 0) fileError(place, "append to", name, errno);
    // What a failed append wrote is taken back, so the file never keeps half
    // a line (test_robustness, FailedWriteLeavesListAlone).
    struct stat before {};
    const bool sized = ::fstat(fd, &before) == 0;
    int err = writeAll(fd, contents);
    if (!err && ::fsync(fd) != 0 && errno != EINVAL) err = errno;
    if (err && sized) (void)!::ftruncate(fd, before.st_size);
    if (::close(fd) != 0 && !err) err = errno;
    if (err) fileError(place, "append to", name, err);
}

// ---------------------------------------------------------------------------

namespace {

// The printed output goes to a regular file, a new name or a character
// device (a printer's device node, /dev/full in
// test_reports PrinterFaultIsReportedUnderTheTable) only: a FIFO with no
// reader would stop the program at the first print, and a folder, socket or
// block device is no printer. Opened without blocking and checked; error 75
// otherwise (test_robustness, PrinterOutputIsNeverAFifo).
int openPrinterTarget(const fs::path& p) {
    const int fd = ::open(p.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode))) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::FILE* openPrintedFile(const std::string& name, const std::string& what) {
    const int fd = openPrinterTarget(fileForWriting(name));
    if (fd < 0 && (errno == EINVAL || errno == ENXIO))
        raiseError(75, errorPlace::kPrinterOpen,
                   "cannot open " + what + " " + name + ": not a file or a printer device");
    if (fd < 0) fileError(errorPlace::kPrinterOpen, "open " + what, name, errno);
    std::FILE* f = ::fdopen(fd, "ab");
    if (!f) {
        const int err = errno;
        ::close(fd);
        fileError(errorPlace::kPrinterOpen, "open " + what, name, err);
    }
    return f;
}

}  // namespace

PrintedOutput::~PrintedOutput() {
    try {
        close();
    } catch (...) {
    }
}

void PrintedOutput::open(const std::string& name) {
    close();
    name_ = name;
    column_ = 1;
    if (upperCase(name) == "LPT1") {
        // The printer is opened when something is first printed: a folder
        // the program may not write to (stations installed for all users)
        // works for everything but printing (test_robustness,
        // PrinterFileIsCreatedOnlyWhenPrinting).
        setWidth(80);
        pending_ = true;
        return;
    }
    setWidth(0);
    if (name.empty()) raiseError(64, errorPlace::kPrinterOpen, "no file name given for the printed output");
    file_ = openPrintedFile(name, "printed-output file");
    pipe_ = false;
    std::setvbuf(file_, nullptr, _IONBF, 0);  // buffer_ is the one buffer
}

void PrintedOutput::openPrinter() {
    pending_ = false;
    const char* env = std::getenv("SELKO_PRINTER");
    const std::string target = env && *env ? env : "LPT1.PRN";
    if (target[0] == '|') {
        std::fflush(nullptr);  // the command must not inherit unwritten output
        file_ = ::popen(target.c_str() + 1, "w");
        pipe_ = true;
        if (!file_) raiseError(57, errorPlace::kPrinterOpen, "cannot start printer command " + target.substr(1));
    } else {
        file_ = openPrintedFile(target, "printer file");
        pipe_ = false;
    }
    std::setvbuf(file_, nullptr, _IONBF, 0);  // buffer_ is the one buffer
}

namespace {

// Closes the printed output's stream; for a printer command also waits for
// it. "" when all went well, else what failed.
std::string closeStream(std::FILE* f, bool pipe, int& err) {
    const bool flushed = std::fflush(f) == 0;
    err = flushed ? 0 : errno;
    if (!pipe) {
        const bool closed = std::fclose(f) == 0;
        if (!closed && !err) err = errno ? errno : EIO;
        return flushed && closed ? "" : std::strerror(err);
    }
    // A printer command that fails (not found, its own write error, exit
    // status not 0) has not printed: that is a printer fault, every time and
    // not only when a write happens to meet the closed pipe
    // (test_robustness, FailingPrinterCommandIsError57).
    const int status = ::pclose(f);
    if (!flushed) return std::strerror(err);
    if (status == -1) return std::strerror(errno);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
    if (WIFEXITED(status)) return "the printer command ended with status " + std::to_string(WEXITSTATUS(status));
    return "the printer command ended by signal " + std::to_string(WTERMSIG(status));
}

}  // namespace

void PrintedOutput::close() {
    pending_ = false;
    if (!file_) return;
    drain();
    std::FILE* f = file_;
    file_ = nullptr;
    int err = 0;
    const std::string failure = closeStream(f, pipe_, err);
    if (failure.empty()) return;
    if (pipe_ || err != ENOSPC)
        raiseError(57, errorPlace::kPrinterWrite, "cannot write printed output " + name_ + ": " + failure);
    fileError(errorPlace::kPrinterWrite, "write printed output", name_, err);
}

void PrintedOutput::flush() {
    if (!file_) return;
    drain();
    check(std::fflush(file_) == 0);
}

void PrintedOutput::check(bool ok) {
    if (ok) return;
    const int err = errno;
    std::FILE* f = file_;
    file_ = nullptr;  // the error trap must not try again
    pending_ = false;
    buffered_ = 0;
    if (f) pipe_ ? (void)::pclose(f) : (void)std::fclose(f);
    raiseError(err == ENOSPC ? 61 : 57, errorPlace::kPrinterWrite,
               "cannot write printed output " + name_ + ": " + std::strerror(err ? err : EIO));
}

void PrintedOutput::append(std::string_view s) {
    if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kBuffered);
    // A text that fills the buffer fills it to the last place and hands it
    // over; the rest starts the next.
    while (s.size() >= kBuffered - buffered_) {
        const size_t n = kBuffered - buffered_;
        std::memcpy(buffer_.get() + buffered_, s.data(), n);
        buffered_ = kBuffered;
        s.remove_prefix(n);
        drain();
    }
    std::memcpy(buffer_.get() + buffered_, s.data(), s.size());
    buffered_ += s.size();
}

void PrintedOutput::drain() {
    if (buffered_ == 0 || !file_) return;
    const bool ok = std::fwrite(buffer_.get(), 1, buffered_, file_) == buffered_;
    buffered_ = 0;
    check(ok);
}

void PrintedOutput::putChar(unsigned char c) {
    if (!file_ && pending_) openPrinter();
    if (!file_) return;
    const char ch = static_cast<char>(c);
    append(std::string_view(&ch, 1));
    ++column_;
}

void PrintedOutput::putRun(std::string_view s) {
    // Like putChar: the printer opens on the first character, also when that
    // comes in a run (the banner line that begins a printed report).
    if (!file_ && pending_) openPrinter();
    if (!file_) return;
    append(s);
    column_ += static_cast<int>(s.size());
}

void PrintedOutput::putLineEnd() {
    if (!file_ && pending_) openPrinter();
    if (!file_) return;
    append("\r\n");
    column_ = 1;
    // No flush per line: a long report would pay a system call for every
    // line. The printed output is flushed whenever the program waits for a
    // key (input.cpp) and when it is closed; a fatal signal loses what is
    // still buffered (terminal.cpp, onSignal).
}

}  // namespace selko
