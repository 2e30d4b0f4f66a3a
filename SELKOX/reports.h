// Conventions shared by the four prediction reports: the print question and
// printFlag, the copy of every report line to the printed output, the pause
// keys, the closing form feed and the closing key wait.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

#include "SELKOX/selkox.h"

namespace selko {

// printFlag = 1 when the answer begins with y or Y, else 0.
void setPrintFlag(std::string_view answer);

// The question of the hourly table, the plot and the given times: two empty
// lines, 15 blanks, the question, and the answer read on that line.
void askPrintQuestion(std::string_view question);

// Clears the screen, writes the pause hint on row 25 and puts the cursor
// back on row 1, column 1.
void showPauseHint();

// Looks at the keyboard without waiting. P waits for any key (that key only
// resumes); Q asks the caller to stop. Any other key is dropped.
bool quitRequested();

// A form feed and a line end on the printed output, when printing; then the
// printed copy is flushed, so that a printer fault is reported there.
void printFormFeed();

// Row 25 blanked, "HIT ANY KEY TO CONTINUE." at column 27, waits for a key.
void closingWait();

// Two digits with a leading zero (the last two when the number is longer).
std::string twoDigitText(double v);

// The one way to write the same text to the screen and, when `printing`, to
// the printed output: each call goes to the screen, then to the printed copy.
// The two keep their own columns and line widths (the screen wraps at 80, a
// file never), so a mirrored line is laid out by each channel's own rules.
// By default it follows the answer to the report's print question
// (printFlag); menus K and L pass their own answer.
struct Mirror {
    bool printing = state.printFlag == 1;

    void write(std::string_view s) const {
        scr().write(s);
        if (printing) printedOutput().write(s);
    }
    void writeLine(std::string_view s) const {
        write(s);
        lineEnd();
    }
    void lineEnd() const {
        scr().lineEnd();
        if (printing) printedOutput().lineEnd();
    }
    void tab(int n) const {
        scr().tab(n);
        if (printing) printedOutput().tab(n);
    }
    void spaces(int n) const {
        scr().spaces(n);
        if (printing) printedOutput().spaces(n);
    }
    void formatted(std::string_view format, std::initializer_list<FormatValue> values) const {
        write(formatUsing(format, values));
    }
};

// The fields of one report line gathered and written with one call per
// channel, instead of one call per field on each: the hourly table writes 24
// values a day this way. Nothing is ever held back from what the user can
// see or stop: quitRequested writes the gathered text before it acts on a
// key, so a pause shows, and a quit leaves on the screen and on paper, every
// value up to the one just written (test_reports,
// ReportHourly.PauseAndQuitMidLine).
class GatheredLine {
public:
    explicit GatheredLine(Mirror both) : both_(both) {}
    GatheredLine(const GatheredLine&) = delete;
    GatheredLine& operator=(const GatheredLine&) = delete;

    // Moves to column n as Mirror::tab does. Where both channels stand in
    // the same column, the blanks join the gathered run.
    void tab(int n);
    // Gathers one value in a picture.
    void add(const Picture& picture, double v) {
        if (char* end = picture.put(text_ + used_, sizeof text_ - used_, v)) {
            used_ = static_cast<size_t>(end - text_);
            return;
        }
        addAfterWriting(picture, v);
    }
    // Writes what was gathered; the next field starts a new run.
    void write() {
        if (used_ == 0) return;
        both_.write(std::string_view(text_, used_));
        used_ = 0;
    }
    // quitRequested, with the gathered text written first when a key is
    // there. The look itself is written here, where the report's loop can
    // take it in: it is made once for every value.
    bool quitRequested() {
        const std::string polled = inkey();
        return !polled.empty() && actOnPolledKey(polled);
    }

private:
    void addAfterWriting(const Picture& picture, double v);
    bool actOnPolledKey(const std::string& polled);
    Mirror both_;
    char text_[512];
    size_t used_ = 0;
};

}  // namespace selko
