// The platform layer's part without a console: run-time errors, code page
// 437, numbers and their written forms, the writing conventions (print zones,
// pictures) that the screen and the file writers share, text files in the
// working folder, the system date. The station library and the command-line
// verbs use only this; platform.h adds the console, the keyboard, the printed
// output and the front ends.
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
// Paths typed on the command line name files where the user stood when the
// program started, even after --dir (or the installed catalogue) makes
// another folder the working one. rememberTypedFolder() is called once, at
// the start; typedPath() then makes a relative path absolute against that
// folder ("-" and absolute paths stay as typed). Tests:
// tests/test_commandline.cpp (RelativePathsAreWhereTheUserStands).
void rememberTypedFolder();
std::string typedPath(const std::string& path);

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
// whole and BasicError (61 or 75) is raised at `place`. Only a new name or a
// regular file is replaced; a symlink to a regular file is written through;
// a device, FIFO, folder or dangling link is refused with error 75.
// The first replace in a folder in a run also removes the hidden temporaries
// a killed replace left there.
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

// Upper-cased first character of an answer ("" when empty).
std::string firstLetter(std::string_view answer);
std::string upperCase(std::string_view s);
// A number as the command line's options take them: an optional sign, then
// decimal digits with at most one point ("12", "-4.5", ".5"); no exponent,
// no hexadecimal, no blanks, nothing after. nullopt for anything else.
std::optional<double> parseDecimal(std::string_view text);

// The local date "MM-DD-YYYY", or the --today override given as YYYY-MM-DD.
std::string systemDateText(const std::string& overrideIso);

}  // namespace selko
