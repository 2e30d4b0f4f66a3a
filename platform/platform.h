// The platform layer: everything the program needs from the outside world,
// and the only place that reaches it.
//
//  - the console model: an 80x25 grid of code page 437 bytes with a cursor,
//    owned by the program; the terminal and the headless driver are views
//  - the writing conventions shared by the screen, the printed output and the
//    data-file writers (print zones, columns, free-form numbers, pictures)
//  - the keyboard (line input with echo, numbers, key waits, a look without
//    waiting; extended keys arrive as code 0 followed by a scan code)
//  - text files in the working directory, names matched regardless of case
//  - the printed output ("LPT1" is the printer)
//  - the system date
//  - run-time errors and the ways the program ends
#pragma once
#include "platform/base.h"

namespace selko {

// ---------------------------------------------------------------------------
// The views of the console (terminal, headless) implement this.
class Display {
public:
    virtual ~Display() = default;
    virtual void changed() = 0;             // the grid changed: redraw when it is time
    virtual void beforeBlockingRead() = 0;  // the program waits for a key: show everything now
    // Rows about to leave the text area, for a view that keeps them (the
    // terminal's scrollback); the grid itself forgets them. Called before the
    // grid changes: `row` is the 80 bytes of row 1 as a line end on row 24
    // scrolls it off; textAreaClearing is called by cls while rows 1-24 still
    // hold what it blanks. A view that keeps nothing ignores both.
    virtual void lineScrolledOff(std::string_view row) { (void)row; }
    virtual void textAreaClearing() {}
};

// The console model.
class Screen final : public TextOut {
public:
    static constexpr int kRows = 25;
    static constexpr int kCols = 80;

    Screen();
    void cls();                     // blank rows 1-24, cursor to 1,1; row 25 kept
    void locate(int row, int col);  // 1-based
    void setCursorVisible(bool v);
    void setColors(int foreground, int background, int border);
    unsigned char charAt(int row, int col) const;
    std::string rowBytes(int row) const;  // 80 bytes
    int row() const { return row_; }
    int column() const override { return col_; }
    bool cursorVisible() const { return cursorVisible_; }
    int foreground() const { return fg_; }
    int background() const { return bg_; }
    void setDisplay(Display* d) { display_ = d; }
    Display* display() const { return display_; }
    // Text of all 25 rows as UTF-8, trailing blanks removed, one row a line.
    std::string snapshotUtf8() const;
    void notify() {
        if (display_) display_->changed();
    }

protected:
    void putChar(unsigned char c) override;
    void putLineEnd() override;
    void putRun(std::string_view s) override;

private:
    void scrollTextArea();
    // Rows 1-24 are a ring: row r is physical row (top_ + r - 1) mod 24, so
    // a scroll moves top_ and blanks one row instead of moving 23 (the
    // hourly table scrolls four times a day). Row 25 is physical row 25.
    unsigned char* rowCells(int row) { return cells_[physicalRow(row)]; }
    const unsigned char* rowCells(int row) const { return cells_[physicalRow(row)]; }
    int physicalRow(int row) const { return row == kRows ? kRows - 1 : (top_ + row - 1) % (kRows - 1); }
    unsigned char cells_[kRows][kCols];
    int top_ = 0;
    int row_ = 1;
    int col_ = 1;  // 81: the line is full, the next character wraps
    bool cursorVisible_ = false;
    int fg_ = 7, bg_ = 0, border_ = 0;
    Display* display_ = nullptr;
};

// ---------------------------------------------------------------------------
// Keyboard. A key is one byte, or two bytes: code 0 and a scan code
// (left 75, right 77, up 72, down 80).
class KeySource {
public:
    virtual ~KeySource() = default;
    // Waits for the next key; throws EndOfInput when there will be none.
    virtual std::string readKey() = 0;
    // A look without waiting: "" when no key is there.
    virtual std::string pollKey() = 0;
};

// ---------------------------------------------------------------------------
// Printed output: the printer ("LPT1", any case) or a file, opened for
// appending. The printer is the file LPT1.PRN in the working directory, or
// what SELKO_PRINTER names: a file, or after a leading '|' a command that
// receives the printed output on its standard input.
class PrintedOutput final : public TextOut {
public:
    PrintedOutput() : TextOut(0) {}
    ~PrintedOutput() override;
    // Closes first; BasicError when it cannot. The printer is opened when
    // the first character is printed, a file at once.
    void open(const std::string& name);
    void close();
    bool isOpen() const { return file_ != nullptr || pending_; }
    int column() const override { return column_; }
    void flush();

protected:
    void putChar(unsigned char c) override;
    void putLineEnd() override;
    void putRun(std::string_view s) override;

private:
    void check(bool ok);
    void openPrinter();  // the printer, on the first character printed
    // The text not yet handed to the system: a report writes it in runs of
    // a few characters, and a copy into the buffer costs a fraction of an
    // fwrite. The stream itself is unbuffered, so each drain is one write:
    // when the buffer is full, and on flush (every key wait) and close. A
    // write error is reported at the drain that meets it, as a stream's own
    // buffer reports it at its flush.
    void append(std::string_view s);
    void drain();
    static constexpr size_t kBuffered = 65536;
    std::unique_ptr<char[]> buffer_;  // kBuffered characters, made on the first append
    size_t buffered_ = 0;
    std::FILE* file_ = nullptr;
    bool pending_ = false;  // the printer is chosen but not yet opened
    bool pipe_ = false;
    int column_ = 1;
    std::string name_;
};

// ---------------------------------------------------------------------------
// The console as the rest of the program sees it.
struct Console {
    Screen screen;
    KeySource* keys = nullptr;
    PrintedOutput printer;
    std::string systemDate;  // "MM-DD-YYYY"
};
// Inline: the reports reach the console several times per value.
inline Console& console() {
    static Console c;
    return c;
}
inline Screen& scr() { return console().screen; }

// Input conventions.
// Reads one line after the prompt (with "? " added when asked). Backspace
// edits; Enter ends. Unless stayOnLine, the cursor then moves to the start of
// the next line.
std::string inputLine(std::string_view prompt, bool addQuestionMark = false, bool stayOnLine = false);
// A number: an empty answer is 0; an answer that is not a number is refused
// with "?Redo from start" on the next line and the prompt is shown again.
double inputNumber(std::string_view prompt, bool addQuestionMark = false, bool stayOnLine = false);
std::string waitKey();  // waits for any key and returns it
// The console's key source; with none at all there will be no key:
// EndOfInput.
inline KeySource& keys() {
    if (!console().keys) throw EndOfInput{};
    return *console().keys;
}
// Looks without waiting; "" when none. Inline: the reports look once for
// every value.
inline std::string inkey() { return keys().pollKey(); }

// ---------------------------------------------------------------------------
// Front ends.
struct FrontEndOptions {
    bool headless = false;
    bool trace = false;
};
// Installs the keyboard and the display of the chosen front end.
void startFrontEnd(const FrontEndOptions& options);
// Restores the terminal (terminal front end) or writes the final screen to
// standard output (headless). Safe to call more than once.
void stopFrontEnd();

}  // namespace selko
