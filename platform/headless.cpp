// The headless front end: keys from standard input, one byte a key; the
// screen goes to standard output at the end (and at every blocking read with
// --trace).
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <deque>

#include "platform/headless.h"

namespace selko {

HeadlessKeys::HeadlessKeys(int fd) : fd_(fd) {}

bool HeadlessKeys::fill(size_t n, bool wait) {
    while (buffer_.size() < n && !eof_) {
        if (!wait) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0) return false;
        }
        char chunk[4096];
        ssize_t got = ::read(fd_, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            eof_ = true;
            break;
        }
        buffer_.insert(buffer_.end(), chunk, chunk + got);
    }
    return buffer_.size() >= n;
}

int HeadlessKeys::take() {
    const unsigned char c = static_cast<unsigned char>(buffer_.front());
    buffer_.pop_front();
    return c;
}

std::string HeadlessKeys::decode(bool wait) {
    for (;;) {
        if (!fill(1, wait)) return "";
        int c = take();
        switch (c) {
            case 0x1D: continue;  // the look-ahead marker means nothing to a blocking read
            case '\r':
                if (fill(1, wait) && buffer_.front() == '\n') take();
                return "\r";
            case '\n': return "\r";
            case 127:
            case 8: return "\b";
            case 27:
                if (fill(2, wait) && buffer_[0] == '[') {
                    const char k = buffer_[1];
                    const char* scan = k == 'D' ? "K" : k == 'C' ? "M" : k == 'A' ? "H" : k == 'B' ? "P" : nullptr;
                    if (scan) {
                        take();
                        take();
                        return std::string(1, '\0') + scan;
                    }
                }
                return "\x1b";
            default: break;
        }
        if (c < 0x80) return std::string(1, static_cast<char>(c));
        // UTF-8: a character that exists in code page 437 arrives as its byte.
        const size_t len = utf8SequenceLength(static_cast<unsigned char>(c));
        if (len == 0) continue;
        fill(len - 1, true);
        std::string sequence(1, static_cast<char>(c));
        for (size_t i = 0; i + 1 < len && i < buffer_.size(); ++i) sequence += buffer_[i];
        size_t used = 0;
        const std::optional<char32_t> decoded = decodeUtf8(sequence, used);
        for (size_t i = 1; i < used; ++i) take();  // a byte that does not continue it stays
        if (!decoded) continue;
        const int b = unicodeToCp437(*decoded);
        if (b >= 0) return std::string(1, static_cast<char>(b));
    }
}

std::string HeadlessKeys::readKey() {
    std::string k = decode(true);
    if (k.empty()) throw EndOfInput{};
    return k;
}

std::string HeadlessKeys::pollKey() {
    // Only a key announced by 0x1D is seen by a look without waiting; anything
    // else stays for the next blocking read.
    if (!fill(1, false) || static_cast<unsigned char>(buffer_.front()) != 0x1D) return "";
    take();
    return decode(true);
}

void HeadlessDisplay::beforeBlockingRead() {
    if (!trace_) return;
    std::printf("@@ screen %d\n", ++snapshots_);
    std::fputs(screen_.snapshotUtf8().c_str(), stdout);
    std::fflush(stdout);
}

void HeadlessDisplay::finish() {
    std::fputs(screen_.snapshotUtf8().c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace selko
