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
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace selko {

// ---------------------------------------------------------------------------
// Run-time errors. Numbers follow the classic BASIC run-time error numbers:
//   5 illegal function call, 6 overflow, 11 division by zero,
//   13 type mismatch (a field that is not a number where one is needed),
//   23 line buffer overflow (an absurdly long line in a file),
//   53 file not found, 57 device I/O error, 61 disk full,
//   51 internal error, 62 input past end of file, 64 bad file name,
//   75 path/file access error.
// `line` identifies the failing place in the program (see errorPlace below).
struct BasicError : std::exception {
    int number;
    int line;
    std::string detail;  // plain words: what failed and where
    BasicError(int n, int l, std::string d) : number(n), line(l), detail(std::move(d)) {}
    const char* what() const noexcept override { return detail.c_str(); }
};
[[noreturn]] void raiseError(int number, int line, std::string detail);

// Places reported behind " AT LINE ".
namespace errorPlace {
inline constexpr int kProgram = 1000;        // a fault of the program itself
inline constexpr int kPrinterOpen = 1100;    // opening the printed output
inline constexpr int kPrinterWrite = 1110;   // writing the printed output
inline constexpr int kStationRead = 2100;    // reading a station data file
inline constexpr int kDefaultWrite = 2300;   // writing DEFAULT.TID
inline constexpr int kStationWrite = 6100;   // writing a new station's files
inline constexpr int kConstantEntry = 6300;  // arithmetic of the station entry
}  // namespace errorPlace

// Thrown when the headless driver's keys are used up: the program ends as
// after Q.
struct EndOfInput {};
// Thrown to end the program with an exit status (Q, the error trap).
struct ProgramExit {
    int status;
};

// ---------------------------------------------------------------------------
// Code page 437.
std::string cp437ToUtf8(std::string_view bytes);
// The code page 437 byte of a Unicode character, or -1 when it has none.
int unicodeToCp437(char32_t c);
// UTF-8, the one decoder of the program (headless keys, imported names).
// The length of the sequence that `lead` starts: 1 to 4, or 0 for a byte that
// cannot start one.
size_t utf8SequenceLength(unsigned char lead);
// Decodes the sequence starting at bytes[pos] and moves pos past the bytes it
// used, always at least one. A byte that cannot start a sequence, or a
// sequence cut short by a byte that does not continue it (pos then stands on
// that byte) or by the end, gives no character.
std::optional<char32_t> decodeUtf8(std::string_view bytes, size_t& pos);

// ---------------------------------------------------------------------------
// Numbers as text.
//
// The text of a number inside a string: up to `maxDigits` significant digits,
// no trailing zeros, no 0 before the point of a fraction, a leading blank when
// not negative, a minus sign otherwise, exponent form where needed (1E+20).
std::string numberText(double v, int maxDigits = 16);
// The free form used by a plain write: numberText followed by one blank.
std::string freeFormNumber(double v, int maxDigits = 16);

// A picture format: each run of '#' with at most one '.' is a numeric field
// (rounded, an exact tie away from zero; right-aligned; a minus sign takes one
// '#'; a 0 before the point when the field has a '#' there and |value| < 1;
// a value too wide is written in full behind '%'). A run '\' + n blanks + '\'
// is a text field of n + 2 characters, cut or padded on the right. Other
// characters are copied. Fields take the values in order; the format stops at
// the first field for which no value is left.
using FormatValue = std::variant<double, std::string_view>;
std::string formatUsing(std::string_view format, std::initializer_list<FormatValue> values);
// A picture format read once, for a report that writes the same picture
// thousands of times: append() adds to the caller's string exactly what
// formatUsing returns (formatUsing is a Picture used once), without a string
// of its own and without reading the format again.
class Picture {
public:
    explicit Picture(std::string_view format);
    void append(std::string& out, std::initializer_list<FormatValue> values) const;
    // The same for one number; a picture of one numeric field and at most
    // 64 characters takes a shortcut (the hourly table's values).
    void append(std::string& out, double v) const;
    // The text append(out, v) adds, written at `dest` when it fits in `room`
    // characters: returns its end, or nullptr when it does not fit. The
    // shortcut needs kPutRoom characters of room (it copies the blanked
    // format whole), though it uses only as many as the text has.
    char* put(char* dest, size_t room, double v) const;
    static constexpr size_t kPutRoom = 64;

    struct NumericField {
        int before = 0;  // '#' before the point
        bool hasPoint = false;
        int decimals = 0;  // '#' after the point
        int width = 0;     // the whole run
    };

private:
    // The shortcut alone: nullptr where it does not apply. Needs
    // kShortcutLength characters at dest.
    char* putQuickly(char* dest, double v) const;
    char* putGenerally(char* dest, size_t room, double v) const;
    struct Item {
        enum class Kind { literal, number, text } kind;
        size_t offset, length;  // where in the format; a text field's length is its width
        NumericField field;     // a numeric field's layout
    };
    std::string format_;
    std::vector<Item> items_;
    bool hasField_ = false;
    // The shortcut: the format with its one numeric field blanked, and
    // where that field is; the number is written over the blanks.
    static constexpr size_t kShortcutLength = kPutRoom;
    bool shortcut_ = false;
    Item onlyField_{};
    char blanked_[kShortcutLength] = {};
    // The shortcut's text fits the field when the rounded |v| 10^decimals is
    // below fitsBelow_[0], or [1] for a negative v.
    uint64_t fitsBelow_[2] = {};
};
// True only when every value between a and b (either order) fills a numeric
// field with `decimals` places exactly as a does: same sign, and no rounding
// boundary in between. False near a boundary (a relative margin of 1e-12),
// for huge or non-finite values: the caller then decides with the exact value.
bool roundsAlike(double a, double b, int decimals);

// Reads a number in the program's item syntax: optional sign, digits with an
// optional point (.5 is fine), optional exponent introduced by E or D.
// Returns nothing unless the whole text (blanks around it allowed) is one
// number. Used by numeric console input.
std::optional<double> parseBasicNumber(std::string_view text);
// True when the text is one number in that syntax, also when its value
// overflows (1E+999): tells "not a finite number" from "not a number".
bool isBasicNumberSyntax(std::string_view text);

// ---------------------------------------------------------------------------
// Writing conventions, written once: the screen, the printed output and the
// data-file writers all derive from this.
class TextOut {
public:
    explicit TextOut(int width) : width_(width) {}
    virtual ~TextOut() = default;
    TextOut(const TextOut&) = delete;
    TextOut& operator=(const TextOut&) = delete;

    // Characters as data. A line-feed or carriage-return byte written here
    // counts as one column like any other character. The usual case, a text
    // that fits on the line (or no width), is written here in the header:
    // called on a Screen or a PrintedOutput (both final), it needs no
    // virtual call (the hourly table writes two runs a line on each).
    void write(std::string_view s) {
        if (width_ == 0 || static_cast<int>(s.size()) <= width_ - column() + 1) {
            if (!s.empty()) putRun(s);
            return;
        }
        writeWrapping(s);
    }
    void lineEnd() { putLineEnd(); }
    void writeLine(std::string_view s) {
        write(s);
        lineEnd();
    }
    // Advance to the next print zone (columns 1, 15, 29, ...); when fewer
    // columns are left than the blanks needed plus 14, end the line instead
    // (if anything is on it).
    void zone();
    void spaces(int n);  // n blanks (modulo the line width)
    // Move to column n (1-based) with blanks; when already beyond it, end the
    // line first.
    void tab(int n);
    void number(double v, int maxDigits = 16) { write(freeFormNumber(v, maxDigits)); }
    void formatted(std::string_view format, std::initializer_list<FormatValue> values) {
        write(formatUsing(format, values));
    }
    // Column (1-based) where the next character goes.
    virtual int column() const = 0;
    int width() const { return width_; }  // 0: no line width

protected:
    void setWidth(int w) { width_ = w; }
    virtual void putChar(unsigned char c) = 0;
    virtual void putLineEnd() = 0;
    // Characters that all fit on the current line (write() guarantees it):
    // the same as putChar for each, in one call.
    virtual void putRun(std::string_view s) {
        for (unsigned char c : s) putChar(c);
    }

private:
    void writeWrapping(std::string_view s);
    void writeBlanks(size_t n);
    int width_;
};

// A TextOut into memory, lines ended by CR LF (used by the file writers).
class StringOut : public TextOut {
public:
    StringOut() : TextOut(0) {}
    int column() const override { return column_; }
    const std::string& text() const { return text_; }

protected:
    void putChar(unsigned char c) override {
        text_.push_back(static_cast<char>(c));
        ++column_;
    }
    void putRun(std::string_view s) override {
        text_ += s;
        column_ += static_cast<int>(s.size());
    }
    void putLineEnd() override {
        text_ += "\r\n";
        column_ = 1;
    }

private:
    std::string text_;
    int column_ = 1;
};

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
// Files in the working directory. A name matches an existing file regardless
// of case (an exact match first).
std::optional<std::filesystem::path> findFile(const std::string& name);
// Where a new file of that name goes: an existing file of another case is
// replaced, otherwise the name as given.
std::filesystem::path fileForWriting(const std::string& name);
std::optional<std::string> readFileBytes(const std::filesystem::path& p);
// Replaces a file as a whole: a temporary file in the same folder, flushed
// and synced, then renamed over the old one. On failure the old file is left
// whole and BasicError (61 or 75) is raised at `place`.
// ReplaceMode::batch is for writers of many files at once (the importers):
// the name is taken exactly as given (the caller has matched the case), the
// file is not synced on its own, and the caller ends with syncFolder.
enum class ReplaceMode { single, batch };
void replaceFileAtomically(const std::string& name, std::string_view contents, int place,
                           ReplaceMode mode = ReplaceMode::single);
// Flushes a folder's entries (new names, renames) to disk; BasicError at `place`.
void syncFolder(const std::filesystem::path& dir, int place);
// Appends, creating the file when missing; BasicError on failure, and then
// the file is as it was. Only a regular file is written (a FIFO is refused,
// not waited on).
void appendToFile(const std::string& name, std::string_view contents, int place);
// Removes the hidden temporary files (".NAME.TID.XXXXXX") that a killed
// replaceFileAtomically left in `dir`, once they are a few seconds old.
void removeStaleTemporaries(const std::filesystem::path& dir);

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

// Upper-cased first character of an answer ("" when empty).
std::string firstLetter(std::string_view answer);
std::string upperCase(std::string_view s);

// The local date "MM-DD-YYYY", or the --today override given as YYYY-MM-DD.
std::string systemDateText(const std::string& overrideIso);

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
