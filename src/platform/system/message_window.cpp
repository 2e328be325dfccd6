/*
 * Routes every modal message window through one answerer that can be swapped out.
 * ShowMessageWindow packs its arguments into a TMessageWindow and hands it to the current
 * answerer. That answerer is the built-in one until SetMessageWindowAnswerer installs another. The
 * built-in one runs the dialog on the controlling terminal when it can open it; otherwise it logs
 * the window to standard error and answers on its own.
 */
#include "platform/system/message_window.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "platform/system/terminal_dialog.h"

namespace {

const char* ButtonsText(TMsgDlgButtons Buttons) {
    return Buttons == mbOK ? "[OK]" : "[Yes] [No]";
}

class DefaultAnswerer : public TMessageWindowAnswerer {
  public:
    TModalResult Answer(const TMessageWindow& Window) override {
        // Flushed first so that any pending normal output appears before the box or the log line,
        // not after it.
        std::fflush(stdout);
        const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (tty >= 0) {
            const TModalResult result = RunTerminalDialog(tty, Window);
            ::close(tty);
            return result;
        }
        const TModalResult result = Window.Buttons == mbOK ? mrOk : mrNo;
        std::fprintf(stderr, "\n[%s] %s %s -> %s\n", Window.Caption.c_str(), Window.Text.c_str(),
                     ButtonsText(Window.Buttons), result == mrOk ? "OK" : "No");
        std::fflush(stderr);
        return result;
    }
};

DefaultAnswerer defaultAnswerer;
TMessageWindowAnswerer* currentAnswerer = &defaultAnswerer;

} // namespace

TMessageWindowAnswerer* SetMessageWindowAnswerer(TMessageWindowAnswerer* Answerer) {
    TMessageWindowAnswerer* previous = currentAnswerer;
    // A null argument falls back to the built-in answerer, and the built-in one is reported back
    // as nullptr, so passing the returned value restores whatever was there before.
    currentAnswerer = Answerer != nullptr ? Answerer : &defaultAnswerer;
    return previous == &defaultAnswerer ? nullptr : previous;
}

TModalResult ShowMessageWindow(const std::string& Caption, const std::string& Text,
                               TMsgDlgType Type, TMsgDlgButtons Buttons) {
    return currentAnswerer->Answer(TMessageWindow{Caption, Text, Type, Buttons});
}

void ShowExceptionWindow(const std::string& Caption, const std::string& Message) {
    ShowMessageWindow(Caption, Message, mtError, mbOK);
}
