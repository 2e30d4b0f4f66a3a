// The console model: the 80 x 25 grid, its cursor and its scrolling.
#include <algorithm>
#include <cstring>

#include "platform/platform.h"

namespace selko {

// Holds the text grid and cursor that the output calls write into and a display reads back. Each
// change is made first and then announced with notify, while cls and a scroll hand over the old
// rows before blanking them. Row access goes through rowCells, which hides where the ring
// currently starts.
Screen::Screen() : TextOut(kCols) { std::memset(cells_, ' ', sizeof cells_); }

void Screen::cls() {
    if (display_) display_->textAreaClearing();
    // The first 24 physical rows are the whole ring, whatever top_ is, so one fill blanks rows
    // 1-24 and leaves row 25 alone.
    std::memset(cells_, ' ', static_cast<size_t>(24 * kCols));
    top_ = 0;
    row_ = 1;
    col_ = 1;
    notify();
}

void Screen::locate(int row, int col) {
    row_ = row < 1 ? 1 : (row > kRows ? kRows : row);
    col_ = col < 1 ? 1 : (col > kCols ? kCols : col);
    notify();
}

void Screen::setCursorVisible(bool v) {
    cursorVisible_ = v;
    notify();
}

void Screen::setColors(int foreground, int background, int border) {
    fg_ = foreground;
    bg_ = background;
    border_ = border;
    notify();
}

unsigned char Screen::charAt(int row, int col) const {
    if (row < 1 || row > kRows || col < 1 || col > kCols) return ' ';
    return rowCells(row)[col - 1];
}

std::string Screen::rowBytes(int row) const { return std::string(reinterpret_cast<const char*>(rowCells(row)), kCols); }

std::string Screen::snapshotUtf8() const {
    std::string out;
    for (int r = 1; r <= kRows; ++r) {
        std::string line = rowBytes(r);
        size_t end = line.find_last_not_of(' ');
        line.resize(end == std::string::npos ? 0 : end + 1);
        out += cp437ToUtf8(line);
        out += '\n';
    }
    return out;
}

void Screen::putChar(unsigned char c) {
    rowCells(row_)[col_ - 1] = c;
    ++col_;
    notify();
}

void Screen::putRun(std::string_view s) {
    std::memcpy(rowCells(row_) + col_ - 1, s.data(), s.size());
    col_ += static_cast<int>(s.size());
    notify();
}

void Screen::putLineEnd() {
    col_ = 1;
    if (row_ < 24) {
        ++row_;
    } else if (row_ == 24) {
        scrollTextArea();
    }
    // On row 25 a line end only returns to column 1: row 25 never scrolls.
    notify();
}

void Screen::scrollTextArea() {
    if (display_) display_->lineScrolledOff(std::string_view(reinterpret_cast<const char*>(rowCells(1)), kCols));
    // Old row 1 becomes row 24, blanked.
    top_ = (top_ + 1) % 24;
    // With top_ gone from 0 to 1, row 24 maps to (1 + 23) mod 24 = 0, so top_ must move before
    // this fill.
    std::memset(rowCells(24), ' ', kCols);
}

}  // namespace selko
