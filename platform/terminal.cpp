// The terminal front end (ncursesw) and the choice between the two views.
#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <curses.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <csignal>
#include <cstring>
#include <memory>

#include "platform/headless.h"

namespace selko {
namespace {

using Clock = std::chrono::steady_clock;

// The terminal's modes before curses changed them, for the signal handler.
struct termios gSavedModes {};
volatile std::sig_atomic_t gModesSaved = 0;
volatile std::sig_atomic_t gCursesActive = 0;

class TerminalView : public Display, public KeySource {
public:
    explicit TerminalView(const Screen& s) : screen_(s) { std::memset(shown_, 0xFF, sizeof shown_); }

    void start();

    void startCurses() {
        std::setlocale(LC_ALL, "");
        initscr();
        cbreak();
        noecho();
        nonl();
        keypad(stdscr, TRUE);
        intrflush(stdscr, FALSE);
        if (has_colors()) {
            start_color();
            init_pair(1, COLOR_YELLOW, COLOR_BLUE);
            init_pair(2, COLOR_WHITE, COLOR_BLACK);
        }
        curs_set(0);
        started_ = true;
        draw(true);
    }

    void stop() {
        if (!started_) return;
        started_ = false;
        gCursesActive = 0;
        curs_set(1);
        endwin();
    }

    void changed() override {
        const auto now = Clock::now();
        if (now - lastDraw_ >= std::chrono::milliseconds(20)) draw(false);
    }
    void beforeBlockingRead() override { draw(false); }

    std::string readKey() override {
        for (;;) {
            draw(false);
            curs_set(1);
            wint_t ch = 0;
            int rc = wget_wch(stdscr, &ch);
            curs_set(0);
            std::string k;
            if (translate(rc, ch, k)) return k;
        }
    }

    std::string pollKey() override {
        changed();
        nodelay(stdscr, TRUE);
        wint_t ch = 0;
        int rc = wget_wch(stdscr, &ch);
        nodelay(stdscr, FALSE);
        std::string k;
        if (rc == ERR) return "";
        return translate(rc, ch, k) ? k : "";
    }

private:
    bool tooSmall() const { return LINES < Screen::kRows || COLS < Screen::kCols; }

    bool translate(int rc, wint_t ch, std::string& k) {
        if (rc == ERR) return false;
        if (rc == KEY_CODE_YES) {
            switch (ch) {
                case KEY_LEFT: k = std::string(1, '\0') + "K"; return true;
                case KEY_RIGHT: k = std::string(1, '\0') + "M"; return true;
                case KEY_UP: k = std::string(1, '\0') + "H"; return true;
                case KEY_DOWN: k = std::string(1, '\0') + "P"; return true;
                case KEY_BACKSPACE: k = "\b"; return true;
                case KEY_ENTER: k = "\r"; return true;
                case KEY_RESIZE: draw(true); return false;
                default: return false;
            }
        }
        if (ch == '\n' || ch == '\r') { k = "\r"; return true; }
        if (ch == 127 || ch == 8) { k = "\b"; return true; }
        if (ch < 0x80) { k = std::string(1, static_cast<char>(ch)); return true; }
        const int b = unicodeToCp437(static_cast<char32_t>(ch));
        if (b < 0) return false;
        k = std::string(1, static_cast<char>(b));
        return true;
    }

    void draw(bool all) {
        if (!started_) return;
        lastDraw_ = Clock::now();
        if (tooSmall()) {
            if (!small_) {
                small_ = true;
                attrset(COLOR_PAIR(2));
                erase();
                mvaddstr(0, 0, "SELKO needs a terminal of at least 80 columns and 25 rows.");
                mvaddstr(1, 0, "Please make this window larger.");
                refresh();
            }
            return;
        }
        if (small_) {
            small_ = false;
            all = true;
            erase();
        }
        attrset(COLOR_PAIR(1) | A_BOLD);
        bool any = false;
        for (int r = 1; r <= Screen::kRows; ++r) {
            for (int c = 1; c <= Screen::kCols; ++c) {
                unsigned char b = screen_.charAt(r, c);
                if (!all && shown_[r - 1][c - 1] == b) continue;
                shown_[r - 1][c - 1] = b;
                std::string u = cp437ToUtf8(std::string_view(reinterpret_cast<char*>(&b), 1));
                wchar_t w[2] = {0, 0};
                std::mbstowcs(w, u.c_str(), 1);
                if (w[0] == 0) w[0] = L' ';
                cchar_t cc;
                setcchar(&cc, w, A_BOLD, 1, nullptr);
                mvadd_wch(r - 1, c - 1, &cc);
                any = true;
            }
        }
        int col = screen_.column() > Screen::kCols ? Screen::kCols : screen_.column();
        move(screen_.row() - 1, col - 1);
        if (any || all) refresh(); else refresh();
    }

    const Screen& screen_;
    unsigned char shown_[Screen::kRows][Screen::kCols];
    bool started_ = false;
    bool small_ = false;
    Clock::time_point lastDraw_{};
};

std::unique_ptr<TerminalView> gTerminal;
std::unique_ptr<HeadlessKeys> gHeadlessKeys;
std::unique_ptr<HeadlessDisplay> gHeadlessDisplay;
volatile std::sig_atomic_t gStopping = 0;

// Attributes off, cursor shown, keypad transmit off, alternate screen left:
// what endwin would undo, as one write.
const char kTerminalReset[] = "\033[0m\033[?25h\033[?1l\033>\033[?1049l\r\n";

// Only async-signal-safe calls: the fault may have been inside stdio or
// curses, whose locks and buffers must not be touched here. Restores the
// saved modes, resets the screen with one write, then ends by the signal's
// default action. What is still in the printed output's buffer is lost.
void onSignal(int sig) {
    if (!gStopping) {
        gStopping = 1;
        if (gCursesActive && gModesSaved) {
            ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedModes);
            (void)!::write(STDOUT_FILENO, kTerminalReset, sizeof kTerminalReset - 1);
        }
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void TerminalView::start() {
    if (::tcgetattr(STDIN_FILENO, &gSavedModes) == 0) gModesSaved = 1;
    startCurses();
    gCursesActive = 1;
}

}  // namespace

void startFrontEnd(const FrontEndOptions& options) {
    // A closed printer pipe or a file-size limit must become a write error
    // that the error trap reports, not a silent end of the program.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    Screen& s = scr();
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGFPE, SIGBUS})
        std::signal(sig, onSignal);
    if (options.headless) {
        gHeadlessKeys = std::make_unique<HeadlessKeys>(0);
        gHeadlessDisplay = std::make_unique<HeadlessDisplay>(s, options.trace);
        console().keys = gHeadlessKeys.get();
        s.setDisplay(gHeadlessDisplay.get());
        return;
    }
    gTerminal = std::make_unique<TerminalView>(s);
    gTerminal->start();
    console().keys = gTerminal.get();
    s.setDisplay(gTerminal.get());
}

void stopFrontEnd() {
    Screen& s = scr();
    if (gTerminal) {
        s.setDisplay(nullptr);
        console().keys = nullptr;
        gTerminal->stop();
        gTerminal.reset();
    }
    if (gHeadlessDisplay) {
        s.setDisplay(nullptr);
        console().keys = nullptr;
        gHeadlessDisplay->finish();
        gHeadlessDisplay.reset();
        gHeadlessKeys.reset();
    }
}

}  // namespace selko
