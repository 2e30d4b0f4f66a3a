// The terminal's scrollback ring and its view window.
#include "platform/scrollback.h"

#include <algorithm>

#include "platform/platform.h"

namespace selko {

// Numbers every kept line by an absolute index that keeps growing, and finds its cells by taking
// that index modulo the capacity. The view is just the absolute index of its top row, so arriving
// lines leave it in place until the ring overwrites the line it starts on; keep then moves it to
// the oldest one left.
const Scrollback::Line& Scrollback::at(std::uint64_t absolute) const {
    const auto slot = static_cast<std::size_t>(absolute % capacity_);
    return blocks_[slot / kBlockLines][slot % kBlockLines];
}

void Scrollback::keep(std::string_view row) {
    const auto slot = static_cast<std::size_t>(total_ % capacity_);
    const std::size_t block = slot / kBlockLines;
    // Slots fill in order, so a block is missing just when its index equals the block count. With
    // a capacity of 100000, block 97 holds the last 672 lines.
    if (block == blocks_.size()) blocks_.emplace_back(new Line[std::min(kBlockLines, capacity_ - block * kBlockLines)]);
    Line& line = blocks_[block][slot % kBlockLines];
    const std::size_t n = std::min<std::size_t>(row.size(), kCols);
    std::copy_n(row.begin(), n, line.begin());
    std::fill(line.begin() + static_cast<std::ptrdiff_t>(n), line.end(), ' ');
    ++total_;
    clampTop();
}

void Scrollback::keepTextArea(const Screen& screen) {
    int last = 0;
    for (int r = 1; r <= kTextRows; ++r)
        if (screen.rowBytes(r).find_first_not_of(' ') != std::string::npos) last = r;
    for (int r = 1; r <= last; ++r) keep(screen.rowBytes(r));
}

void Scrollback::clampTop() {
    if (top_ && *top_ < dropped()) top_ = dropped();
}

void Scrollback::up(std::size_t n) {
    if (total_ == 0 || n == 0) return;
    const std::uint64_t from = top_ ? *top_ : end();
    // Capped at the distance to the oldest kept line, so the unsigned index cannot wrap.
    top_ = from - std::min<std::uint64_t>(n, from - dropped());
}

void Scrollback::down(std::size_t n) {
    if (!top_) return;
    const std::uint64_t to = *top_ + n;
    if (to >= end())
        top_.reset();
    else
        top_ = to;
}

void Scrollback::top() {
    if (total_ > 0) top_ = dropped();
}

void Scrollback::live() { top_.reset(); }

std::size_t Scrollback::linesBack() const { return top_ ? static_cast<std::size_t>(end() - *top_) : 0; }

std::string Scrollback::viewRow(int r, const Screen& screen) const {
    // With the view 5 lines back, rows 1-5 are kept lines and row 6 gives end(), which is live row
    // 1.
    const std::uint64_t index = (top_ ? *top_ : end()) + static_cast<std::uint64_t>(r - 1);
    if (index < end()) return std::string(at(index).data(), kCols);
    return screen.rowBytes(static_cast<int>(index - end()) + 1);
}

std::string Scrollback::marker() const {
    std::string m =
        " SCROLLBACK: " + std::to_string(linesBack()) + " LINES UP.  PGUP/PGDN/HOME/END SCROLL, ANY OTHER KEY RETURNS.";
    m.resize(kCols, ' ');
    return m;
}

}  // namespace selko
