// The terminal's scrollback ring and its view window.
#include "platform/scrollback.h"

#include <algorithm>

#include "platform/platform.h"

namespace selko {

void Scrollback::keep(std::string_view row) {
    Line line;
    line.fill(' ');
    std::copy_n(row.begin(), std::min<std::size_t>(row.size(), kCols), line.begin());
    if (lines_.size() == capacity_) {
        lines_.pop_front();
        ++dropped_;
        clampTop();
    }
    lines_.push_back(line);
}

void Scrollback::keepTextArea(const Screen& screen) {
    int last = 0;
    for (int r = 1; r <= kTextRows; ++r)
        if (screen.rowBytes(r).find_first_not_of(' ') != std::string::npos) last = r;
    for (int r = 1; r <= last; ++r) keep(screen.rowBytes(r));
}

void Scrollback::clampTop() {
    if (top_ && *top_ < dropped_) top_ = dropped_;
}

void Scrollback::up(std::size_t n) {
    if (lines_.empty() || n == 0) return;
    const std::uint64_t from = top_ ? *top_ : end();
    top_ = from - std::min<std::uint64_t>(n, from - dropped_);
}

void Scrollback::down(std::size_t n) {
    if (!top_) return;
    const std::uint64_t to = *top_ + n;
    if (to >= end()) top_.reset();
    else top_ = to;
}

void Scrollback::top() {
    if (!lines_.empty()) top_ = dropped_;
}

void Scrollback::live() { top_.reset(); }

std::size_t Scrollback::linesBack() const { return top_ ? static_cast<std::size_t>(end() - *top_) : 0; }

std::string Scrollback::viewRow(int r, const Screen& screen) const {
    const std::uint64_t at = (top_ ? *top_ : end()) + static_cast<std::uint64_t>(r - 1);
    if (at < end()) {
        const Line& line = lines_[static_cast<std::size_t>(at - dropped_)];
        return std::string(line.data(), kCols);
    }
    return screen.rowBytes(static_cast<int>(at - end()) + 1);
}

std::string Scrollback::marker() const {
    std::string m = " SCROLLBACK: " + std::to_string(linesBack()) +
                    " LINES UP.  PGUP/PGDN/HOME/END SCROLL, ANY OTHER KEY RETURNS.";
    m.resize(kCols, ' ');
    return m;
}

}  // namespace selko
