// The terminal's scrollback: the console model's hook that hands over the
// lines leaving the text area, and the ring and view window that keep them.
// The end-to-end behaviour in a real terminal is in test_terminal_scrollback.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/scrollback.h"

using namespace selko;

namespace {

std::string padded(const std::string& s) { return s + std::string(80 - s.size(), ' '); }

// A view like the terminal's: keeps what leaves the text area, draws nothing.
struct KeepingView : Display {
    explicit KeepingView(const Screen& s) : screen(s) {}
    void changed() override {}
    void beforeBlockingRead() override {}
    void lineScrolledOff(std::string_view row) override { back.keep(row); }
    void textAreaClearing() override { back.keepTextArea(screen); }
    const Screen& screen;
    Scrollback back;
};

std::vector<std::string> viewRows(const Scrollback& b, const Screen& s) {
    std::vector<std::string> rows;
    for (int r = 1; r <= 24; ++r) rows.push_back(b.viewRow(r, s));
    return rows;
}

}  // namespace

TEST(Scrollback, ModelHandsOverEveryLineThatLeavesTheTextArea) {
    Screen s;
    KeepingView v(s);
    s.setDisplay(&v);
    s.locate(25, 3);
    s.write("KEY LINE");
    s.locate(1, 1);
    for (int i = 1; i <= 30; ++i) s.writeLine("line " + std::to_string(i));
    // the model itself is as without a keeping view: lines 8-30 on rows 1-23
    EXPECT_EQ(s.rowBytes(1), padded("line 8"));
    EXPECT_EQ(s.rowBytes(23), padded("line 30"));
    EXPECT_EQ(s.rowBytes(25), padded("  KEY LINE"));
    // the seven lines that scrolled off, in order, nothing else
    ASSERT_EQ(v.back.size(), 7u);
    v.back.top();
    for (int r = 1; r <= 24; ++r) EXPECT_EQ(v.back.viewRow(r, s), padded("line " + std::to_string(r))) << r;

    // cls keeps rows 1-23 (down to the last non-blank one), never row 25;
    // a blank text area adds nothing
    s.cls();
    EXPECT_EQ(v.back.size(), 30u);
    s.cls();
    EXPECT_EQ(v.back.size(), 30u);
    v.back.top();
    for (int r = 1; r <= 24; ++r) EXPECT_EQ(v.back.viewRow(r, s), padded("line " + std::to_string(r)));
    v.back.down(6);
    EXPECT_EQ(v.back.viewRow(24, s), padded("line 30"));
    EXPECT_EQ(v.back.linesBack(), 24u);
    // blank lines inside the text area are kept as lines
    s.writeLine("");
    s.writeLine("after a blank");
    s.cls();
    v.back.live();
    v.back.up(2);
    EXPECT_EQ(v.back.viewRow(1, s), padded(""));
    EXPECT_EQ(v.back.viewRow(2, s), padded("after a blank"));
    EXPECT_EQ(v.back.viewRow(3, s), s.rowBytes(1));
    s.setDisplay(nullptr);
}

TEST(Scrollback, PagesThroughKeptLinesAndTheLiveRowsBelowThem) {
    Screen s;
    Scrollback b;
    // with nothing kept there is nothing to scroll to
    b.pageUp();
    b.top();
    EXPECT_FALSE(b.scrolledBack());
    for (int i = 1; i <= 50; ++i) b.keep("kept " + std::to_string(i));
    s.write("live row 1");

    // live: the view is the model's text area
    EXPECT_EQ(viewRows(b, s)[0], s.rowBytes(1));
    EXPECT_EQ(b.linesBack(), 0u);

    // a page up shows the last 23 kept lines above live row 1
    b.pageUp();
    ASSERT_TRUE(b.scrolledBack());
    EXPECT_EQ(b.linesBack(), 23u);
    auto rows = viewRows(b, s);
    EXPECT_EQ(rows[0], padded("kept 28"));
    EXPECT_EQ(rows[22], padded("kept 50"));
    EXPECT_EQ(rows[23], padded("live row 1"));
    EXPECT_EQ(b.marker(), padded(" SCROLLBACK: 23 LINES UP.  PGUP/PGDN/HOME/END SCROLL, ANY OTHER KEY RETURNS."));

    // up stops at the oldest line; down past the live screen returns to it
    b.pageUp();
    b.pageUp();
    b.pageUp();
    EXPECT_EQ(b.linesBack(), 50u);
    EXPECT_EQ(viewRows(b, s)[0], padded("kept 1"));
    b.down(49);
    EXPECT_TRUE(b.scrolledBack());
    EXPECT_EQ(viewRows(b, s)[0], padded("kept 50"));
    b.down(1);
    EXPECT_FALSE(b.scrolledBack());
    b.down(5);  // down while live stays live
    EXPECT_FALSE(b.scrolledBack());

    // top and live
    b.top();
    EXPECT_EQ(b.linesBack(), 50u);
    b.live();
    EXPECT_FALSE(b.scrolledBack());
    EXPECT_EQ(b.marker().size(), 80u);
}

TEST(Scrollback, ViewStaysOnItsLinesWhileMoreArriveAndTheRingIsBounded) {
    Screen s;
    Scrollback b(5);
    for (int i = 1; i <= 4; ++i) b.keep("line " + std::to_string(i));
    b.up(2);
    EXPECT_EQ(b.viewRow(1, s), padded("line 3"));
    // the program goes on writing: the view does not move
    b.keep("line 5");
    EXPECT_EQ(b.viewRow(1, s), padded("line 3"));
    EXPECT_EQ(b.linesBack(), 3u);
    // the ring is full: the oldest lines go; a view on a line that went
    // moves to the oldest line still kept
    b.keep("line 6");
    b.keep("line 7");
    EXPECT_EQ(b.size(), 5u);
    EXPECT_EQ(b.viewRow(1, s), padded("line 3"));
    b.keep("line 8");
    b.keep("line 9");
    EXPECT_EQ(b.size(), 5u);
    EXPECT_EQ(b.viewRow(1, s), padded("line 5"));
    EXPECT_EQ(b.viewRow(5, s), padded("line 9"));
    EXPECT_EQ(b.viewRow(6, s), s.rowBytes(1));
    EXPECT_EQ(b.linesBack(), 5u);
    // a longer line is cut to 80 columns
    b.keep(std::string(100, 'x'));
    b.top();
    b.down(4);
    EXPECT_EQ(b.viewRow(1, s), std::string(80, 'x'));
}

TEST(Scrollback, DefaultRingHoldsAHundredThousandLinesAndNoMore) {
    Scrollback b;
    EXPECT_EQ(b.capacity(), 100000u);
    for (int i = 0; i < 250000; ++i) b.keep(std::to_string(i));
    EXPECT_EQ(b.size(), 100000u);
    b.top();
    Screen s;
    EXPECT_EQ(b.viewRow(1, s), padded("150000"));
    EXPECT_EQ(b.marker().substr(0, 32), " SCROLLBACK: 100000 LINES UP.  P");
}
