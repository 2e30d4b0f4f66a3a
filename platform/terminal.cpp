// The terminal front end (ncursesw), with its scrollback, and the choice
// between the two views.
#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <curses.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/headless.h"
#include "platform/scrollback.h"

namespace selko {
namespace {

using Clock = std::chrono::steady_clock;

// What a key read from the terminal does to the scrollback view.
enum class ScrollKey { none, lineUp, lineDown, pageUp, pageDown, top, bottom };

ScrollKey scrollKeyOf(int rc, wint_t ch) {
    if (rc != KEY_CODE_YES) return ScrollKey::none;
    switch (ch) {
        case KEY_PPAGE:
        case KEY_SPREVIOUS: return ScrollKey::pageUp;
        case KEY_NPAGE:
        case KEY_SNEXT: return ScrollKey::pageDown;
        case KEY_HOME:
        case KEY_SHOME: return ScrollKey::top;
        case KEY_END:
        case KEY_SEND: return ScrollKey::bottom;
        default: return ScrollKey::none;
    }
}

// The terminal view: draws the console model with ncursesw and reads keys.
// It also keeps the lines that leave the model's text area (Scrollback) and
// lets the user page through them; keys that move the scrollback are used
// here and never reach the program, any other key first returns the view to
// the live screen and then goes to the program as usual. The model is only
// read: the marker on row 25 is drawn here, never written into the model.
// Pinned by tests/test_terminal_scrollback.cpp (the real binary in tmux).
// The terminal's modes before curses changed them, for the signal handler.
struct termios gSavedModes {};
volatile std::sig_atomic_t gModesSaved = 0;
volatile std::sig_atomic_t gCursesActive = 0;

class TerminalView : public Display, public KeySource {
public:
    explicit TerminalView(const Screen& s) : screen_(s) { forgetShown(); }

    void start();

    void startCurses() {
        std::setlocale(LC_ALL, "");
        initscr();
        cbreak();
        noecho();
        nonl();
        keypad(stdscr, TRUE);
        intrflush(stdscr, FALSE);
        // Shift+PgUp and friends as xterm-like terminals (and rxvt) send them, also
        // where the terminal description lacks them (TERM=screen in tmux);
        // without this they would arrive as loose characters.
        static const std::pair<const char*, int> kKeys[] = {
            {"\x1b[5;2~", KEY_SPREVIOUS}, {"\x1b[6;2~", KEY_SNEXT}, {"\x1b[5~", KEY_PPAGE},     {"\x1b[6~", KEY_NPAGE},
            {"\x1b[1;2H", KEY_SHOME},     {"\x1b[1;2F", KEY_SEND},  {"\x1b[H", KEY_HOME},       {"\x1b[F", KEY_END},
            {"\x1b[1~", KEY_HOME},        {"\x1b[4~", KEY_END},     {"\x1b[7~", KEY_HOME},      {"\x1b[8~", KEY_END},
            {"\x1bOH", KEY_HOME},         {"\x1bOF", KEY_END},      {"\x1b[5$", KEY_SPREVIOUS}, {"\x1b[6$", KEY_SNEXT}};
        for (const auto& [seq, code] : kKeys) define_key(seq, code);
        // The wheel only: no click-delay, and clicks are not used.
        mouseinterval(0);
        mousemask(BUTTON4_PRESSED | BUTTON5_PRESSED, nullptr);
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
        mousemask(0, nullptr);
        gCursesActive = 0;
        curs_set(1);
        endwin();
    }

    void changed() override {
        const auto now = Clock::now();
        if (now - lastDraw_ >= std::chrono::milliseconds(20)) draw(false);
    }
    void beforeBlockingRead() override { draw(false); }
    void lineScrolledOff(std::string_view row) override { back_.keep(row); }
    void textAreaClearing() override { back_.keepTextArea(screen_); }

    std::string readKey() override {
        for (;;) {
            draw(false);
            curs_set(back_.scrolledBack() ? 0 : 1);
            wint_t ch = 0;
            int rc = wget_wch(stdscr, &ch);
            curs_set(0);
            std::string k;
            if (take(rc, ch, k)) return k;
        }
    }

    // Keys that move the scrollback are used up here while the program runs,
    // so a report keeps going while the user reads back.
    std::string pollKey() override {
        changed();
        nodelay(stdscr, TRUE);
        std::string k;
        for (;;) {
            wint_t ch = 0;
            int rc = wget_wch(stdscr, &ch);
            if (rc == ERR || take(rc, ch, k)) break;
        }
        nodelay(stdscr, FALSE);
        return k;
    }

private:
    bool tooSmall() const { return LINES < Screen::kRows || COLS < Screen::kCols; }

    // One key from the terminal: true with the program's key in k, false
    // when the key was used here or means nothing to the program.
    bool take(int rc, wint_t ch, std::string& k) {
        if (rc == ERR) return false;
        if (rc == KEY_CODE_YES && ch == KEY_RESIZE) {
            draw(true);
            return false;
        }
        if (rc == KEY_CODE_YES && ch == KEY_MOUSE) {
            MEVENT ev{};
            if (getmouse(&ev) == OK) {
                if (ev.bstate & BUTTON4_PRESSED)
                    moveView(ScrollKey::lineUp);
                else if (ev.bstate & BUTTON5_PRESSED)
                    moveView(ScrollKey::lineDown);
            }
            return false;
        }
        if (const ScrollKey s = scrollKeyOf(rc, ch); s != ScrollKey::none) {
            moveView(s);
            return false;
        }
        if (back_.scrolledBack()) {
            back_.live();
            draw(false);
        }
        return translate(rc, ch, k);
    }

    void moveView(ScrollKey s) {
        switch (s) {
            case ScrollKey::lineUp: back_.up(Scrollback::kWheelLines); break;
            case ScrollKey::lineDown: back_.down(Scrollback::kWheelLines); break;
            case ScrollKey::pageUp: back_.pageUp(); break;
            case ScrollKey::pageDown: back_.pageDown(); break;
            case ScrollKey::top: back_.top(); break;
            case ScrollKey::bottom: back_.live(); break;
            case ScrollKey::none: break;
        }
        draw(false);
    }

    static bool translate(int rc, wint_t ch, std::string& k) {
        if (rc == KEY_CODE_YES) {
            switch (ch) {
                case KEY_LEFT: k = std::string(1, '\0') + "K"; return true;
                case KEY_RIGHT: k = std::string(1, '\0') + "M"; return true;
                case KEY_UP: k = std::string(1, '\0') + "H"; return true;
                case KEY_DOWN: k = std::string(1, '\0') + "P"; return true;
                case KEY_BACKSPACE: k = "\b"; return true;
                case KEY_ENTER: k = "\r"; return true;
                default: return false;
            }
        }
        if (ch == '\n' || ch == '\r') {
            k = "\r";
            return true;
        }
        if (ch == 127 || ch == 8) {
            k = "\b";
            return true;
        }
        if (ch < 0x80) {
            k = std::string(1, static_cast<char>(ch));
            return true;
        }
        const int b = unicodeToCp437(static_cast<char32_t>(ch));
        if (b < 0) return false;
        k = std::string(1, static_cast<char>(b));
        return true;
    }

    void forgetShown() {
        for (auto& row : shown_)
            for (auto& cell : row) cell = kUnknown;
    }

    // A cell as drawn: the code page 437 byte, plus kMarkerCell on the
    // scrollback marker (drawn in reverse).
    static constexpr std::uint16_t kMarkerCell = 0x100;
    static constexpr std::uint16_t kUnknown = 0xFFFF;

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
        if (all) forgetShown();
        attrset(COLOR_PAIR(1) | A_BOLD);
        // Scrolled back, rows 1-24 come from the scrollback and row 25 is the
        // marker; the model's rows are only read, never written.
        const bool back = back_.scrolledBack();
        const std::string marker = back ? back_.marker() : std::string();
        for (int r = 1; r <= Screen::kRows; ++r) {
            const std::string bytes =
                !back ? screen_.rowBytes(r) : (r < Screen::kRows ? back_.viewRow(r, screen_) : marker);
            const std::uint16_t flag = back && r == Screen::kRows ? kMarkerCell : 0;
            for (int c = 1; c <= Screen::kCols; ++c) {
                const unsigned char b = static_cast<unsigned char>(bytes[static_cast<size_t>(c - 1)]);
                const std::uint16_t cell = static_cast<std::uint16_t>(b | flag);
                if (shown_[r - 1][c - 1] == cell) continue;
                shown_[r - 1][c - 1] = cell;
                std::string u = cp437ToUtf8(std::string_view(reinterpret_cast<const char*>(&b), 1));
                wchar_t w[2] = {0, 0};
                std::mbstowcs(w, u.c_str(), 1);
                if (w[0] == 0) w[0] = L' ';
                cchar_t cc;
                setcchar(&cc, w, flag ? A_REVERSE : A_BOLD, 1, nullptr);
                mvadd_wch(r - 1, c - 1, &cc);
            }
        }
        if (back) {
            move(Screen::kRows - 1, 0);
        } else {
            int col = screen_.column() > Screen::kCols ? Screen::kCols : screen_.column();
            move(screen_.row() - 1, col - 1);
        }
        refresh();
    }

    const Screen& screen_;
    Scrollback back_;
    std::uint16_t shown_[Screen::kRows][Screen::kCols];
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
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGFPE, SIGBUS}) std::signal(sig, onSignal);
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
