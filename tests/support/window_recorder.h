#pragma once

#include <string>
#include <vector>

#include "platform/system/message_window.h"

// Answers the message windows of the code under test in-process for as long as it lives:
// records each window's caption and text, presses OK, and No on a question.
class WindowRecorder : public TMessageWindowAnswerer {
  public:
    WindowRecorder() { previous_ = SetMessageWindowAnswerer(this); }
    ~WindowRecorder() override { SetMessageWindowAnswerer(previous_); }
    WindowRecorder(const WindowRecorder&) = delete;
    WindowRecorder& operator=(const WindowRecorder&) = delete;

    TModalResult Answer(const TMessageWindow& Window) override {
        captions.push_back(Window.Caption);
        texts.push_back(Window.Text);
        return Window.Buttons == mbOK ? mrOk : mrNo;
    }

    std::vector<std::string> captions;
    std::vector<std::string> texts;

  private:
    TMessageWindowAnswerer* previous_ = nullptr;
};
