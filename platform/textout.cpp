// Run-time errors and the writing conventions.
#include <algorithm>
#include <cstring>

#include "platform/base.h"

namespace selko {

void raiseError(int number, int line, std::string detail) { throw BasicError(number, line, std::move(detail)); }

void TextOut::writeWrapping(std::string_view s) {
    // A line end before any character that would stand beyond the width;
    // the characters in between go as one run.
    while (!s.empty()) {
        if (width_ > 0 && column() > width_) putLineEnd();
        size_t n = s.size();
        // At least one character, as a closed printer whose column stays put
        // beyond the width still takes (and drops) each one.
        if (width_ > 0) n = std::clamp(static_cast<size_t>(std::max(width_ - column() + 1, 1)), size_t{1}, n);
        putRun(s.substr(0, n));
        s.remove_prefix(n);
    }
}

void TextOut::writeBlanks(size_t n) {
    // From one constant row of blanks: a tab or a zone advance builds no
    // string (the hourly table tabs twice per line on each channel).
    static constexpr std::string_view kBlanks = "                                                                ";
    for (; n > kBlanks.size(); n -= kBlanks.size()) write(kBlanks);
    write(kBlanks.substr(0, n));
}

void TextOut::zone() {
    const int pos = column();
    const int next = ((pos - 1) / 14 + 1) * 14 + 1;
    const int blanks = next - pos;
    if (width_ > 0 && width_ - pos + 1 < blanks + 14) {
        if (pos > 1) putLineEnd();
        return;
    }
    writeBlanks(static_cast<size_t>(blanks));
}

void TextOut::spaces(int n) {
    if (n < 0) n = 0;
    if (width_ > 0) n %= width_;
    writeBlanks(static_cast<size_t>(n));
}

void TextOut::tab(int n) {
    if (n < 1) n = 1;
    if (width_ > 0 && n > width_) n = width_;
    if (column() > n) putLineEnd();
    if (n > column()) writeBlanks(static_cast<size_t>(n - column()));
}

}  // namespace selko
