// The console object and the keyboard conventions.
#include <cctype>
#include <ctime>

#include "platform/platform.h"

namespace selko {

namespace {

void beforeBlockingRead() {
    // Whatever was printed is on its way before the program waits for the user.
    console().printer.flush();
    if (Display* d = scr().display()) d->beforeBlockingRead();
}

}  // namespace

// Only Enter returns the line; an exception from readKey, such as EndOfInput, leaves the loop and
// loses what was typed.
std::string inputLine(std::string_view prompt, bool addQuestionMark, bool stayOnLine) {
    Screen& s = scr();
    s.write(prompt);
    if (addQuestionMark) s.write("? ");
    beforeBlockingRead();
    std::string line;
    for (;;) {
        const std::string k = keys().readKey();
        if (k.size() != 1) continue;  // extended keys do nothing here
        const unsigned char c = static_cast<unsigned char>(k[0]);
        if (c == 13) break;
        if (c == 8) {
            if (line.empty()) continue;
            line.pop_back();
            int r = s.row(), col = s.column() - 1;
            // Input that wrapped is erased across the edge: from column 1 of row 5 to column kCols
            // of row 4. Row 1 has no row above, so r stays 1.
            if (col < 1) {
                col = Screen::kCols;
                if (r > 1) --r;
            }
            s.locate(r, col);
            s.write(" ");
            s.locate(r, col);
            continue;
        }
        // At 255 characters more are dropped without echo; Backspace and Enter, handled above,
        // still work.
        if (c < 32 || line.size() >= 255) continue;
        line.push_back(static_cast<char>(c));
        s.write(k);
    }
    if (!stayOnLine) s.lineEnd();
    return line;
}

double inputNumber(std::string_view prompt, bool addQuestionMark, bool stayOnLine) {
    for (;;) {
        const std::string line = inputLine(prompt, addQuestionMark, stayOnLine);
        // A blank line is 0 here, because parseBasicNumber finds no digit in it and the prompt
        // would repeat.
        if (line.find_first_not_of(' ') == std::string::npos) return 0.0;
        if (auto v = parseBasicNumber(line)) return *v;
        // With stayOnLine the cursor still stands behind the typed text, so the message needs a
        // new row.
        if (stayOnLine) scr().lineEnd();
        scr().writeLine("?Redo from start");
    }
}

std::string waitKey() {
    beforeBlockingRead();
    return keys().readKey();
}

}  // namespace selko
