// The terminal's scrollback: the lines that left the console's text area
// (scrolled off, or blanked by a clear), kept in a bounded ring, and the
// window of them that the terminal shows while the user reads back.
//
// It belongs to the terminal view only: the console model and the headless
// view never see it, so screens and printed output are the same with or
// without it. Pure (no curses), so the tests drive it directly
// (tests/test_scrollback.cpp).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace selko {

class Screen;

class Scrollback {
public:
    static constexpr int kCols = 80;
    static constexpr int kTextRows = 24;         // rows 1-24: the text area the view replaces
    static constexpr int kPage = kTextRows - 1;  // a page keeps one line of the last one
    static constexpr int kWheelLines = 3;
    // Enough for a 480-day hourly table many times over, at 80 bytes a line:
    // at most about 8 MB, allocated only as lines arrive.
    static constexpr std::size_t kDefaultCapacity = 100000;

    explicit Scrollback(std::size_t capacity = kDefaultCapacity) : capacity_(capacity ? capacity : 1) {}

    // A line left the text area (80 bytes; shorter is padded with blanks,
    // longer cut). When the ring is full the oldest line goes.
    void keep(std::string_view row);
    // The text area is about to be cleared: its rows down to the last one
    // that is not blank are kept, so a report's last screen stays readable
    // after the menu replaces it. An empty text area adds nothing.
    void keepTextArea(const Screen& screen);

    std::size_t size() const { return static_cast<std::size_t>(total_ < capacity_ ? total_ : capacity_); }
    std::size_t capacity() const { return capacity_; }

    // Moving the view. Each keeps the view on the same lines while more
    // arrive; reaching the live screen going down ends the scrolled-back
    // state. With nothing kept the view stays live.
    void up(std::size_t lines);
    void down(std::size_t lines);
    void pageUp() { up(kPage); }
    void pageDown() { down(kPage); }
    void top();   // the oldest line kept at the view's top
    void live();  // back to the live screen

    bool scrolledBack() const { return top_.has_value(); }
    // How many lines above the live screen's row 1 the view's top row is
    // (0 when live).
    std::size_t linesBack() const;
    // Row r (1-24) of the view: 80 bytes from the kept lines, or from the
    // live screen's rows below them.
    std::string viewRow(int r, const Screen& screen) const;
    // The 80-character line the terminal shows on row 25 instead of the
    // program's own row 25 while scrolled back: how far back, how to move,
    // how to return.
    std::string marker() const;

private:
    using Line = std::array<char, kCols>;
    // The ring is allocated a block at a time as lines first arrive; once it
    // is full a new line overwrites the oldest, with no allocation at all.
    static constexpr std::size_t kBlockLines = 1024;
    std::uint64_t end() const { return total_; }  // absolute index of live row 1
    std::uint64_t dropped() const { return total_ - size(); }
    const Line& at(std::uint64_t absolute) const;
    void clampTop();

    std::vector<std::unique_ptr<Line[]>> blocks_;  // kBlockLines lines each, the last maybe fewer
    std::size_t capacity_;
    std::uint64_t total_ = 0;           // lines ever kept; line a sits in slot a % capacity_
    std::optional<std::uint64_t> top_;  // absolute index of the view's row 1; none: live
};

}  // namespace selko
