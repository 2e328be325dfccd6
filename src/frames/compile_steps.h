#pragma once

#include <string>

#include "job/image_to_video_class.h"

class TImage;

// The steps the AVI compile and the GIF compile take alike before their picture loops,
// each reported in the words of its compile: Kind is "AVI" or "GIF", Operation the
// " - IMAGE_TO_VIDEO_CLASS::CompileXXX()\n\n" that ends its error texts.
// The name the settings lines give a resize method, after its number.
const char* ResizeMethodName(int Method);

class TCompileSteps {
  public:
    TCompileSteps(IMAGE_TO_VIDEO_CLASS& Job, const char* Kind, const char* Operation)
        : job_(Job), kind_(Kind), operation_(Operation) {}

    // Text through WriteOutput.
    void Write(const std::string& Text) { job_.WriteOutput(Text.c_str()); }
    // An error text (followed by the operation) to the error window, then to the console
    // and log; returns Result.
    int Report(const std::string& Text, int Result);

    // Overwrite protection: 0 to go on, -1 when the user keeps the existing file (an
    // interrupted question keeps it too). ApprovedText is the compile's own line for Yes.
    int ProtectExistingFile(const char* ApprovedText);
    // True, said, when the abort marker is there.
    bool Aborted();
    // 4, said, when the list holds no picture; otherwise 0.
    int RefuseEmptyList();
    // The background picture, when one is asked for: 0, 3 when its file does not exist,
    // 2 when it cannot be loaded.
    int LoadBackground();
    // The frame size from the first picture of the list where none was given. False when
    // that picture cannot be read: its load error has then been said, once, and nothing
    // of a size is logged.
    bool SettleOutputSize(TImage* Holder);
    // Whether frames of the job's size and pixel format can be made: each side from 1 to
    // MostSide pixels and a frame's pixels within the decoding limit. Otherwise says so.
    bool CheckFrameSize(int MostSide);
    // Deletes an existing output file, saying so.
    void DeleteExistingFile();

  private:
    IMAGE_TO_VIDEO_CLASS& job_;
    const char* kind_;
    const char* operation_;
};
