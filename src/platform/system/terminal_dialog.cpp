/*
 * Draws a message window as a text box on a terminal and reads the answer key by key.
 * RunTerminalDialog holds a RawMode for its whole run, so keys arrive one at a time without echo.
 * It writes the frame, then loops on ReadKey. In a Yes/No window, moving the selection writes only
 * a fresh button row. WrapForBox breaks the text so each body line fits the box width.
 */
#include "platform/system/terminal_dialog.h"
#include "platform/system/interrupt.h"
#include "platform/system/terminal_output.h"

#include <algorithm>
#include <cerrno>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t BoxTextWidth = 72;

// Restores the saved settings on destruction, so any return from the dialog leaves the terminal as
// it was; when tcgetattr fails, nothing is changed or restored.
class RawMode {
  public:
    explicit RawMode(int fd) : fd_(fd) {
        active_ = ::tcgetattr(fd_, &saved_) == 0;
        if (!active_) return;
        termios raw = saved_;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        ::tcsetattr(fd_, TCSANOW, &raw);
    }
    ~RawMode() {
        if (active_) ::tcsetattr(fd_, TCSANOW, &saved_);
    }
    RawMode(const RawMode&) = delete;
    RawMode& operator=(const RawMode&) = delete;

  private:
    int fd_;
    bool active_ = false;
    termios saved_{};
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        lines.push_back(
            text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return lines;
        start = end + 1;
    }
}

std::string ButtonRow(const TMessageWindow& window, bool yesSelected) {
    if (window.Buttons == mbOK) return "[ OK ]   (Enter)";
    return std::string(yesSelected ? "> Yes <    No  " : "  Yes    > No <") +
           "   (y / n, arrows, Enter)";
}

std::string Frame(const TMessageWindow& window, bool yesSelected) {
    std::vector<std::string> body = Lines(WrapForBox(window.Text, BoxTextWidth));
    // Blank lines at the start and end of the text are dropped, so the box has no empty margin
    // inside.
    while (!body.empty() && body.front().empty())
        body.erase(body.begin());
    while (!body.empty() && body.back().empty())
        body.pop_back();
    // Every line comes out width + 4 columns wide. For caption "Hi" and width 4, the top is "+- Hi
    // -+" and each row is "| ", four columns, then " |". Starting from caption + 2 keeps at least
    // one dash after the caption.
    size_t width = window.Caption.size() + 2;
    for (const std::string& line : body)
        width = std::max(width, line.size());
    const std::string buttons = ButtonRow(window, yesSelected);
    width = std::max(width, buttons.size());

    // Built by appending in place: a chain of temporaries here made GCC 12 warn about an
    // overlapping copy that cannot happen.
    std::string out = "\r\n+- ";
    out += window.Caption;
    out += ' ';
    out.append(width - window.Caption.size() - 1, '-');
    out += "+\r\n";
    auto row = [&](const std::string& line) {
        out += "| ";
        out += line;
        out.append(width - line.size(), ' ');
        out += " |\r\n";
    };
    for (const std::string& line : body)
        row(line);
    row("");
    row(buttons);
    out += '+';
    out.append(width + 2, '-');
    out += "+\r\n";
    return out;
}

// The next key typed, or -1 when the terminal is gone or an interrupt arrived.
int ReadKey(int fd) {
    unsigned char key = 0;
    for (;;) {
        if (!WaitUntilReadable(fd)) return -1;
        const ssize_t got = ::read(fd, &key, 1);
        if (got == 1) return key;
        // A read interrupted by a signal is retried; end of input or any other error ends the
        // dialog.
        if (got < 0 && errno == EINTR) continue;
        return -1;
    }
}

} // namespace

std::string WrapForBox(const std::string& Text, size_t Width) {
    std::string out;
    std::string line;
    auto flush = [&] {
        out += line;
        line.clear();
    };
    for (char c : Text) {
        if (c == '\r') continue;
        if (c == '\n') {
            flush();
            out += '\n';
            continue;
        }
        if (c == '\t') {
            // A tab pads to the next multiple of eight columns, for example from column 5 to
            // column 8.
            line.append(8 - line.size() % 8, ' ');
        } else {
            line += c;
        }
        while (line.size() > Width) {
            // An over-long line is cut at its last space within Width, dropping that space, or
            // hard at Width when there is none. At width 10, "hello big world" breaks into "hello
            // big" and "world".
            size_t cut = line.rfind(' ', Width);
            if (cut == std::string::npos || cut == 0) cut = Width;
            out += line.substr(0, cut) + '\n';
            line.erase(0, line[cut] == ' ' ? cut + 1 : cut);
        }
    }
    flush();
    return out;
}

TModalResult RunTerminalDialog(int TerminalFd, const TMessageWindow& Window) {
    RawMode raw(TerminalFd);
    bool yesSelected = true;
    WriteToTerminal(TerminalFd, Frame(Window, yesSelected));
    for (;;) {
        const int key = ReadKey(TerminalFd);
        // When input cannot be read, the window gets the same answer it would get with no
        // terminal: OK, or No for a question.
        if (key < 0) return Window.Buttons == mbOK ? mrOk : mrNo;
        if (Window.Buttons == mbOK) {
            if (key == '\r' || key == '\n' || key == ' ' || key == 'o' || key == 'O' || key == 27)
                return mrOk;
            continue;
        }
        if (key == 'y' || key == 'Y') return mrYes;
        if (key == 'n' || key == 'N') return mrNo;
        if (key == '\r' || key == '\n' || key == ' ') return yesSelected ? mrYes : mrNo;
        // The earlier bytes of an arrow's sequence fall through as ignored keys, so either arrow
        // just toggles the selection; the new row is written below the old one rather than over
        // it.
        if (key == '\t' || key == 'C' || key == 'D') { // tab, or the final byte of an arrow key
            yesSelected = !yesSelected;
            std::string line = "\r\n";
            line += ButtonRow(Window, yesSelected);
            line += "\r\n";
            WriteToTerminal(TerminalFd, line);
        }
    }
}
