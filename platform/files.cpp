// Text files in the working directory and the printed output.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/platform.h"

namespace fs = std::filesystem;

namespace selko {

std::optional<fs::path> findFile(const std::string& name) {
    if (name.empty()) return std::nullopt;
    std::error_code ec;
    fs::path p(name);
    if (fs::is_regular_file(p, ec)) return p;
    const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    const std::string wanted = upperCase(p.filename().string());
    if (wanted.empty()) return std::nullopt;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (upperCase(it->path().filename().string()) == wanted &&
            fs::is_regular_file(it->path(), ec))
            return p.has_parent_path() ? dir / it->path().filename() : it->path().filename();
    }
    return std::nullopt;
}

fs::path fileForWriting(const std::string& name) {
    if (auto existing = findFile(name)) return *existing;
    return fs::path(name);
}

std::optional<std::string> readFileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return ss.str();
}

namespace {

[[noreturn]] void fileError(int place, const std::string& what, const std::string& name, int err) {
    const int number = err == ENOSPC ? 61 : (err == ENOENT ? 53 : 75);
    raiseError(number, place, "cannot " + what + " " + name + ": " + std::strerror(err));
}

}  // namespace

void replaceFileAtomically(const std::string& name, std::string_view contents, int place, ReplaceMode mode) {
    if (name.empty()) raiseError(64, place, "no file name given");
    const fs::path target = mode == ReplaceMode::batch ? fs::path(name) : fileForWriting(name);
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string tmpl = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
    int fd = mkstemp(tmpl.data());
    if (fd < 0) fileError(place, "write", name, errno);
    const char* p = contents.data();
    size_t left = contents.size();
    int err = 0;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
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
    std::FILE* f = std::fopen(target.c_str(), "ab");
    if (!f) fileError(place, "append to", name, errno);
    const bool ok = std::fwrite(contents.data(), 1, contents.size(), f) == contents.size() &&
                    std::fflush(f) == 0;
    const int err = errno;
    const bool closed = std::fclose(f) == 0;
    if (!ok || !closed) fileError(place, "append to", name, err ? err : EIO);
}

// ---------------------------------------------------------------------------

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
        setWidth(80);
        const char* env = std::getenv("SELKO_PRINTER");
        std::string target = env && *env ? env : "LPT1.PRN";
        if (target[0] == '|') {
            file_ = ::popen(target.c_str() + 1, "w");
            pipe_ = true;
            if (!file_) raiseError(57, errorPlace::kPrinterOpen, "cannot start printer command " + target.substr(1));
        } else {
            file_ = std::fopen(fileForWriting(target).c_str(), "ab");
            pipe_ = false;
            if (!file_) fileError(errorPlace::kPrinterOpen, "open printer file", target, errno);
        }
        return;
    }
    setWidth(0);
    if (name.empty()) raiseError(64, errorPlace::kPrinterOpen, "no file name given for the printed output");
    file_ = std::fopen(fileForWriting(name).c_str(), "ab");
    pipe_ = false;
    if (!file_) fileError(errorPlace::kPrinterOpen, "open printed-output file", name, errno);
}

void PrintedOutput::close() {
    if (!file_) return;
    std::FILE* f = file_;
    file_ = nullptr;
    const bool flushed = std::fflush(f) == 0;
    const int err = errno;
    const int rc = pipe_ ? ::pclose(f) : std::fclose(f);
    if (!flushed || (!pipe_ && rc != 0))
        fileError(errorPlace::kPrinterWrite, "write printed output", name_, err ? err : EIO);
}

void PrintedOutput::flush() {
    if (file_) check(std::fflush(file_) == 0);
}

void PrintedOutput::flushQuietly() noexcept {
    if (file_) std::fflush(file_);
}

void PrintedOutput::check(bool ok) {
    if (ok) return;
    const int err = errno;
    std::FILE* f = file_;
    file_ = nullptr;  // the error trap must not try again
    if (f) pipe_ ? (void)::pclose(f) : (void)std::fclose(f);
    raiseError(err == ENOSPC ? 61 : 57, errorPlace::kPrinterWrite,
               "cannot write printed output " + name_ + ": " + std::strerror(err ? err : EIO));
}

void PrintedOutput::putChar(unsigned char c) {
    if (!file_) return;
    check(std::fputc(c, file_) != EOF);
    ++column_;
}

void PrintedOutput::putLineEnd() {
    if (!file_) return;
    check(std::fputs("\r\n", file_) != EOF);
    column_ = 1;
    // No flush per line: a long report would pay a system call for every
    // line. The printed output is flushed whenever the program waits for a
    // key (input.cpp), when it is closed, and on a fatal signal.
}

}  // namespace selko
